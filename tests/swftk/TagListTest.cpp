#include "CorpusSupport.h"
#include "TagSupport.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfBitmap.h"
#include "swftk/ZR_SwfControlTags.h"
#include "swftk/ZR_SwfDisplayList.h"
#include "swftk/ZR_SwfDoAction.h"
#include "swftk/ZR_SwfFont.h"
#include "swftk/ZR_SwfMorph.h"
#include "swftk/ZR_SwfMovieWriter.h"
#include "swftk/ZR_SwfReader.h"
#include "swftk/ZR_SwfShape.h"
#include "swftk/ZR_SwfSound.h"
#include "swftk/ZR_SwfSprite.h"
#include "swftk/ZR_SwfTagList.h"
#include "swftk/ZR_SwfText.h"
#include "swftk/ZR_SwfVideo.h"

#include "foundation/ZR_Path.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeindex>
#include <typeinfo>

using namespace swftk;
using namespace swftest;

namespace {

const Bytes kEnd = Record(0, {});
const Bytes kShowFrame = Record(1, {});

Bytes Place2(std::uint16_t depth, std::uint16_t id) {
    return Record(26, {0x02, std::uint8_t(depth), std::uint8_t(depth >> 8), std::uint8_t(id),
                       std::uint8_t(id >> 8)});
}

Bytes Sprite(std::uint16_t id, const Bytes& nested) {
    return Record(39, Concat({{std::uint8_t(id), std::uint8_t(id >> 8), 1, 0}, nested}));
}

Bytes AsBytes(std::span<const std::uint8_t> span) {
    return Bytes(span.begin(), span.end());
}

std::unique_ptr<CZR_SwfReader> ReadBody(const Bytes& body, int version = 6) {
    auto reader = std::make_unique<CZR_SwfReader>();
    LoadBytes(*reader, body, version);
    reader->ReadAllTags();
    return reader;
}

// The list written into a fresh buffer of the version.
Bytes WrittenList(CZR_SwfTagList& tags, int version, bool dropSounds = false) {
    CZR_SwfBitBuffer buffer(static_cast<std::uint8_t>(version));
    buffer.dropSoundTags = dropSounds;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        tags.Write(i, buffer);
    }
    return buffer.GetData();
}

void MakeAll(CZR_SwfTagList& tags) {
    for (const auto& tag : tags) {
        ASSERT_NE(tag, nullptr);
    }
}

struct Ranges {
    std::uint16_t readIds[2], readDepths[2], writtenIds[2], writtenDepths[2];
    bool operator==(const Ranges&) const = default;
};

Ranges CurrentRanges() {
    return {{GetReadIdMin(), GetReadIdMax()},
            {GetReadDepthMin(), GetReadDepthMax()},
            {GetWrittenIdMin(), GetWrittenIdMax()},
            {GetWrittenDepthMin(), GetWrittenDepthMax()}};
}

void ResetRanges() {
    ResetReadIdRange();
    ResetReadDepthRange();
    ResetWrittenIdRange();
    ResetWrittenDepthRange();
}

} // namespace

// A tag that writes back its own bytes stays those bytes until asked for; then it is the tag a
// single read gives, writing the same record.
TEST(SwfTagList, KeptTagsAreMadeWhenFirstAskedFor) {
    const Bytes kDoAction = Record(12, {0x07, 0x96, 0x02, 0x00, 0x08, 0x01, 0x00}, true);
    const Bytes kRecords[] = {
        kShowFrame,
        Place2(3, 7),
        kDoAction,
        Record(43, Text("label")),
        Record(9, {1, 2, 3}),
        Sprite(4, Concat({Place2(2, 1), kShowFrame, kEnd})),
        Record(87, {9, 8, 7}),
    };
    for (const Bytes& record : kRecords) {
        auto reader = ReadBody(Concat({record, kShowFrame, kEnd}));
        const ReadResult single = ReadRecord(record);
        CZR_SwfTagList& tags = reader->tags;
        ASSERT_EQ(tags.size(), 3u);
        EXPECT_FALSE(reader->Damaged());
        EXPECT_EQ(reader->frameCount, record == kShowFrame ? 2 : 1);

        EXPECT_EQ(AsBytes(tags.KeptRecord(0)), record);
        EXPECT_EQ(tags.CodeAt(0), single.tag->GetTagCode());
        EXPECT_FALSE(tags.KeptRecord(0).empty()) << "asking the code makes nothing";

        const auto& made = tags[0];
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(tags.KeptRecord(0).empty());
        const auto& madeTag = *made;
        const auto& singleTag = *single.tag;
        EXPECT_EQ(std::type_index(typeid(madeTag)), std::type_index(typeid(singleTag)));
        EXPECT_EQ(WriteTag(*made), record);
        EXPECT_FALSE(tags.KeptRecord(1).empty()) << "only the tag asked for is made";
        EXPECT_EQ(reader->frameCount, record == kShowFrame ? 2 : 1) << "making counts nothing";
        EXPECT_EQ(WrittenList(tags, 6), Concat({record, kShowFrame, kEnd}));
    }
}

