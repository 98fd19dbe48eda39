/*
 * Tests reading and writing of the font tags against hand-built bodies: DefineFont2 offset tables
 * and their 16- or 32-bit choice, flag rules per version, unique names, code tables, layout data,
 * DefineFont offsets, DefineFontInfo codes, damage on lying or cut bodies, and copying a stored
 * tag under a new id. Most tests build an object, write it with Written, cut the header off with
 * BodyOf, read it into a fresh object with ReadFrom, then compare fields and bytes. Glyph makes
 * outlines of an exact written size so offsets can be predicted, and Le reads little-endian fields
 * out of a body.
 */
#include "TagTestSupport.h"

#include "swftk/ZR_SwfFont.h"

#include <gtest/gtest.h>

using namespace swftk;
using namespace swftest;

namespace {

// A glyph whose written size is `bytes` (at least 2): horizontal edges of 2 bytes each, and
// one 10-bit vertical edge to make an odd size.
std::unique_ptr<CZR_SwfShape> Glyph(std::size_t bytes) {
    auto glyph = std::make_unique<CZR_SwfShape>();
    // Glyph(21) takes this branch: 3 bytes go to the widths byte, the vertical edge and the end
    // record, leaving 18 bytes for 9 horizontal edges.
    if (bytes % 2 == 1) {
        glyph->AddVerticalLine(1);
        bytes -= 3;
    } else {
        // Even sizes start from the 2 bytes of the widths byte and the end record alone, so
        // Glyph(2) has no edges at all.
        bytes -= 2;
    }
    for (std::size_t i = 0; i < bytes / 2; ++i) {
        glyph->AddHorizontalLine(100);
    }
    // The end record closes the outline; the size arithmetic above already counts it.
    glyph->records.push_back(std::make_unique<CZR_SwfEndOfShapeRecord>());
    return glyph;
}

// Reads `size` bytes starting at `at` as a little-endian number, walking from the highest byte
// down and shifting each in below the ones before; {0x34, 0x12} at 0 with size 2 gives 0x1234.
std::uint32_t Le(const Bytes& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | bytes.at(at + i);
    }
    return value;
}

// DefineFont2 body: id 1, flags, language 0, name "F", then the glyph count at byte 6.
constexpr std::size_t kCountAt = 6;

} // namespace

// Checks the helper itself, since every offset expected below is derived from these sizes.
TEST(SwfFonts, GlyphHelperMakesTheAskedSizes) {
    for (const std::size_t size : {2u, 3u, 10u, 21u, 30u}) {
        EXPECT_EQ(Written(*Glyph(size)).size(), size);
    }
}

// Three glyphs of 10, 20 and 30 bytes sit behind a 16-bit table of four entries, one per glyph
// plus the code-table offset: the table is 8 bytes, so the entries are 8, 8 + 10 = 18, 18 + 20 =
// 38 and 38 + 30 = 68, each counted from the start of the table.
TEST(SwfFonts, DefineFont2OffsetsFollowTheGlyphs) {
    CZR_SwfDefineFont2 font("F", 1, 0);
    for (const std::size_t size : {10u, 20u, 30u}) {
        font.glyphs.push_back(Glyph(size));
        // Codes 'a', 'b' and 'c', one per glyph in glyph order.
        font.outputCodes.push_back(static_cast<std::uint16_t>('a' + font.outputCodes.size()));
    }
    const Bytes body = BodyOf(Written(font, 5));
    ASSERT_EQ(Le(body, kCountAt, 2), 3u);
    EXPECT_EQ(Le(body, kCountAt + 2, 2), 8u);
    EXPECT_EQ(Le(body, kCountAt + 4, 2), 18u);
    EXPECT_EQ(Le(body, kCountAt + 6, 2), 38u);
    EXPECT_EQ(Le(body, kCountAt + 8, 2), 68u);
    EXPECT_EQ(font.offsets, std::vector<std::uint32_t>({8, 18, 38, 60}));
    // The 2-byte count, then table and glyphs (68 bytes), then three 8-bit codes, since flags 0 in
    // version 5 write no wide codes and no layout.
    EXPECT_EQ(body.size(), kCountAt + 2 + 68 + 3);

    // A fresh object read from the body fills `codes` and writes back the same bytes, so reading
    // keeps everything the writer needs.
    CZR_SwfDefineFont2 back;
    EXPECT_FALSE(ReadFrom(back, body).damaged);
    EXPECT_EQ(back.glyphs.size(), 3u);
    EXPECT_EQ(back.codes, std::vector<std::uint16_t>({'a', 'b', 'c'}));
    EXPECT_EQ(BodyOf(Written(back, 5)), body);
}

