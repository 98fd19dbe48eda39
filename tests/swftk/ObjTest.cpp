/*
 * Tests the base object layer. It checks tag record headers in their short and long forms and
 * records written in place, whose header is reserved by OpenRecord and settled by CloseRecord. It
 * also checks BitsNeeded, the unknown tag that carries a raw body through unchanged, and the
 * do-nothing bases. FixedTag is a minimal tag whose code each test chooses.
 */
#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfObj.h"
#include "swftk/ZR_SwfReader.h"

#include <gtest/gtest.h>

using namespace swftk;

namespace {

// A tag with no body of its own, so only its code reaches the record header.
class FixedTag : public CZR_SwfTag {
public:
    explicit FixedTag(int code) : code(code) {}
    int GetTagCode() const override { return code; }
    int code;
};

} // namespace

TEST(SwfObj, RecordHeaderFormsByLength) {
    struct Row {
        int code;
        std::uint32_t length;
        bool forceLong;
        std::vector<std::uint8_t> bytes;
    };
    // The short form is a little-endian UI16 of code << 6 | length; length 63 (0x3F) marks the
    // long form, which adds a UI32 length. For example, code 2 with length 62 is 128 | 62 = 0xBE,
    // and code 12 forced long is 0x300 | 0x3F, giving 3F 03 then 5.
    const Row rows[] = {
        {1, 0, false, {0x40, 0x00}},
        {0, 0, false, {0x00, 0x00}},
        {2, 62, false, {0xBE, 0x00}},
        {2, 63, false, {0xBF, 0x00, 63, 0, 0, 0}},
        {12, 5, true, {0x3F, 0x03, 5, 0, 0, 0}},
        {1023, 0x01020304, false, {0xFF, 0xFF, 4, 3, 2, 1}},
    };
    for (const Row& row : rows) {
        FixedTag tag(row.code);
        EXPECT_EQ(tag.GetRecordHeader(row.length, row.forceLong), row.bytes) << row.length;
        CZR_SwfBitBuffer buffer;
        // One pending bit before the header: the header starts on the next byte, so that bit
        // becomes the 0x80 byte.
        buffer.WriteBits(1, 1);
        tag.WriteRecordHeader(buffer, row.length, row.forceLong);
        std::vector<std::uint8_t> expected = {0x80};
        expected.insert(expected.end(), row.bytes.begin(), row.bytes.end());
        EXPECT_EQ(buffer.GetData(), expected);
    }
}

// A record written in place takes the header its body's length calls for, as one whose body
// was written apart: short up to 62 bytes, long above or when forced, after pending bits too.
TEST(SwfObj, RecordsWrittenInPlaceTakeTheHeaderOfTheirLength) {
    // The lengths straddle the short/long limit at 62 and 63 and go past 16 bits with 70000; each
    // is tried with and without forcing the long form.
    for (const std::size_t length : {0u, 1u, 61u, 62u, 63u, 64u, 70000u}) {
        for (const bool forceLong : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + (forceLong ? ", long forced" : ""));
            FixedTag tag(37);
            std::vector<std::uint8_t> body(length);
            for (std::size_t i = 0; i < length; ++i) {
                body[i] = static_cast<std::uint8_t>(i * 7 + 1);
            }
            CZR_SwfBitBuffer apart;
            apart.WriteBits(1, 3);
            tag.WriteRecordHeader(apart, static_cast<std::uint32_t>(length), forceLong);
            apart.AppendBytes(body);
            CZR_SwfBitBuffer inPlace;
            inPlace.WriteBits(1, 3);
            // The three pending bits are padded to a byte first, so the record opens at byte 1.
            const std::size_t at = tag.OpenRecord(inPlace);
            EXPECT_EQ(at, 1u);
            inPlace.AppendBytes(body);
            // CloseRecord sizes the header from the bytes written since OpenRecord and must give
            // exactly the bytes the header-first path gave.
            tag.CloseRecord(inPlace, at, forceLong);
            EXPECT_EQ(inPlace.GetByteCount(), apart.GetByteCount());
            EXPECT_EQ(inPlace.GetData(), apart.GetData());
        }
    }
    // A body that ends between bytes closes aligned.
    FixedTag tag(2);
    CZR_SwfBitBuffer bits;
    const std::size_t at = tag.OpenRecord(bits);
    bits.WriteBits(0x5, 3);
    tag.CloseRecord(bits, at, false);
    // The 3-bit body rounds up to one byte: a short header of code 2 and length 1 (0x81 0x00),
    // then 101 padded to 0xA0.
    EXPECT_EQ(bits.GetData(), (std::vector<std::uint8_t>{0x81, 0x00, 0xA0}));
}