// A tag that writes its record back with the header in the other form is kept as it writes it:
// the list writes what the tag would, and makes the tag a single read gives.
TEST(SwfTagList, RecordsAreKeptAsTheirTagsWriteThem) {
    const Bytes kRecords[] = {
        Record(1, {}, true),
        Record(12, {0x07, 0x00}),
        Record(87, {1, 2, 3}, true),
        Record(26, {0x02, 3, 0, 7, 0}, true),
    };
    for (const Bytes& record : kRecords) {
        auto reader = ReadBody(Concat({record, kShowFrame, kEnd}));
        const ReadResult single = ReadRecord(record);
        const Bytes written = WriteTag(*single.tag);
        ASSERT_NE(written, record);
        CZR_SwfTagList& tags = reader->tags;
        EXPECT_EQ(AsBytes(tags.KeptRecord(0)), written);
        EXPECT_EQ(reader->frameCount, single.tag->GetTagCode() == 1 ? 2 : 1);
        EXPECT_EQ(WrittenList(tags, 6), Concat({written, kShowFrame, kEnd}));

        const auto& made = tags[0];
        ASSERT_NE(made, nullptr);
        const auto& madeTag = *made;
        const auto& singleTag = *single.tag;
        EXPECT_EQ(std::type_index(typeid(madeTag)), std::type_index(typeid(singleTag)));
        EXPECT_EQ(WriteTag(*made), written);
    }
}

// Every tag from the first damage on is made as it is read, and read once. A record its tag does
// not read exactly (a ShowFrame with a body, a label that runs past its record) is kept as
// read, whether damaged or not, and counts its frame once.
TEST(SwfTagList, TagsThatDoNotWriteBackOrFollowDamageAreMadeAsRead) {
    struct Case {
        const char* name;
        Bytes body;
        std::vector<bool> kept;
        bool damaged;
        int frames;
    };
    const Case kCases[] = {
        {"show frame with a body",
         Concat({Record(1, {5}), kShowFrame, kEnd}),
         {true, true, true},
         false,
         2},
        {"label past its record",
         Concat({kShowFrame, Record(43, Text("abc", false)), kShowFrame, kEnd}),
         {true, true, false, false},
         true,
         2},
        {"placement that does not fill its record, then damage",
         Concat({Place2(1, 1), Record(26, {0x02, 1, 0, 1, 0, 7}), Record(43, Text("a", false)),
                 kShowFrame, kEnd}),
         {true, true, true, false, false},
         true,
         1},
        {"record past the data",
         Concat({kShowFrame, Bytes{0xFF, 0x15, 9, 0, 0, 0, 1}}),
         {true, false, false},
         true,
         1},
    };
    for (const Case& c : kCases) {
        auto reader = ReadBody(c.body);
        ASSERT_EQ(reader->tags.size(), c.kept.size()) << c.name;
        for (std::size_t i = 0; i < c.kept.size(); ++i) {
            EXPECT_EQ(!reader->tags.KeptRecord(i).empty(), c.kept[i]) << c.name << " " << i;
        }
        EXPECT_EQ(reader->Damaged(), c.damaged) << c.name;
        EXPECT_EQ(reader->frameCount, c.frames) << c.name;
    }
}