TEST(SwfFonts, WideOffsetsWhenTheTableAndGlyphsPass16Bits) {
    // One glyph: a table of two 16-bit entries (4 bytes). The choice counts the table, so
    // no offset written in 16 bits can overflow.
    struct Row {
        std::size_t glyphBytes;
        bool wide;
    };
    // 0xFFFF - 4 bytes of glyph plus the 4-byte table puts the code-table offset at exactly
    // 0xFFFF, which still fits 16 bits; one byte more reaches 0x10000 and turns the wide flag on.
    // The small glyph shows that an asked-for wide flag is dropped when it is not needed.
    for (const Row row : {Row{0xFFFF - 4, false}, Row{0xFFFF - 3, true}, Row{10, false}}) {
        SCOPED_TRACE(row.glyphBytes);
        CZR_SwfDefineFont2 font("F", 1, kSwfFontWideOffsets);
        font.glyphs.push_back(Glyph(row.glyphBytes));
        font.outputCodes.push_back('x');
        const Bytes body = BodyOf(Written(font, 5));
        // Byte 2 of the body is the flags byte, after the 2-byte id.
        EXPECT_EQ((body[2] & kSwfFontWideOffsets) != 0, row.wide);
        const int size = row.wide ? 4 : 2;
        // The second table entry is the code-table offset: two entries of `size` bytes plus the
        // glyph, e.g. 8 + 0xFFFC in the wide row.
        const std::uint32_t tableOffset = Le(body, kCountAt + 2 + size, size);
        EXPECT_EQ(tableOffset, 2 * size + row.glyphBytes);
        CZR_SwfDefineFont2 back;
        EXPECT_FALSE(ReadFrom(back, body).damaged);
        EXPECT_EQ(back.codes, std::vector<std::uint16_t>({'x'}));
    }
}

