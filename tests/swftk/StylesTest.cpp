/*
 * Tests fill styles, line styles, gradients and their counted arrays at the byte level. Each is
 * read from hand-written bytes with ReadFrom, its fields are checked, and it is written back with
 * Written and compared with the input. Further tests cover the escaped array count, the defaults
 * written for missing parts, deep copies and the colour kind a style keeps, shifting of bitmap
 * ids, and the damage reported when counts claim more than the bytes hold or the bytes are cut
 * short. Gradients pack a record count into the low four bits of their first byte and mode bits
 * into the high four, and several tests pin that split.
 */
#include "TagTestSupport.h"

#include "swftk/ZR_SwfStyles.h"

#include <gtest/gtest.h>

using namespace swftk;
using namespace swftest;

namespace {

// Appends the item count times after head; head is taken by value, so the caller's copy is left
// alone.
Bytes Repeat(Bytes head, std::size_t count, const Bytes& item) {
    for (std::size_t i = 0; i < count; ++i) {
        head.insert(head.end(), item.begin(), item.end());
    }
    return head;
}

} // namespace

TEST(SwfStyles, FillStylesReadToTheirFieldsAndWriteBackTheSameBytes) {
    struct Row {
        const char* what;
        bool hasAlpha;
        Bytes bytes;
        std::uint8_t type;
        int colorBytes;   // 0 when the style has no colour
        int gradientSize; // -1 when the style has no gradient
        std::uint16_t bitmapId;
        bool damaged = false;
    };
    // In the gradient rows, the byte after the type is an empty matrix and the next is the record
    // count; each record is a ratio followed by its colour. The bitmap rows give a two-byte id and
    // then a matrix.
    const Row rows[] = {
        {"solid RGB", false, {0x00, 0x11, 0x22, 0x33}, 0x00, 3, -1, 0},
        {"solid RGBA", true, {0x00, 0x11, 0x22, 0x33, 0x44}, 0x00, 4, -1, 0},
        {"linear, default matrix, black to white",
         false,
         {0x10, 0x00, 0x02, 0x00, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
         0x10,
         0,
         2,
         0},
        {"radial with alpha", true, {0x12, 0x00, 0x01, 0x80, 1, 2, 3, 4}, 0x12, 0, 1, 0},
        // Matrix: scale flag, count 18, 1.0 and 1.0, no rotation, translation count 0.
        {"clipped bitmap with a scale",
         false,
         {0x41, 0x05, 0x00, 0xC9, 0x00, 0x00, 0x40, 0x00, 0x00},
         0x41,
         0,
         -1,
         5},
        {"repeating bitmap", false, {0x40, 0xFF, 0xFF, 0x00}, 0x40, 0, -1, 0xFFFF},
        // A type the format lacks tells nothing of the style's length.
        {"a type the format lacks", false, {0x20}, 0x20, 0, -1, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CZR_SwfFillStyle style(row.hasAlpha);
        const BodyRead read = ReadFrom(style, row.bytes);
        // The unknown type 0x20 is damage and consumes only its type byte, which is also all that
        // it writes back.
        EXPECT_EQ(read.damaged, row.damaged);
        EXPECT_EQ(read.consumed, static_cast<std::int64_t>(row.bytes.size()));
        EXPECT_EQ(style.type, row.type);
        EXPECT_EQ(style.bitmapId, row.bitmapId);
        if (row.colorBytes != 0) {
            ASSERT_TRUE(style.color);
            EXPECT_EQ(style.color->red, 0x11);
            // The colour object's kind follows hasAlpha: RGBA styles hold a CZR_SwfColorAlpha and
            // RGB ones a plain colour.
            EXPECT_EQ(dynamic_cast<CZR_SwfColorAlpha*>(style.color.get()) != nullptr,
                      row.colorBytes == 4);
        }
        EXPECT_EQ(style.gradient ? static_cast<int>(style.gradient->records.size()) : -1,
                  row.gradientSize);
        EXPECT_EQ(Written(style), row.bytes);
    }
}

TEST(SwfStyles, ArrayCountsUseTheEscapeFrom255AndReadBack) {
    struct Row {
        std::size_t count;
        bool extended;
        Bytes head;
    };
    // From 255 upward, an extended array writes 0xFF and then the count as 16 bits: 300 is 0x012C,
    // giving 0xFF, 0x2C, 0x01. Because 255 itself needs the escape, 254 is the largest one-byte
    // count.
    const Row rows[] = {
        {0, true, {0x00}},
        {254, true, {0xFE}},
        {255, true, {0xFF, 0xFF, 0x00}},
        {300, true, {0xFF, 0x2C, 0x01}},
        // The first shape tag has no escape: its 255 is a plain count.
        {255, false, {0xFF}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        CZR_SwfFillStyleArray fills(false);
        fills.extendedCount = row.extended;
        CZR_SwfLineStyleArray lines(false);
        lines.extendedCount = row.extended;
        for (std::size_t i = 0; i < row.count; ++i) {
            fills.Add(std::make_unique<CZR_SwfFillStyle>(false));
            lines.Add(std::make_unique<CZR_SwfLineStyle>(20, nullptr, false));
        }
        EXPECT_EQ(fills.count, row.count);
        const Bytes fillBytes = Written(fills);
        const Bytes lineBytes = Written(lines);
        // A default fill writes type 0 and black RGB, four bytes; a width-20 line style writes the
        // width in two bytes and then black RGB.
        EXPECT_EQ(fillBytes, Repeat(row.head, row.count, {0x00, 0, 0, 0}));
        EXPECT_EQ(lineBytes, Repeat(row.head, row.count, {20, 0, 0, 0, 0}));

        CZR_SwfFillStyleArray fillsBack(false);
        fillsBack.extendedCount = row.extended;
        CZR_SwfLineStyleArray linesBack(false);
        linesBack.extendedCount = row.extended;
        EXPECT_FALSE(ReadFrom(fillsBack, fillBytes).damaged);
        EXPECT_FALSE(ReadFrom(linesBack, lineBytes).damaged);
        EXPECT_EQ(fillsBack.count, row.count);
        EXPECT_EQ(fillsBack.styles.size(), row.count);
        EXPECT_EQ(linesBack.count, row.count);
        EXPECT_EQ(linesBack.styles.size(), row.count);
    }
}

TEST(SwfStyles, MissingPartsAreWrittenInTheLayoutTheTypeAnnounces) {
    CZR_SwfGradientRecord record;
    // A default record writes ratio 0 and black, and holds a colour object rather than null.
    EXPECT_EQ(Written(record), Bytes({0x00, 0, 0, 0}));
    ASSERT_TRUE(record.color);
    CZR_SwfGradientRecord withAlpha(7, nullptr, true);
    EXPECT_EQ(Written(withAlpha), Bytes({7, 0, 0, 0, 0xFF}));
    EXPECT_TRUE(dynamic_cast<CZR_SwfColorAlpha*>(withAlpha.color.get()) != nullptr);
    // A packed colour is RGB; with alpha it is still written as four bytes.
    CZR_SwfGradientRecord packed(9, 0x00332211u, true);
    EXPECT_EQ(Written(packed), Bytes({9, 0x11, 0x22, 0x33, 0xFF}));

    struct Row {
        std::uint8_t type;
        bool hasAlpha;
        Bytes bytes;
    };
    // A gradient type with no matrix or gradient set writes an empty matrix byte and a zero record
    // count; bitmap type 0x43 writes id 0 before its empty matrix.
    const Row rows[] = {
        {0x00, false, {0x00, 0, 0, 0}},
        {0x00, true, {0x00, 0, 0, 0, 0xFF}},
        {0x10, false, {0x10, 0x00, 0x00}},
        {0x43, false, {0x43, 0x00, 0x00, 0x00}},
    };
    for (const Row& row : rows) {
        CZR_SwfFillStyle style(row.hasAlpha);
        style.type = row.type;
        EXPECT_EQ(Written(style), row.bytes) << int(row.type);
    }
    CZR_SwfLineStyle line(40, nullptr, true);
    EXPECT_EQ(Written(line), Bytes({40, 0, 0, 0, 0, 0xFF}));
}

TEST(SwfStyles, CopiesAreDeepAndKeepTheColourForm) {
    CZR_SwfFillStyleArray fills(true);
    auto solid = std::make_unique<CZR_SwfFillStyle>(true);
    solid->color = CZR_SwfColorAlpha(1, 2, 3, 4);
    fills.Add(std::move(solid));
    auto gradient = std::make_unique<CZR_SwfFillStyle>(true);
    gradient->type = kSwfFillLinearGradient;
    gradient->matrix = std::make_unique<CZR_SwfMatrix>();
    gradient->gradient = std::make_unique<CZR_SwfGradient>();
    gradient->gradient->hasAlpha = true;
    gradient->gradient->records.push_back(std::make_unique<CZR_SwfGradientRecord>(
        0, std::make_unique<CZR_SwfColorAlpha>(5, 6, 7, 8), true));
    fills.Add(std::move(gradient));

    CZR_SwfFillStyleArray copy(fills);
    // Count 2, then the solid RGBA fill, then the linear fill: an empty matrix, one record, ratio
    // 0 and colour 5, 6, 7, 8.
    const Bytes expected = {0x02, 0x00, 1, 2, 3, 4, 0x10, 0x00, 0x01, 0, 5, 6, 7, 8};
    EXPECT_EQ(Written(copy), expected);
    // Changing the original after copying must not reach the copy, and the copy's gradient is a
    // separate object.
    fills.styles[0]->color->red = 99;
    EXPECT_EQ(copy.styles[0]->color->red, 1);
    EXPECT_NE(copy.styles[1]->gradient.get(), fills.styles[1]->gradient.get());

    CZR_SwfGradient assigned;
    assigned.SetDefault();
    // Assignment replaces the two default records with the source's single record and takes on its
    // alpha flag.
    assigned = *fills.styles[1]->gradient;
    EXPECT_EQ(assigned.records.size(), 1u);
    EXPECT_TRUE(assigned.hasAlpha);
}

TEST(SwfStyles, AFillHoldsItsColourInPlaceAndKeepsItsKind) {
    CZR_SwfFillStyle fill(true);
    fill.bitmapId = 0x1234;
    EXPECT_FALSE(fill.color);
    fill.color = CZR_SwfColorAlpha(1, 2, 3, 4);
    ASSERT_NE(dynamic_cast<CZR_SwfColorAlpha*>(fill.color.get()), nullptr);
    EXPECT_EQ(static_cast<CZR_SwfColorAlpha&>(*fill.color).alpha, 4);
    // Assigning a plain colour replaces the RGBA object with a plain one rather than keeping the
    // old alpha.
    fill.color = CZR_SwfColor(5, 6, 7);
    EXPECT_EQ(dynamic_cast<CZR_SwfColorAlpha*>(fill.color.get()), nullptr);
    EXPECT_EQ(fill.color->blue, 7);
    // A plain colour copied into an RGBA fill becomes opaque; one copied into an RGB fill
    // loses its alpha.
    CZR_SwfFillStyle copy(fill);
    EXPECT_EQ(Written(copy), Bytes({0x00, 5, 6, 7, 0xFF}));
    CZR_SwfFillStyle plain(false);
    plain.color = CZR_SwfColorAlpha(8, 9, 10, 11);
    CZR_SwfFillStyle assigned(true);
    // The assigned fill writes as RGB, four bytes in all, even though it was built with alpha.
    assigned = plain;
    EXPECT_EQ(dynamic_cast<const CZR_SwfColorAlpha*>(assigned.color.get()), nullptr);
    EXPECT_EQ(Written(assigned), Bytes({0x00, 8, 9, 10}));
    fill.color = nullptr;
    EXPECT_FALSE(fill.color);
    // The fields that share the colour's tail padding are untouched by its changes.
    EXPECT_TRUE(fill.hasAlpha);
    EXPECT_EQ(fill.type, kSwfFillSolid);
    EXPECT_EQ(fill.bitmapId, 0x1234);
    // With its colour gone, an RGBA fill writes opaque black.
    EXPECT_EQ(Written(fill), Bytes({0x00, 0, 0, 0, 0xFF}));
}

// Line styles and gradient records hold their colours in place as fills do: a colour handed over
// keeps its kind (an RGBA one its alpha), a missing one writes opaque black, and copies are deep.
TEST(SwfStyles, LinesAndGradientRecordsHoldTheirColoursInPlace) {
    CZR_SwfLineStyleArray lines(true);
    lines.Add(std::make_unique<CZR_SwfLineStyle>(
        20, std::make_unique<CZR_SwfColorAlpha>(1, 2, 3, 4), false));
    lines.Add(
        std::make_unique<CZR_SwfLineStyle>(30, std::make_unique<CZR_SwfColor>(5, 6, 7), true));
    lines.Add(std::make_unique<CZR_SwfLineStyle>(40));
    // Count 3. Width 20 keeps its RGBA colour whole, width 30 writes its RGB colour with 0xFF
    // added, and width 40 has no colour and is written as opaque black.
    const Bytes expectedLines = {3, 20, 0, 1, 2, 3, 4, 30, 0, 5, 6, 7, 0xFF, 40, 0, 0, 0, 0, 0xFF};
    EXPECT_EQ(Written(lines), expectedLines);
    CZR_SwfLineStyleArray linesCopy(lines);
    lines.styles[0]->color->red = 99;
    // The copy keeps the red of 1 that the original held before it was changed to 99.
    EXPECT_EQ(Written(linesCopy), expectedLines);

    CZR_SwfGradient gradient;
    gradient.hasAlpha = true;
    gradient.records.push_back(std::make_unique<CZR_SwfGradientRecord>(
        0, std::make_unique<CZR_SwfColorAlpha>(1, 2, 3, 4), true));
    gradient.records.push_back(std::make_unique<CZR_SwfGradientRecord>(255, 0x030201u, false));
    gradient.records.push_back(std::make_unique<CZR_SwfGradientRecord>());
    // Three records: ratio 0 with RGBA 1, 2, 3, 4; ratio 255 with packed 0x030201, written as 1,
    // 2, 3 plus opaque alpha; and a default record written as opaque black.
    const Bytes expectedGradient = {3, 0, 1, 2, 3, 4, 255, 1, 2, 3, 0xFF, 0, 0, 0, 0, 0xFF};
    EXPECT_EQ(Written(gradient), expectedGradient);
    CZR_SwfGradient back;
    back.hasAlpha = true;
    EXPECT_FALSE(ReadFrom(back, expectedGradient).damaged);
    CZR_SwfGradient gradientCopy(back);
    back.records[0]->color->red = 99;
    EXPECT_EQ(Written(gradientCopy), expectedGradient);
}

TEST(SwfStyles, DefaultGradientIsBlackToWhite) {
    CZR_SwfGradient gradient;
    gradient.SetDefault();
    // Two records: ratio 0 black and ratio 255 white, in RGB with no alpha.
    EXPECT_EQ(Written(gradient), Bytes({2, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(SwfStyles, ShiftingIdsMovesOnlyBitmapFills) {
    struct Row {
        std::uint8_t type;
        std::uint16_t id;
        std::uint16_t shifted;
    };
    // Only types 0x40 to 0x43 move by 100, wrapping at 16 bits so that 65500 becomes 64. 0xFFFF
    // stays as it is, and solid and gradient fills keep their ids.
    const Row rows[] = {
        {0x40, 5, 105}, {0x41, 5, 105}, {0x42, 0xFFFF, 0xFFFF}, {0x43, 65500, 64},
        {0x00, 5, 5},   {0x10, 5, 5},   {0x12, 5, 5},
    };
    CZR_SwfFillStyleArray fills(false);
    for (const Row& row : rows) {
        auto style = std::make_unique<CZR_SwfFillStyle>(false);
        style->type = row.type;
        style->bitmapId = row.id;
        fills.Add(std::move(style));
    }
    fills.ShiftCharacterIds(100, 7, 7);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(fills.styles[i]->bitmapId, rows[i].shifted) << i;
    }
}

TEST(SwfStyles, ReadingAgainReplacesTheEntries) {
    CZR_SwfLineStyleArray lines(false);
    // Count 2, with each line a two-byte width followed by an RGB colour.
    EXPECT_FALSE(ReadFrom(lines, {0x02, 1, 0, 1, 2, 3, 2, 0, 4, 5, 6}).damaged);
    ASSERT_EQ(lines.styles.size(), 2u);
    EXPECT_FALSE(ReadFrom(lines, {0x01, 9, 0, 7, 8, 9}).damaged);
    ASSERT_EQ(lines.styles.size(), 1u);
    EXPECT_EQ(lines.count, 1);
    EXPECT_EQ(lines.styles[0]->width, 9);
    EXPECT_EQ(lines.styles[0]->color->blue, 9);
}

TEST(SwfStyles, LyingCountsAreDamageAndAllocateNothing) {
    struct Row {
        const char* what;
        Bytes bytes;
    };
    const Row fillRows[] = {
        {"escaped 65535 fills in 3 bytes", {0xFF, 0xFF, 0xFF, 0x00}},
        {"200 fills in 10 bytes", Bytes(11, 0)},
    };
    for (const Row& row : fillRows) {
        SCOPED_TRACE(row.what);
        Bytes bytes = row.bytes;
        // The first row keeps its 0xFF escape, so its count is the 0xFFFF that follows; the second
        // becomes a plain count of 200 with only ten bytes behind it.
        bytes[0] = row.bytes[0] == 0xFF ? 0xFF : 200;
        CZR_SwfFillStyleArray fills(false);
        EXPECT_TRUE(ReadFrom(fills, bytes).damaged);
        // A count larger than the bytes can hold leaves the array empty, not partly filled.
        EXPECT_TRUE(fills.styles.empty());
    }
    CZR_SwfLineStyleArray lines(true);
    // Three RGBA lines of six bytes each need 18 bytes after the count, but only 12 follow.
    EXPECT_TRUE(ReadFrom(lines, {0x03, 1, 0, 1, 2, 3, 4, 1, 0, 1, 2, 3, 4}).damaged);
    EXPECT_TRUE(lines.styles.empty());
    CZR_SwfGradient gradient;
    // 0xFF gives 15 records in its low four bits, far more than the four bytes after it can hold.
    EXPECT_TRUE(ReadFrom(gradient, {0xFF, 0x00, 1, 2, 3}).damaged);
    EXPECT_TRUE(gradient.records.empty());
}

TEST(SwfStyles, EveryTruncationOfAStyleArrayIsDamage) {
    // Three RGBA fills: a solid 1, 2, 3, 4; a linear fill with an empty matrix and one record of
    // ratio 0 and colour 9, 9, 9, 0xFF; and clipped bitmap 7 with an empty matrix.
    const Bytes full = {0x03, 0x00, 1, 2, 3,    4,    0x10, 0x00, 0x01,
                        0x00, 9,    9, 9, 0xFF, 0x41, 7,    0,    0x00};
    CZR_SwfFillStyleArray whole(true);
    ASSERT_FALSE(ReadFrom(whole, full).damaged);
    EXPECT_EQ(Written(whole), full);
    // Every prefix, including the empty one, must be damage, since the count byte promises three
    // fills that no shorter prefix completes.
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        CZR_SwfFillStyleArray fills(true);
        const Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_TRUE(ReadFrom(fills, part).damaged) << cut;
    }
}

TEST(SwfStyles, GradientCountIsTheLowFourBitsAndTheModesWriteBack) {
    const Bytes sixRecords = Repeat({}, 6, {0x40, 1, 2, 3});
    struct Row {
        const char* what;
        Bytes bytes;
        std::uint8_t modes;
        std::size_t records;
    };
    const Row rows[] = {
        {"interpolation 1, six records", Concat({{0x16}, sixRecords}), 0x10, 6},
        {"reflect spread, six records", Concat({{0x46}, sixRecords}), 0x40, 6},
        {"every mode bit, one record", {0xF1, 0x00, 9, 9, 9}, 0xF0, 1},
        {"no modes, fifteen records", Repeat({0x0F}, 15, {0x80, 1, 2, 3}), 0x00, 15},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CZR_SwfGradient gradient;
        const BodyRead read = ReadFrom(gradient, row.bytes);
        EXPECT_FALSE(read.damaged);
        EXPECT_EQ(read.consumed, static_cast<std::int64_t>(row.bytes.size()));
        EXPECT_EQ(gradient.modes, row.modes);
        EXPECT_EQ(gradient.records.size(), row.records);
        // The modes are written back into the same byte as the count, so the first byte comes back
        // unchanged.
        EXPECT_EQ(Written(gradient), row.bytes);
        CZR_SwfGradient copy(gradient);
        EXPECT_EQ(Written(copy), row.bytes);
    }
}

TEST(SwfStyles, AGradientFillWithModesKeepsTheFillsAfterIt) {
    // Two fills: a linear gradient whose count byte 0x12 holds interpolation 1 and two records,
    // then a solid fill that a count of 18 would have swallowed.
    const Bytes fills = {0x02, 0x10, 0x00, 0x12, 0x00, 1, 2, 3, 0xFF, 4, 5, 6, 0x00, 7, 8, 9};
    CZR_SwfFillStyleArray array(false);
    const BodyRead read = ReadFrom(array, fills);
    EXPECT_FALSE(read.damaged);
    ASSERT_EQ(array.styles.size(), 2u);
    ASSERT_TRUE(array.styles[0]->gradient);
    EXPECT_EQ(array.styles[0]->gradient->records.size(), 2u);
    ASSERT_TRUE(array.styles[1]->color);
    EXPECT_EQ(array.styles[1]->color->red, 7);
    // The gradient's mode bits survive the write, so the bytes match the input.
    EXPECT_EQ(Written(array), fills);
}

TEST(SwfStyles, AGradientWritesNoMoreRecordsThanItsCountBitsHold) {
    CZR_SwfGradient gradient;
    gradient.modes = 0x40;
    for (int i = 0; i < 17; ++i) {
        gradient.records.push_back(std::make_unique<CZR_SwfGradientRecord>(
            std::uint8_t(i), std::make_unique<CZR_SwfColor>(1, 2, 3), false));
    }
    const Bytes written = Written(gradient);
    // Only 15 records fit in the four count bits, so two of the 17 are not written: one count byte
    // 0x4F, which is modes 0x40 with count 15, then 15 four-byte records.
    ASSERT_EQ(written.size(), 1u + 15u * 4u);
    EXPECT_EQ(written[0], 0x4F);
    CZR_SwfGradient back;
    EXPECT_FALSE(ReadFrom(back, written).damaged);
    // Reading the written bytes back gives an undamaged gradient of 15 records.
    EXPECT_EQ(back.records.size(), 15u);
}