// A tag whose trial write changes it is handed over as read: writing a placement marks its clip
// action lists as headerless, which a single read leaves unmarked. The empty action record
// writes back as an End action, so the trial fails.
TEST(SwfTagList, ATagMadeAtReadIsTheTagAsRead) {
    const Bytes record =
        Record(26, {0x82, 1, 0, 5, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const ReadResult single = ReadRecord(record);
    const auto& alone = dynamic_cast<CZR_SwfPlaceObject2&>(*single.tag);
    ASSERT_EQ(alone.clipActions.size(), 1u);
    ASSERT_NE(alone.clipActions[0]->actions, nullptr);
    ASSERT_FALSE(alone.clipActions[0]->actions->omitHeader);

    auto reader = ReadBody(Concat({record, kEnd}));
    ASSERT_TRUE(reader->tags.KeptRecord(0).empty());
    const auto& place = dynamic_cast<CZR_SwfPlaceObject2&>(*reader->tags[0]);
    ASSERT_EQ(place.clipActions.size(), 1u);
    ASSERT_NE(place.clipActions[0]->actions, nullptr);
    EXPECT_FALSE(place.clipActions[0]->actions->omitHeader);
}

// Kept bytes stand for the tag only as written at the version read and with every tag kept:
// other writes make the tag and write it.
TEST(SwfTagList, WritesTheBytesOnlyWhereTheTagWouldWriteThem) {
    const Bytes anchored = Record(43, Concat({Text("here"), {1}}));
    const Bytes soundSprite = Sprite(2, Concat({Record(19, {1, 2, 3}), kShowFrame, kEnd}));
    struct Case {
        const char* name;
        Bytes record;
        int version;
        bool dropSounds;
    };
    const Case kCases[] = {
        {"version read", anchored, 6, false},
        {"older version", anchored, 5, false},
        {"sounds kept", soundSprite, 6, false},
        {"sounds dropped", soundSprite, 6, true},
    };
    for (const Case& c : kCases) {
        auto reader = ReadBody(Concat({c.record, kEnd}));
        ASSERT_FALSE(reader->tags.KeptRecord(0).empty()) << c.name;
        const Bytes written = WrittenList(reader->tags, c.version, c.dropSounds);

        auto made = ReadBody(Concat({c.record, kEnd}));
        MakeAll(made->tags);
        EXPECT_EQ(written, WrittenList(made->tags, c.version, c.dropSounds)) << c.name;
        const bool asRead = c.version == 6 && !c.dropSounds;
        EXPECT_EQ(written == Concat({c.record, kEnd}), asRead) << c.name;
    }
}

// Reading notes the read ranges once; the trial writes note nothing; writing kept placements
// notes what writing them made would; making a kept tag notes nothing.
TEST(SwfTagList, PlacementRangesAreNotedAsWithMadeTags) {
    const Bytes body = Concat({
        Record(4, {3, 0, 9, 0, 0}),
        Sprite(5, Concat({Place2(40, 12), kShowFrame, kEnd})),
        Record(26, {0x01, 2, 0}),
        kEnd,
    });
    ResetRanges();
    auto reader = ReadBody(body);
    const Ranges afterRead = CurrentRanges();
    EXPECT_EQ(afterRead, (Ranges{{3, 12}, {2, 40}, {0xFFFF, 0}, {0xFFFF, 0}}));

    ResetWrittenIdRange();
    ResetWrittenDepthRange();
    EXPECT_EQ(WrittenList(reader->tags, 6), body);
    const Ranges afterKeptWrite = CurrentRanges();
    EXPECT_EQ(afterKeptWrite, (Ranges{{3, 12}, {2, 40}, {3, 12}, {2, 40}}));

    ResetRanges();
    MakeAll(reader->tags);
    EXPECT_EQ(CurrentRanges(), (Ranges{{0xFFFF, 0}, {0xFFFF, 0}, {0xFFFF, 0}, {0xFFFF, 0}}));
    EXPECT_EQ(WrittenList(reader->tags, 6), body);
    EXPECT_EQ(CurrentRanges(), (Ranges{{0xFFFF, 0}, {0xFFFF, 0}, {3, 12}, {2, 40}}));
}

// A list taken from its reader keeps its own bytes: its tags are made after the reader is gone,
// at the version of the reader they were read from.
TEST(SwfTagList, AListOutlivesTheReaderItWasReadFrom) {
    const Bytes body = Concat({Record(43, Concat({Text("here"), {1}})), Place2(6, 2), kEnd});
    CZR_SwfTagList tags;
    {
        CZR_SwfReader source;
        LoadBytes(source, body, 6);
        CZR_SwfReader collector;
        collector.header.version = 4;
        collector.ReadTags(&source, 0);
        tags = std::move(collector.tags);
        EXPECT_TRUE(collector.tags.empty());
        collector.Reset();
    }
    ASSERT_EQ(tags.size(), 3u);
    const auto& label = dynamic_cast<CZR_SwfFrameLabel&>(*tags[0]);
    EXPECT_TRUE(label.hasAnchor);
    EXPECT_EQ(dynamic_cast<CZR_SwfPlaceObject2&>(*tags[1]).depth, 6);
    EXPECT_EQ(WrittenList(tags, 6), body);
}

// Kept and made tags mix in one list: inserting, erasing and appending keep the order, and the
// list writes what it holds.
TEST(SwfTagList, EditsMixKeptAndMadeTags) {
    auto reader = ReadBody(Concat({kShowFrame, Place2(3, 1), kShowFrame, kEnd}));
    CZR_SwfTagList& tags = reader->tags;
    tags.insert(tags.begin() + 1, std::make_unique<CZR_SwfRemoveObject2>(3));
    auto after = tags.erase(tags.begin() + 2);
    EXPECT_EQ(after - tags.begin(), 2);
    EXPECT_EQ(tags.CodeAt(2), 1);
    tags.pop_back();
    tags.push_back(std::make_unique<CZR_SwfEnd>());
    tags.push_back(nullptr);

    EXPECT_EQ(tags.end() - tags.begin(), 5);
    const std::vector<int> kCodes = {1, 28, 1, 0, -1};
    for (std::size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(tags.CodeAt(i), kCodes[i]) << i;
    }
    EXPECT_FALSE(tags.KeptRecord(0).empty());
    EXPECT_EQ(WrittenList(tags, 6), Concat({kShowFrame, Record(28, {3, 0}), kShowFrame, kEnd}));

    std::vector<int> made;
    for (const auto& tag : tags) {
        made.push_back(tag ? tag->GetTagCode() : -1);
    }
    EXPECT_EQ(made, kCodes);
    tags.clear();
    EXPECT_TRUE(tags.empty());
}

// A raw tag of any size is kept as the reader's own bytes, not a copy, whether the movie's tags
// are read or scanned; one that runs past the data is read as a damaged raw tag.
TEST(SwfTagList, LargeRawTagsReferToTheReadersBytes) {
    Bytes block(100000);
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<std::uint8_t>(i * 7);
    }
    const Bytes record = Record(87, block);
    const Bytes body = Concat({kShowFrame, record, Record(999, {1, 2}), kShowFrame, kEnd});
    for (const bool scan : {false, true}) {
        SCOPED_TRACE(scan);
        CZR_SwfReader reader;
        LoadBytes(reader, body, 6);
        if (scan) {
            reader.ScanTags();
        } else {
            reader.ReadAllTags();
        }
        CZR_SwfTagList& tags = reader.tags;
        ASSERT_EQ(tags.size(), 5u);
        EXPECT_FALSE(reader.Damaged());
        EXPECT_EQ(reader.frameCount, scan ? 0 : 2);
        EXPECT_EQ(reader.hasPrivateTag999, !scan);
        const auto kept = tags.KeptRecord(1);
        ASSERT_EQ(kept.size(), record.size());
        EXPECT_EQ(kept.data(), reader.data.data() + 2) << "the reader's bytes, not a copy";
        EXPECT_EQ(AsBytes(kept), record);
        EXPECT_EQ(WrittenList(tags, 6), body);
        const auto& made = dynamic_cast<CZR_SwfTagUnknown&>(*tags[1]);
        EXPECT_EQ(made.body, block);
        EXPECT_EQ(WrittenList(tags, 6), body);
    }
    // Cut inside the block: read as far as the data goes, and damaged.
    const Bytes cut(body.begin(), body.begin() + 2 + 6 + 5000);
    auto reader = ReadBody(cut);
    ASSERT_EQ(reader->tags.size(), 3u);
    EXPECT_TRUE(reader->Damaged());
    EXPECT_TRUE(reader->tags.KeptRecord(1).empty());
    EXPECT_EQ(dynamic_cast<CZR_SwfTagUnknown&>(*reader->tags[1]).body.size(), 5000u);
}

// Records kept as the reader's bytes stay valid while a list holds them: after the list is taken
// from the reader and the reader opens other data, is reset or is gone, and through edits that
// mix kept and made tags.
TEST(SwfTagList, KeptRecordsOutliveTheReadersData) {
    const Bytes block(40000, 0x5A);
    const Bytes body =
        Concat({Record(87, block), Place2(3, 1), Record(43, Text("a")), kShowFrame, kEnd});
    enum class Then { Reopen, Reset, Gone };
    for (const Then then : {Then::Reopen, Then::Reset, Then::Gone}) {
        CZR_SwfTagList tags;
        {
            auto reader = ReadBody(body);
            tags = std::move(reader->tags);
            if (then == Then::Reopen) {
                const Bytes other = Concat({Record(87, Bytes(40000, 0x11)), kEnd});
                LoadBytes(*reader, other, 6);
                reader->ReadAllTags();
                EXPECT_EQ(WrittenList(reader->tags, 6), other);
            } else if (then == Then::Reset) {
                reader->Reset();
            }
        }
        ASSERT_EQ(tags.size(), 5u);
        EXPECT_EQ(WrittenList(tags, 6), body);
        tags.erase(tags.begin() + 2);
        tags.insert(tags.begin(), std::make_unique<CZR_SwfRemoveObject2>(3));
        EXPECT_EQ(dynamic_cast<CZR_SwfPlaceObject2&>(*tags[2]).depth, 3);
        EXPECT_EQ(WrittenList(tags, 6),
                  Concat({Record(28, {3, 0}), Record(87, block), Place2(3, 1), kShowFrame, kEnd}));
        EXPECT_EQ(dynamic_cast<CZR_SwfTagUnknown&>(*tags[1]).body, block);
    }
}

namespace {

Bytes Pattern(std::size_t size, int seed) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = static_cast<std::uint8_t>(i * 13 + seed);
    }
    return out;
}

