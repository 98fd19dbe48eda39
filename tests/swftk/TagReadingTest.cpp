/*
 * Checks how CZR_SwfReader turns tag records into tag objects. The factory CreateTag picks a class
 * by code, keeps unknown codes as raw tags and sets reader flags. ReadTags walks a body of
 * records, and each record ends where its header says. Each test loads bytes, reads them, and
 * compares the tag codes in order, the flags, the frame count and Damaged().
 */
#include "TagSupport.h"

#include "swftk/ZR_SwfControlTags.h"
#include "swftk/ZR_SwfDisplayList.h"
#include "swftk/ZR_SwfDoAction.h"
#include "swftk/ZR_SwfReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeindex>
#include <typeinfo>

using namespace swftk;
using namespace swftest;

namespace {

// The code sits above the 6 length bits, so the word 0x0040 in kShowFrame is code 1 with length 0,
// and 0 is code 0 with length 0.
const Bytes kEnd = {0x00, 0x00};
const Bytes kShowFrame = {0x40, 0x00};

// There is no separate source reader, and the default frame limit of 0 reads each case here
// through to its End.
std::unique_ptr<CZR_SwfReader> ReadMovieBody(const Bytes& bytes, int frames = 0) {
    auto reader = std::make_unique<CZR_SwfReader>();
    LoadBytes(*reader, bytes);
    reader->ReadTags(nullptr, frames);
    return reader;
}

std::vector<int> Codes(const CZR_SwfReader& reader) {
    std::vector<int> codes;
    for (const auto& tag : reader.tags) {
        codes.push_back(tag->GetTagCode());
    }
    return codes;
}

} // namespace

TEST(TagFactory, CodesMapToTheirClasses) {
    const std::pair<int, std::type_index> kClasses[] = {
        {0, typeid(CZR_SwfEnd)},           {1, typeid(CZR_SwfShowFrame)},
        {3, typeid(CZR_SwfFreeCharacter)}, {4, typeid(CZR_SwfPlaceObject)},
        {5, typeid(CZR_SwfRemoveObject)},  {9, typeid(CZR_SwfSetBackgroundColor)},
        {12, typeid(CZR_SwfDoAction)},     {24, typeid(CZR_SwfProtect)},
        {26, typeid(CZR_SwfPlaceObject2)}, {28, typeid(CZR_SwfRemoveObject2)},
        {43, typeid(CZR_SwfFrameLabel)},   {56, typeid(CZR_SwfExportAssets)},
        {57, typeid(CZR_SwfImportAssets)}, {58, typeid(CZR_SwfEnableDebugger)},
        {59, typeid(CZR_SwfDoInitAction)}, {64, typeid(CZR_SwfEnableDebugger2)},
    };
    for (const auto& [code, type] : kClasses) {
        CZR_SwfReader reader;
        auto tag = reader.CreateTag(static_cast<std::uint16_t>(code), 0);
        // typeid on the referenced object gives its dynamic class rather than CZR_SwfTag.
        const auto& made = *tag;
        EXPECT_EQ(std::type_index(typeid(made)), type) << code;
        EXPECT_EQ(tag->GetTagCode(), code);
    }
}

TEST(TagFactory, CodesWithoutAClassAreRawAndKeepTheirCode) {
    for (int code : {16, 25, 27, 29, 30, 31, 38, 40,  41,  42,  44,
                     47, 49, 55, 63, 65, 69, 82, 919, 929, 999, 1023}) {
        CZR_SwfReader reader;
        // The declared length 7 must survive in the raw tag so that the tag can be written back.
        auto tag = reader.CreateTag(static_cast<std::uint16_t>(code), 7);
        auto* raw = dynamic_cast<CZR_SwfTagUnknown*>(tag.get());
        ASSERT_NE(raw, nullptr) << code;
        EXPECT_EQ(raw->GetTagCode(), code);
        EXPECT_EQ(raw->length, 7u);
    }
}

TEST(TagFactory, DefaultsOfTheCreatedTags) {
    CZR_SwfReader reader;
    auto free = reader.CreateTag(3, 0);
    EXPECT_EQ(static_cast<CZR_SwfFreeCharacter&>(*free).characterId, 1);
    auto remove = reader.CreateTag(5, 0);
    EXPECT_EQ(static_cast<CZR_SwfRemoveObject&>(*remove).characterId, 1);
    EXPECT_EQ(static_cast<CZR_SwfRemoveObject&>(*remove).depth, 1);
    auto remove2 = reader.CreateTag(28, 0);
    EXPECT_EQ(static_cast<CZR_SwfRemoveObject2&>(*remove2).depth, 1);
    auto place2 = reader.CreateTag(26, 0);
    EXPECT_EQ(static_cast<CZR_SwfPlaceObject2&>(*place2).version, 4);
    auto background = reader.CreateTag(9, 0);
    EXPECT_EQ(static_cast<CZR_SwfSetBackgroundColor&>(*background).GetColor(), 0u);
}

