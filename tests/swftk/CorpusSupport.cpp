/*
 * Gives the corpus tests shared helpers: a static table of expected header facts for each corpus
 * movie, the path of each movie under the corpus folder, whole-file reading and writing,
 * frame-rate conversion, and small movies built through the library's header writer. The
 * compressed form and the little-endian length field are produced here as plain byte operations.
 */
#include "CorpusSupport.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfHeader.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <zlib.h>

namespace swftest {

const std::vector<CorpusMovie>& Corpus() {
    // Built on first call from the generated table and shared by every later call.
    static const std::vector<CorpusMovie> movies = {
#include "CorpusExpected.inc"
    };
    return movies;
}

std::string CorpusPath(const CorpusMovie& movie) {
    return (std::filesystem::path(ZR_SWF_CORPUS) / movie.name).string();
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file. A file that cannot be opened gives an empty vector.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Truncates any existing file so that no old bytes remain past the new end.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // False if opening or writing failed.
    return static_cast<bool>(out);
}

float Rate(const CorpusMovie& movie) {
    // The rate is 8.8 fixed point: integer 24 with fraction 128 gives 24.5.
    return static_cast<float>(movie.rateInteger) + static_cast<float>(movie.rateFraction) / 256.0f;
}

std::vector<std::uint8_t> MakeMovie(std::int32_t xmin, std::int32_t ymin, std::int32_t xmax,
                                    std::int32_t ymax, float rate, int frames, std::size_t body) {
    swftk::CZR_SwfHeader header;
    header.Set(xmin, ymin, xmax, ymax, rate, 9);
    header.SetFrameCount(frames);
    swftk::CZR_SwfBitBuffer buffer;
    header.Write(buffer);
    auto bytes = buffer.GetData();
    // The body is zero bytes added after the header, and the length below counts them.
    bytes.resize(bytes.size() + body, 0);
    SetLengthField(bytes, static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& movie) {
    // Leaves the 8-byte header uncompressed and deflates the rest at level 9, as the conversion is
    // expected to.
    uLongf size = compressBound(movie.size() - 8);
    std::vector<std::uint8_t> out(8 + size);
    compress2(out.data() + 8, &size, movie.data() + 8, movie.size() - 8, 9);
    out.resize(8 + size);
    std::copy(movie.begin(), movie.begin() + 8, out.begin());
    out[0] = 'C';
    return out;
}

void SetLengthField(std::vector<std::uint8_t>& movie, std::uint32_t length) {
    for (int i = 0; i < 4; ++i) {
        // Little-endian: 12322 (0x3022) becomes 0x22, 0x30, 0, 0.
        movie[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
}

} // namespace swftest
