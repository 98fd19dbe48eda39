/*
 * Reads hand-built control-tag records through the shared tag helpers, checks the decoded fields,
 * and writes each tag back to compare its bytes with the input. Other cases build tags in memory,
 * edit asset lists, give asset counts larger than the body can hold, and cut records at every
 * length. Each faulty input must raise the reader's Damaged flag rather than crash.
 */
#include "TagSupport.h"

#include "swftk/ZR_SwfControlTags.h"

#include <gtest/gtest.h>

#include <functional>

using namespace swftk;
using namespace swftest;

namespace {

// Casts the read tag to the type a case expects. A wrong type makes dynamic_cast on a reference
// throw std::bad_cast, which gtest reports as a failure of that test.
template <class T> T& As(const ReadResult& read) {
    return dynamic_cast<T&>(*read.tag);
}

} // namespace

// Hand-made records read to their fields and written back to the same bytes.
TEST(ControlTags, ReadToFieldsAndWriteBack) {
    struct Case {
        const char* name;
        Bytes record;
        int version;
        // Runs on the read result before the round trip, so field checks happen on exactly what
        // was decoded.
        std::function<void(const ReadResult&)> check;
    };
    const Case kCases[] = {
        {"End", Record(0, {}), 6, [](const ReadResult&) {}},
        {"SetBackgroundColor", Record(9, {0x99, 0x66, 0x33}), 6,
         [](const ReadResult& r) {
             // The body bytes 0x99, 0x66, 0x33 come back as 0x336699, so GetColor puts the first
             // byte in the lowest position.
             EXPECT_EQ(As<CZR_SwfSetBackgroundColor>(r).GetColor(), 0x336699u);
         }},
        {"Protect", Record(24, {}), 6, [](const ReadResult&) {}},
        {"FrameLabel at version 5", Record(43, Text("intro")), 5,
         [](const ReadResult& r) { EXPECT_EQ(As<CZR_SwfFrameLabel>(r).label, "intro"); }},
        {"FrameLabel without anchor at version 6", Record(43, Text("intro")), 6,
         [](const ReadResult& r) {
             // The same record read at version 6 has no anchor byte after the text, and it must
             // write back without one.
             EXPECT_FALSE(As<CZR_SwfFrameLabel>(r).hasAnchor);
             EXPECT_EQ(As<CZR_SwfFrameLabel>(r).namedAnchor, 0);
         }},
        {"named anchor", Record(43, Concat({Text("a"), {1}})), 8,
         [](const ReadResult& r) {
             EXPECT_TRUE(As<CZR_SwfFrameLabel>(r).hasAnchor);
             EXPECT_EQ(As<CZR_SwfFrameLabel>(r).namedAnchor, 1);
         }},
        {"ExportAssets", Record(56, Concat({{2, 0, 5, 0}, Text("clip"), {0x34, 0x12}, Text("")})),
         6,
         [](const ReadResult& r) {
             const auto& tag = As<CZR_SwfExportAssets>(r);
             ASSERT_EQ(tag.assets.size(), 2u);
             EXPECT_EQ(tag.assets[0]->characterId, 5);
             EXPECT_EQ(tag.assets[0]->name, "clip");
             EXPECT_EQ(tag.assets[1]->characterId, 0x1234);
         }},
        {"ImportAssets empty", Record(57, {0, 0, 0}), 6,
         [](const ReadResult& r) {
             EXPECT_TRUE(As<CZR_SwfImportAssets>(r).url.empty());
             EXPECT_TRUE(As<CZR_SwfImportAssets>(r).assets.empty());
         }},
        {"ImportAssets", Record(57, Concat({Text("lib.swf"), {1, 0, 9, 0}, Text("x")})), 6,
         [](const ReadResult& r) {
             EXPECT_EQ(As<CZR_SwfImportAssets>(r).url, "lib.swf");
             ASSERT_EQ(As<CZR_SwfImportAssets>(r).assets.size(), 1u);
         }},
        {"EnableDebugger", Record(58, Text("$1$hash")), 6,
         [](const ReadResult& r) { EXPECT_EQ(As<CZR_SwfEnableDebugger>(r).password, "$1$hash"); }},
        {"EnableDebugger2", Record(64, Concat({{0x02, 0x01}, Text("pw")})), 6,
         [](const ReadResult& r) {
             // The two bytes {0x02, 0x01} read little-endian give 0x0102.
             EXPECT_EQ(As<CZR_SwfEnableDebugger2>(r).reserved, 0x0102);
             EXPECT_EQ(As<CZR_SwfEnableDebugger2>(r).password, "pw");
         }},
        {"long asset list",
         Record(56, Concat({{30, 0},
                            [] {
                                Bytes many;
                                for (int i = 0; i < 30; ++i) {
                                    // Each entry is id i (low byte, then a zero high byte)
                                    // followed by the name "n" and its terminating zero.
                                    many.insert(many.end(), {std::uint8_t(i), 0, 'n', 0});
                                }
                                return many;
                            }()})),
         6, [](const ReadResult& r) { EXPECT_EQ(As<CZR_SwfExportAssets>(r).assets.size(), 30u); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ReadResult read = ReadRecord(c.record, c.version);
        c.check(read);
        // Reading must use the record exactly, and writing at the same version must reproduce
        // every byte.
        EXPECT_FALSE(read.reader->Damaged());
        EXPECT_EQ(WriteTag(*read.tag, c.version), c.record);
    }
}

// A label without an anchor byte leaves the next record's first byte alone.
TEST(ControlTags, LabelDoesNotTakeTheNextRecordsByte) {
    CZR_SwfReader reader;
    const Bytes label = Record(43, Text("go"));
    // A label with no anchor byte, then a code-82 record, then End. If the label took one byte too
    // many, the following record would shift and the count of 3 tags would fail.
    LoadBytes(reader, Concat({label, Record(82, {1, 2}), {0, 0}}), 9);
    reader.ReadAllTags();
    ASSERT_EQ(reader.tags.size(), 3u);
    auto& read = dynamic_cast<CZR_SwfFrameLabel&>(*reader.tags[0]);
    EXPECT_EQ(read.namedAnchor, 0);
    EXPECT_EQ(WriteTag(read, 9), label);
    EXPECT_FALSE(reader.Damaged());
}

TEST(ControlTags, BuiltInMemory) {
    CZR_SwfSetBackgroundColor packed(0x336699u);
    // Code 9 with length 3 packs into 9 << 6 | 3 = 0x243, which is written little-endian as 0x43,
    // 0x02 ahead of the three colour bytes.
    EXPECT_EQ(WriteTag(packed), (Bytes{0x43, 0x02, 0x99, 0x66, 0x33}));
    EXPECT_EQ(packed.GetColor(), 0x336699u);
    packed.SetColor(1, 2, 3);
    // SetColor(1, 2, 3) yields 0x030201, so the first argument lands in the low byte.
    EXPECT_EQ(packed.GetColor(), 0x030201u);

    CZR_SwfFrameLabel label("hello");
    EXPECT_EQ(WriteTag(label, 4), Record(43, Text("hello")));
    // A label built in memory writes a zero anchor byte at version 6, but none at version 4.
    EXPECT_EQ(WriteTag(label, 6), Record(43, Concat({Text("hello"), {0}})));

    CZR_SwfImportAssets import;
    EXPECT_EQ(WriteTag(import), Record(57, {0, 0, 0}));

    CZR_SwfEnd end;
    CZR_SwfBitBuffer scratch;
    // Write returns the byte count: End is a bare two-byte record header.
    EXPECT_EQ(end.Write(scratch), 2);
    EXPECT_EQ(WriteTag(end), (Bytes{0, 0}));
}

TEST(ControlTags, AssetListEditing) {
    CZR_SwfExportAssets tag;
    tag.InsertAsset(std::make_unique<CZR_SwfAsset>(1, "b"), 0);
    // Position 7 is past the end, and the asset still lands last. The nullptr insert below leaves
    // the list at three entries.
    tag.InsertAsset(std::make_unique<CZR_SwfAsset>(2, "c"), 7);
    tag.InsertAsset(std::make_unique<CZR_SwfAsset>(3, "a"), 0);
    tag.InsertAsset(nullptr, 0);
    ASSERT_EQ(tag.assets.size(), 3u);
    EXPECT_EQ(tag.assets[0]->name, "a");
    EXPECT_EQ(tag.assets[2]->name, "c");
    // Index 3 is out of range for three assets, so nothing is removed.
    EXPECT_FALSE(tag.RemoveAsset(3));
    EXPECT_EQ(tag.assets.size(), 3u);
    EXPECT_TRUE(tag.RemoveAsset(0));
    tag.ShiftCharacterIds(0xFFFF, 5, 5);
    // The ids left after removal, 1 and 2, are expected as 0 and 1, which equals each plus 0xFFFF
    // wrapped to 16 bits.
    EXPECT_EQ(tag.assets[0]->characterId, 0);
    EXPECT_EQ(tag.assets[1]->characterId, 1);

    CZR_SwfImportAssets import;
    import.url = "u";
    import.InsertAsset(std::make_unique<CZR_SwfAsset>(1, "x"), 0);
    import.ClearAssets();
    // ClearAssets empties the URL as well as the list.
    EXPECT_TRUE(import.url.empty());
    EXPECT_TRUE(import.assets.empty());
}

// Counts that the body cannot hold are cut to what it can, and reported.
TEST(ControlTags, LyingAssetCountsAllocateNothingBeyondTheBody) {
    for (int code : {56, 57}) {
        const Bytes prefix = code == 57 ? Text("") : Bytes{};
        // A count of 0xFFFF with a body that holds only one asset. For code 57 an empty URL comes
        // first.
        ReadResult read = ReadRecord(Record(code, Concat({prefix, {0xFF, 0xFF, 1, 0, 'a', 0}})));
        const auto& tag = dynamic_cast<CZR_SwfAssetTag&>(*read.tag);
        EXPECT_TRUE(read.reader->Damaged()) << code;
        EXPECT_LE(tag.assets.size(), 1u);
        // A small capacity shows the reader did not reserve room for the stated count.
        EXPECT_LE(tag.assets.capacity(), 4u);
    }
}

// Every truncation of each record reads without crashing and is reported.
TEST(ControlTags, EveryTruncationIsReported) {
    const Bytes kRecords[] = {
        Record(9, {1, 2, 3}),
        Record(43, Concat({Text("label"), {1}})),
        Record(56, Concat({{1, 0, 5, 0}, Text("clip")})),
        Record(57, Concat({Text("u"), {1, 0, 5, 0}, Text("c")})),
        Record(58, Text("pw")),
        Record(64, Concat({{0, 0}, Text("pw")})),
    };
    for (const Bytes& record : kRecords) {
        for (std::size_t cut = 0; cut < record.size(); ++cut) {
            SCOPED_TRACE(::testing::Message()
                         << "code " << (record[0] >> 6 | record[1] << 2) << " cut " << cut);
            CZR_SwfReader reader;
            // Every prefix shorter than the whole record, down to zero bytes, is read at version
            // 8.
            LoadBytes(reader, Bytes(record.begin(), record.begin() + std::ptrdiff_t(cut)), 8);
            auto tag = reader.ReadTag();
            EXPECT_TRUE(reader.Damaged());
        }
    }
}