Bytes Le32(std::uint32_t value) {
    return {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
            std::uint8_t(value >> 24)};
}

// Whether the body lies inside the block.
bool Within(std::span<const std::uint8_t> part, const Bytes& block) {
    return !part.empty() && part.data() >= block.data() &&
           part.data() + part.size() <= block.data() + block.size();
}

} // namespace

// Large bitmaps, sounds and video frames whose tags would write their records back stay the
// movie's bytes, unread, however large; made when asked for, they hold what the record held.
TEST(SwfTagList, LargeBlocksStayTheMoviesBytes) {
    const Bytes pixels = Pattern(70000, 1);
    const Bytes jpeg = Pattern(30000, 2);
    const Bytes alpha = Pattern(20000, 3);
    const Bytes records[] = {
        Record(20, Concat({{1, 0, 5, 64, 0, 32, 0}, pixels}), true),
        Record(36, Concat({{2, 0, 3, 64, 0, 32, 0, 255}, pixels}), true),
        Record(14, Concat({{3, 0, 0x2E}, Le32(44100), pixels})),
        Record(6, Concat({{4, 0}, jpeg})),
        Record(8, jpeg),
        Record(21, Concat({{5, 0}, jpeg})),
        Record(35, Concat({{6, 0}, Le32(std::uint32_t(jpeg.size())), jpeg, alpha})),
        Record(19, pixels),
        Record(61, Concat({{7, 0, 9, 0}, pixels})),
    };
    Bytes body;
    for (const Bytes& record : records) {
        body = Concat({body, record});
    }
    body = Concat({body, kShowFrame, kEnd});
    auto movie = MovieOf(body);
    const std::size_t headerSize = movie->size() - body.size();
    CZR_SwfReader reader;
    ASSERT_TRUE(reader.OpenShared(movie, true, 0, true));
    EXPECT_FALSE(reader.Damaged());
    EXPECT_TRUE(reader.hasSound);
    CZR_SwfTagList tags = std::move(reader.tags);
    ASSERT_EQ(tags.size(), std::size(records) + 2);
    std::size_t at = headerSize;
    for (std::size_t i = 0; i < std::size(records); ++i) {
        SCOPED_TRACE(i);
        const auto kept = tags.KeptRecord(i);
        EXPECT_EQ(kept.data(), movie->data() + at) << "the movie's bytes, not a copy";
        EXPECT_EQ(AsBytes(kept), records[i]);
        at += records[i].size();
    }
    // The tags outlive the reader and every other holder of the block.
    const Bytes expected = *movie;
    movie.reset();
    reader.Reset();
    EXPECT_EQ(WrittenList(tags, 6), body);
    EXPECT_EQ(WrittenList(tags, 6, true), body) << "made for the writer, they write the same";
    EXPECT_EQ(dynamic_cast<CZR_SwfDefineBitsLossless&>(*tags[0]).data, pixels);
    const auto& palette = dynamic_cast<CZR_SwfDefineBitsLossless2&>(*tags[1]);
    EXPECT_EQ(palette.colorTableSize, 255);
    EXPECT_EQ(palette.data, pixels);
    const auto& sound = dynamic_cast<CZR_SwfDefineSound&>(*tags[2]);
    EXPECT_EQ(sound.sampleCount, 44100u);
    EXPECT_EQ(sound.data, pixels);
    EXPECT_EQ(dynamic_cast<CZR_SwfDefineBits&>(*tags[3]).data, jpeg);
    EXPECT_EQ(dynamic_cast<CZR_SwfJpegTables&>(*tags[4]).data, jpeg);
    EXPECT_EQ(dynamic_cast<CZR_SwfDefineBitsJpeg2&>(*tags[5]).data, jpeg);
    const auto& withAlpha = dynamic_cast<CZR_SwfDefineBitsJpeg3&>(*tags[6]);
    EXPECT_EQ(withAlpha.data, jpeg);
    EXPECT_EQ(withAlpha.alphaData, alpha);
    EXPECT_EQ(dynamic_cast<CZR_SwfVideoFrame&>(*tags[8]).GetDataSize(), pixels.size());
    MakeAll(tags);
    EXPECT_EQ(WrittenList(tags, 6), body);
    EXPECT_EQ(WrittenList(tags, 7), body);
}

