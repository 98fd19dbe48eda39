// The font object on the model's own font metric (no backend).
#include "DialogTestSupport.h"

#include "ui/ZR_Font.h"

#include <cstring>

namespace zr::ui_test {
namespace {

class FontTest : public UiTest {};

// Prefilling the buffer with 'x' means the returned string matches a style name only if
// GetStyleName writes its own terminator inside the buffer; any byte it leaves unset shows up as a
// trailing 'x'.
std::string StyleName(short style) {
    CZR_Font font;
    font.SetStyle(style);
    char buffer[kZR_FontStyleNameSize];
    std::memset(buffer, 'x', sizeof(buffer));
    font.GetStyleName(buffer);
    return buffer;
}

// A default font uses the system family at 12 points with no style bits, and the global font-panel
// flag starts out true.
TEST_F(FontTest, NewFontIsThePlainSystemFontAtTwelvePoints) {
    CZR_Font font;
    EXPECT_EQ(font.GetFamily(), tb::GetSysFont());
    EXPECT_EQ(font.GetSize(), 12);
    EXPECT_EQ(font.GetStyle(), 0);
    EXPECT_STREQ(font.GetFamilyName(), "System Font");
    EXPECT_EQ(StyleName(0), "Regular");
    EXPECT_TRUE(ZR_GetUseFontPanel());
    ZR_SetUseFontPanel(false);
    EXPECT_FALSE(ZR_GetUseFontPanel());
    // The flag is global, so it is set back to true for the tests that run after this one.
    ZR_SetUseFontPanel(true);
}

// Each set bit adds a word, from the low bit up: 0x01 Bold, 0x02 Italic, 0x04 Underline, 0x08
// Outline, 0x10 Shadow, 0x20 Condense, 0x40 Extend. Bit 0x80 has no name, so 0x80 alone reads as
// "Regular".
TEST_F(FontTest, StyleNamesFollowTheBitsInOrder) {
    struct Case {
        short style;
        const char* name;
    };
    for (Case c : {Case{0x03, "Bold Italic"}, Case{0x04, "Underline"}, Case{0x50, "Shadow Extend"},
                   Case{0x7F, "Bold Italic Underline Outline Shadow Condense Extend"},
                   Case{0x80, "Regular"}}) {
        EXPECT_EQ(StyleName(c.style), c.name) << c.style;
    }
    EXPECT_EQ(StyleName(0x7F).size(), 52u); // fills the 53-byte buffer exactly
    CZR_Font font;
    font.SetBold(true);
    font.SetItalic(true);
    // Clearing bold touches only its own bit, so italic stays set.
    font.SetBold(false);
    EXPECT_FALSE(font.IsBold());
    EXPECT_TRUE(font.IsItalic());
}

// Equality compares family, size and style but not the stored name. Update copies the other font
// and returns whether anything changed.
TEST_F(FontTest, EqualityIgnoresTheNameAndSameFaceTheSizeToo) {
    CZR_Font a;
    CZR_Font b;
    ASSERT_TRUE(b.SetFamilyByName("Serif"));
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a.Update(a));
    EXPECT_TRUE(a.Update(b));
    EXPECT_TRUE(a == b);
    EXPECT_STREQ(a.GetFamilyName(), "Serif");

    CZR_Font bigger;
    bigger.Assign(b);
    bigger.SetSize(30);
    EXPECT_FALSE(bigger == b);
    // IsSameFace ignores size, but a style change makes the faces differ.
    EXPECT_TRUE(bigger.IsSameFace(b));
    bigger.SetStyle(kZR_FontBold);
    EXPECT_FALSE(bigger.IsSameFace(b));

