/*
 * Tests the bitmap tags through the record helpers: each case is read from a whole record, its
 * fields are checked, and it is written back byte for byte. Other tests build tags from setters
 * and check the bytes written, check how JPEG data without a declared length is scanned for its
 * end, and check that sizes pointing past the body mark the reader damaged and leave it at the
 * record's end.
 */
#include "TagTestSupport.h"

#include "swftk/ZR_SwfBitmap.h"

#include <gtest/gtest.h>

#include <functional>

using namespace swftk;
using namespace swftest;

TEST(BitmapTags, ReadToFieldsAndWriteBack) {
    struct Case {
        const char* name;
        Bytes record;
        std::function<void(CZR_SwfTag&)> check;
    };
    // In the JPEG3 cases the 4-byte offset after the id, 2 here, puts FF D9 in data and the rest
    // in alphaData; with nothing after it alphaData stays empty.
    const Case kCases[] = {
        {"JPEGTables empty", Record(8, {}),
         [](CZR_SwfTag& tag) { EXPECT_TRUE(dynamic_cast<CZR_SwfJpegTables&>(tag).data.empty()); }},
        {"DefineBits", Record(6, {1, 0, 0xFF, 0xD8, 0xFF, 0xD9}),
         [](CZR_SwfTag& tag) { EXPECT_EQ(dynamic_cast<CZR_SwfDefineBits&>(tag).data.size(), 4u); }},
        {"DefineBitsJPEG2", Record(21, {2, 0, 0xFF, 0xD9, 0xFF, 0xD8, 1, 0xFF, 0xD9}),
         [](CZR_SwfTag& tag) {
             EXPECT_EQ(dynamic_cast<CZR_SwfDefineBitsJpeg2&>(tag).data.size(), 7u);
         }},
        {"DefineBitsJPEG3 with alpha", Record(35, {3, 0, 2, 0, 0, 0, 0xFF, 0xD9, 0x78, 0x9C}),
         [](CZR_SwfTag& tag) {
             auto& jpeg = dynamic_cast<CZR_SwfDefineBitsJpeg3&>(tag);
             EXPECT_EQ(jpeg.alphaOffset, 2u);
             EXPECT_EQ(jpeg.data, (Bytes{0xFF, 0xD9}));
             EXPECT_EQ(jpeg.alphaData, (Bytes{0x78, 0x9C}));
         }},
        {"DefineBitsJPEG3 without alpha", Record(35, {3, 0, 2, 0, 0, 0, 0xFF, 0xD9}),
         [](CZR_SwfTag& tag) {
             EXPECT_TRUE(dynamic_cast<CZR_SwfDefineBitsJpeg3&>(tag).alphaData.empty());
         }},
        {"DefineBitsLossless format 5",
         Record(20, Concat({{1, 0, 5, 2, 0, 2, 0}, Bytes(10, 7)}), true),
         [](CZR_SwfTag& tag) {
             // Format 5 has no table size byte, so the 10 bytes after the height are all data; in
             // format 3 the byte 15 after the height is the table size and only 0x78 is data.
             auto& bits = dynamic_cast<CZR_SwfDefineBitsLossless&>(tag);
             EXPECT_EQ(bits.GetWidth(), 2);
             EXPECT_EQ(bits.GetHeight(), 2);
             EXPECT_EQ(bits.colorTableSize, 0);
             EXPECT_EQ(bits.data.size(), 10u);
         }},
        {"DefineBitsLossless2 format 3", Record(36, {4, 0, 3, 1, 0, 1, 0, 15, 0x78}, true),
         [](CZR_SwfTag& tag) {
             auto& bits = dynamic_cast<CZR_SwfDefineBitsLossless2&>(tag);
             EXPECT_EQ(bits.colorTableSize, 15);
             EXPECT_EQ(bits.data, (Bytes{0x78}));
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ReadResult read = ReadRecord(c.record);
        ASSERT_TRUE(read.tag);
        EXPECT_FALSE(read.reader->Damaged());
        c.check(*read.tag);
        EXPECT_EQ(WriteTag(*read.tag), c.record);
    }
}

TEST(BitmapTags, WrittenForms) {
    CZR_SwfDefineBits bits;
    bits.SetData(1, {1, 2, 3, 4});
    EXPECT_EQ(WriteTag(bits), (Bytes{0x86, 0x01, 1, 0, 1, 2, 3, 4}));
    CZR_SwfJpegTables tables;
    EXPECT_EQ(WriteTag(tables), (Bytes{0x00, 0x02}));
    CZR_SwfDefineBitsLossless lossless(5);
    lossless.SetCharacterId(1);
    lossless.SetWidth(2);
    lossless.SetHeight(2);
    const Bytes data(10, 9);
    lossless.SetData(data.data(), data.size());
    EXPECT_EQ(WriteTag(lossless), Concat({{0x3F, 0x05, 0x11, 0, 0, 0, 1, 0, 5, 2, 0, 2, 0}, data}));
    // A JPEG3 whose JPEG part changed writes the offset of the new part.
    CZR_SwfDefineBitsJpeg3 jpeg(1, {0xFF, 0xD9}, {0x78});
    jpeg.SetData(1, {0xFF, 0xD8, 0xFF, 0xD9});
    // The offset field becomes 4, the new JPEG part's length, and the alpha byte stays after it.
    EXPECT_EQ(BodyOf(WriteTag(jpeg)), (Bytes{1, 0, 4, 0, 0, 0, 0xFF, 0xD8, 0xFF, 0xD9, 0x78}));
}

TEST(BitmapTags, EndOfImageScanWithoutADeclaredLength) {
    const Bytes two = {0xFF, 0xD8, 1, 0xFF, 0xD9, 0xFF, 0xD8, 2, 0xFF, 0xD9};
    CZR_SwfDefineBitsJpeg2 jpeg2;
    // two holds two JPEG streams; DefineBitsJpeg2 keeps both and stops after the second end
    // marker, leaving AA BB out, while DefineBits keeps only the first stream's 5 bytes.
    BodyRead read = ReadFrom(jpeg2, Concat({{5, 0}, two, {0xAA, 0xBB}}));
    EXPECT_EQ(jpeg2.data, two);
    CZR_SwfDefineBits bits;
    read = ReadFrom(bits, Concat({{5, 0}, two}));
    EXPECT_EQ(bits.data.size(), 5u);
    // No marker at all: the scan ends with the record, not past it.
    read = ReadFrom(bits, {5, 0, 0xFF, 0xD8, 1, 2}, 6);
    EXPECT_EQ(bits.data.size(), 4u);
    // The scan stops at the record's length of 6, taking the 4 bytes after the id.
    EXPECT_EQ(read.position, 6u);
}

TEST(BitmapTags, LyingSizesAreRefused) {
    struct Case {
        const char* name;
        Bytes record;
    };
    // Each offset points past the 2 bytes that follow it: 0xFFFFFFFF far past, 3 just one past.
    const Case kCases[] = {
        {"JPEG3 alpha offset past the body", Record(35, {3, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2})},
        {"JPEG3 alpha offset one past the body", Record(35, {3, 0, 3, 0, 0, 0, 1, 2})},
        {"DefineBits cut inside its id", Record(6, {3})},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ReadResult read = ReadRecord(c.record);
        EXPECT_TRUE(read.reader->Damaged());
        EXPECT_EQ(read.reader->position, c.record.size());
    }
    // Even when damaged, the JPEG3 keeps the bytes that are there as data, and its offset is cut
    // to their count, 2.
    ReadResult read = ReadRecord(Record(35, {3, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}));
    auto& jpeg = dynamic_cast<CZR_SwfDefineBitsJpeg3&>(*read.tag);
    EXPECT_EQ(jpeg.data, (Bytes{1, 2}));
    EXPECT_EQ(jpeg.alphaOffset, 2u);
}
