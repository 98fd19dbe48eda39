// Fonts read from a movie keep their glyphs as the bytes read: they write back byte for byte,
// and the glyphs made from those bytes on first use are the glyphs the font was built with.

#include "TagTestSupport.h"

#include "swftk/ZR_SwfFont.h"
#include "swftk/ZR_SwfTagList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace swftk;
using namespace swftest;

namespace {

// Glyph g: a move picking fill 1, `edges` straight and curved edges of a few sizes, the end.
std::unique_ptr<CZR_SwfShape> FontGlyph(int g, int edges) {
    auto glyph = std::make_unique<CZR_SwfShape>();
    glyph->SetStyleBits(1, 0);
    auto move = std::make_unique<CZR_SwfStyleChangeShapeRecord>(kSwfStyleMoveTo | kSwfStyleFill1,
                                                                glyph.get());
    move->moveDeltaX = 20 + g % 7;
    move->moveDeltaY = -300 - g;
    move->fillStyle1 = 1;
    glyph->records.push_back(std::move(move));
    for (int e = 0; e < edges; ++e) {
        if (e % 3 == 2) {
            glyph->AddCurve(40 + e % 17, -30, -20, 25 + (g + e) % 9);
        } else if (e % 3 == 1) {
            glyph->AddHorizontalLine(-60 - g % 40);
        } else {
            glyph->AddLine(120 + g % 31, e % 5 - 2);
        }
    }
    glyph->records.push_back(std::make_unique<CZR_SwfEndOfShapeRecord>());
    return glyph;
}

std::vector<int> RecordKinds(const CZR_SwfShape& shape) {
    std::vector<int> kinds;
    for (const auto& record : shape.records) {
        kinds.push_back(record->GetRecordType());
    }
    return kinds;
}

// The glyphs read are the glyphs built: the same records, written to the same bytes.
void ExpectSameGlyphs(const CZR_SwfGlyphList& read, const CZR_SwfGlyphList& built) {
    ASSERT_EQ(read.size(), built.size());
    for (std::size_t i = 0; i < built.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(RecordKinds(*read[i]), RecordKinds(*built[i]));
        EXPECT_EQ(Written(*read[i]), Written(*built[i]));
    }
}

struct FontRow {
    const char* name;
    int code; // 10, 48, or 75 (read as its bytes)
    std::uint8_t flags;
    int glyphs;
    int edges; // per glyph, which sets the offsets' width
    int kerningPairs;
    std::uint8_t version;
};

const FontRow kFonts[] = {
    {"DefineFont", 10, 0, 60, 5, 0, 6},
    {"DefineFont2, 16-bit offsets and 8-bit codes", 48, kSwfFontAnsi, 300, 4, 0, 5},
    {"DefineFont2, 32-bit offsets", 48, kSwfFontWideCodes, 40, 500, 0, 6},
    {"DefineFont2 with layout", 48, kSwfFontHasLayout | kSwfFontWideCodes, 90, 6, 0, 6},
    {"DefineFont2 with layout and kerning", 48, kSwfFontHasLayout | kSwfFontWideCodes, 90, 6, 25,
     6},
    {"DefineFont2 with 8-bit kerning codes", 48, kSwfFontHasLayout | kSwfFontAnsi, 90, 6, 25, 5},
    {"DefineFont2 with layout, 32-bit offsets", 48, kSwfFontHasLayout | kSwfFontWideCodes, 40, 500,
     12, 6},
    {"DefineFont3", 75, kSwfFontHasLayout | kSwfFontWideCodes, 90, 6, 25, 8},
};

void AddGlyphs(CZR_SwfGlyphList& glyphs, const FontRow& row) {
    for (int g = 0; g < row.glyphs; ++g) {
        glyphs.push_back(FontGlyph(g, row.edges + g % 4));
    }
}

std::unique_ptr<CZR_SwfDefineFont2> Font2Of(const FontRow& row) {
    auto font = std::make_unique<CZR_SwfDefineFont2>("Glyphs", 7, row.flags);
    AddGlyphs(font->glyphs, row);
    const bool layout = (row.flags & kSwfFontHasLayout) != 0;
    const bool wide = (row.flags & kSwfFontWideCodes) != 0;
    font->codesAreUnicode = wide;
    for (int g = 0; g < row.glyphs; ++g) {
        font->outputCodes.push_back(static_cast<std::uint16_t>(wide ? 0x400 + g : 32 + g % 90));
        if (layout) {
            font->advances.push_back(static_cast<std::int16_t>(500 + g));
            font->boundsTable.emplace_back(-g, -800, 500 + g, 200);
        }
    }
    for (int k = 0; k < row.kerningPairs; ++k) {
        auto pair = std::make_unique<CZR_SwfKerningRecord>(wide);
        pair->code1 = font->outputCodes[static_cast<std::size_t>(k)];
        pair->code2 = font->outputCodes[static_cast<std::size_t>(k + 1)];
        pair->adjustment = static_cast<std::int16_t>(-10 * k);
        font->kerning.push_back(std::move(pair));
    }
    if (layout) {
        font->ascent = 900;
        font->descent = 250;
        font->leading = 30;
    }
    return font;
}

std::unique_ptr<CZR_SwfTag> FontOf(const FontRow& row) {
    if (row.code == 10) {
        auto font = std::make_unique<CZR_SwfDefineFont>();
        font->SetCharacterId(7);
        AddGlyphs(font->glyphs, row);
        font->offsets.push_back(static_cast<std::uint32_t>(2 * row.glyphs));
        return font;
    }
    return Font2Of(row);
}

// The record the font writes; a DefineFont3 is laid out as a DefineFont2 with layout.
Bytes RecordOf(const FontRow& row, CZR_SwfTag& font) {
    const Bytes written = WriteTag(font, row.version);
    return row.code == 75 ? Record(75, BodyOf(written), true) : written;
}

const CZR_SwfGlyphList* GlyphsOf(CZR_SwfTag& tag) {
    if (auto* font = dynamic_cast<CZR_SwfDefineFont*>(&tag)) {
        return &font->glyphs;
    }
    if (auto* font2 = dynamic_cast<CZR_SwfDefineFont2*>(&tag)) {
        return &font2->glyphs;
    }
    return nullptr;
}

Bytes Rewritten(CZR_SwfReader& reader) {
    CZR_SwfBitBuffer out(reader.header.version);
    (void)reader.WriteTo(out);
    return out.GetData();
}

} // namespace