// Rows pair a version and asked flags with the flags byte written: version 6 sets wide codes and
// drops the ANSI and Shift-JIS bits but keeps bold, version 5 keeps them as given, and a small
// font loses the wide-offset bit. With `uniqueName` the id is appended as decimal text, so "AB"
// with id 12 becomes "AB12".
TEST(SwfFonts, VersionSixRulesAndUniqueNames) {
    struct Row {
        std::uint8_t version;
        std::uint8_t flags;
        bool unique;
        std::uint8_t written;
        const char* name;
    };
    const Row rows[] = {
        {6, kSwfFontAnsi, false, kSwfFontWideCodes, "AB"},
        {6, kSwfFontShiftJis | kSwfFontBold, false, kSwfFontWideCodes | kSwfFontBold, "AB"},
        {5, kSwfFontAnsi | kSwfFontItalic, false, kSwfFontAnsi | kSwfFontItalic, "AB"},
        {5, kSwfFontAnsi | kSwfFontWideOffsets, true, kSwfFontAnsi, "AB12"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.flags));
        CZR_SwfDefineFont2 font("AB", 12, row.flags);
        font.uniqueName = row.unique;
        const Bytes body = BodyOf(Written(font, row.version));
        EXPECT_EQ(body[2], row.written);
        const std::string name(row.name);
        // Byte 4 is the name length and the name starts at byte 5, after the id, flags and
        // language.
        ASSERT_EQ(body[4], name.size());
        EXPECT_EQ(std::string(body.begin() + 5, body.begin() + 5 + name.size()), name);
    }
    // DefineFontInfo puts the name length right after the 2-byte id: id 7, length 3, then "AB7".
    CZR_SwfDefineFontInfo info(7, "AB", "", 0);
    info.uniqueName = true;
    const Bytes infoBody = BodyOf(Written(info));
    EXPECT_EQ(Bytes(infoBody.begin(), infoBody.begin() + 6), Bytes({7, 0, 3, 'A', 'B', '7'}));

    // A name read with its terminating NUL keeps it after a unique suffix.
    CZR_SwfDefineFont2 terminated;
    // Id 12, flags and language 0, a 3-byte name "AB" plus NUL, glyph count 0, and two more zero
    // bytes.
    ASSERT_FALSE(ReadFrom(terminated, {12, 0, 0, 0, 3, 'A', 'B', 0, 0, 0, 0, 0}).damaged);
    EXPECT_EQ(terminated.fontName, "AB");
    terminated.uniqueName = true;
    // The rewritten name is 5 bytes long: the suffix "12" goes in before the kept NUL.
    const Bytes named = BodyOf(Written(terminated, 5));
    EXPECT_EQ(Bytes(named.begin() + 4, named.begin() + 10), Bytes({5, 'A', 'B', '1', '2', 0}));

    // A name longer than its length byte can count is cut to 255 bytes.
    CZR_SwfDefineFont2 longName(std::string(300, 'n'), 1, 0);
    const Bytes longBody = BodyOf(Written(longName, 5));
    EXPECT_EQ(longBody[4], 255);
    CZR_SwfDefineFont2 back;
    EXPECT_FALSE(ReadFrom(back, longBody).damaged);
    EXPECT_EQ(back.fontName.size(), 255u);
}

