/*
 * Checks that static text tags (DefineText and DefineText2) and edit-text tags read from tag
 * bodies into their records and fields, and write back to the same bytes. Static bodies are built
 * from the fixed kTextHead plus record bytes and read through ReadFrom. Each result is checked
 * field by field and also by writing it again and comparing against Record(code, body). The tests
 * also cover how glyph and advance widths are chosen, when offsets are written, how ids are
 * shifted, how cut or inconsistent bodies are reported, and how the tag type fixes the colour
 * form.
 */
#include "TagTestSupport.h"

#include "swftk/ZR_SwfText.h"

#include <gtest/gtest.h>

using namespace swftk;
using namespace swftest;

namespace {

// id 1, an empty rectangle, the default matrix, widths 4 and 8.
const Bytes kTextHead = {1, 0, 0x08, 0x00, 0x00, 4, 8};

// Every body built here has id 1 and glyph and advance widths 4 and 8, unless a test overwrites
// those bytes afterwards.
Bytes TextBody(const Bytes& records) {
    Bytes body = kTextHead;
    body.insert(body.end(), records.begin(), records.end());
    return body;
}

// records.at throws when i is past the end, but the cast is unchecked, so callers pass an index
// they know holds a style record.
const CZR_SwfTextStyleChangeRecord& StyleAt(const CZR_SwfDefineText& text, std::size_t i) {
    return static_cast<const CZR_SwfTextStyleChangeRecord&>(*text.records.at(i));
}

const CZR_SwfTextGlyphRecord& GlyphsAt(const CZR_SwfDefineText& text, std::size_t i) {
    return static_cast<const CZR_SwfTextGlyphRecord&>(*text.records.at(i));
}

// The count given to the constructor is the list size narrowed to one byte; the entries are then
// copied in list order.
std::unique_ptr<CZR_SwfTextGlyphRecord> Glyphs(std::initializer_list<CZR_SwfGlyphEntry> list) {
    auto record =
        std::make_unique<CZR_SwfTextGlyphRecord>(static_cast<std::uint8_t>(list.size()), true);
    record->entries.assign(list.begin(), list.end());
    return record;
}

} // namespace