// Read as a tag, each font keeps its glyphs as bytes (counted without making them), writes its
// record back byte for byte, and makes the glyphs it was built with; a font whose glyphs are
// made writes the same record.
TEST(SwfFontGlyphs, FontsReadAsTagsWriteBackAndMakeTheirGlyphs) {
    for (const FontRow& row : kFonts) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<CZR_SwfTag> built = FontOf(row);
        const Bytes record = RecordOf(row, *built);
        const ReadResult read = ReadRecord(record, row.version);
        ASSERT_NE(read.tag, nullptr);
        EXPECT_FALSE(read.reader->Damaged());
        ASSERT_EQ(read.tag->GetTagCode(), row.code);
        EXPECT_EQ(RecordOf(row, *read.tag), record);
        const CZR_SwfGlyphList* glyphs = GlyphsOf(*read.tag);
        if (row.code == 75) {
            continue;
        }
        ASSERT_NE(glyphs, nullptr);
        EXPECT_TRUE(glyphs->Kept());
        EXPECT_EQ(glyphs->size(), static_cast<std::size_t>(row.glyphs));
        EXPECT_TRUE(glyphs->Kept()) << "counted without making them";
        EXPECT_TRUE(read.tag->MayWriteBackAsRead());
        ExpectSameGlyphs(*glyphs, *GlyphsOf(*built));
        EXPECT_FALSE(glyphs->Kept());
        EXPECT_EQ(RecordOf(row, *read.tag), record);
    }
}

// In a movie opened shared, each font writes back byte for byte, kept or asked for, and its glyphs
// made then are the glyphs it was built with.
TEST(SwfFontGlyphs, FontsInAMovieWriteBackAndMakeTheirGlyphs) {
    for (const FontRow& row : kFonts) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<CZR_SwfTag> built = FontOf(row);
        const auto movie =
            MovieOf(Concat({RecordOf(row, *built), Record(1, {}), Record(0, {})}), row.version);
        CZR_SwfReader reader;
        ASSERT_TRUE(reader.OpenShared(movie, true, 0, true));
        EXPECT_FALSE(reader.Damaged());
        EXPECT_EQ(Rewritten(reader), *movie);
        ASSERT_EQ(reader.tags.CodeAt(0), row.code);
        CZR_SwfTag& tag = *reader.tags[0];
        if (const CZR_SwfGlyphList* glyphs = GlyphsOf(tag)) {
            ExpectSameGlyphs(*glyphs, *GlyphsOf(*built));
        }
        EXPECT_EQ(Rewritten(reader), *movie);
    }
}

namespace {

// A DefineFont2 body of three glyphs in 16-bit offsets, the middle one as `middle`; the others are
// a fill bit width and the end record.
Bytes Font2Body(const Bytes& middle) {
    const Bytes plain = {0x10, 0x00};
    const auto at = [](std::size_t offset) {
        return Bytes{static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8)};
    };
    const std::size_t table = 4 * 2;
    const Bytes head = {7, 0, kSwfFontAnsi, 0, 1, 'F', 3, 0};
    return Concat({head,
                   at(table),
                   at(table + 2),
                   at(table + 2 + middle.size()),
                   at(table + 4 + middle.size()),
                   plain,
                   middle,
                   plain,
                   {'a', 'b', 'c'}});
}

// A glyph of one straight edge in 16-bit fields, which a write narrows to the bits it needs.
Bytes WideEdgeGlyph() {
    CZR_SwfBitBuffer out;
    out.WriteBits(0x10, 8);
    out.WriteBits(0x3, 2);
    out.WriteBits(14, 4);
    out.WriteBits(1, 1);
    out.WriteBits(40, 16);
    out.WriteBits(static_cast<std::uint32_t>(-3) & 0xFFFF, 16);
    out.WriteBits(0, 6);
    out.Align();
    return out.GetData();
}

} // namespace

