/*
 * Tests shape records and shape tags. It covers edge widths and encodings, style-change records
 * and the index widths they use, the three DefineShape variants and their colour forms, the
 * builders, deep copies, id shifting, damaged input, splitting edges too wide for one record, and
 * shapes that keep their records as bytes until asked for. Most tests write a shape and read it
 * back. They then require that writing again gives the first bytes exactly, so reads and writes
 * agree on every width. The later tests build wide or large shapes by hand and compare the lazy
 * byte-kept path with the records it would make.
 */
#include "TagTestSupport.h"

#include "swftk/ZR_SwfShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace swftk;
using namespace swftest;

namespace {

// Reads back what a record wrote: the type bits and the NumBits field of an edge.
struct EdgeBits {
    // The two leading bits: 3 for a straight edge, 2 for a curve.
    int type;
    // The stored width minus 2, so 0 to 15 stands for widths of 2 to 17 bits.
    int numBits;
};

// Reads a record as written alone: the type bits, then the 4-bit width field.
EdgeBits EdgeHead(const Bytes& bytes) {
    CZR_SwfReader reader;
    LoadBody(reader, bytes);
    EdgeBits head;
    head.type = reader.ReadBits(2, false);
    head.numBits = reader.ReadBits(4, false);
    return head;
}

// A shape read from `bytes` after the fill and line widths given.
std::unique_ptr<CZR_SwfShape> ShapeFrom(const Bytes& bytes, BodyRead* result = nullptr) {
    // The read outcome is only copied out when the caller asks for it.
    auto shape = std::make_unique<CZR_SwfShape>();
    const BodyRead read = ReadFrom(*shape, bytes);
    if (result != nullptr) {
        *result = read;
    }
    return shape;
}

// The cast is unchecked, so the record at index must be a style change; at() throws on an index
// out of range.
const CZR_SwfStyleChangeShapeRecord& StyleAt(const CZR_SwfShape& shape, std::size_t index) {
    return static_cast<const CZR_SwfStyleChangeShapeRecord&>(*shape.records.at(index));
}

// A solid fill without alpha, in the given red.
std::unique_ptr<CZR_SwfFillStyle> Solid(std::uint8_t red) {
    auto fill = std::make_unique<CZR_SwfFillStyle>(false);
    fill->color = CZR_SwfColor(red, 0, 0);
    return fill;
}

} // namespace

