/*
 * Tests the SWF file header: the default bytes, the 8.8 frame rate, a full write and read, how
 * much a wrong signature consumes, reading without the signature, and sizes in twips and pixels.
 * Written writes a header into a buffer and expects a result of 1; Load puts bytes into a reader,
 * which ReadFrom then reads, returning the count of bytes consumed, or 0 on a bad signature.
 */
#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfHeader.h"
#include "swftk/ZR_SwfReader.h"

#include <gtest/gtest.h>

using namespace swftk;

namespace {

std::vector<std::uint8_t> Written(CZR_SwfHeader& header) {
    CZR_SwfBitBuffer buffer;
    EXPECT_EQ(header.Write(buffer), 1);
    return buffer.GetData();
}

CZR_SwfReader& Load(CZR_SwfReader& reader, const std::vector<std::uint8_t>& bytes) {
    CZR_SwfBitBuffer buffer;
    buffer.AppendBytes(bytes);
    EXPECT_TRUE(reader.LoadFromBuffer(buffer));
    return reader;
}

} // namespace

// Uncompressed signature, version 4, length 0, a 2-byte empty frame rectangle, rate 12.0 stored
// fraction byte first, and frame count 0.
TEST(SwfHeader, DefaultHeaderBytes) {
    CZR_SwfHeader header;
    EXPECT_EQ(Written(header), std::vector<std::uint8_t>({'F', 'W', 'S', 4, 0, 0, 0, 0, 0x08, 0x00,
                                                          0x00, 0x0C, 0x00, 0x00}));
}

TEST(SwfHeader, FrameRatesInEightDotEight) {
    struct Row {
        float rate;
        std::uint8_t fraction, integer;
        float readBack;
    };
    // The fraction byte is the fractional part times 256, truncated: 29.97 gives 0.97 * 256 =
    // 248.32, so 248, which reads back as 29 + 248 / 256 = 29.96875.
    const Row rows[] = {
        {12.0f, 0, 12, 12.0f},
        {12.5f, 0x80, 12, 12.5f},
        {29.97f, 248, 29, 29.96875f},
        {0.0f, 0, 0, 0.0f},
        {255.99f, 253, 255, 255.98828125f},
        {-3.0f, 0, 0, 0.0f}, // no 8.8 form: written as 0
    };
    for (const Row& row : rows) {
        CZR_SwfHeader header;
        header.SetFrameRate(row.rate);
        const auto bytes = Written(header);
        ASSERT_EQ(bytes.size(), 14u);
        // With the 2-byte rectangle, the rate sits at bytes 10 and 11.
        EXPECT_EQ(bytes[10], row.fraction) << row.rate;
        EXPECT_EQ(bytes[11], row.integer) << row.rate;
        CZR_SwfReader reader;
        CZR_SwfHeader back;
        EXPECT_EQ(back.ReadFrom(Load(reader, bytes), true), 14);
        EXPECT_EQ(back.frameRate, row.readBack);
    }
}

TEST(SwfHeader, WriteAndReadEveryField) {
    CZR_SwfHeader header;
    header.Set(-200, -100, 10800, 7900, 24.0f, 10);
    header.SetFrameCount(0x1234);
    header.SetFileLength(0xA0B0C0D0);
    const auto bytes = Written(header);
    // 8 + RECT of count 15 (9 bytes) + 4.
    EXPECT_EQ(bytes.size(), 21u);
    EXPECT_EQ(bytes[19], 0x34);
    EXPECT_EQ(bytes[20], 0x12);

    CZR_SwfReader reader;
    CZR_SwfHeader back;
    EXPECT_EQ(back.ReadFrom(Load(reader, bytes), true), 21);
    EXPECT_EQ(back.version, 10);
    EXPECT_EQ(back.fileLength, 0xA0B0C0D0u);
    EXPECT_EQ(back.frameRect.xmin, -200);
    EXPECT_EQ(back.frameRect.ymin, -100);
    EXPECT_EQ(back.frameRect.xmax, 10800);
    EXPECT_EQ(back.frameRect.ymax, 7900);
    EXPECT_EQ(back.frameRate, 24.0f);
    EXPECT_EQ(back.frameCount, 0x1234);
    // Width and height are the rectangle in twips divided by 20: (10800 + 200) / 20 = 550 and
    // (7900 + 100) / 20 = 400.
    EXPECT_EQ(back.GetWidth(), 550);
    EXPECT_EQ(back.GetHeight(), 400);
}

TEST(SwfHeader, WrongSignatureConsumesUpToTheFirstDifference) {
    CZR_SwfReader reader;
    CZR_SwfHeader header;
    // Reading stops at the first byte that differs from the signature: 'X' is the third byte, so 3
    // are consumed, while 'C' fails at once, so only 1 is.
    EXPECT_EQ(header.ReadFrom(Load(reader, {'F', 'W', 'X', 6, 0, 0, 0, 0}), true), 0);
    EXPECT_EQ(reader.position, 3u);
    EXPECT_EQ(header.ReadFrom(Load(reader, {'C', 'W', 'S', 6, 0, 0, 0, 0}), true), 0);
    EXPECT_EQ(reader.position, 1u);
}

TEST(SwfHeader, WithoutSignatureTheVersionIsKept) {
    CZR_SwfHeader source;
    source.Set(100, 200, 15.0f, 3, 9);
    source.SetFileLength(55);
    auto bytes = Written(source);
    // Dropping the 4 bytes of signature and version leaves the file length first; read with
    // `false`, the header keeps its default version 4 rather than the source's 9.
    bytes.erase(bytes.begin(), bytes.begin() + 4);
    CZR_SwfReader reader;
    CZR_SwfHeader header;
    EXPECT_EQ(header.ReadFrom(Load(reader, bytes), false), static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(header.version, 4);
    EXPECT_EQ(header.fileLength, 55u);
    EXPECT_EQ(header.GetWidthTwips(), 100);
    EXPECT_EQ(header.frameCount, 3);
}

TEST(SwfHeader, SizesInTwipsAndPixels) {
    CZR_SwfHeader header;
    header.Set(11000, 8000, 12.0f, 1, 6);
    EXPECT_EQ(header.GetWidth(), 550);
    EXPECT_EQ(header.GetHeight(), 400);
    header.frameRect.xmin = 20;
    // SetWidth takes pixels and keeps xmin: 100 pixels is 2000 twips, so xmax becomes 20 + 2000.
    header.SetWidth(100);
    EXPECT_EQ(header.frameRect.xmax, 2020);
    header.SetHeightTwips(39);
    EXPECT_EQ(header.GetHeightTwips(), 39);
    // 39 twips give 1 pixel, so the pixel height drops the remainder rather than rounding.
    EXPECT_EQ(header.GetHeight(), 1);
}