TEST(TagFactory, NotesFlagsAndFrames) {
    struct Case {
        int code;
        std::function<bool(const CZR_SwfReader&)> flag;
        bool expected;
    };
    auto sound = [](const CZR_SwfReader& r) { return r.hasSound; };
    // CreateTag alone sets these flags without reading a body. Codes 14, 15 and 19 note sound but
    // 18 and 45 do not, 58 and 64 both note a debugger, 999 notes the private tag but 998 does
    // not, and 1 counts a frame.
    const Case kCases[] = {
        {14, sound, true},
        {15, sound, true},
        {19, sound, true},
        {18, sound, false},
        {45, sound, false},
        {24, [](const CZR_SwfReader& r) { return r.isProtected; }, true},
        {58, [](const CZR_SwfReader& r) { return r.hasDebugger; }, true},
        {64, [](const CZR_SwfReader& r) { return r.hasDebugger; }, true},
        {999, [](const CZR_SwfReader& r) { return r.hasPrivateTag999; }, true},
        {998, [](const CZR_SwfReader& r) { return r.hasPrivateTag999; }, false},
        {1, [](const CZR_SwfReader& r) { return r.frameCount == 1; }, true},
    };
    for (const Case& c : kCases) {
        CZR_SwfReader reader;
        (void)reader.CreateTag(static_cast<std::uint16_t>(c.code), 0);
        EXPECT_EQ(c.flag(reader), c.expected) << c.code;
        // Reset must clear every flag and the frame count.
        reader.Reset();
        EXPECT_FALSE(reader.hasSound || reader.isProtected || reader.hasDebugger ||
                     reader.hasPrivateTag999 || reader.frameCount != 0);
    }
}

TEST(TagReading, RecordsEndWhereTheyAreDeclared) {
    struct Case {
        const char* name;
        Bytes movie;
        std::vector<int> codes;
        bool damaged;
    };
    // The word 0x003F is code 0 in the long form, so a long End stops reading before the ShowFrame
    // after it. Code 9 reads fewer bytes than its body, and the rest is skipped with no damage.
    // Code 5 reads past its 2-byte body, so reading moves back and the reader is damaged. The word
    // 0x137F is code 77 in the long form: when the body or the length is cut short, or the length
    // is 0xFFFFFFFA, tag 77 is kept.
    const Case kCases[] = {
        {"long End header stops reading",
         Concat({{0x3F, 0x00, 0, 0, 0, 0}, kShowFrame}),
         {0},
         false},
        {"long ShowFrame counts", Concat({{0x7F, 0x00, 0, 0, 0, 0}, kEnd}), {1, 0}, false},
        {"short read skips the rest of the body",
         Concat({Record(9, {1, 2, 3, 4, 5}), kShowFrame, kEnd}),
         {9, 1, 0},
         false},
        {"over-read is moved back and reported",
         Concat({Record(5, {1, 0}), kShowFrame, kEnd}),
         {5, 1, 0},
         true},
        {"no End: the zero word past the end", Concat({kShowFrame, kShowFrame}), {1, 1, 0}, true},
        {"raw record between", Concat({kShowFrame, Record(77, {1, 2}), kEnd}), {1, 77, 0}, false},
        {"body cut short",
         Concat({kShowFrame, {0x7F, 0x13, 0x10, 0, 0, 0, 1, 2}}),
         {1, 77, 0},
         true},
        {"length that would wrap a 32-bit position",
         Concat({kShowFrame, {0x7F, 0x13, 0xFA, 0xFF, 0xFF, 0xFF}, kShowFrame, kEnd}),
         {1, 77, 0},
         true},
        {"header cut in its length", Concat({kShowFrame, {0x7F, 0x13, 0x10}}), {1, 77, 0}, true},
        {"private code 999", Concat({Record(999, {7}), kEnd}), {999, 0}, false},
    };
    // Wherever the bytes run out, the list still ends with code 0 and the reader is damaged.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto reader = ReadMovieBody(c.movie);
        EXPECT_EQ(Codes(*reader), c.codes);
        EXPECT_EQ(reader->Damaged(), c.damaged);
    }
}