    CZR_Font sizeOnly;
    sizeOnly.Assign(b);
    // Writing through the const_cast puts a name that matches no family into the stored name, so
    // the next check shows that an Update differing only in size leaves the name alone.
    std::strcpy(const_cast<char*>(sizeOnly.GetFamilyName()), "renamed");
    CZR_Font other;
    other.Assign(b);
    other.SetSize(20);
    EXPECT_TRUE(sizeOnly.Update(other)); // differs only in size: the name stays
    EXPECT_STREQ(sizeOnly.GetFamilyName(), "renamed");
    EXPECT_TRUE(sizeOnly == other);
}

TEST_F(FontTest, FamiliesAreFoundByNameAndKeepTheirNumbers) {
    CZR_Font font;
    // Unknown, empty and null names all fail and leave the family as it was.
    EXPECT_FALSE(font.SetFamilyByName("No Such Family"));
    EXPECT_FALSE(font.SetFamilyByName(""));
    EXPECT_FALSE(font.SetFamilyByName(nullptr));
    EXPECT_EQ(font.GetFamily(), tb::GetSysFont());
    ASSERT_TRUE(font.SetFamilyByName("Monospace"));
    int mono = font.GetFamily();
    EXPECT_NE(mono, tb::GetSysFont());
    CZR_Font again;
    ASSERT_TRUE(again.SetFamilyByName("Monospace"));
    // Looking up the same name twice gives the same family number, and SetFamily with that number
    // gives the name back.
    EXPECT_EQ(again.GetFamily(), mono);
    CZR_Font byNumber;
    byNumber.SetFamily(mono);
    EXPECT_STREQ(byNumber.GetFamilyName(), "Monospace");

    ZR_FontTextStyle style;
    style.size = 18;
    style.style = kZR_FontItalic;
    CZR_Font set;
    // Set returns true even though the family lookup fails: the size and style are applied and the
    // family stays the system font.
    EXPECT_TRUE(set.Set("No Such Family", &style)); // the size and style still apply
    EXPECT_EQ(set.GetSize(), 18);
    EXPECT_TRUE(set.IsItalic());
    EXPECT_EQ(set.GetFamily(), tb::GetSysFont());
    ZR_FontTextStyle back;
    // A nonzero reserved byte shows that GetTextStyle clears the reserved fields rather than
    // leaving what the caller had.
    back.reserved1[1] = 99;
    set.GetTextStyle(&back);
    EXPECT_EQ(back.size, 18);
    EXPECT_EQ(back.style, kZR_FontItalic);
    EXPECT_EQ(back.reserved1[1], 0);
}

// Accented Latin letters come out as plain ASCII letters. A name that would be left with nothing,
// such as the CJK one, stays as it was, and ASCII, empty and 255-character names pass through
// unchanged.
TEST_F(FontTest, NamesBecomeAsciiUnlessNothingOrTooMuchWouldBeLeft) {
    struct Case {
        std::string name;
        std::string result;
    };
    std::string longName(255, 'a');
    for (const Case& c :
         {Case{"Grüße Sans", "Gruse Sans"}, Case{"Ünïcödé", "Unicode"}, Case{"日本", "日本"},
          Case{"", ""}, Case{longName, longName}, Case{"Plain", "Plain"}}) {
        char buffer[256];
        std::strcpy(buffer, c.name.c_str());
        ZR_TransliterateName(buffer, sizeof(buffer));
        EXPECT_EQ(std::string(buffer), c.result);
    }
}

TEST_F(FontTest, MetricsComeFromTheModelMetricRounded) {
    CZR_Font font; // 12 points: ascent 9, descent 3, leading 0.75
    EXPECT_EQ(font.GetAscent(), 9);
    EXPECT_EQ(font.GetDescent(), 3);
    // Leading of 0.75 rounds to 1.
    EXPECT_EQ(font.GetLeading(), 1);
    EXPECT_EQ(font.GetHeight(), 12);
    EXPECT_EQ(font.GetAscent1024(), 768);
    EXPECT_EQ(font.GetDescent1024(), 256);
    // The 1024 values scale the rounded metrics by 1024 / size: leading 1 × 1024 / 12 = 85.33,
    // truncated to 85; ascent 9 × 1024 / 12 = 768.
    EXPECT_EQ(font.GetLeading1024(), 85);
    EXPECT_EQ(font.GetHeight1024(), 1024);
    struct Glyph {
        char ch;
        int width;
        int left;
        int right;
        int advance;
    };
    // Advance equals left bearing plus width plus right bearing: 'A' gives 0 + 6 + 1 = 7. A space
    // has no ink, so its whole advance of 7 is right bearing. A control character has no glyph and
    // reports -1 for both width and advance.
    for (Glyph g : {Glyph{'A', 6, 0, 1, 7}, Glyph{' ', 0, 0, 7, 7}, Glyph{'\x01', -1, 0, 0, -1}}) {
        EXPECT_EQ(font.GetGlyphWidth(g.ch), g.width) << int(g.ch);
        EXPECT_EQ(font.GetLeftSideBearing(g.ch), g.left) << int(g.ch);
        EXPECT_EQ(font.GetRightSideBearing(g.ch), g.right) << int(g.ch);
        EXPECT_EQ(font.GetGlyphAdvance(g.ch), g.advance) << int(g.ch);
    }
    // 7 × 1024 / 12 = 597.33, so 597 is expected.
    EXPECT_EQ(font.GetGlyphAdvance1024('A'), 7 * 1024 / 12);
    // Without an outline the layout's advance counts: none for a control character.
    EXPECT_EQ(font.GetIdealGlyphAdvance('\x01'), 0);
    EXPECT_EQ(font.GetIdealGlyphAdvance('A'), 7);
    font.SetBold(true);
    // Bold widens the advance of 'A' by one pixel, from 7 to 8.
    EXPECT_EQ(font.GetGlyphAdvance('A'), 8);
}

// With size 0, every height and every 1024-based proportion returns 0.
TEST_F(FontTest, AFontWithoutSizeHasNoProportionsInsteadOfDividingByZero) {
    CZR_Font font;
    font.SetSize(0);
    EXPECT_EQ(font.GetHeight(), 0);
    EXPECT_EQ(font.GetAscent1024(), 0);
    EXPECT_EQ(font.GetHeight1024(), 0);
    EXPECT_EQ(font.GetGlyphAdvance1024('A'), 0);
    EXPECT_EQ(font.GetIdealGlyphAdvance1024('A'), 0);
}

} // namespace
} // namespace zr::ui_test