TEST(SwfObj, BitsNeededCountsSignificantBitsAndTheSign) {
    // A signed value counts one extra sign bit, so signed zero needs 1 bit and unsigned zero needs
    // none.
    EXPECT_EQ(BitsNeeded(0, true), 1);
    EXPECT_EQ(BitsNeeded(0, false), 0);
    EXPECT_EQ(BitsNeeded(1, false), 1);
    EXPECT_EQ(BitsNeeded(3, false), 2);
    EXPECT_EQ(BitsNeeded(255, true), 9);
    EXPECT_EQ(BitsNeeded(256, false), 9);
    // The sign bit can push the count past 32.
    EXPECT_EQ(BitsNeeded(0x80000000u, true), 33);
}

TEST(SwfObj, UnknownTagKeepsItsBodyAndWritesItsRealSize) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6};
    CZR_SwfReader reader;
    CZR_SwfBitBuffer source;
    source.AppendBytes(bytes);
    EXPECT_TRUE(reader.LoadFromBuffer(source));
    CZR_SwfTagUnknown tag(77, 5);
    // Read takes only the declared 5 of the 6 bytes.
    EXPECT_EQ(tag.Read(reader), 5);
    EXPECT_EQ(tag.body, std::vector<std::uint8_t>({1, 2, 3, 4, 5}));
    EXPECT_EQ(tag.GetTagCode(), 77);

    CZR_SwfBitBuffer out;
    EXPECT_EQ(tag.Write(out), 7);
    // Write uses the body's real size: 77 << 6 | 5 = 0x1345, written low byte first, and 7 bytes
    // in all.
    EXPECT_EQ(out.GetData(), std::vector<std::uint8_t>({0x45, 0x13, 1, 2, 3, 4, 5}));

    tag.body.resize(2);
    CZR_SwfBitBuffer shorter;
    tag.Write(shorter);
    // After shrinking the body the header follows it: 0x1342.
    EXPECT_EQ(shorter.GetData(), std::vector<std::uint8_t>({0x42, 0x13, 1, 2}));
}

// A declared length far beyond the data reads only what is there.
TEST(SwfObj, UnknownTagClampsALyingLengthToTheData) {
    // Starting at byte 1 with only two bytes left, the huge declared length yields just those two.
    CZR_SwfReader reader;
    CZR_SwfBitBuffer source;
    source.AppendBytes({9, 8, 7});
    EXPECT_TRUE(reader.LoadFromBuffer(source));
    reader.Seek(1);
    CZR_SwfTagUnknown tag(16, 0x7FFFFFFF);
    EXPECT_EQ(tag.Read(reader), 2);
    EXPECT_EQ(tag.body, std::vector<std::uint8_t>({8, 7}));
    CZR_SwfTagUnknown past(16, 0xFFFFFFFF);
    // A position past the end reads nothing at all, whatever length is declared.
    reader.Seek(100);
    EXPECT_EQ(past.Read(reader), 0);
    EXPECT_TRUE(past.body.empty());
}

TEST(SwfObj, RootAndTagBaseDoNothing) {
    CZR_SwfObj root;
    CZR_SwfReader reader;
    CZR_SwfBitBuffer buffer;
    EXPECT_EQ(root.Read(reader), 0);
    EXPECT_EQ(root.Write(buffer), 0);
    // A null optional object writes nothing and returns 0.
    EXPECT_EQ(WriteOptional(buffer, nullptr), 0);
    EXPECT_EQ(buffer.GetByteCount(), 0u);
}

TEST(SwfObj, CharacterTagKeepsItsId) {
    class Shape : public CZR_SwfCharacterTag {
    public:
        Shape() : CZR_SwfCharacterTag(7) {}
        int GetTagCode() const override { return 2; }
    };
    Shape shape;
    EXPECT_EQ(shape.GetCharacterId(), 7);
    // The id holds the full 16-bit range.
    shape.SetCharacterId(65535);
    EXPECT_EQ(shape.GetCharacterId(), 65535);
}