// A glyph whose edge writes narrower than it was read: the font does not write back as read, and
// its kept glyphs write, one by one, what the glyphs made from them write.
TEST(SwfFontGlyphs, GlyphsThatWriteOtherwiseAreRewrittenOneByOne) {
    const Bytes body = Font2Body(WideEdgeGlyph());
    CZR_SwfDefineFont2 kept;
    ASSERT_FALSE(ReadFrom(kept, body).damaged);
    ASSERT_TRUE(kept.glyphs.Kept());
    EXPECT_FALSE(kept.MayWriteBackAsRead());
    const Bytes fromKept = Written(kept, 5);
    EXPECT_TRUE(kept.glyphs.Kept()) << "written without making the glyphs";
    EXPECT_LT(fromKept.size(), Record(48, body).size());

    CZR_SwfDefineFont2 made;
    ASSERT_FALSE(ReadFrom(made, body).damaged);
    ASSERT_EQ(made.glyphs.size(), 3u);
    EXPECT_EQ(made.glyphs[1]->records.size(), 2u);
    EXPECT_FALSE(made.glyphs.Kept());
    EXPECT_EQ(Written(made, 5), fromKept);
    EXPECT_EQ(kept.offsets, made.offsets);

    // What was written reads again without damage and now writes back as read.
    CZR_SwfDefineFont2 again;
    ASSERT_FALSE(ReadFrom(again, BodyOf(fromKept)).damaged);
    EXPECT_TRUE(again.MayWriteBackAsRead());
    EXPECT_EQ(Written(again, 5), fromKept);
}

// A glyph offset that does not say where its glyph starts, or a glyph cut short, is damage: the
// glyphs are then shapes, every one of them, as a damaged font is read.
TEST(SwfFontGlyphs, DamageReadsTheGlyphsAsShapes) {
    struct Row {
        const char* what;
        std::size_t raised; // a body byte raised by one, if any
        std::size_t cut;    // the body's bytes present, if fewer
        std::vector<int> middleKinds;
    };
    const std::vector<int> end = {kSwfShapeRecordEnd};
    const std::vector<int> edge = {kSwfShapeRecordStraightEdge, kSwfShapeRecordEnd};
    const Row rows[] = {
        {"the first glyph's offset", 8, 0, edge},
        {"the second glyph's offset", 10, 0, edge},
        {"the third glyph's offset", 12, 0, edge},
        {"the data cut in the second glyph", 0, 8 + 8 + 2 + 3, edge},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Bytes whole = Font2Body(WideEdgeGlyph());
        Bytes body = whole;
        if (row.raised != 0) {
            body[row.raised] = static_cast<std::uint8_t>(body[row.raised] + 1);
        }
        if (row.cut != 0) {
            body.resize(row.cut);
        }
        CZR_SwfDefineFont2 font;
        EXPECT_TRUE(ReadFrom(font, body, static_cast<std::uint32_t>(whole.size())).damaged);
        EXPECT_FALSE(font.glyphs.Kept());
        ASSERT_EQ(font.glyphs.size(), 3u);
        EXPECT_EQ(RecordKinds(*font.glyphs[0]), end);
        EXPECT_EQ(RecordKinds(*font.glyphs[1]), row.middleKinds);
        EXPECT_EQ(RecordKinds(*font.glyphs[2]), end);
        EXPECT_EQ(font.glyphs[0]->numFillBits, 1);
        EXPECT_EQ(font.glyphs[1]->numFillBits, 1);
    }
}

// Glyphs asked for may be changed: the font then writes them, its offsets following.
TEST(SwfFontGlyphs, AChangedGlyphIsWritten) {
    const FontRow& row = kFonts[3];
    const std::unique_ptr<CZR_SwfTag> built = FontOf(row);
    const ReadResult read = ReadRecord(RecordOf(row, *built), row.version);
    auto& font = dynamic_cast<CZR_SwfDefineFont2&>(*read.tag);
    CZR_SwfShape& first = *font.glyphs[0];
    first.records.insert(first.records.begin() + 1,
                         std::make_unique<CZR_SwfStraightEdgeShapeRecord>(0, 90, kSwfLineVertical));
    font.glyphs.push_back(FontGlyph(1000, 3));
    font.outputCodes.push_back(0x7000);
    font.advances.push_back(10);
    font.boundsTable.emplace_back(0, 0, 10, 10);
    const Bytes record = WriteTag(font, row.version);
    const ReadResult again = ReadRecord(record, row.version);
    EXPECT_FALSE(again.reader->Damaged());
    const auto& back = dynamic_cast<CZR_SwfDefineFont2&>(*again.tag);
    ExpectSameGlyphs(back.glyphs, font.glyphs);
    EXPECT_EQ(back.offsets[1] - back.offsets[0],
              Written(*font.glyphs[0]).size()); // the first glyph grew by its new edge
}