// A movie written back refers to its large blocks rather than copying them, and holds them: the
// written bytes are the movie's once the reader is gone, reopened or never held a copy. Small
// records of odd sizes put the blocks at odd offsets; a sprite's nested block goes through the
// sprite's own buffer.
TEST(SwfTagList, AWrittenMovieHoldsTheBlocksItRefersTo) {
    const Bytes pixels = Pattern(70001, 5);
    const Bytes body = Concat({
        Record(9, {1, 2, 3}),
        Record(20, Concat({{1, 0, 5, 64, 0, 32, 0}, pixels}), true),
        Record(43, Text("odd")),
        Record(14, Concat({{3, 0, 0x2E}, Le32(44100), Pattern(5003, 6)})),
        Record(87, Pattern(4099, 7)),
        Sprite(8, Concat({Record(36, Concat({{9, 0, 3, 64, 0, 32, 0, 255}, pixels}), true),
                          kShowFrame, kEnd})),
        kShowFrame,
        kEnd,
    });
    enum class Open { Copied, Shared, Reopened };
    for (const Open open : {Open::Copied, Open::Shared, Open::Reopened}) {
        SCOPED_TRACE(static_cast<int>(open));
        auto movie = MovieOf(body);
        const Bytes expected = *movie;
        CZR_SwfBitBuffer out(6);
        auto reader = std::make_unique<CZR_SwfReader>();
        if (open == Open::Shared) {
            ASSERT_TRUE(reader->OpenShared(movie, true, 0, true));
        } else {
            ASSERT_TRUE(reader->OpenMemory(movie->data(), movie->size(), true, 0, true));
        }
        ASSERT_FALSE(reader->Damaged());
        EXPECT_EQ(reader->WriteTo(out), std::int64_t(expected.size()));
        const std::span<const std::uint8_t> read = reader->Bytes();
        std::size_t referred = 0;
        for (const auto piece : out.Pieces()) {
            referred += piece.data() >= read.data() && piece.data() < read.data() + read.size()
                            ? piece.size()
                            : 0;
        }
        EXPECT_GT(referred, 2 * pixels.size()) << "the blocks are the read bytes, not copies";
        movie.reset();
        if (open == Open::Reopened) {
            const auto other = MovieOf(Concat({kShowFrame, kEnd}));
            ASSERT_TRUE(reader->OpenMemory(other->data(), other->size(), true, 0, true));
        }
        reader.reset();
        EXPECT_EQ(out.GetData(), expected);
    }
}

