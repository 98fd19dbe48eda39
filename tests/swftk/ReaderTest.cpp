/*
 * Tests CZR_SwfReader's primitive reads over a loaded buffer. It covers bit reads followed by byte
 * reads that start on the next byte, little-endian integers, short reads that give zero without
 * moving, and PeekByte. It also covers seeks outside the data, ReadString with fixed lengths and
 * path detection, Reset, and ownership of the tag list. Load copies the bytes into a
 * CZR_SwfBitBuffer and loads the reader from it.
 */
#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"

#include <gtest/gtest.h>

using namespace swftk;

namespace {

void Load(CZR_SwfReader& reader, const std::vector<std::uint8_t>& bytes) {
    CZR_SwfBitBuffer buffer;
    buffer.AppendBytes(bytes);
    // A fatal failure here returns from Load only; the calling test carries on, but with an empty
    // reader.
    ASSERT_TRUE(reader.LoadFromBuffer(buffer));
}

// A tag that counts how many of its kind are alive.
class CountedTag : public CZR_SwfTag {
public:
    // The counter is held by reference, so it must outlive every tag made with it.
    explicit CountedTag(int& alive) : alive_(alive) { ++alive_; }
    ~CountedTag() override { --alive_; }
    int GetTagCode() const override { return 1; }

private:
    int& alive_;
};

std::vector<std::uint8_t> Text(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

} // namespace

TEST(SwfReader, BitsThenBytesStartOnTheNextByte) {
    CZR_SwfReader reader;
    // 0xB5 is 1011 0101: the first 3 bits are 101 = 5, and the next 3 bits, 101 read signed, are
    // -3.
    Load(reader, {0xB5, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12});
    EXPECT_EQ(reader.ReadBits(3, false), 5);
    EXPECT_EQ(reader.ReadBits(3, true), -3); // 101
    // The two bits left in the first byte are skipped, and the UI16 reads 0x34 0x12 little-endian.
    EXPECT_EQ(reader.ReadUI16(), 0x1234);
    EXPECT_EQ(reader.ReadUI32(), 0x12345678u);
    // All seven bytes are used, so further reads give 0.
    EXPECT_EQ(reader.ReadUI8(), 0);
    EXPECT_EQ(reader.ReadBits(8, false), 0);
}

TEST(SwfReader, ReadBitsCountIsSixteenBitsAndZeroReadsNothing) {
    CZR_SwfReader reader;
    Load(reader, {0xFF, 0x00});
    EXPECT_EQ(reader.ReadBits(0, true), 0);
    // Only the low 16 bits of the count are used, so 0x10000 reads nothing, as 0 does.
    EXPECT_EQ(reader.ReadBits(0x10000, true), 0);
    EXPECT_EQ(reader.ReadBits(1, true), -1);
    // The last 7 set bits of 0xFF and 29 zeros make 36 bits; only the low 32 bits of the value
    // remain, so just three of the ones are left: 0xE0000000.
    EXPECT_EQ(reader.ReadBits(36, false), static_cast<std::int32_t>(0xE0000000u));
}

TEST(SwfReader, ShortReadsGiveZeroWithoutMoving) {
    CZR_SwfReader reader;
    Load(reader, {1, 2, 3});
    reader.Seek(2);
    // Two bytes are needed and one is left: the read gives 0 and the position stays at 2.
    EXPECT_EQ(reader.ReadUI16(), 0);
    EXPECT_EQ(reader.position, 2u);
    EXPECT_EQ(reader.ReadUI32(), 0u);
    EXPECT_EQ(reader.position, 2u);
    EXPECT_EQ(reader.ReadUI8(), 3);
    // At the end a byte read gives 0 and the position does not pass the data.
    EXPECT_EQ(reader.ReadUI8(), 0);
    EXPECT_EQ(reader.position, 3u);
}

TEST(SwfReader, PeekByteLooksPastAPartlyReadByte) {
    CZR_SwfReader reader;
    Load(reader, {0x11, 0x22});
    EXPECT_EQ(reader.PeekByte(), 0x11);
    reader.ReadBits(1, false);
    // Once a bit of byte 0 has been read, the peek looks at the next whole byte; past the last
    // byte it gives 0.
    EXPECT_EQ(reader.PeekByte(), 0x22);
    reader.Seek(1);
    reader.ReadBits(1, false);
    EXPECT_EQ(reader.PeekByte(), 0);
}

// Positions never go before the start: a backward move past it lands at the end.
TEST(SwfReader, SeeksFarOutsideTheDataReadZeros) {
    CZR_SwfReader reader;
    Load(reader, {1, 2, 3, 4});
    reader.Seek(2);
    // From 2 back one lands on byte 1, which holds 2.
    reader.SeekRelative(-1);
    EXPECT_EQ(reader.ReadUI8(), 2);
    // A move before the start lands past the end, as the comment above says, so reads give 0.
    reader.SeekRelative(-0x7FFFFFFF);
    EXPECT_EQ(reader.ReadUI8(), 0);
    // A position far beyond 32 bits still only reads zeros and empty text.
    reader.Seek(0xFFFFFFFFFFull);
    EXPECT_EQ(reader.ReadUI32(), 0u);
    EXPECT_EQ(reader.ReadBits(16, true), 0);
    std::string text;
    reader.ReadString(text, 5, false);
    EXPECT_TRUE(text.empty());
}

TEST(SwfReader, ReadStringRows) {
    struct Row {
        std::vector<std::uint8_t> bytes;
        std::uint32_t fixedLength;
        bool checkPaths;
        std::string expected;
        bool absolute;
        std::uint64_t position;
    };
    // With fixed length 0 the text runs to the terminator, and the position moves past it (8 for
    // "_Root/x\0"). With path checks on, "_Root/..." and "/..." mark absolute paths and "_roo"
    // does not. A fixed length reads that many bytes and keeps an inner nul ("ab\0c"); a fixed
    // length longer than the data stops at the data's end.
    const Row rows[] = {
        {Text(std::string("_Root/x\0z", 9)), 0, true, "_Root/x", true, 8},
        {Text(std::string("_roo\0", 5)), 0, true, "_roo", false, 5},
        {Text(std::string("/a\0", 3)), 0, true, "/a", true, 3},
        {Text(std::string("/a\0", 3)), 0, false, "/a", false, 3},
        {Text(std::string("ab\0c", 4)), 4, false, std::string("ab\0c", 4), false, 4},
        {Text(std::string("abc\0", 4)), 4, false, "abc", false, 4},
        {Text("abcd"), 9, false, "abcd", false, 4},
        {Text("abc"), 0, false, "ab", false, 3},
        {Text(""), 0, true, "", false, 0},
    };
    for (const Row& row : rows) {
        CZR_SwfReader reader;
        Load(reader, row.bytes);
        // Starting from "old" shows that every read replaces the text, even with empty input.
        std::string text = "old";
        reader.ReadString(text, row.fixedLength, row.checkPaths);
        EXPECT_EQ(text, row.expected);
        EXPECT_EQ(reader.usesAbsolutePaths(), row.absolute) << row.expected;
        EXPECT_EQ(reader.position, row.position) << row.expected;
    }
}

TEST(SwfReader, ResetKeepsLastErrorAndTagLength) {
    CZR_SwfReader reader;
    reader.lastError = 2;
    reader.currentTagLength = 9;
    Load(reader, Text(std::string("/a\0", 3)));
    std::string text;
    reader.ReadString(text, 0, true);
    ASSERT_TRUE(reader.usesAbsolutePaths());
    reader.position = 4;
    // Reset rewinds the position and clears the absolute-path flag but keeps lastError and
    // currentTagLength.
    reader.Reset();
    EXPECT_EQ(reader.lastError, 2);
    EXPECT_EQ(reader.currentTagLength, 9u);
    EXPECT_FALSE(reader.usesAbsolutePaths());
    EXPECT_EQ(reader.position, 0u);
}

// The list owns what it holds: tags moved out live on with their taker, the rest go with
// DeleteTags (true), the next open or the reader; DeleteTags (false) keeps them.
TEST(SwfReader, TagListOwnsWhatItHolds) {
    int alive = 0;
    std::unique_ptr<CZR_SwfTag> taken;
    {
        CZR_SwfReader reader;
        for (int i = 0; i < 3; ++i) {
            reader.GetTagList().push_back(std::make_unique<CountedTag>(alive));
        }
        // The moved-from slot is erased so the list holds only live tags.
        taken = std::move(reader.GetTagList().front());
        reader.GetTagList().erase(reader.GetTagList().begin());
        reader.DeleteTags(false);
        EXPECT_EQ(reader.tags.size(), 2u);
        EXPECT_EQ(alive, 3);
        reader.DeleteTags(true);
        EXPECT_TRUE(reader.tags.empty());
        EXPECT_EQ(alive, 1);

        reader.GetTagList().push_back(std::make_unique<CountedTag>(alive));
        // Opening again destroys the tag pushed just before; only the taken one stays alive.
        Load(reader, {1, 2, 3});
        EXPECT_EQ(alive, 1);
        // This one is destroyed with the reader at the end of the block.
        reader.GetTagList().push_back(std::make_unique<CountedTag>(alive));
    }
    EXPECT_EQ(alive, 1);
    taken.reset();
    EXPECT_EQ(alive, 0);
}
