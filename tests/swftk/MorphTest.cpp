/*
 * Tests DefineMorphShape and its parts: reading a body into fill and line style arrays and start
 * and end edge lists, writing it back byte for byte, finding the end edges through the stored
 * offset, fills of each type, the 255-style escape, rectangles built by SetRectangle, id shifting
 * for bitmap fills, and damage on cut or lying input. MorphBody assembles a body from fixed fill,
 * line and edge bytes, with an optional gap before the end edges.
 */
#include "TagTestSupport.h"

#include "swftk/ZR_SwfMorph.h"

#include <gtest/gtest.h>

using namespace swftk;
using namespace swftest;

namespace {

// One solid fill: count 1, type 0, start colour 10, 20, 30, 255 and end colour 40, 50, 60, 128.
const Bytes kFills = {0x01, 0x00, 10, 20, 30, 255, 40, 50, 60, 128};
// One line style: count 1, widths 20 and 40 as 16-bit values, then start colour 1, 2, 3, 4 and end
// colour 5, 6, 7, 8.
const Bytes kLines = {0x01, 20, 0, 40, 0, 1, 2, 3, 4, 5, 6, 7, 8};
// Widths 1/1; a style change selecting fill 1; the end record.
const Bytes kStartEdges = {0x11, 0x12, 0x00};
// A widths byte of 0, then the end record alone.
const Bytes kEndEdges = {0x00, 0x00};

// A morph shape body whose end edges start `gap` bytes after the start edges.
Bytes MorphBody(std::uint32_t offset, std::size_t gap) {
    // Id 5, then start and end bounds of 2 bytes each, then the 32-bit little-endian offset.
    Bytes body = {5, 0, 0x08, 0x00, 0x08, 0x00};
    for (int i = 0; i < 4; ++i) {
        body.push_back(static_cast<std::uint8_t>(offset >> (8 * i)));
    }
    for (const Bytes* part : {&kFills, &kLines, &kStartEdges}) {
        body.insert(body.end(), part->begin(), part->end());
    }
    // Filler bytes that only an offset counting them can step over.
    body.insert(body.end(), gap, 0xEE);
    body.insert(body.end(), kEndEdges.begin(), kEndEdges.end());
    return body;
}

// The offset counts from just after itself to the end edges, through fills (10), lines (13) and
// start edges (3), so it is 26 when there is no gap.
constexpr std::uint32_t kExactOffset = 10 + 13 + 3;

} // namespace

TEST(SwfMorph, ATagReadsToItsPartsAndWritesBackTheSameBytes) {
    const Bytes body = MorphBody(kExactOffset, 0);
    CZR_SwfDefineMorphShape tag;
    const BodyRead read = ReadFrom(tag, body);
    EXPECT_FALSE(read.damaged);
    EXPECT_EQ(read.position, body.size());
    EXPECT_EQ(tag.GetCharacterId(), 5);
    EXPECT_EQ(tag.offset, kExactOffset);
    ASSERT_EQ(tag.fillStyles->styles.size(), 1u);
    EXPECT_EQ(tag.fillStyles->count, 1);
    EXPECT_EQ(tag.fillStyles->styles[0]->endColor->alpha, 128);
    ASSERT_EQ(tag.lineStyles->styles.size(), 1u);
    EXPECT_EQ(tag.lineStyles->styles[0]->endWidth, 40);
    EXPECT_EQ(tag.lineStyles->styles[0]->endColor->alpha, 8);
    ASSERT_EQ(tag.startEdges->records.size(), 2u);
    EXPECT_EQ(tag.endEdges->records.size(), 1u);
    // Tag code 46 wraps the body unchanged.
    EXPECT_EQ(Written(tag), Record(46, body));
}

// Edges of a morph read from a movie opened shared stay the movie's bytes and keep it alive: the
// tag, made after the reader and the movie's other holders are gone, writes back its record.
TEST(SwfMorph, ATagOfASharedMovieWritesBackAfterTheMovieIsGone) {
    const Bytes record = Record(46, MorphBody(kExactOffset, 0));
    auto movie = MovieOf(Concat({record, Record(1, {}), Record(0, {})}));
    auto reader = std::make_unique<CZR_SwfReader>();
    ASSERT_TRUE(reader->OpenShared(movie, true, 0, true));
    std::unique_ptr<CZR_SwfTag> tag = std::move(reader->tags[0]);
    reader.reset();
    movie.reset();
    auto& morph = dynamic_cast<CZR_SwfDefineMorphShape&>(*tag);
    EXPECT_FALSE(morph.startEdges->records.KeptView().empty());
    EXPECT_EQ(WriteTag(morph), record);
    // The kept bytes still give the two start records, and a second write after asking for them
    // matches the first.
    EXPECT_EQ(morph.startEdges->records.size(), 2u);
    EXPECT_EQ(WriteTag(morph), record);
}