TEST(TagReading, StopsAfterTheRequestedFrames) {
    // The limit of 2 stops reading right after the second ShowFrame, so no End is read or added.
    const Bytes movie = Concat({Record(9, {1, 2, 3}), kShowFrame, kShowFrame, kShowFrame, kEnd});
    auto reader = ReadMovieBody(movie, 2);
    EXPECT_EQ(Codes(*reader), (std::vector<int>{9, 1, 1}));
    EXPECT_EQ(reader->frameCount, 2);
}

TEST(TagReading, RawTagsKeepTheirBodiesAndPrivateCode999IsWrittenBack) {
    const Bytes body = {9, 8, 7, 6, 5};
    for (int code : {77, 999, 16}) {
        // A 5-byte body takes the short header, and each code comes back byte for byte.
        ReadResult read = ReadRecord(Record(code, body));
        EXPECT_EQ(WriteTag(*read.tag), Record(code, body)) << code;
    }
    EXPECT_TRUE(ReadRecord(Record(999, body)).reader->hasPrivateTag999);
}

TEST(TagReading, FlagsOfAnotherSourceGoToTheCollectingReader) {
    CZR_SwfReader source;
    LoadBytes(source, Concat({Record(14, {1}), Record(24, {}), kShowFrame, kEnd}));
    CZR_SwfReader collector;
    // The collector reads the source's bytes but keeps the tags, flags and frame count itself.
    collector.ReadTags(&source, 0);
    EXPECT_EQ(Codes(collector), (std::vector<int>{14, 24, 1, 0}));
    EXPECT_TRUE(collector.hasSound);
    EXPECT_TRUE(collector.isProtected);
    EXPECT_EQ(collector.frameCount, 1);
    EXPECT_FALSE(source.hasSound);
    EXPECT_EQ(source.frameCount, 0);
}

TEST(TagReading, ScanKeepsAllButBackgroundAndLabelRaw) {
    CZR_SwfReader reader;
    LoadBytes(reader, Concat({Record(9, {0x99, 0x66, 0x33}), Record(43, Text("go")), kShowFrame,
                              Record(24, {}), kShowFrame, kEnd}));
    // ScanTags parses only codes 9 and 43, and it notes no flags or frames.
    reader.ScanTags();
    ASSERT_EQ(Codes(reader), (std::vector<int>{9, 43, 1, 24, 1, 0}));
    // The bytes 99 66 33 come back as 0x336699, because the first byte goes in the lowest bits.
    EXPECT_EQ(static_cast<CZR_SwfSetBackgroundColor&>(*reader.tags[0]).GetColor(), 0x336699u);
    EXPECT_EQ(static_cast<CZR_SwfFrameLabel&>(*reader.tags[1]).label, "go");
    for (std::size_t i = 2; i < reader.tags.size(); ++i) {
        EXPECT_NE(dynamic_cast<CZR_SwfTagUnknown*>(reader.tags[i].get()), nullptr);
    }
    EXPECT_EQ(reader.frameCount, 0);
    EXPECT_FALSE(reader.isProtected);
}

// Every cut of a small movie body reads to an End tag, is reported damaged, and yields no more
// tags than records begun.
TEST(TagReading, EveryTruncationEndsDamaged) {
    // The body is 41 bytes: 5 for code 9, 8 each for codes 43, 26, 12 (long header) and 56, then 2
    // for ShowFrame and 2 for End. Every cut from 0 to 40 loses part of End.
    const Bytes movie = Concat(
        {Record(9, {1, 2, 3}), Record(43, Text("label")), Record(26, {0x06, 1, 0, 2, 0, 0x00}),
         Record(12, {0x07, 0x00}, true), Record(56, {1, 0, 5, 0, 'a', 0}), kShowFrame, kEnd});
    for (std::size_t cut = 0; cut < movie.size(); ++cut) {
        SCOPED_TRACE(cut);
        auto reader = ReadMovieBody(Bytes(movie.begin(), movie.begin() + std::ptrdiff_t(cut)));
        ASSERT_FALSE(reader->tags.empty());
        EXPECT_EQ(reader->tags.back()->GetTagCode(), 0);
        EXPECT_TRUE(reader->Damaged());
        // Seven records can be begun, plus the End the reader adds, which makes 8.
        EXPECT_LE(reader->tags.size(), 8u);
    }
    EXPECT_FALSE(ReadMovieBody(movie)->Damaged());
}
