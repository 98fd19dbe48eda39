/*
 * Reads and writes the uncompressed movie header and derives the movie's width and height from its
 * frame rectangle. Write emits the "FWS" signature, the version, the stored file length, the
 * rectangle, the rate as an 8.8 byte pair and a 16-bit frame count. ReadFrom reads the same fields
 * in the same order and returns how many bytes it consumed; the caller may skip the signature
 * check when those bytes are already consumed. Width and height live only in the rectangle, as
 * each maximum relative to its minimum, and are computed with wrapping arithmetic.
 */
#include "swftk/ZR_SwfHeader.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"

#include <cmath>

namespace swftk {

namespace {

// Subtracts through unsigned so a span wider than int32 wraps modulo 2^32 instead of overflowing a
// signed type; e.g. high 2147483647 and low -1 yield -2147483648.
std::int32_t Difference(std::int32_t high, std::int32_t low) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(high) -
                                     static_cast<std::uint32_t>(low));
}

// Adds with the same modulo 2^32 wrap, used to place a maximum at its minimum plus a size.
std::int32_t Sum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

} // namespace

void EncodeFrameRate(float rate, std::uint8_t& fraction, std::uint8_t& integer) {
    // Rates outside 0..65535 have no 8.8 form; keep the conversions defined.
    if (!(rate >= 0.0f)) {
        // NaN also lands here, because it fails the >= test.
        rate = 0.0f;
    }
    if (rate > 65535.0f) {
        rate = 65535.0f;
    }
    const float whole = std::floor(rate);
    // For 12.5: whole is 12, the fraction byte is 0.5 * 256 = 128 and the integer byte is 12.
    // Rates of 256 and above keep only the low eight bits of the whole part, so 300.25 encodes as
    // (64, 44).
    fraction = static_cast<std::uint8_t>(static_cast<unsigned>((rate - whole) * 256.0f));
    integer = static_cast<std::uint8_t>(static_cast<unsigned>(whole) & 0xFF);
}

// Inverse of EncodeFrameRate: (128, 12) decodes to 12 + 128/256 = 12.5.
float DecodeFrameRate(std::uint8_t fraction, std::uint8_t integer) {
    return static_cast<float>(integer) + static_cast<float>(fraction) / 256.0f;
}

std::int64_t CZR_SwfHeader::Write(CZR_SwfBitBuffer& buffer) {
    buffer.WriteUI8('F');
    buffer.WriteUI8('W');
    buffer.WriteUI8('S');
    buffer.WriteUI8(version);
    // fileLength is written as it stands, so it must be set before the header can match the
    // movie's real length.
    buffer.WriteUI32(fileLength);
    frameRect.Write(buffer);
    std::uint8_t fraction = 0;
    std::uint8_t integer = 0;
    EncodeFrameRate(frameRate, fraction, integer);
    buffer.WriteUI8(fraction);
    buffer.WriteUI8(integer);
    // Counts above 65535 keep only their low 16 bits.
    buffer.WriteUI16(static_cast<std::uint16_t>(frameCount));
    return 1;
}

std::int64_t CZR_SwfHeader::ReadFrom(CZR_SwfReader& reader, bool checkSignature) {
    const std::uint64_t before = reader.position;
    if (checkSignature) {
        for (char expected : {'F', 'W', 'S'}) {
            // On a mismatch the reader is left past the bytes already read; it is not rewound.
            if (reader.ReadUI8() != static_cast<std::uint8_t>(expected)) {
                return 0;
            }
        }
        version = reader.ReadUI8();
    }
    // Without the signature check, version is not read and keeps its current value.
    fileLength = reader.ReadUI32();
    frameRect.Read(reader);
    const std::uint8_t fraction = reader.ReadUI8();
    const std::uint8_t integer = reader.ReadUI8();
    frameRate = DecodeFrameRate(fraction, integer);
    frameCount = reader.ReadUI16();
    return static_cast<std::int64_t>(reader.position - before);
}

void CZR_SwfHeader::Set(std::int32_t xmin, std::int32_t ymin, std::int32_t xmax, std::int32_t ymax,
                        float rate, std::uint8_t newVersion) {
    // frameCount is left unchanged by this overload.
    frameRect.Set(xmin, ymin, xmax, ymax, false);
    frameRate = rate;
    version = newVersion;
}

void CZR_SwfHeader::Set(std::int32_t widthTwips, std::int32_t heightTwips, float rate,
                        std::int32_t count, std::uint8_t newVersion) {
    frameRect.Set(0, 0, widthTwips, heightTwips, false);
    frameRate = rate;
    frameCount = count;
    version = newVersion;
}

std::int32_t CZR_SwfHeader::GetWidthTwips() const {
    return Difference(frameRect.xmax, frameRect.xmin);
}

std::int32_t CZR_SwfHeader::GetHeightTwips() const {
    return Difference(frameRect.ymax, frameRect.ymin);
}

void CZR_SwfHeader::SetWidthTwips(std::int32_t value) {
    // The minimum stays put and only the maximum moves: xmin 100 with width 400 gives xmax 500.
    frameRect.xmax = Sum(frameRect.xmin, value);
}

void CZR_SwfHeader::SetHeightTwips(std::int32_t value) {
    frameRect.ymax = Sum(frameRect.ymin, value);
}

} // namespace swftk