TEST(SwfMorph, EndEdgesComeFromTheRecordedOffset) {
    // Two stray bytes before the end edges: the offset skips them; the rewrite drops them and
    // records the exact offset.
    const Bytes body = MorphBody(kExactOffset + 2, 2);
    CZR_SwfDefineMorphShape tag;
    EXPECT_FALSE(ReadFrom(tag, body).damaged);
    EXPECT_EQ(tag.endEdges->records.size(), 1u);
    // The rewrite holds the exact offset 26 and no gap.
    EXPECT_EQ(Written(tag), Record(46, MorphBody(kExactOffset, 0)));

    // An offset beyond the data is damage.
    CZR_SwfDefineMorphShape far;
    // 0xFFFFFFF0 points far past the body.
    EXPECT_TRUE(ReadFrom(far, MorphBody(0xFFFFFFF0u, 0)).damaged);
}

TEST(SwfMorph, FillStylesByType) {
    struct Row {
        const char* what;
        Bytes bytes;
        std::uint16_t bitmapId;
        bool matrices;
        bool gradient;
        bool damaged = false;
    };
    // Types 0x10 and 0x12 carry two one-byte empty matrices and a gradient (a count, then ratio
    // and colour pairs); 0x40, 0x41 and 0x43 carry a 16-bit bitmap id and two matrices.
    const Row rows[] = {
        {"solid", {0x00, 1, 2, 3, 4, 5, 6, 7, 8}, 0, false, false},
        {"linear", {0x10, 0x00, 0x00, 0x01, 0, 1, 2, 3, 4, 255, 5, 6, 7, 8}, 0, true, true},
        {"radial", {0x12, 0x00, 0x00, 0x00}, 0, true, true},
        // Every bitmap fill carries its id and both matrices.
        {"repeating bitmap", {0x40, 9, 0, 0x00, 0x00}, 9, true, false},
        {"clipped bitmap", {0x41, 9, 0, 0x00, 0x00}, 9, true, false},
        {"hard clipped bitmap", {0x43, 9, 0, 0x00, 0x00}, 9, true, false},
        // A type the format lacks tells nothing of the style's length.
        {"a type the format lacks", {0x20}, 0, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CZR_SwfMorphFillStyle style;
        const BodyRead read = ReadFrom(style, row.bytes);
        EXPECT_EQ(read.damaged, row.damaged);
        // Even the unknown type consumes its type byte, so the position matches in every row and
        // that byte writes back.
        EXPECT_EQ(read.position, row.bytes.size());
        EXPECT_EQ(style.bitmapId, row.bitmapId);
        EXPECT_EQ(style.startMatrix != nullptr, row.matrices);
        EXPECT_EQ(style.gradient != nullptr, row.gradient);
        EXPECT_EQ(Written(style), row.bytes);
    }
    CZR_SwfMorphGradientRecord record;
    // A gradient record holds a start ratio and colour, then an end ratio and colour.
    EXPECT_FALSE(ReadFrom(record, {0, 1, 2, 3, 4, 255, 5, 6, 7, 8}).damaged);
    EXPECT_EQ(record.startRatio, 0);
    EXPECT_EQ(record.endRatio, 255);
}

// 255 styles cannot use the one-byte count, since 0xFF is the escape, so 0xFF is followed by the
// 16-bit count 0x00FF. Each default style takes 12 bytes: two 16-bit widths and two 4-byte
// colours.
TEST(SwfMorph, LineArrayOf255StylesUsesTheEscape) {
    CZR_SwfMorphLineStyleArray lines;
    for (int i = 0; i < 255; ++i) {
        lines.styles.push_back(std::make_unique<CZR_SwfMorphLineStyle>());
    }
    const Bytes bytes = Written(lines);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 3), Bytes({0xFF, 0xFF, 0x00}));
    EXPECT_EQ(bytes.size(), 3u + 255 * 12);
    CZR_SwfMorphLineStyleArray back;
    EXPECT_FALSE(ReadFrom(back, bytes).damaged);
    EXPECT_EQ(back.styles.size(), 255u);
}

