/*
 * Builds a minimal movie in memory. A 5-bit field width and the four rectangle values, 16 bits
 * each, are written most significant bit first and padded to whole bytes. The rate follows
 * little-endian, then a frame count of one and the end tag, all behind an eight-byte header of
 * signature, version and total length.
 */
#include "tests/support/PlainMovie.h"

#include <vector>

namespace zr::test {

std::string PlainMovie(int version, int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax,
                       uint16_t rate) {
    const int bits = 16;
    std::vector<bool> stream;
    auto put = [&](uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            stream.push_back((value >> i) & 1);
    };
    put(bits, 5);
    for (int32_t v : {xMin, xMax, yMin, yMax})
        put(uint32_t(v) & 0xFFFF, bits);
    std::string body;
    for (size_t i = 0; i < stream.size(); i += 8) {
        uint8_t byte = 0;
        for (size_t j = 0; j < 8; ++j)
            byte = uint8_t(byte << 1 | (i + j < stream.size() && stream[i + j]));
        body += char(byte);
    }
    body += char(rate & 0xFF);
    body += char(rate >> 8);
    body += std::string("\x01\x00\x00\x00", 4); // one frame, then the end tag
    // The 69 rectangle bits fill nine bytes, so the body is 15 bytes and the length 23.
    const uint32_t length = uint32_t(8 + body.size());
    std::string movie = "FWS";
    movie += char(version);
    for (int i = 0; i < 4; ++i)
        movie += char((length >> (8 * i)) & 0xFF);
    return movie + body;
}

} // namespace zr::test