// The movie writer takes sprites whose nested large blocks the buffer refers to: each tag
// joins the movie's bytes, which end as the records read.
TEST(SwfTagList, TheMovieWriterTakesSpritesThatReferToBlocks) {
    Bytes body;
    for (std::uint16_t id = 1; id <= 3; ++id) {
        const Bytes bitmap =
            Record(20, Concat({{std::uint8_t(id), 0, 5, 64, 0, 32, 0}, Pattern(20001, id)}), true);
        body = Concat({body, Sprite(std::uint16_t(10 + id), Concat({bitmap, kShowFrame, kEnd})),
                       Place2(id, std::uint16_t(10 + id))});
    }
    body = Concat({body, kShowFrame, kEnd});
    CZR_SwfReader reader;
    ASSERT_TRUE(reader.OpenShared(MovieOf(body), true, 0, true));
    zr::test::TempDir folder;
    const std::string path = (folder.path() / "sprites.swf").string();
    CZR_SwfMovieWriter writer;
    writer.SetHeader(400, 300, 24.0f, 6);
    ASSERT_TRUE(writer.Open(CZR_Path(path.c_str()), true));
    for (const auto& tag : reader.tags) {
        writer.WriteTag(tag.get());
    }
    ASSERT_NE(writer.Close(), 0u);
    const Bytes saved = ReadBytes(path);
    ASSERT_GT(saved.size(), body.size());
    EXPECT_EQ(Bytes(saved.end() - std::ptrdiff_t(body.size()), saved.end()), body);
}

// A large record its tag would not write back is read at once: an alpha offset beyond the body
// is damage, so the record is kept as read and made a raw tag, while a whole one is the tag
// holding what it read.
TEST(SwfTagList, ALargeBlockThatDoesNotWriteBackIsRead) {
    const Bytes jpeg = Pattern(30000, 4);
    const Bytes lying = Record(35, Concat({{6, 0}, Le32(40000), jpeg}));
    CZR_SwfReader reader;
    ASSERT_TRUE(reader.OpenShared(MovieOf(Concat({lying, kShowFrame, kEnd})), true, 0, true));
    EXPECT_TRUE(reader.Damaged());
    ASSERT_EQ(reader.tags.size(), 3u);
    EXPECT_EQ(AsBytes(reader.tags.KeptRecord(0)), lying);
    const CZR_SwfTag& made = *reader.tags[0];
    EXPECT_EQ(typeid(made), typeid(CZR_SwfTagUnknown));
    EXPECT_EQ(WriteTag(*reader.tags[0]), lying);

    // An alpha offset of 20000 into a 30000-byte block holds alpha data the toolkit does not
    // inflate when reading, so the whole record is read.
    const Bytes whole = Record(35, Concat({{6, 0}, Le32(20000), jpeg}));
    CZR_SwfReader wholeReader;
    ASSERT_TRUE(wholeReader.OpenShared(MovieOf(Concat({whole, kShowFrame, kEnd})), true, 0, true));
    EXPECT_FALSE(wholeReader.Damaged());
    const auto& tag = dynamic_cast<CZR_SwfDefineBitsJpeg3&>(*wholeReader.tags[0]);
    EXPECT_EQ(tag.data, Bytes(jpeg.begin(), jpeg.begin() + 20000));
    EXPECT_EQ(tag.alphaData, Bytes(jpeg.begin() + 20000, jpeg.end()));
}