TEST(SwfMorph, SetRectangleBuildsEitherForm) {
    CZR_SwfDefineMorphShape tag;
    // With no styles the fill array still exists, empty, and the edges get 1-bit fill and line
    // widths.
    tag.SetRectangle(0, 0, 100, 50, nullptr, nullptr, true);
    ASSERT_TRUE(tag.fillStyles);
    EXPECT_TRUE(tag.fillStyles->styles.empty());
    EXPECT_EQ(tag.startEdges->numFillBits, 1);
    EXPECT_EQ(tag.startEdges->numLineBits, 1);
    auto fill = std::make_unique<CZR_SwfMorphFillStyle>();
    tag.SetRectangle(10, 10, 20, 20, std::move(fill), std::make_unique<CZR_SwfMorphLineStyle>(),
                     true);
    EXPECT_EQ(tag.fillStyles->count, 1);
    EXPECT_EQ(tag.lineStyles->styles.size(), 1u);
    // With `false` only the end shape changes: the end bounds become 200 wide while the start
    // bounds keep 10 + 20 = 30 from the previous call.
    tag.SetRectangle(0, 0, 200, 100, nullptr, nullptr, false);
    EXPECT_EQ(tag.endBounds->xmax, 200);
    EXPECT_EQ(tag.startBounds->xmax, 30);

    const Bytes bytes = Written(tag);
    CZR_SwfDefineMorphShape back;
    EXPECT_FALSE(ReadFrom(back, BodyOf(bytes)).damaged);
    EXPECT_EQ(Written(back), bytes);
    // Both edge lists read back as 6 records.
    EXPECT_EQ(back.startEdges->records.size(), 6u);
    EXPECT_EQ(back.endEdges->records.size(), 6u);

    // Empty arrays are written as one 0 byte each.
    CZR_SwfDefineMorphShape bare;
    bare.SetRectangle(0, 0, 1, 1, nullptr, nullptr, true);
    const Bytes body = BodyOf(Written(bare));
    // Bytes 10 and 11 follow the id, both bounds and the offset, so they are the fill and line
    // array counts.
    EXPECT_EQ(body[10], 0x00);
    EXPECT_EQ(body[11], 0x00);
}

TEST(SwfMorph, ShiftingIdsMovesBitmapFills) {
    CZR_SwfDefineMorphShape tag;
    tag.SetCharacterId(1);
    tag.fillStyles = std::make_unique<CZR_SwfMorphFillStyleArray>();
    // Types 0x00 and 0x12 are solid and radial, so their bitmap ids stay at 7; the bitmap types
    // 0x40 and 0x43 move by 10 to 17.
    for (const std::uint8_t type : {0x00, 0x12, 0x40, 0x43}) {
        auto style = std::make_unique<CZR_SwfMorphFillStyle>();
        style->type = type;
        style->bitmapId = 7;
        tag.fillStyles->Add(std::move(style));
    }
    tag.ShiftCharacterIds(10, 0, 0);
    EXPECT_EQ(tag.GetCharacterId(), 11);
    const std::uint16_t expected[] = {7, 7, 17, 17};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tag.fillStyles->styles[i]->bitmapId, expected[i]) << i;
    }
}

TEST(SwfMorph, TruncatedAndLyingTagsAreDamage) {
    const Bytes body = MorphBody(kExactOffset, 0);
    // Every prefix of the exact body, down to the empty one, must be damage.
    for (std::size_t cut = 0; cut < body.size(); ++cut) {
        CZR_SwfDefineMorphShape tag;
        EXPECT_TRUE(
            ReadFrom(tag, Bytes(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(cut)))
                .damaged)
            << cut;
    }
    CZR_SwfMorphFillStyleArray fills;
    // 0xFF escapes to a 16-bit count of 0xFFFF with only one byte left, and nothing partial is
    // kept.
    EXPECT_TRUE(ReadFrom(fills, {0xFF, 0xFF, 0xFF, 0x00}).damaged);
    EXPECT_TRUE(fills.styles.empty());
    CZR_SwfMorphGradient gradient;
    // A gradient declaring more records than three bytes can hold is damage and keeps no records.
    EXPECT_TRUE(ReadFrom(gradient, {0x20, 1, 2, 3}).damaged);
    EXPECT_TRUE(gradient.records.empty());
}