// Each row builds a DefineFont2 body by hand: id 1, the flags, language and name length 0, a
// 16-bit glyph count, a table of count + 1 entries, 2-byte empty glyphs, and the codes, 8- or
// 16-bit as the flags say.
TEST(SwfFonts, CodeTables) {
    struct Row {
        const char* what;
        std::uint8_t flags;
        std::vector<std::uint16_t> codes;
        std::uint8_t version;
        std::vector<std::uint16_t> written;
    };
    const Row rows[] = {
        {"8-bit ASCII to wide codes", kSwfFontAnsi, {'A', 'z'}, 6, {'A', 'z'}},
        {"8-bit kept in version 5", kSwfFontAnsi, {'A', 'z'}, 5, {'A', 'z'}},
        // Codes read as 16-bit characters are already Unicode and stay as they are.
        {"wide codes kept", kSwfFontWideCodes, {0x4E2D, 0x00E9}, 6, {0x4E2D, 0x00E9}},
        {"wide codes kept in version 5", kSwfFontWideCodes, {0x4E2D}, 5, {0x4E2D}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const bool wideIn = (row.flags & kSwfFontWideCodes) != 0;
        Bytes body = {1, 0, row.flags, 0, 0};
        body.push_back(static_cast<std::uint8_t>(row.codes.size()));
        body.push_back(0);
        const std::size_t entries = row.codes.size() + 1;
        for (std::size_t i = 0; i <= row.codes.size(); ++i) {
            // With two codes there are 3 entries, so the offsets are 6, 8 and 10: the table's own
            // 6 bytes, then one 2-byte glyph per step, with the last entry pointing at the codes.
            const auto offset = static_cast<std::uint16_t>(entries * 2 + 2 * i);
            body.push_back(std::uint8_t(offset));
            body.push_back(std::uint8_t(offset >> 8));
        }
        for (std::size_t i = 0; i < row.codes.size(); ++i) {
            body.insert(body.end(), {0x00, 0x00}); // an empty glyph: widths, end record
        }
        for (const std::uint16_t code : row.codes) {
            body.push_back(std::uint8_t(code));
            if (wideIn) {
                body.push_back(std::uint8_t(code >> 8));
            }
        }
        CZR_SwfDefineFont2 font;
        // A `position` equal to the body size shows the reader consumed every code and nothing
        // past them.
        const BodyRead read = ReadFrom(font, body);
        EXPECT_FALSE(read.damaged);
        EXPECT_EQ(read.position, body.size());
        EXPECT_EQ(font.codes, row.codes);
        const Bytes out = BodyOf(Written(font, row.version));
        // The written flags decide each code's width, so the check reads the last codes at that
        // width, counting back from the end of the body.
        const bool wideOut = (out[2] & kSwfFontWideCodes) != 0;
        const std::size_t width = wideOut ? 2 : 1;
        ASSERT_GE(out.size(), row.written.size() * width);
        const std::size_t at = out.size() - row.written.size() * width;
        for (std::size_t i = 0; i < row.written.size(); ++i) {
            EXPECT_EQ(Le(out, at + i * width, static_cast<int>(width)), row.written[i]) << i;
        }
        // In version 5 the flags pass through unchanged, so the whole body comes back byte for
        // byte.
        if (row.version == 5) {
            EXPECT_EQ(out, body);
        }
    }
}

// A layout font carries ascent, descent, leading, one advance and one bounds rectangle per glyph,
// and kerning pairs; all of it must survive a write and read in version 6 and rewrite to the same
// bytes.
TEST(SwfFonts, LayoutFontsReadAndWriteWhole) {
    CZR_SwfDefineFont2 font("L", 3, kSwfFontHasLayout | kSwfFontWideCodes);
    for (int i = 0; i < 2; ++i) {
        font.glyphs.push_back(Glyph(4));
        font.outputCodes.push_back(static_cast<std::uint16_t>(0x410 + i));
        font.advances.push_back(static_cast<std::int16_t>(-100 * i));
        font.boundsTable.emplace_back(0, -20 * i, 10, 20);
    }
    font.ascent = 900;
    font.descent = 200;
    font.leading = -5;
    auto pair = std::make_unique<CZR_SwfKerningRecord>(true);
    pair->code1 = 0x410;
    pair->code2 = 0x411;
    pair->adjustment = -30;
    font.kerning.push_back(std::move(pair));
    font.codesAreUnicode = true;
    const Bytes body = BodyOf(Written(font, 6));
    CZR_SwfDefineFont2 back;
    const BodyRead read = ReadFrom(back, body);
    EXPECT_FALSE(read.damaged);
    EXPECT_EQ(read.position, body.size());
    EXPECT_EQ(back.leading, -5);
    EXPECT_EQ(back.advances, std::vector<std::int16_t>({0, -100}));
    // Bounds are looked up by glyph index: index 1 is the second glyph, whose ymin was -20 * 1,
    // and index 2 is past both glyphs, so it yields null.
    ASSERT_NE(back.GetGlyphBounds(1), nullptr);
    EXPECT_EQ(back.GetGlyphBounds(1)->ymin, -20);
    EXPECT_EQ(back.GetGlyphBounds(2), nullptr);
    ASSERT_EQ(back.kerning.size(), 1u);
    EXPECT_EQ(back.kerning[0]->code2, 0x411);
    EXPECT_EQ(back.kerning[0]->adjustment, -30);
    EXPECT_EQ(BodyOf(Written(back, 6)), body);
}

TEST(SwfFonts, DefineFontKeepsItsOffsetTable) {
    // id 2, offsets 4 and 6, two glyphs of 2 bytes (widths, end record).
    const Bytes body = {2, 0, 4, 0, 6, 0, 0x00, 0x00, 0x10, 0x00};
    CZR_SwfDefineFont font;
    EXPECT_FALSE(ReadFrom(font, body).damaged);
    EXPECT_EQ(font.offsets, std::vector<std::uint32_t>({4, 6}));
    EXPECT_EQ(font.glyphs.size(), 2u);
    // The second glyph's widths byte 0x10 holds fill bits 1 in its high nibble.
    EXPECT_EQ(font.glyphs[1]->numFillBits, 1);
    // Tag code 10 wraps the body unchanged.
    EXPECT_EQ(Written(font), Record(10, body));

    CZR_SwfDefineFont built;
    std::vector<std::unique_ptr<CZR_SwfShape>> glyphs;
    glyphs.push_back(Glyph(3));
    glyphs.push_back(Glyph(2));
    // Set lays the glyphs behind a two-entry table of 4 bytes, so the offsets become 4 and 4 + 3 =
    // 7; the body then holds the 3-byte Glyph(3) followed by the 2-byte Glyph(2).
    built.Set({0, 3}, std::move(glyphs), 9, true);
    EXPECT_EQ(built.offsets, std::vector<std::uint32_t>({4, 7}));
    EXPECT_EQ(BodyOf(Written(built)), Bytes({9, 0, 4, 0, 7, 0, 0x00, 0xC1, 0x40, 0x00, 0x00}));
    // Shifting by 1 moves the font's id from 9 to 10.
    built.ShiftCharacterIds(1, 0, 0);
    EXPECT_EQ(built.GetCharacterId(), 10);
}

// DefineFontInfo has no code count: after id 4, name length 2, "hi" and the flags, every remaining
// pair is one 16-bit code, so the 40 pairs give 40 codes and pair 39, (0x27, 0x04), reads as
// 0x0427.
TEST(SwfFonts, FontInfoCodesFillTheRestOfTheBody) {
    Bytes body = {4, 0, 2, 'h', 'i', kSwfFontInfoWideCodes};
    for (int i = 0; i < 40; ++i) {
        body.push_back(static_cast<std::uint8_t>(i));
        body.push_back(0x04);
    }
    CZR_SwfDefineFontInfo info;
    EXPECT_FALSE(ReadFrom(info, body).damaged);
    EXPECT_EQ(info.fontName, "hi");
    ASSERT_EQ(info.codes.size(), 40u);
    EXPECT_EQ(info.codes[39], 0x0427);
    EXPECT_EQ(Written(info), Record(13, body));

    // DefineFontInfo2 adds a language byte after the flags; with flags 0 the codes 'a' and 'b'
    // take one byte each.
    Bytes body2 = {4, 0, 1, 'x', 0x00, 7, 'a', 'b'};
    CZR_SwfDefineFontInfo2 info2;
    EXPECT_FALSE(ReadFrom(info2, body2).damaged);
    EXPECT_EQ(info2.languageCode, 7);
    EXPECT_EQ(info2.codes, std::vector<std::uint16_t>({'a', 'b'}));
    EXPECT_EQ(Written(info2), Record(62, body2));
    // Shifting by 6 moves the font id from 4 to 10.
    info2.ShiftCharacterIds(6, 0, 0);
    EXPECT_EQ(info2.fontId, 10);

    CZR_SwfDefineFontInfo2 fresh;
    EXPECT_EQ(fresh.fontId, 1);
    EXPECT_EQ(fresh.fontName, "Times New Roman");
    // Set turns each byte of the text into one code, so the byte 0xE9 becomes the code 0xE9.
    fresh.Set(3, "Z", "AB\xE9", 0);
    EXPECT_EQ(fresh.codes, std::vector<std::uint16_t>({'A', 'B', 0xE9}));
}

// Bodies that claim more than they hold must read as damaged: the DefineFont2 rows leave no glyphs
// or kerning behind, while the DefineFontInfo below keeps the one code that was present.
TEST(SwfFonts, LyingCountsAndTruncationsAreDamage) {
    struct Row {
        const char* what;
        Bytes body;
    };
    const Row rows[] = {
        {"DefineFont2 with 65535 glyphs", {1, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"DefineFont2 with 65535 kerning pairs",
         {1, 0, kSwfFontHasLayout, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CZR_SwfDefineFont2 font;
        EXPECT_TRUE(ReadFrom(font, row.body).damaged);
        EXPECT_TRUE(font.glyphs.empty());
        EXPECT_TRUE(font.kerning.empty());
    }
    CZR_SwfDefineFont font;
    // A DefineFont whose first table entry is 0xFFFE points far past its 6-byte body.
    EXPECT_TRUE(ReadFrom(font, {1, 0, 0xFE, 0xFF, 0, 0}).damaged);
    EXPECT_TRUE(font.glyphs.empty());
    // The body declares more codes than the data holds.
    CZR_SwfDefineFontInfo info;
    // The third argument declares a body length far beyond the five bytes supplied.
    EXPECT_TRUE(ReadFrom(info, {1, 0, 0, 0, 'a'}, 100000).damaged);
    EXPECT_EQ(info.codes.size(), 1u);

    const Bytes fontBody = {2, 0, 4, 0, 6, 0, 0x00, 0x00, 0x10, 0x00};
    const Bytes infoBody = {4, 0, 1, 'x', 0x00, 7, 'a', 'b'};
    // Every prefix of a good body, read under the full body's length, must be damage, from the
    // empty prefix up to one byte short.
    for (std::size_t cut = 0; cut < fontBody.size(); ++cut) {
        CZR_SwfDefineFont part;
        const Bytes bytes(fontBody.begin(), fontBody.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_TRUE(ReadFrom(part, bytes, static_cast<std::uint32_t>(fontBody.size())).damaged)
            << "font " << cut;
    }
    for (std::size_t cut = 0; cut < infoBody.size(); ++cut) {
        CZR_SwfDefineFontInfo2 part;
        const Bytes bytes(infoBody.begin(), infoBody.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_TRUE(ReadFrom(part, bytes, static_cast<std::uint32_t>(infoBody.size())).damaged)
            << "info " << cut;
    }

    // A written layout font gets the same cut-by-cut check, which covers its advances and bounds
    // too.
    CZR_SwfDefineFont2 built("N", 1, kSwfFontHasLayout);
    built.glyphs.push_back(Glyph(5));
    built.outputCodes.push_back('q');
    built.advances.push_back(10);
    built.boundsTable.emplace_back(0, 0, 5, 5);
    const Bytes body = BodyOf(Written(built, 5));
    for (std::size_t cut = 0; cut < body.size(); ++cut) {
        CZR_SwfDefineFont2 part;
        const Bytes bytes(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_TRUE(ReadFrom(part, bytes, static_cast<std::uint32_t>(body.size())).damaged) << cut;
    }
}

// The tag has a long record header (2 bytes, then a 4-byte length of 4) and its id in the next 2
// bytes; WriteTagWithId copies it with 0x1234 in place of id 7 and the rest unchanged.
TEST(SwfFonts, StoredTagsAreCopiedWithANewId) {
    const Bytes tag = {0xBF, 0x0C, 4, 0, 0, 0, 7, 0, 0xAA, 0xBB};
    CZR_SwfBitBuffer buffer;
    EXPECT_TRUE(WriteTagWithId(tag.data(), tag.size(), 0x1234, buffer));
    EXPECT_EQ(buffer.GetData(), Bytes({0xBF, 0x0C, 4, 0, 0, 0, 0x34, 0x12, 0xAA, 0xBB}));
    CZR_SwfBitBuffer none;
    // Seven bytes end inside the id, so the call fails and writes nothing to the buffer.
    EXPECT_FALSE(WriteTagWithId(tag.data(), 7, 1, none));
    EXPECT_EQ(none.GetByteCount(), 0u);
}
