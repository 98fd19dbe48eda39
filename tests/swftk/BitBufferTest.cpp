#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"

#include <gtest/gtest.h>

#include <random>

using swftk::CZR_SwfBitBuffer;

namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

} // namespace

TEST(SwfBitBuffer, BitsAreWrittenMostSignificantFirstAndPaddedOnAlign) {
    CZR_SwfBitBuffer buffer;
    buffer.WriteBits(5, 3);
    buffer.WriteBits(1, 1);
    buffer.Align();
    EXPECT_EQ(buffer.data, Bytes({0xB0}));
    EXPECT_EQ(buffer.byteCount, 1u);
}

TEST(SwfBitBuffer, FullByteStaysPendingUntilTheNextWrite) {
    CZR_SwfBitBuffer buffer;
    buffer.WriteBits(0xA5, 8);
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetByteCount(), 1u);
    EXPECT_EQ(buffer.GetBitCount(), 8u);
    buffer.WriteBits(1, 1);
    EXPECT_EQ(buffer.GetSize(), 1u);
    EXPECT_EQ(buffer.GetByteCount(), 2u);
    EXPECT_EQ(buffer.GetData(), Bytes({0xA5, 0x80}));
}

TEST(SwfBitBuffer, IntegersAlignFirstAndAreLittleEndian) {
    CZR_SwfBitBuffer buffer;
    buffer.WriteBits(7, 3);
    buffer.WriteUI16(0x1234);
    EXPECT_EQ(buffer.data, Bytes({0xE0, 0x34, 0x12}));
    buffer.WriteSI16(-2);
    buffer.WriteUI32(0x01020304);
    buffer.WriteUI8(9);
    EXPECT_EQ(buffer.data, Bytes({0xE0, 0x34, 0x12, 0xFE, 0xFF, 4, 3, 2, 1, 9}));
    EXPECT_EQ(buffer.byteCount, buffer.data.size());
}

TEST(SwfBitBuffer, NegativeValuesAreWrittenAsTwosComplementLowBits) {
    CZR_SwfBitBuffer buffer;
    buffer.WriteBits(static_cast<std::uint32_t>(-3), 5);
    EXPECT_EQ(buffer.GetData(), Bytes({0xE8})); // 11101 000
}

TEST(SwfBitBuffer, AppendBitsKeepsBitsUnaligned) {
    CZR_SwfBitBuffer other;
    other.WriteBits(5, 3); // 101
    CZR_SwfBitBuffer buffer;
    buffer.WriteBits(3, 2); // 11
    buffer.AppendBits(other);
    EXPECT_EQ(buffer.GetBitCount(), 5u);
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetData(), Bytes({0xE8})); // 11101 000
}

TEST(SwfBitBuffer, AppendBitsCarriesWholeBytesAcrossAnUnalignedBoundary) {
    CZR_SwfBitBuffer other;
    other.WriteUI8(0xFF);
    other.WriteBits(1, 1);
    CZR_SwfBitBuffer buffer;
    buffer.WriteBits(0, 1);
    buffer.AppendBits(other);
    EXPECT_EQ(buffer.GetBitCount(), 10u);
    EXPECT_EQ(buffer.GetData(), Bytes({0x7F, 0xC0}));
}

TEST(SwfBitBuffer, AppendBitsNTakesTheLeadingBits) {
    CZR_SwfBitBuffer other;
    other.WriteUI16(0xF0AB); // AB F0
    CZR_SwfBitBuffer buffer;
    buffer.AppendBitsN(other, 12);
    EXPECT_EQ(buffer.GetBitCount(), 12u);
    EXPECT_EQ(buffer.GetData(), Bytes({0xAB, 0xF0}));
    CZR_SwfBitBuffer shifted;
    shifted.WriteBits(1, 1);
    shifted.AppendBitsN(other, 12);
    EXPECT_EQ(shifted.GetData(), Bytes({0xD5, 0xF8}));
}

TEST(SwfBitBuffer, AppendBufferAlignsBothSides) {
    CZR_SwfBitBuffer body;
    body.WriteBits(1, 1);
    CZR_SwfBitBuffer buffer;
    buffer.WriteBits(1, 1);
    buffer.AppendBuffer(body);
    EXPECT_EQ(buffer.GetData(), Bytes({0x80, 0x80}));
    EXPECT_EQ(body.byteCount, 1u);
    buffer.AppendBuffer(buffer);
    EXPECT_EQ(buffer.GetData(), Bytes({0x80, 0x80, 0x80, 0x80}));
}

TEST(SwfBitBuffer, StringsListsAndClear) {
    CZR_SwfBitBuffer buffer(7);
    buffer.WriteString("ab");
    EXPECT_EQ(buffer.GetByteCount(), 2u);
    buffer.WriteUI8(0);
    std::list<std::uint8_t> list = {1, 2, 3};
    buffer.AppendByteList(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(buffer.GetData(), Bytes({'a', 'b', 0, 1, 2, 3}));
    buffer.SetDropSoundTags(true);
    buffer.WriteBits(1, 3);
    buffer.Clear();
    EXPECT_EQ(buffer.GetBitCount(), 0u);
    EXPECT_TRUE(buffer.data.empty());
    EXPECT_EQ(buffer.version, 7);
    EXPECT_TRUE(buffer.dropSoundTags);
}

// Random runs of bit fields written and read back give the same values.
TEST(SwfBitBuffer, RandomFieldsReadBackThroughTheReader) {
    std::mt19937 random(1234);
    for (int round = 0; round < 50; ++round) {
        CZR_SwfBitBuffer buffer;
        std::vector<std::pair<std::uint32_t, int>> fields;
        const int count = 1 + static_cast<int>(random() % 200);
        for (int i = 0; i < count; ++i) {
            const int bits = static_cast<int>(random() % 33);
            const std::uint32_t mask = bits == 32 ? ~0u : (1u << bits) - 1u;
            const std::uint32_t value = static_cast<std::uint32_t>(random()) & mask;
            fields.emplace_back(value, bits);
            buffer.WriteBits(value, bits);
        }
        swftk::CZR_SwfReader reader;
        ASSERT_TRUE(reader.LoadFromBuffer(buffer));
        for (const auto& [value, bits] : fields) {
            ASSERT_EQ(static_cast<std::uint32_t>(reader.ReadBits(bits, false)), value);
        }
    }
}