TEST(SwfShapes, EdgesUseTheSmallestWidthAndReadBack) {
    struct Row {
        const char* what;
        std::unique_ptr<CZR_SwfShapeRecord> (*make)();
        int type;
        int numBits; // the width written, minus 2
    };
    // Widths are magnitude plus sign, at least 2: (3, 0) needs 2 + 1 = 3, so field 1; 65535 needs
    // 17, so field 15; the curve's largest delta, -129, needs 8 + 1 = 9, so field 7.
    const Row rows[] = {
        {"general (3, 0)",
         [] {
             return std::unique_ptr<CZR_SwfShapeRecord>(new CZR_SwfStraightEdgeShapeRecord(3, 0));
         },
         3, 1},
        {"general (0, 0) keeps the minimum",
         [] {
             return std::unique_ptr<CZR_SwfShapeRecord>(new CZR_SwfStraightEdgeShapeRecord(0, 0));
         },
         3, 0},
        // Sized by the magnitude with a sign bit: 4096 needs 13 bits and the sign one more.
        {"vertical -4096",
         [] {
             return std::unique_ptr<CZR_SwfShapeRecord>(
                 new CZR_SwfStraightEdgeShapeRecord(0, -4096, kSwfLineVertical));
         },
         3, 12},
        {"horizontal 65535",
         [] {
             return std::unique_ptr<CZR_SwfShapeRecord>(
                 new CZR_SwfStraightEdgeShapeRecord(65535, 0, kSwfLineHorizontal));
         },
         3, 15},
        {"curve sized by its largest delta",
         [] {
             return std::unique_ptr<CZR_SwfShapeRecord>(
                 new CZR_SwfCurvedEdgeShapeRecord(1, -2, 100, -129));
         },
         2, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto record = row.make();
        CZR_SwfShape shape;
        shape.records.push_back(std::move(record));
        shape.records.push_back(std::make_unique<CZR_SwfEndOfShapeRecord>());
        // Written alone, the record's width field is taken as is.
        Bytes written = Written(*shape.records[0]);
        const EdgeBits head = EdgeHead(written);
        EXPECT_EQ(head.type, row.type);
        EXPECT_EQ(head.numBits, row.numBits);

        const Bytes bytes = Written(shape);
        BodyRead read;
        auto back = ShapeFrom(bytes, &read);
        EXPECT_FALSE(read.damaged);
        EXPECT_EQ(read.position, bytes.size());
        ASSERT_EQ(back->records.size(), 2u);
        // The whole shape, end record included, reads back whole and writes identically.
        EXPECT_EQ(Written(*back), bytes);
        EXPECT_EQ(back->records[0]->GetRecordType(), shape.records[0]->GetRecordType());
    }
}

TEST(SwfShapes, AReadShapeEndsWithOneEndRecordOnAByteBoundary) {
    // Widths 0/0; a straight horizontal edge of 3 (width 3), then the end record.
    // 0000 0000 | 11 0001 00 011 000000 (pad)
    const Bytes bytes = {0x00, 0xC4, 0x60, 0x00, 0xAA};
    BodyRead read;
    auto shape = ShapeFrom(bytes, &read);
    EXPECT_FALSE(read.damaged);
    // Reading stops after the end record's padding, so the trailing 0xAA byte is left unread.
    EXPECT_EQ(read.position, 4u);
    ASSERT_EQ(shape->records.size(), 2u);
    const auto& edge = static_cast<const CZR_SwfStraightEdgeShapeRecord&>(*shape->records[0]);
    EXPECT_EQ(edge.lineKind, kSwfLineHorizontal);
    EXPECT_EQ(edge.deltaX, 3);
    EXPECT_EQ(edge.numBits, 1);
    EXPECT_EQ(shape->records[1]->GetRecordType(), kSwfShapeRecordEnd);
    EXPECT_EQ(Written(*shape), Bytes(bytes.begin(), bytes.begin() + 4));
}

TEST(SwfShapes, StyleChangesWriteMovesAndIndexesInTheWidthsInUse) {
    CZR_SwfShapeWithStyle shape(false);
    shape.fillStyles = std::make_unique<CZR_SwfFillStyleArray>(false);
    for (int i = 0; i < 3; ++i) {
        shape.fillStyles->Add(Solid(static_cast<std::uint8_t>(i)));
    }
    auto change =
        std::make_unique<CZR_SwfStyleChangeShapeRecord>(kSwfStyleMoveTo | kSwfStyleFill0, &shape);
    // Three fills need a 2-bit index, so fill 3 fits exactly.
    change->fillStyle0 = 3;
    shape.records.push_back(std::move(change));
    shape.records.push_back(std::make_unique<CZR_SwfEndOfShapeRecord>());
    // Three fills, no line array (one 0 byte), widths 2 and 0; the move (0, 0) takes the count
    // 1 and two 1-bit zeros; the fill index 3 in 2 bits.
    // 0 00011 00001 0 0 11 000000
    const Bytes expected = {0x03, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0x00, 0x20, 0x0C, 0x26, 0x00};
    EXPECT_EQ(Written(shape), expected);

    CZR_SwfShapeWithStyle back(false);
    EXPECT_FALSE(ReadFrom(back, expected).damaged);
    // The header's widths come back as written, 2 for fills and 0 for lines.
    EXPECT_EQ(back.numFillBits, 2);
    EXPECT_EQ(back.numLineBits, 0);
    EXPECT_EQ(StyleAt(back, 0).fillStyle0, 3);
    EXPECT_EQ(Written(back), expected);
}

TEST(SwfShapes, NewStylesWidenTheIndexesOfLaterRecords) {
    for (const bool hasAlpha : {false, true}) {
        SCOPED_TRACE(hasAlpha);
        CZR_SwfShapeWithStyle shape(hasAlpha);
        auto change = std::make_unique<CZR_SwfStyleChangeShapeRecord>(kSwfStyleNewStyles, &shape);
        change->newFillStyles = std::make_unique<CZR_SwfFillStyleArray>(hasAlpha);
        for (int i = 0; i < 5; ++i) {
            auto fill = std::make_unique<CZR_SwfFillStyle>(hasAlpha);
            fill->color = CZR_SwfColorAlpha(1, 2, 3, 4);
            change->newFillStyles->Add(std::move(fill));
        }
        shape.records.push_back(std::move(change));
        auto pick = std::make_unique<CZR_SwfStyleChangeShapeRecord>(kSwfStyleFill1, &shape);
        // After the new array of five fills, index 5 needs 3 bits.
        pick->fillStyle1 = 5;
        shape.records.push_back(std::move(pick));
        shape.records.push_back(std::make_unique<CZR_SwfEndOfShapeRecord>());
        const Bytes bytes = Written(shape);
        // Header arrays, widths byte, the six flag bits then the new fill array on a byte.
        const std::size_t colour = hasAlpha ? 4 : 3;
        ASSERT_GT(bytes.size(), 5 + 5 * (1 + colour));
        EXPECT_EQ(bytes[4], 5); // the new fill count, after 0, 0, widths, flag byte

        CZR_SwfShapeWithStyle back(hasAlpha);
        EXPECT_FALSE(ReadFrom(back, bytes).damaged);
        ASSERT_EQ(back.records.size(), 3u);
        // The record carrying the new styles also carries the widths that the records after it
        // use.
        EXPECT_EQ(StyleAt(back, 0).fillBits, 3);
        EXPECT_EQ(StyleAt(back, 1).fillStyle1, 5);
        EXPECT_EQ(StyleAt(back, 0).newFillStyles->styles[0]->color->blue, 3);
        EXPECT_EQ(Written(back), bytes);
        // The widths in use return to the header's after reading and writing.
        EXPECT_EQ(back.fillBits, back.numFillBits);
    }
}

TEST(SwfShapes, ShapeTagsUseTheirColourForm) {
    struct Row {
        std::unique_ptr<CZR_SwfDefineShape> (*make)();
        int code;
        std::size_t colourBytes;
    };
    const Row rows[] = {
        {[] { return std::make_unique<CZR_SwfDefineShape>(); }, 2, 3},
        {[] { return std::unique_ptr<CZR_SwfDefineShape>(new CZR_SwfDefineShape2()); }, 22, 3},
        {[] { return std::unique_ptr<CZR_SwfDefineShape>(new CZR_SwfDefineShape3()); }, 32, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        auto tag = row.make();
        // DefineShape, DefineShape2 and DefineShape3 use codes 2, 22 and 32; only the third writes
        // colours with alpha, 4 bytes.
        EXPECT_EQ(tag->GetTagCode(), row.code);
        // id 7, an empty rectangle, one solid fill, no lines, widths 1/0, a style change
        // selecting fill 1 with new styles holding one more solid fill, then the end.
        Bytes body = {7, 0, 0x08, 0x00, 0x01, 0x00, 0x10, 0x20, 0x30};
        if (row.colourBytes == 4) {
            body.push_back(0x40);
        }
        body.insert(body.end(), {0x00, 0x10});
        // 0 10100 1 (fill1 = 1) then pad, new arrays: one fill, no lines, widths 1/0.
        body.insert(body.end(), {0x52, 0x01, 0x00, 0x50, 0x60, 0x70});
        if (row.colourBytes == 4) {
            body.push_back(0x80);
        }
        body.insert(body.end(), {0x00, 0x10, 0x00});
        // The whole body is used, and writing gives back the same record under the same code.
        const BodyRead read = ReadFrom(*tag, body);
        EXPECT_FALSE(read.damaged);
        EXPECT_EQ(read.position, body.size());
        ASSERT_TRUE(tag->shape);
        EXPECT_EQ(tag->GetCharacterId(), 7);
        const auto& change = StyleAt(*tag->shape, 0);
        ASSERT_TRUE(change.newFillStyles);
        EXPECT_EQ(change.newFillStyles->styles[0]->color->green, 0x60);
        EXPECT_EQ(Written(*tag), Record(row.code, body));
    }
}

TEST(SwfShapes, RecordHeaderIsShortUpTo62BodyBytes) {
    struct Row {
        std::int32_t xmax; // sizes the rectangle: 4 or 5 bytes
        std::size_t body;
    };
    for (const Row row : {Row{15, 62}, Row{100, 63}}) {
        CZR_SwfDefineShape tag;
        // A maximum of 15 needs 5-bit rectangle values, 25 bits, so 4 bytes; 100 needs 8, 37 bits,
        // so 5 bytes.
        tag.bounds = std::make_unique<CZR_SwfRect>(0, 0, row.xmax, 0);
        tag.shape = std::make_unique<CZR_SwfShapeWithStyle>(false);
        tag.shape->fillStyles = std::make_unique<CZR_SwfFillStyleArray>(false);
        // Thirteen solid fills of 4 bytes each plus their count byte. With the id, a 4-byte
        // rectangle, the line count, the widths and the end record that makes 62 bytes; the 5-byte
        // rectangle makes 63.
        for (int i = 0; i < 13; ++i) {
            tag.shape->fillStyles->Add(Solid(1));
        }
        const Bytes record = Written(tag);
        EXPECT_EQ(BodyOf(record).size(), row.body);
        // The header is 2 bytes up to a 62-byte body and 6 above it.
        EXPECT_EQ(record.size() - row.body, row.body <= 62 ? 2u : 6u);
    }
}

TEST(SwfShapes, BuildersMakeCompleteShapes) {
    CZR_SwfDefineShape rectangle;
    rectangle.SetCharacterId(4);
    rectangle.CreateRectangle(0, 0, 100, 50, Solid(0xFF), nullptr);
    const Bytes bytes = Written(rectangle);
    CZR_SwfDefineShape back;
    ASSERT_FALSE(ReadFrom(back, BodyOf(bytes)).damaged);
    EXPECT_EQ(back.GetCharacterId(), 4);
    EXPECT_EQ(back.bounds->xmax, 100);
    EXPECT_EQ(back.bounds->ymax, 50);
    EXPECT_EQ(back.shape->fillStyles->styles.size(), 1u);
    EXPECT_TRUE(back.shape->lineStyles->styles.empty());
    ASSERT_EQ(back.shape->records.size(), 6u);
    const auto& start = StyleAt(*back.shape, 0);
    // 0x05 is the move-to and fill-1 flags: fill 1 is selected and the move goes to the origin.
    EXPECT_EQ(start.flags, 0x05);
    EXPECT_EQ(start.fillStyle1, 1);
    EXPECT_EQ(start.moveDeltaX, 0);
    EXPECT_EQ(start.moveDeltaY, 0);
    // The outline goes right, down, left and up, each edge a horizontal or vertical line.
    const std::int32_t edges[][2] = {{100, 0}, {0, 50}, {-100, 0}, {0, -50}};
    for (int i = 0; i < 4; ++i) {
        const auto& edge =
            static_cast<const CZR_SwfStraightEdgeShapeRecord&>(*back.shape->records[i + 1]);
        EXPECT_EQ(edge.deltaX, edges[i][0]) << i;
        EXPECT_EQ(edge.deltaY, edges[i][1]) << i;
        EXPECT_NE(edge.lineKind, kSwfLineGeneral);
    }
    EXPECT_EQ(back.shape->records[5]->GetRecordType(), kSwfShapeRecordEnd);

    struct LineRow {
        std::int32_t dx, dy;
        std::uint8_t kind;
        CZR_SwfRect bounds;
    };
    // A line drawn left or up is bounded by its length too.
    const LineRow lines[] = {
        {0, 200, kSwfLineVertical, {-40, -200, 40, 200}},
        {300, 0, kSwfLineHorizontal, {-300, -40, 300, 40}},
        {-300, 0, kSwfLineHorizontal, {-300, -40, 300, 40}},
        {30, -70, kSwfLineGeneral, {-30, -70, 30, 70}},
    };
    for (const LineRow& row : lines) {
        CZR_SwfDefineShape line;
        line.CreateLine(5, 5, row.dx, row.dy, Solid(1),
                        std::make_unique<CZR_SwfLineStyle>(20, nullptr, false));
        // Bounds are centred on the origin and reach the line's length either way. Horizontal and
        // vertical lines add 40 on the other axis; the general line gets no padding.
        EXPECT_EQ(line.bounds->xmin, row.bounds.xmin) << row.dx;
        EXPECT_EQ(line.bounds->ymin, row.bounds.ymin) << row.dx;
        EXPECT_EQ(line.bounds->xmax, row.bounds.xmax) << row.dx;
        EXPECT_EQ(line.bounds->ymax, row.bounds.ymax) << row.dx;
        const auto& move = StyleAt(*line.shape, 0);
        // 0x0F sets the move, both fills and the line.
        EXPECT_EQ(move.flags, 0x0F);
        // The line starts half its length back, so it is centred on the origin.
        EXPECT_EQ(move.moveDeltaX, -(row.dx >> 1));
        const auto& edge =
            static_cast<const CZR_SwfStraightEdgeShapeRecord&>(*line.shape->records[1]);
        EXPECT_EQ(edge.lineKind, row.kind);
    }

    CZR_SwfDefineShape circle;
    circle.CreateCircle(9, 9, 200, nullptr, std::make_unique<CZR_SwfLineStyle>(20));
    EXPECT_EQ(circle.bounds->xmin, -200);
    // With no fill given, the start sets only the move and the line, 0x09; it moves down by the
    // radius, 200.
    EXPECT_EQ(StyleAt(*circle.shape, 0).flags, 0x09);
    EXPECT_EQ(StyleAt(*circle.shape, 0).moveDeltaY, 200);
    EXPECT_EQ(circle.shape->records.size(), 6u);
    CZR_SwfDefineShape circleBack;
    EXPECT_FALSE(ReadFrom(circleBack, BodyOf(Written(circle))).damaged);
    // The circle writes identically once read back.
    EXPECT_EQ(Written(circleBack), Written(circle));
}

TEST(SwfShapes, CopiesWriteTheSameBytesAfterTheOriginalIsGone) {
    auto original = std::make_unique<CZR_SwfDefineShape3>();
    original->CreateRectangle(-20, -20, 40, 40, Solid(3),
                              std::make_unique<CZR_SwfLineStyle>(20, nullptr, true));
    const Bytes expected = Written(*original);
    CZR_SwfDefineShape3 copy;
    // CopyFrom copies deeply: the copy writes the same bytes after the original is destroyed.
    copy.CopyFrom(*original);
    CZR_SwfShape plain(*original->shape);
    original.reset();
    EXPECT_EQ(Written(copy), expected);
    // The copied style change points at the copy's shape, not the original's.
    EXPECT_EQ(StyleAt(*copy.shape, 0).shape, copy.shape.get());
    // A plain copy holds the records only.
    CZR_SwfShapeWithStyle records(false);
    // Copying through the base type brings the records only, so the style arrays stay empty.
    static_cast<CZR_SwfShape&>(records).CopyFrom(plain);
    EXPECT_FALSE(records.fillStyles);
}

TEST(SwfShapes, ShiftingIdsReachesEveryBitmapFill) {
    CZR_SwfDefineShape2 tag;
    tag.SetCharacterId(10);
    auto bitmap = std::make_unique<CZR_SwfFillStyle>(false);
    bitmap->type = kSwfFillClippedBitmap;
    bitmap->bitmapId = 3;
    tag.CreateRectangle(0, 0, 10, 10, std::move(bitmap), nullptr);
    auto change =
        std::make_unique<CZR_SwfStyleChangeShapeRecord>(kSwfStyleNewStyles, tag.shape.get());
    change->newFillStyles = std::make_unique<CZR_SwfFillStyleArray>(false);
    auto inner = std::make_unique<CZR_SwfFillStyle>(false);
    inner->type = kSwfFillRepeatingBitmap;
    inner->bitmapId = 4;
    change->newFillStyles->Add(std::move(inner));
    tag.shape->records.insert(tag.shape->records.begin() + 1, std::move(change));
    // The first argument is added to the tag's own id and to every bitmap fill's id. This reaches
    // the header fills (3 to 103) and the fills of new styles inside the records (4 to 104).
    tag.ShiftCharacterIds(100, 0, 0);
    EXPECT_EQ(tag.GetCharacterId(), 110);
    EXPECT_EQ(tag.shape->fillStyles->styles[0]->bitmapId, 103);
    EXPECT_EQ(StyleAt(*tag.shape, 1).newFillStyles->styles[0]->bitmapId, 104);
}

TEST(SwfShapes, DamagedShapeTagsAreReported) {
    CZR_SwfDefineShape3 built;
    built.SetCharacterId(1);
    built.CreateCircle(0, 0, 1000, Solid(1), std::make_unique<CZR_SwfLineStyle>(20));
    const Bytes body = BodyOf(Written(built));
    // Every cut of a good body is reported damaged, the empty body at 0 included.
    for (std::size_t cut = 0; cut < body.size(); ++cut) {
        CZR_SwfDefineShape3 tag;
        const BodyRead read =
            ReadFrom(tag, Bytes(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_TRUE(read.damaged) << cut;
        // What was read still writes as a complete tag.
        CZR_SwfDefineShape3 again;
        // Whatever part was read still writes a whole tag that reads back undamaged.
        EXPECT_FALSE(ReadFrom(again, BodyOf(Written(tag))).damaged) << cut;
    }
    // A style change announcing 65535 new fills in a few bytes.
    const Bytes lying = {1, 0, 0x08, 0x00, 0x00, 0x00, 0x00, 0x40, 0xFF, 0xFF, 0xFF, 0x00};
    CZR_SwfDefineShape2 tag;
    EXPECT_TRUE(ReadFrom(tag, lying).damaged);
    // None of the fills that could not be read is kept.
    EXPECT_TRUE(StyleAt(*tag.shape, 0).newFillStyles->styles.empty());
}

TEST(SwfShapes, WritingGuardsAgainstIncompleteRecords) {
    // No end record, and a new-styles flag without arrays: the output still reads back whole.
    CZR_SwfShape shape;
    // Sets both style widths to 1 before any record.
    shape.SetStyleBits(1, 1);
    auto change = std::make_unique<CZR_SwfStyleChangeShapeRecord>(
        kSwfStyleNewStyles | kSwfStyleFill1, &shape);
    change->fillStyle1 = 1;
    shape.records.push_back(std::move(change));
    // The shape gets no end record, and the writer supplies one: three records come back.
    shape.AddLine(10, 10);
    const Bytes bytes = Written(shape);
    BodyRead read;
    auto back = ShapeFrom(bytes, &read);
    EXPECT_FALSE(read.damaged);
    EXPECT_EQ(read.position, bytes.size());
    ASSERT_EQ(back->records.size(), 3u);
    // The new-styles flag without arrays still writes with the widths in use, 1.
    EXPECT_EQ(StyleAt(*back, 0).fillBits, 1);
    EXPECT_EQ(back->records[2]->GetRecordType(), kSwfShapeRecordEnd);
}

TEST(SwfShapes, EdgesKeepWithinTheWidestField) {
    // -65536 was read in 17 bits and is written back in 17 bits.
    CZR_SwfStraightEdgeShapeRecord read(-65536, 510);
    // 17 bits is the most the 4-bit field can say (15 + 2), and -65536 fits it exactly in two's
    // complement.
    EXPECT_EQ(EdgeHead(Written(read)).numBits, 15);

    // A built line longer than one edge can hold is written as pieces along the same line.
    struct Row {
        std::int32_t dx, dy;
        std::uint8_t kind;
        std::size_t pieces;
    };
    // One piece holds at most 65535 each way in 17 signed bits: 200000 takes 4 pieces and -70000
    // takes 2 (for example -65536 and -4464).
    const Row rows[] = {
        {200000, 0, kSwfLineHorizontal, 4},
        {0, -70000, kSwfLineVertical, 2},
        {100001, -3, kSwfLineGeneral, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dx);
        CZR_SwfShape shape;
        shape.records.push_back(
            std::make_unique<CZR_SwfStraightEdgeShapeRecord>(row.dx, row.dy, row.kind));
        BodyRead read;
        auto back = ShapeFrom(Written(shape), &read);
        EXPECT_FALSE(read.damaged);
        ASSERT_EQ(back->records.size(), row.pieces + 1);
        std::int64_t x = 0;
        std::int64_t y = 0;
        for (std::size_t i = 0; i < row.pieces; ++i) {
            const auto& edge =
                static_cast<const CZR_SwfStraightEdgeShapeRecord&>(*back->records[i]);
            EXPECT_EQ(edge.lineKind, row.kind);
            // A vertical piece's X and a horizontal piece's Y are not added, since those pieces
            // carry only one delta.
            x += edge.lineKind == kSwfLineVertical ? 0 : edge.deltaX;
            y += edge.lineKind == kSwfLineHorizontal ? 0 : edge.deltaY;
        }
        EXPECT_EQ(x, row.dx);
        EXPECT_EQ(y, row.dy);
    }
}

TEST(SwfShapes, WideCurvesAreWrittenAsPiecesEndingWhereTheCurveEnds) {
    // The extremes overflow 32 bits when control and anchor are summed; the sums below use 64
    // bits.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Row {
        const char* what;
        std::int32_t cx, cy, ax, ay;
        // A curve that fits 17 bits stays one record; one bit over splits it in two.
        std::size_t pieces; // 0: many, not counted
    };
    const Row rows[] = {
        {"fits 17 bits exactly", 65535, -65536, -65536, 65535, 1},
        {"one bit over", 65536, 0, 0, 0, 2},
        {"one bit over, negative anchor", 0, 0, 0, -65537, 2},
        {"bent, one bit over", 70000, 30000, 10000, -40000, 2},
        {"wide on both axes", 300000, -250000, 200000, 400000, 0},
        {"widest positive", kMax, kMax, kMax, kMax, 0},
        {"widest negative", kMin, kMin, kMin, kMin, 0},
        {"doubling back", kMax, kMin, kMin, kMax, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CZR_SwfShape shape;
        shape.records.push_back(
            std::make_unique<CZR_SwfCurvedEdgeShapeRecord>(row.cx, row.cy, row.ax, row.ay));
        shape.records.push_back(std::make_unique<CZR_SwfEndOfShapeRecord>());
        const Bytes bytes = Written(shape);
        BodyRead read;
        auto back = ShapeFrom(bytes, &read);
        EXPECT_FALSE(read.damaged);
        EXPECT_EQ(read.position, bytes.size());
        ASSERT_GE(back->records.size(), 2u);
        EXPECT_EQ(back->records.back()->GetRecordType(), kSwfShapeRecordEnd);
        const std::size_t pieces = back->records.size() - 1;
        if (row.pieces != 0) {
            EXPECT_EQ(pieces, row.pieces);
        }
        std::int64_t x = 0;
        std::int64_t y = 0;
        // Each piece must stay a curve, and the pieces' deltas must add up to the whole curve.
        for (std::size_t i = 0; i < pieces; ++i) {
            ASSERT_EQ(back->records[i]->GetRecordType(), kSwfShapeRecordCurvedEdge) << i;
            const auto& edge = static_cast<const CZR_SwfCurvedEdgeShapeRecord&>(*back->records[i]);
            x += std::int64_t{edge.controlDeltaX} + edge.anchorDeltaX;
            y += std::int64_t{edge.controlDeltaY} + edge.anchorDeltaY;
        }
        if (pieces == 2) {
            // The pieces meet on the curve's middle point, 1/2 control + 1/4 end.
            const auto& first = static_cast<const CZR_SwfCurvedEdgeShapeRecord&>(*back->records[0]);
            const double midX = row.cx / 2.0 + (static_cast<double>(row.cx) + row.ax) / 4.0;
            const double midY = row.cy / 2.0 + (static_cast<double>(row.cy) + row.ay) / 4.0;
            EXPECT_NEAR(first.controlDeltaX + first.anchorDeltaX, midX, 1.0);
            EXPECT_NEAR(first.controlDeltaY + first.anchorDeltaY, midY, 1.0);
        }
        // control + anchor is the curve's end point relative to its start.
        EXPECT_EQ(x, std::int64_t{row.cx} + row.ax);
        EXPECT_EQ(y, std::int64_t{row.cy} + row.ay);
        // Every piece is a valid record: it writes back as it was read.
        EXPECT_EQ(Written(*back), bytes);
    }
}

// Shapes read from a movie keep their records as bytes until asked for; what they write must
// not depend on whether the records were asked for.
TEST(SwfShapes, ReadShapesWriteTheSameWhetherTheirRecordsWereAskedFor) {
    // The third body stores its fill indexes in 4 bits where 1 would do, so it does not write back
    // as read; the checks therefore compare against the bytes written, not the body.
    struct Row {
        const char* what;
        int code;
        Bytes body;
        std::size_t records;
    };
    const Row rows[] = {
        // One solid fill, widths 1/0: select fill 1, new styles with a second fill, the end.
        {"new styles",
         32,
         {7,    0,    0x08, 0x00, 0x01, 0x00, 0x10, 0x20, 0x30, 0x40, 0x00,
          0x10, 0x52, 0x01, 0x00, 0x50, 0x60, 0x70, 0x80, 0x00, 0x10, 0x00},
         2},
        // Fill indexes read 4 bits wide where 1 bit does: written in the width recomputed.
        {"wider indexes than needed",
         2,
         {1, 0, 0x00, 0x01, 0x00, 0x11, 0x22, 0x33, 0x00, 0x40, 0x10, 0x40},
         2},
        // Widths 0/0: a horizontal edge of 3 and the end.
        {"an edge", 22, {2, 0, 0x00, 0x00, 0x00, 0x00, 0xC4, 0x60, 0x00}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Bytes record = Record(row.code, row.body);
        // Two reads of one record: one keeps its records unasked, and the other is asked for them
        // through records.size() below.
        ReadResult unread = ReadRecord(record);
        ReadResult made = ReadRecord(record);
        EXPECT_FALSE(unread.reader->Damaged());
        auto& shape = dynamic_cast<CZR_SwfDefineShape&>(*made.tag);
        EXPECT_EQ(shape.shape->records.size(), row.records);
        const Bytes written = WriteTag(*unread.tag);
        // The write must not depend on whether the records were made.
        EXPECT_EQ(WriteTag(*made.tag), written);
        // A copy writes them too, and so does the tag read again from what it wrote.
        auto copy = unread.reader->CreateTag(static_cast<std::uint16_t>(row.code), 0);
        dynamic_cast<CZR_SwfDefineShape&>(*copy).CopyFrom(
            dynamic_cast<CZR_SwfDefineShape&>(*unread.tag));
        EXPECT_EQ(WriteTag(*copy), written);
        // Writing is a fixed point: the output read again writes the same.
        EXPECT_EQ(WriteTag(*ReadRecord(written).tag), written);
    }
}

TEST(SwfShapes, RecordsAskedForAfterReadingTakeChanges) {
    // Widths 0/0: a horizontal edge of 3 and the end.
    ReadResult read = ReadRecord(Record(2, {2, 0, 0x00, 0x00, 0x00, 0x00, 0xC4, 0x60, 0x00}));
    auto& shape = dynamic_cast<CZR_SwfDefineShape&>(*read.tag);
    auto& edge = static_cast<CZR_SwfStraightEdgeShapeRecord&>(*shape.shape->records[0]);
    // Changing a made record must reach the output, so once made, the records are what the shape
    // writes.
    edge.deltaX = 5;
    CZR_SwfDefineShape back;
    ASSERT_FALSE(ReadFrom(back, BodyOf(WriteTag(shape))).damaged);
    EXPECT_EQ(static_cast<CZR_SwfStraightEdgeShapeRecord&>(*back.shape->records[0]).deltaX, 5);
}

namespace {

// A DefineShape3 of many edges over 16 KiB, whose second half draws with a fill of a new style
// array wide enough to widen the fill indexes.
void MakeLargeShape(CZR_SwfDefineShape3& built) {
    // Starts from a circle and inserts 6000 edges before its end record; `at` advances after each
    // insert so the order is kept. At edge 3000 a new-styles record of five fills and a line is
    // added, then fill 5 is selected, which needs 3-bit indexes.
    built.SetCharacterId(3);
    built.CreateCircle(0, 0, 3000, Solid(9), std::make_unique<CZR_SwfLineStyle>(20));
    CZR_SwfShape& shape = *built.shape;
    auto at = shape.records.end() - 1;
    for (int e = 0; e < 6000; ++e) {
        if (e == 3000) {
            auto change =
                std::make_unique<CZR_SwfStyleChangeShapeRecord>(kSwfStyleNewStyles, &shape);
            change->newFillStyles = std::make_unique<CZR_SwfFillStyleArray>(true);
            for (int i = 0; i < 5; ++i) {
                auto fill = std::make_unique<CZR_SwfFillStyle>(true);
                fill->color = CZR_SwfColorAlpha(std::uint8_t(i), 2, 3, 4);
                change->newFillStyles->Add(std::move(fill));
            }
            change->newLineStyles = std::make_unique<CZR_SwfLineStyleArray>(true);
            change->newLineStyles->Add(std::make_unique<CZR_SwfLineStyle>(
                40, std::make_unique<CZR_SwfColorAlpha>(1, 2, 3, 4), true));
            at = shape.records.insert(at, std::move(change)) + 1;
            auto pick = std::make_unique<CZR_SwfStyleChangeShapeRecord>(kSwfStyleFill1, &shape);
            pick->fillStyle1 = 5;
            at = shape.records.insert(at, std::move(pick)) + 1;
        }
        // Deltas run from -2000 to 1999; every third edge is straight and the rest are curves.
        const int d = (e * 37) % 4000 - 2000;
        if (e % 3 == 0) {
            at = shape.records.insert(at, std::make_unique<CZR_SwfStraightEdgeShapeRecord>(
                                              d, -d / 2, kSwfLineGeneral)) +
                 1;
        } else {
            at = shape.records.insert(at, std::make_unique<CZR_SwfCurvedEdgeShapeRecord>(
                                              d, e % 50, -d / 3, 40 - e % 80)) +
                 1;
        }
    }
}

// Reads the record and makes its records by asking for their count.
std::size_t RecordCount(const Bytes& record) {
    ReadResult read = ReadRecord(record);
    return dynamic_cast<CZR_SwfDefineShape&>(*read.tag).shape->records.size();
}

} // namespace

// A shape too large for the tag list to keep is checked record by record: its records stay the
// bytes they were read from, and asking for them gives the records an eager read gives. One
// record that does not write back its bits (an edge wider than needed) leaves them bytes too,
// written record by record as the records made from them write.
TEST(SwfShapes, LargeShapesKeepTheirRecordsAsBytesUntilAskedFor) {
    CZR_SwfDefineShape3 built;
    MakeLargeShape(built);
    const std::size_t builtRecords = built.shape->records.size();
    const Bytes record = Written(built);
    // The record must be larger than kSwfKeptRecordMax for the shape to keep its records as bytes.
    ASSERT_GT(record.size(), std::size_t(kSwfKeptRecordMax));

    ReadResult unread = ReadRecord(record);
    EXPECT_FALSE(unread.reader->Damaged());
    auto& shape = dynamic_cast<CZR_SwfDefineShape&>(*unread.tag);
    ASSERT_NE(shape.shape->records.KeptBytes(), nullptr);
    EXPECT_TRUE(shape.shape->WritesKeptBytes());
    // Before the records are asked for, the write gives back the record exactly.
    EXPECT_EQ(WriteTag(shape), record);
    // Asked for, the records are those built, and write the same bytes.
    EXPECT_EQ(shape.shape->records.size(), builtRecords);
    // Asking for the records drops the kept bytes.
    EXPECT_EQ(shape.shape->records.KeptBytes(), nullptr);
    int widened = 0;
    for (const auto& made : shape.shape->records) {
        const auto* change = dynamic_cast<const CZR_SwfStyleChangeShapeRecord*>(made.get());
        widened += change != nullptr && change->fillStyle1 == 5 && change->fillBits == 3 ? 1 : 0;
    }
    EXPECT_EQ(widened, 1) << "the fill index after the new styles reads three bits wide";
    EXPECT_EQ(WriteTag(shape), record);
    // After writing, the widths in use are back to the header's.
    EXPECT_EQ(shape.shape->fillBits, shape.shape->numFillBits);

    // A vertical edge of 1 stored eight bits wide before the first record (16 bits, so the
    // records after it keep their bytes) reads as an edge the writer writes narrower.
    CZR_SwfDefineShape3 styles;
    MakeLargeShape(styles);
    styles.shape->records.clear();
    // The same tag with no records: its size locates where the records begin.
    const Bytes head = Written(styles);
    ASSERT_LE(head.size(), 64u) << "a short record header";
    // In the short-header copy the records begin one byte before its end, and the large record's
    // long header is 4 bytes longer.
    const std::size_t recordsAt = head.size() - 1 + 4;
    Bytes wide = record;
    wide.insert(wide.begin() + static_cast<std::ptrdiff_t>(recordsAt), {0xD9, 0x01});
    // The two inserted bytes are added to the length field of the long record header.
    wide[2] = static_cast<std::uint8_t>(wide[2] + 2);
    ReadResult wideRead = ReadRecord(wide);
    EXPECT_FALSE(wideRead.reader->Damaged());
    auto& wideShape = dynamic_cast<CZR_SwfDefineShape&>(*wideRead.tag);
    EXPECT_NE(wideShape.shape->records.KeptBytes(), nullptr);
    EXPECT_FALSE(wideShape.shape->WritesKeptBytes());
    // The stored edge writes back narrower, so neither the kept bytes nor the tag as read can be
    // written out unchanged.
    EXPECT_FALSE(wideShape.MayWriteBackAsRead());
    const Bytes narrow = WriteTag(wideShape);
    // Writing narrowed the bytes record by record without making records, so the kept bytes are
    // still there.
    EXPECT_NE(wideShape.shape->records.KeptBytes(), nullptr) << "written without records";
    // Asked for now, the records are the built ones plus the inserted edge, which comes first.
    EXPECT_EQ(wideShape.shape->records.size(), builtRecords + 1);
    const auto& edge =
        dynamic_cast<const CZR_SwfStraightEdgeShapeRecord&>(*wideShape.shape->records[0]);
    EXPECT_EQ(edge.deltaY, 1);
    EXPECT_EQ(WriteTag(wideShape), narrow);
    EXPECT_NE(narrow, wide);
    EXPECT_LE(narrow.size(), wide.size());
    ReadResult back = ReadRecord(narrow);
    // The narrowed output is still large enough to keep its records as bytes on a fresh read.
    EXPECT_NE(dynamic_cast<CZR_SwfDefineShape&>(*back.tag).shape->records.KeptBytes(), nullptr);
    EXPECT_EQ(RecordCount(narrow), builtRecords + 1);
}

// A shape read from a movie opened shared keeps its records as the movie's bytes where they lie,
// not a copy, and keeps the movie alive: with the reader and the movie's other holders gone it
// writes them back and makes its records from them, and so does a copy.
TEST(SwfShapes, AShapeOfASharedMovieKeepsItsRecordsInTheMovie) {
    CZR_SwfDefineShape3 built;
    MakeLargeShape(built);
    const std::size_t builtRecords = built.shape->records.size();
    const Bytes record = WriteTag(built);
    // A movie whose first tag is the large shape, followed by a ShowFrame and End.
    auto movie = MovieOf(Concat({record, Record(1, {}), Record(0, {})}));
    auto reader = std::make_unique<CZR_SwfReader>();
    ASSERT_TRUE(reader->OpenShared(movie, true, 0, true));
    EXPECT_FALSE(reader->Damaged());
    std::unique_ptr<CZR_SwfTag> tag = std::move(reader->tags[0]);
    // The tag is moved out, so it must keep working after the reader is gone.
    reader.reset();
    auto& shape = dynamic_cast<CZR_SwfDefineShape3&>(*tag);
    const std::span<const std::uint8_t> kept = shape.shape->records.KeptView();
    ASSERT_FALSE(kept.empty());
    // Records kept from a shared movie are a view into the movie's buffer, with no owned copy.
    EXPECT_EQ(shape.shape->records.KeptBytes(), nullptr);
    // The view lies strictly inside the buffer: the movie header comes before it and other tags
    // after it.
    EXPECT_GT(kept.data(), movie->data());
    EXPECT_LT(kept.data() + kept.size(), movie->data() + movie->size());
    CZR_SwfDefineShape3 copy;
    copy.CopyFrom(shape);
    // The copy shares the same view.
    EXPECT_EQ(copy.shape->records.KeptView().data(), kept.data());
    // Dropping this holder leaves the movie alive only through the tag and its copy.
    movie.reset();

    EXPECT_EQ(WriteTag(shape), record);
    EXPECT_EQ(shape.shape->records.size(), builtRecords);
    // Writing made the records, and the view is released.
    EXPECT_TRUE(shape.shape->records.KeptView().empty());
    EXPECT_EQ(WriteTag(shape), record);
    tag.reset();
    // The copy still reads from the movie after the original tag is destroyed.
    EXPECT_EQ(WriteTag(copy), record);
    EXPECT_EQ(copy.shape->records.size(), builtRecords);
}

namespace {

// A shape whose records a movie holds wider than the writer writes them: the straight edges at
// `wide` are stored with 17-bit fields.
struct WideRecordsCase {
    // Names the case in test traces.
    const char* name;
    // Fills the shape with styles and records, end record included.
    void (*build)(CZR_SwfShapeWithStyle& shape);
    // Indexes into the shape's records; each must be a straight edge, or the dynamic_cast in
    // WithWideEdges throws.
    std::vector<std::size_t> wide;
};

// Writes a straight edge as the format lays it out, but always in 17-bit fields: type 11 and field
// 15, then the general flag with both deltas, or the vertical flag (1 vertical, 0 horizontal) with
// one delta.
void WideEdge(CZR_SwfBitBuffer& body, const CZR_SwfStraightEdgeShapeRecord& edge) {
    constexpr int kBits = 17;
    body.WriteBits(0b11, 2);
    body.WriteBits(kBits - 2, 4);
    if (edge.lineKind == kSwfLineGeneral) {
        body.WriteBits(1, 1);
        body.WriteBits(static_cast<std::uint32_t>(edge.deltaX), kBits);
        body.WriteBits(static_cast<std::uint32_t>(edge.deltaY), kBits);
    } else if (edge.lineKind == kSwfLineVertical) {
        body.WriteBits(0b01, 2);
        body.WriteBits(static_cast<std::uint32_t>(edge.deltaY), kBits);
    } else {
        body.WriteBits(0b00, 2);
        body.WriteBits(static_cast<std::uint32_t>(edge.deltaX), kBits);
    }
}

// The DefineShape3 record of `built`, already written once so its widths are set, with the
// edges at `wide` stored wide.
Bytes WithWideEdges(CZR_SwfDefineShape3& built, const std::vector<std::size_t>& wide) {
    // Writes the DefineShape3 body field by field as the tag does: id, bounds, fill and line
    // arrays, widths, records. It then wraps the body in a code 32 record. The running widths are
    // set to the header's before the records, as a reader starts them.
    CZR_SwfBitBuffer body(8);
    body.WriteUI16(built.GetCharacterId());
    built.bounds->Write(body);
    CZR_SwfShapeWithStyle& shape = *built.shape;
    shape.fillStyles->Write(body);
    shape.lineStyles->Write(body);
    body.WriteBits(shape.numFillBits, 4);
    body.WriteBits(shape.numLineBits, 4);
    shape.fillBits = shape.numFillBits;
    shape.lineBits = shape.numLineBits;
    // Every record not listed is written by its own Write, so it matches the narrow output.
    for (std::size_t i = 0; i < shape.records.size(); ++i) {
        if (std::find(wide.begin(), wide.end(), i) != wide.end()) {
            WideEdge(body, dynamic_cast<const CZR_SwfStraightEdgeShapeRecord&>(*shape.records[i]));
        } else {
            shape.records[i]->Write(body);
        }
    }
    // Pads the last record to a whole byte before the body is wrapped.
    body.Align();
    return Record(32, body.GetData(), true);
}

void Styled(CZR_SwfShapeWithStyle& shape, int fills) {
    // An array that takes alpha, holding the given number of solid fills and one 20-wide line
    // style.
    shape.fillStyles = std::make_unique<CZR_SwfFillStyleArray>(true);
    for (int f = 0; f < fills; ++f) {
        shape.fillStyles->Add(Solid(static_cast<std::uint8_t>(f)));
    }
    shape.lineStyles = std::make_unique<CZR_SwfLineStyleArray>(true);
    shape.lineStyles->Add(std::make_unique<CZR_SwfLineStyle>(
        20, std::make_unique<CZR_SwfColorAlpha>(1, 2, 3, 4), true));
}

std::unique_ptr<CZR_SwfStyleChangeShapeRecord> MoveTo(CZR_SwfShape& shape, std::int32_t x,
                                                      std::int32_t y, std::uint16_t fill) {
    auto change = std::make_unique<CZR_SwfStyleChangeShapeRecord>(
        kSwfStyleMoveTo | kSwfStyleFill1 | kSwfStyleLine, &shape);
    change->moveDeltaX = x;
    change->moveDeltaY = y;
    change->fillStyle1 = fill;
    change->lineStyle = 1;
    return change;
}

const WideRecordsCase kWideRecordsCases[] = {
    {"every edge kind at the widest fields",
     [](CZR_SwfShapeWithStyle& shape) {
         Styled(shape, 1);
         // The move uses the largest 31-bit values, and the edges sit at 17-bit limits such as
         // 65535 and -65536. Entries 1 and 6 are the vertical 1 and the diagonal (-1, 1), which
         // need far fewer than 17 bits.
         shape.records.push_back(MoveTo(shape, -1073741824, 1073741823, 1));
         shape.AddVerticalLine(1);
         shape.AddLine(65535, -65536);
         shape.AddHorizontalLine(-65536);
         shape.AddVerticalLine(65535);
         shape.AddCurve(65535, -65536, -65536, 65535);
         shape.AddLine(-1, 1);
         shape.records.push_back(std::make_unique<CZR_SwfEndOfShapeRecord>());
     },
     {1, 6}},
    {"new styles widen the style indexes after them",
     [](CZR_SwfShapeWithStyle& shape) {
         Styled(shape, 2);
         shape.records.push_back(MoveTo(shape, 100, -100, 2));
         shape.AddLine(3, 4);
         auto change = std::make_unique<CZR_SwfStyleChangeShapeRecord>(
             kSwfStyleNewStyles | kSwfStyleFill0, &shape);
         // Nine new fills need 4-bit indexes for the records after this one; entries 3 and 5 are
         // the horizontal 7 and the vertical -9 that follow.
         change->fillStyle0 = 9;
         change->newFillStyles = std::make_unique<CZR_SwfFillStyleArray>(true);
         for (int f = 0; f < 9; ++f) {
             change->newFillStyles->Add(Solid(static_cast<std::uint8_t>(f)));
         }
         change->newLineStyles = std::make_unique<CZR_SwfLineStyleArray>(true);
         shape.records.push_back(std::move(change));
         shape.AddHorizontalLine(7);
         shape.records.push_back(MoveTo(shape, 5, 5, 8));
         shape.AddVerticalLine(-9);
         shape.AddCurve(1, 2, 3, 4);
         shape.records.push_back(std::make_unique<CZR_SwfEndOfShapeRecord>());
     },
     {3, 5}},
    {"only the last edge is wide",
     [](CZR_SwfShapeWithStyle& shape) {
         Styled(shape, 1);
         shape.records.push_back(MoveTo(shape, 0, 0, 1));
         // Three thousand curves come after the move at entry 0, so the line (2, 2) is entry 3001,
         // the last record before the end.
         for (int e = 0; e < 3000; ++e) {
             shape.AddCurve(e % 90, -e % 70, 12, -(e % 33));
         }
         shape.AddLine(2, 2);
         shape.records.push_back(std::make_unique<CZR_SwfEndOfShapeRecord>());
     },
     {3001}},
};

} // namespace

// A shape read from records stored wider than needed keeps them as their bytes and writes them
// one record at a time, narrowed: exactly what the records made from those bytes write, and what
// the shape built from the same records writes, read alone or from a movie.
TEST(SwfShapes, WideRecordsKeptAsBytesWriteAsTheirRecordsWould) {
    for (const WideRecordsCase& c : kWideRecordsCases) {
        SCOPED_TRACE(c.name);
        CZR_SwfDefineShape3 built;
        built.SetCharacterId(7);
        built.bounds = std::make_unique<CZR_SwfRect>(-20, -20, 20, 20);
        built.shape = std::make_unique<CZR_SwfShapeWithStyle>(true);
        c.build(*built.shape);
        const std::size_t builtRecords = built.shape->records.size();
        // This write must come before WithWideEdges, which relies on the widths it sets.
        const Bytes narrow = WriteTag(built);
        const Bytes wide = WithWideEdges(built, c.wide);
        ASSERT_GT(wide.size(), narrow.size());

        ReadResult read = ReadRecord(wide);
        EXPECT_FALSE(read.reader->Damaged());
        auto& shape = dynamic_cast<CZR_SwfDefineShape&>(*read.tag);
        EXPECT_FALSE(shape.shape->records.KeptView().empty());
        // A record stored wider than needed means the tag cannot be written back as read.
        EXPECT_FALSE(shape.MayWriteBackAsRead());
        EXPECT_EQ(WriteTag(shape), narrow);
        EXPECT_EQ(WriteTag(shape), narrow) << "a second write from the same bytes";
        // The narrowed writes come straight from the bytes; records are made only by size() below.
        EXPECT_FALSE(shape.shape->records.KeptView().empty()) << "written without records";
        EXPECT_EQ(shape.shape->records.size(), builtRecords);
        EXPECT_EQ(WriteTag(shape), narrow) << "written from the records made";

        auto movie = MovieOf(Concat({wide, Record(1, {}), Record(0, {})}));
        CZR_SwfReader reader;
        ASSERT_TRUE(reader.OpenShared(movie, true, 0, true));
        EXPECT_FALSE(reader.Damaged());
        std::unique_ptr<CZR_SwfTag> tag = std::move(reader.tags[0]);
        // The same narrowing holds for a tag taken from a shared movie.
        EXPECT_EQ(WriteTag(*tag), narrow);

        ReadResult back = ReadRecord(narrow);
        // The narrowed record has nothing wide left, so a fresh read writes its kept bytes
        // directly.
        EXPECT_TRUE(dynamic_cast<CZR_SwfDefineShape&>(*back.tag).shape->WritesKeptBytes());
    }
}