// What a tag says of a body it has not read holds when it reads it: no damage, and the body
// written back byte for byte. Bodies too short for their fields are refused.
TEST(SwfTagList, TagsTellBodiesTheyWriteBackUnread) {
    struct Row {
        int code;
        Bytes body;
        bool unread;
    };
    const Bytes some = Pattern(9, 5);
    const Row rows[] = {
        {20, Concat({{1, 0, 5, 2, 0, 2, 0}, some}), true},
        {20, {1, 0, 5, 2, 0, 2, 0}, true},
        {20, {1, 0, 5, 2, 0, 2}, false},
        {20, {1, 0, 3, 2, 0, 2, 0}, false},
        {36, {1, 0, 3, 2, 0, 2, 0, 7}, true},
        {14, Concat({{3, 0, 0x2E, 1, 0, 0, 0}, some}), true},
        {14, {3, 0, 0x2E, 1, 0, 0}, false},
        {6, {4, 0}, true},
        {6, {4}, false},
        {8, {}, true},
        {8, some, true},
        {21, Concat({{5, 0}, some}), true},
        {21, {5}, false},
        {35, Concat({{6, 0, 9, 0, 0, 0}, some}), true},
        {35, Concat({{6, 0, 3, 0, 0, 0}, some}), true},
        {35, Concat({{6, 0, 10, 0, 0, 0}, some}), false},
        {35, {6, 0, 0, 0, 0}, false},
        {19, {}, true},
        {19, some, true},
        {61, {7, 0, 9, 0}, true},
        {61, {7, 0, 9}, false},
        {2, Concat({{1, 0}, some}), false},
        {26, {0x02, 1, 0, 1, 0}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.code << " of " << row.body.size() << " bytes");
        CZR_SwfReader factory;
        const auto made =
            factory.CreateTag(std::uint16_t(row.code), std::uint32_t(row.body.size()));
        ASSERT_EQ(made->WritesBackUnread(row.body), row.unread);
        if (!row.unread) {
            continue;
        }
        ReadResult read = ReadRecord(Record(row.code, row.body, true));
        ASSERT_NE(read.tag, nullptr);
        EXPECT_FALSE(read.reader->Damaged());
        const Bytes written = WriteTag(*read.tag);
        const CZR_SwfRecordHead head = ParseRecordHead(written);
        EXPECT_EQ(head.code, row.code);
        EXPECT_EQ(Bytes(written.begin() + std::ptrdiff_t(head.headerSize), written.end()),
                  row.body);
    }
}

// A sprite's nested records are its movie's bytes too, shared rather than copied; they stay
// valid once the sprite is the last to hold them.
TEST(SwfTagList, ASpritesRecordsShareTheMoviesBytes) {
    const Bytes block = Pattern(20000, 6);
    const Bytes nested = Concat({Record(87, block), Place2(1, 1), kShowFrame, kEnd});
    const Bytes body = Concat({Sprite(9, nested), kShowFrame, kEnd});
    auto movie = MovieOf(body);
    auto reader = std::make_unique<CZR_SwfReader>();
    ASSERT_TRUE(reader->OpenShared(movie, true, 0, true));
    ASSERT_EQ(reader->tags.size(), 3u);
    ASSERT_TRUE(reader->tags.KeptRecord(0).empty()) << "a sprite this large is read at once";
    std::unique_ptr<CZR_SwfTag> tag = std::move(reader->tags[0]);
    auto& sprite = dynamic_cast<CZR_SwfDefineSprite&>(*tag);
    ASSERT_EQ(sprite.tags.size(), 4u);
    EXPECT_TRUE(Within(sprite.tags.KeptRecord(0), *movie)) << "the movie's bytes, not a copy";
    EXPECT_TRUE(Within(sprite.tags.KeptRecord(1), *movie));
    const Bytes expected = Sprite(9, nested);
    movie.reset();
    reader.reset();
    EXPECT_EQ(WriteTag(sprite), expected);
    EXPECT_EQ(dynamic_cast<CZR_SwfTagUnknown&>(*sprite.tags[0]).body, block);
    EXPECT_EQ(WriteTag(sprite), expected);
}