// Each row is read, then written again, and the result must equal the original body inside a
// record of code 33 for DefineText2 or 11 for DefineText.
TEST(SwfText, StaticTextsReadToTheirRecordsAndWriteBackTheSameBytes) {
    struct Row {
        const char* what;
        bool second; // DefineText2: RGBA colours
        Bytes records;
        std::size_t count;
    };
    // Font 2, colour, x offset 20, height 240; two glyphs (3, 100) and (15, -2).
    const Bytes glyphs = {0x02, 0x36, 0x4F, 0xFE};
    // The two style records differ only by the extra alpha byte 0x40 in the RGBA form, which
    // DefineText2 reads as part of the colour.
    Bytes rgb = {0x8D, 2, 0, 0x10, 0x20, 0x30, 0x14, 0x00, 0xF0, 0x00};
    Bytes rgba = {0x8D, 2, 0, 0x10, 0x20, 0x30, 0x40, 0x14, 0x00, 0xF0, 0x00};
    // The first part is taken by value, so each call starts from its own copy and the named
    // vectors stay unchanged.
    auto join = [](Bytes a, const Bytes& b, const Bytes& c) {
        a.insert(a.end(), b.begin(), b.end());
        a.insert(a.end(), c.begin(), c.end());
        return a;
    };
    // count is the number of records the reader must produce; a style record and the glyphs after
    // it count as two separate records.
    const Row rows[] = {
        {"DefineText", false, join(rgb, glyphs, {0x00}), 2},
        {"DefineText2", true, join(rgba, glyphs, {0x00}), 2},
        {"a style record with no glyphs, then the end", false, {0x88, 1, 0, 200, 0, 0x00, 0x00}, 1},
        {"a count of 0 closing the body", false, {0x88, 1, 0, 200, 0, 0x00}, 1},
        // A style without glyphs does not end the records.
        {"records after a style without glyphs", false,
         join({0x81, 5, 0, 0x00}, {0x82, 9, 0, 0x01, 0x10, 0x00}, {0x00}), 3},
        {"an old-style glyph record", false, {0x01, 0x12, 0x30, 0x00}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Bytes body = TextBody(row.records);
        // DefineText2 converts to a DefineText pointer, so one read and write path serves both tag
        // kinds.
        std::unique_ptr<CZR_SwfDefineText> text = row.second
                                                      ? std::make_unique<CZR_SwfDefineText2>()
                                                      : std::make_unique<CZR_SwfDefineText>();
        const BodyRead read = ReadFrom(*text, body);
        EXPECT_FALSE(read.damaged);
        // The position must reach the body's end, so the closing zero byte is consumed too and not
        // left behind.
        EXPECT_EQ(read.position, body.size());
        EXPECT_EQ(text->records.size(), row.count);
        EXPECT_EQ(Written(*text), Record(row.second ? 33 : 11, body));
    }
}

// The style lands at index 0 and its glyphs at index 1, and the advance of -2 shows that advances
// are read as signed values.
TEST(SwfText, StyleAndGlyphFieldsAreRead) {
    CZR_SwfDefineText2 text;
    ASSERT_FALSE(ReadFrom(text, TextBody({0x8D, 2, 0, 0x10, 0x20, 0x30, 0x40, 0x14, 0x00, 0xF0,
                                          0x00, 0x02, 0x36, 0x4F, 0xFE, 0x00}))
                     .damaged);
    const auto& style = StyleAt(text, 0);
    EXPECT_EQ(style.fontId, 2);
    EXPECT_EQ(style.xOffset, 20);
    EXPECT_EQ(style.textHeight, 240);
    // The colour is checked with dynamic_cast first, so the static_cast on the next line is known
    // to hit an RGBA colour.
    ASSERT_NE(dynamic_cast<CZR_SwfColorAlpha*>(style.color.get()), nullptr);
    EXPECT_EQ(static_cast<CZR_SwfColorAlpha&>(*style.color).alpha, 0x40);
    const auto& glyphs = GlyphsAt(text, 1);
    ASSERT_EQ(glyphs.entries.size(), 2u);
    EXPECT_EQ(glyphs.entries[0].glyphIndex, 3u);
    EXPECT_EQ(glyphs.entries[0].advance, 100);
    EXPECT_EQ(glyphs.entries[1].glyphIndex, 15u);
    EXPECT_EQ(glyphs.entries[1].advance, -2);
}

// The writer picks the fewest bits that hold the largest entry, but never fewer than the minimum
// already set. For example, index 2000 needs 11 bits because 2^11 is 2048, so a minimum of 10
// rises to 11. A signed advance of 300 needs 10 bits (-512 to 511), and -600 needs 11 bits. With
// an advance minimum of 12, the 10 bits needed for 300 still give 12.
TEST(SwfText, WidthsFitTheEntriesAndNeverShrinkBelowTheRead) {
    struct Row {
        const char* what;
        std::uint8_t minGlyph, minAdvance;
        std::uint32_t index;
        std::int32_t advance;
        std::uint8_t glyphBits, advanceBits;
    };
    const Row rows[] = {
        {"read with 10-bit indexes", 10, 0, 9, 1, 10, 2},
        {"an index of 2000 widens it", 10, 0, 2000, 1, 11, 2},
        {"zero advances take one bit", 0, 0, 1, 0, 1, 1},
        {"an advance of 300", 0, 0, 1, 300, 1, 10},
        {"a negative advance counts by its size", 0, 0, 1, -600, 1, 11},
        {"the advance minimum holds", 0, 12, 1, 300, 1, 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CZR_SwfDefineText text(1, std::make_unique<CZR_SwfRect>(), nullptr, 0, 0);
        text.minGlyphBits = row.minGlyph;
        text.minAdvanceBits = row.minAdvance;
        // The second entry of zeros never needs more bits than the first, so the first entry alone
        // sets the widths.
        text.records.push_back(Glyphs({{row.index, row.advance}, {0, 0}}));
        // After BodyOf drops the record header, bytes 5 and 6 are the two width bytes, as laid out
        // in kTextHead.
        const Bytes body = BodyOf(Written(text));
        EXPECT_EQ(body[5], row.glyphBits);
        EXPECT_EQ(body[6], row.advanceBits);
        // Reading the body back with the widths it was written with must give the same index and
        // advance.
        CZR_SwfDefineText back;
        EXPECT_FALSE(ReadFrom(back, body).damaged);
        EXPECT_EQ(GlyphsAt(back, 0).entries[0].glyphIndex, row.index);
        EXPECT_EQ(GlyphsAt(back, 0).entries[0].advance, row.advance);
    }
}

// An offset is written when its flag is set or when its value is nonzero. Setting either one also
// sets the flag in the written byte: x offset 50 turns 0x80 into 0x81. Other flag bits such as
// 0x30 pass through unchanged.
TEST(SwfText, OffsetsAreWrittenWhenFlaggedOrSet) {
    struct Row {
        std::uint8_t flags;
        std::int16_t x, y;
        Bytes written;
    };
    const Row rows[] = {
        {0x80, 0, 0, {0x80}},
        {0x80, 50, 0, {0x81, 50, 0}},
        {0x80 | kSwfTextHasYOffset, 0, 0, {0x82, 0, 0}},
        {0x80 | 0x30, 0, -2, {0xB2, 0xFE, 0xFF}},
    };
    for (const Row& row : rows) {
        CZR_SwfTextStyleChangeRecord style(row.flags);
        style.xOffset = row.x;
        style.yOffset = row.y;
        EXPECT_EQ(Written(style), row.written) << int(row.flags);
    }
    // SetFontId and SetColor set their own flag bits, so the font id and the colour follow the
    // flag byte. The colour takes four bytes while RGBA, and only three once SetRgbColors(true) is
    // called.
    CZR_SwfTextStyleChangeRecord set;
    set.SetFontId(4);
    set.SetColor(std::make_unique<CZR_SwfColorAlpha>(1, 2, 3, 4));
    EXPECT_EQ(Written(set), Bytes({0x8C, 4, 0, 1, 2, 3, 4, 0, 0}));
    set.SetRgbColors(true);
    EXPECT_EQ(Written(set), Bytes({0x8C, 4, 0, 1, 2, 3, 0, 0}));
}

// The body is 7 header bytes, a style byte and a count byte, 130 one-byte entries (widths 4 and 4
// make 8 bits each) and the closing zero: 140 bytes in all.
TEST(SwfText, LongGlyphRecordsStayGlyphRecords) {
    // 130 glyphs after a style record: the count's top bit is set, the record is no style.
    Bytes full(7 + 2 + 130 + 1, 0x11);
    const std::uint8_t head[] = {1, 0, 0x08, 0x00, 0x00, 4, 4, 0x80, 130};
    std::copy(std::begin(head), std::end(head), full.begin());
    full.back() = 0x00;
    CZR_SwfDefineText text;
    ASSERT_FALSE(ReadFrom(text, full).damaged);
    ASSERT_EQ(text.records.size(), 2u);
    EXPECT_EQ(GlyphsAt(text, 1).entries.size(), 130u);
    // The shift moves the tag id from 1 to 6, so the expected bytes get 6 in their first byte
    // before the comparison.
    text.ShiftCharacterIds(5, 0, 0);
    full[0] = 6;
    EXPECT_EQ(Written(text), Record(11, full));
}

// A shift of 10 moves the tag id from 1 to 11 and the font id from 3 to 13. A style record without
// a font keeps 0 and still reports no font, so only real font references move.
TEST(SwfText, ShiftingIdsMovesFontReferences) {
    CZR_SwfDefineText text(1, nullptr, nullptr, 0, 0);
    text.records.push_back(std::make_unique<CZR_SwfTextStyleChangeRecord>());
    auto withFont = std::make_unique<CZR_SwfTextStyleChangeRecord>();
    withFont->fontId = 3;
    text.records.push_back(std::move(withFont));
    text.ShiftCharacterIds(10, 0, 0);
    EXPECT_EQ(text.GetCharacterId(), 11);
    EXPECT_EQ(StyleAt(text, 0).fontId, 0);
    EXPECT_FALSE(StyleAt(text, 0).HasFont());
    EXPECT_EQ(StyleAt(text, 1).fontId, 13);
    EXPECT_TRUE(StyleAt(text, 1).HasFont());

    // Edit text shifts its own id and its font id by the same amount.
    CZR_SwfDefineEditText edit;
    edit.fontId = 2;
    edit.ShiftCharacterIds(10, 0, 0);
    EXPECT_EQ(edit.GetCharacterId(), 11);
    EXPECT_EQ(edit.fontId, 12);
}

// Each row reads a body and checks the flags, font height, variable name and initial text, then
// writes the body back. The flags come from the two bytes after the bounds, first byte high: 0x85,
// 0x08 reads as 0x8508. Parts that are absent read as empty strings, and the height stays at 100.
TEST(SwfText, EditTextsReadAndWriteTheirOptionalParts) {
    struct Row {
        const char* what;
        Bytes body;
        std::uint16_t flags;
        std::uint16_t fontHeight;
        const char* variable;
        const char* text;
    };
    const Row rows[] = {
        {"font and colour, no layout",
         {3, 0, 0x08, 0x00, 0x85, 0x08, 1, 0, 240, 0, 1, 2, 3, 4, 'v', 0, 'h', 'i', 0},
         0x8508,
         240,
         "v",
         "hi"},
        {"layout and maximum length",
         {3, 0, 0x08, 0x00, 0x02, 0x20, 9, 0, 1, 2, 0, 3, 0, 4, 0, 5, 0, 0},
         0x0220,
         100,
         "",
         ""},
        // A font class name stands before the height.
        {"font class",
         {3, 0, 0x08, 0x00, 0x00, 0x80, 'C', 'l', 0, 200, 0, 'x', 0},
         0x0080,
         200,
         "x",
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CZR_SwfDefineEditText edit;
        const BodyRead read = ReadFrom(edit, row.body);
        EXPECT_FALSE(read.damaged);
        EXPECT_EQ(read.position, row.body.size());
        EXPECT_EQ(edit.flags, row.flags);
        EXPECT_EQ(edit.fontHeight, row.fontHeight);
        EXPECT_EQ(edit.variableName, row.variable);
        EXPECT_EQ(edit.initialText, row.text);
        EXPECT_EQ(Written(edit), Record(37, row.body));
    }
}

// A fresh edit text has id 1, height 100 and no flags. The written body shows that Set's first
// argument becomes the character id (8), and that setting the colour turns on kSwfEditHasTextColor
// beside the border and read-only bits.
TEST(SwfText, EditTextResetAndSet) {
    CZR_SwfDefineEditText edit;
    EXPECT_EQ(edit.GetCharacterId(), 1);
    EXPECT_EQ(edit.fontHeight, 100);
    EXPECT_EQ(edit.flags, 0);
    edit.Set(8, std::make_unique<CZR_SwfColorAlpha>(9, 9, 9, 9), "name");
    edit.SetBorder(true);
    edit.SetReadOnly(true);
    EXPECT_EQ(edit.flags, kSwfEditHasTextColor | kSwfEditBorder | kSwfEditReadOnly);
    const Bytes body = BodyOf(Written(edit));
    EXPECT_EQ(body, Bytes({8, 0, 0x08, 0x00, 0x0C, 0x08, 9, 9, 9, 9, 'n', 'a', 'm', 'e', 0}));
    // Reset returns the id to 1 and drops the colour.
    edit.Reset();
    EXPECT_EQ(edit.GetCharacterId(), 1);
    EXPECT_FALSE(edit.textColor);
}

// Every cut shorter than the declared length must be reported as damaged, because declared is the
// full size and the reader runs out of bytes before the body ends.
TEST(SwfText, DamagedTextsAreReported) {
    const Bytes text = TextBody(
        {0x8D, 2, 0, 0x10, 0x20, 0x30, 0x14, 0x00, 0xF0, 0x00, 0x02, 0x36, 0x4F, 0xFE, 0x00});
    const Bytes edit = {3, 0, 0x08, 0x00, 0x85, 0x08, 1,   0,   240, 0,
                        1, 2, 3,    4,    'v',  0,    'h', 'i', 0};
    for (const Bytes* body : {&text, &edit}) {
        for (std::size_t cut = 0; cut < body->size(); ++cut) {
            const Bytes part(body->begin(), body->begin() + static_cast<std::ptrdiff_t>(cut));
            const auto declared = static_cast<std::uint32_t>(body->size());
            if (body == &text) {
                CZR_SwfDefineText tag;
                EXPECT_TRUE(ReadFrom(tag, part, declared).damaged) << "text " << cut;
            } else {
                CZR_SwfDefineEditText tag;
                EXPECT_TRUE(ReadFrom(tag, part, declared).damaged) << "edit " << cut;
            }
        }
    }
    struct Row {
        const char* what;
        Bytes records;
    };
    // Rows whose counts promise more entries than the bytes hold, or entries of zero bits, must
    // also be reported as damaged.
    const Row lying[] = {
        {"127 glyphs in two bytes", {0x7F, 0x12, 0x34}},
        {"glyphs of no bits", {0x05, 0x00}},
    };
    for (const Row& row : lying) {
        SCOPED_TRACE(row.what);
        Bytes body = {1, 0, 0x08, 0x00, 0x00, 8, 8};
        // Only the two-byte row, the one with glyphs of no bits, gets both widths set to 0.
        if (row.records.size() == 2) {
            body[5] = body[6] = 0;
        }
        body.insert(body.end(), row.records.begin(), row.records.end());
        CZR_SwfDefineText tag;
        EXPECT_TRUE(ReadFrom(tag, body).damaged);
        // A rejected glyph record is still kept at index 0, but with no entries.
        EXPECT_TRUE(GlyphsAt(tag, 0).entries.empty());
    }
}

// The tag type, not the style's own setting, decides the colour form. DefineText writes 3 colour
// bytes even when the style was built for RGBA, and DefineText2 writes 4 even when it was built
// for RGB. So the body is kTextHead plus the style byte, the colour and 2 more bytes.
TEST(SwfText, ColoursTakeTheFormOfTheTag) {
    struct Row {
        bool second;
        bool builtRgb;
        std::size_t colourBytes;
    };
    for (const Row row : {Row{false, false, 3}, Row{true, true, 4}}) {
        std::unique_ptr<CZR_SwfDefineText> text = row.second
                                                      ? std::make_unique<CZR_SwfDefineText2>()
                                                      : std::make_unique<CZR_SwfDefineText>();
        auto style = std::make_unique<CZR_SwfTextStyleChangeRecord>();
        style->SetRgbColors(row.builtRgb);
        style->SetColor(std::make_unique<CZR_SwfColor>(1, 2, 3));
        text->records.push_back(std::move(style));
        const Bytes body = BodyOf(Written(*text));
        // Header, the style byte, the colour, its glyph count and the end.
        EXPECT_EQ(body.size(), kTextHead.size() + 1 + row.colourBytes + 2) << row.second;
        std::unique_ptr<CZR_SwfDefineText> back = row.second
                                                      ? std::make_unique<CZR_SwfDefineText2>()
                                                      : std::make_unique<CZR_SwfDefineText>();
        EXPECT_FALSE(ReadFrom(*back, body).damaged);
        // The blue component survives either form, so the round trip keeps the RGB part in both
        // cases.
        EXPECT_EQ(StyleAt(*back, 0).color->blue, 3);
    }
}