TEST(SwfRecordHead, ShortLongAndCutHeads) {
    struct Case {
        Bytes bytes;
        int code;
        std::size_t headerSize;
        std::uint32_t length;
    };
    const Case kCases[] = {
        {{0x43, 0x00}, 1, 2, 3},
        {{0xFF, 0x06, 0x10, 0x00, 0x01, 0x00}, 27, 6, 0x10010},
        {{0xFF, 0x06, 0x10}, 0, 0, 0},
        {{0x43}, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        const CZR_SwfRecordHead head = ParseRecordHead(c.bytes);
        EXPECT_EQ(head.code, c.code);
        EXPECT_EQ(head.headerSize, c.headerSize);
        EXPECT_EQ(head.length, c.length);
    }
}

namespace {

// Tags over the size a list keeps as bytes, as the toolkit writes them: a shape of many solid
// fills, a morph shape of many fills, fonts of many glyphs, and a text of many glyphs.
Bytes LargeShape() {
    CZR_SwfDefineShape3 shape;
    shape.SetCharacterId(1);
    shape.CreateRectangle(0, 0, 4000, 4000, nullptr, nullptr);
    shape.shape->fillStyles = std::make_unique<CZR_SwfFillStyleArray>(true);
    for (int i = 0; i < 4000; ++i) {
        auto fill = std::make_unique<CZR_SwfFillStyle>(true);
        fill->color = CZR_SwfColorAlpha(std::uint8_t(i), 2, 3, 200);
        shape.shape->fillStyles->Add(std::move(fill));
    }
    return WriteTag(shape);
}

Bytes LargeMorph() {
    CZR_SwfDefineMorphShape morph;
    morph.SetCharacterId(2);
    morph.SetRectangle(0, 0, 100, 100, nullptr, nullptr, true);
    morph.SetRectangle(0, 0, 200, 50, nullptr, nullptr, false);
    morph.fillStyles = std::make_unique<CZR_SwfMorphFillStyleArray>();
    for (int i = 0; i < 2000; ++i) {
        auto fill = std::make_unique<CZR_SwfMorphFillStyle>();
        fill->startColor = std::make_unique<CZR_SwfColorAlpha>(std::uint8_t(i), 2, 3, 255);
        fill->endColor = std::make_unique<CZR_SwfColorAlpha>(4, std::uint8_t(i), 6, 128);
        morph.fillStyles->Add(std::move(fill));
    }
    return WriteTag(morph);
}

std::unique_ptr<CZR_SwfShape> Glyph(int edges) {
    auto glyph = std::make_unique<CZR_SwfShape>();
    for (int i = 0; i < edges; ++i) {
        glyph->AddHorizontalLine(100 + i);
        glyph->AddVerticalLine(-50 - i);
    }
    glyph->records.push_back(std::make_unique<CZR_SwfEndOfShapeRecord>());
    return glyph;
}

Bytes LargeFont2(int glyphs) {
    CZR_SwfDefineFont2 font("Large", 3, kSwfFontWideCodes);
    for (int g = 0; g < glyphs; ++g) {
        font.glyphs.push_back(Glyph(8));
        font.outputCodes.push_back(static_cast<std::uint16_t>(0x100 + g));
    }
    return WriteTag(font);
}

Bytes LargeFont() {
    CZR_SwfDefineFont font;
    font.SetCharacterId(4);
    for (int g = 0; g < 600; ++g) {
        font.glyphs.push_back(Glyph(8));
    }
    return WriteTag(font);
}

Bytes LargeText() {
    CZR_SwfDefineText text(5, std::make_unique<CZR_SwfRect>(0, 0, 4000, 400), nullptr, 0, 0);
    for (int r = 0; r < 200; ++r) {
        auto glyphs = std::make_unique<CZR_SwfTextGlyphRecord>(100, false);
        for (int g = 0; g < 100; ++g) {
            glyphs->entries.push_back({static_cast<std::uint32_t>(g), 480 + g});
        }
        text.records.push_back(std::move(glyphs));
    }
    return WriteTag(text);
}

} // namespace

// Shapes, morph shapes and fonts take several times their bytes as objects: the list keeps their
// records at any size while they write back what was read, as it keeps small tags, and makes
// them as read otherwise. Other tags over the kept size are read at once.
TEST(SwfTagList, ShapesAndFontsOfAnySizeStayTheirRecords) {
    // A body one byte longer than its shape is damage, and the record is kept as read.
    const Bytes shape = LargeShape();
    const Bytes padded = Record(32, Concat({Bytes(shape.begin() + 6, shape.end()), {0}}));
    struct Case {
        const char* name;
        Bytes record;
        bool kept;
        bool writesBack;
        bool damaged = false;
    };
    const Case kCases[] = {
        {"shape", shape, true, true},
        {"morph shape", LargeMorph(), true, true},
        {"font", LargeFont(), true, true},
        {"font 2", LargeFont2(600), true, true},
        {"font 2 of 32-bit offsets", LargeFont2(3000), true, true},
        {"shape with a byte after it", padded, true, true, true},
        {"text", LargeText(), false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.record.size(), kSwfKeptRecordMax);
        const auto movie = MovieOf(Concat({c.record, kShowFrame, kEnd}));
        for (const bool shared : {true, false}) {
            CZR_SwfReader reader;
            ASSERT_TRUE(shared ? reader.OpenShared(movie, true, 0, true)
                               : reader.OpenMemory(movie->data(), movie->size(), true, 0, true));
            EXPECT_EQ(reader.Damaged(), c.damaged);
            ASSERT_EQ(reader.tags.size(), 3u);
            EXPECT_EQ(!reader.tags.KeptRecord(0).empty(), c.kept);
            CZR_SwfBitBuffer unread(reader.header.version);
            (void)reader.WriteTo(unread);
            EXPECT_EQ(unread.GetData() == *movie, c.writesBack);
            // Made on first use, the tag is the one read.
            EXPECT_EQ(WriteTag(*reader.tags[0]) == c.record, c.writesBack);
        }
    }

    // Damage before it: the shape is read at once, as small tags are.
    const Bytes label = Record(43, Text("abc", false));
    CZR_SwfReader reader;
    ASSERT_TRUE(reader.OpenShared(MovieOf(Concat({label, shape, kEnd})), true, 0, true));
    EXPECT_TRUE(reader.Damaged());
    ASSERT_EQ(reader.tags.size(), 3u);
    EXPECT_TRUE(reader.tags.KeptRecord(1).empty());
    EXPECT_EQ(WriteTag(*reader.tags[1]), shape);
}
