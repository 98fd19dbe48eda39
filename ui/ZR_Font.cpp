/*
 * Keeps a font as a family number, a point size and style bits, plus the family's name as ASCII
 * text in a fixed buffer. Every metric call builds a platform font description from those three
 * values, asks the platform, and rounds the 16.16 fixed-point answers to whole pixels. Name
 * transliteration decodes UTF-8 and maps accented Latin-1 letters to their base letters. SetFamily
 * refreshes the stored name from the platform, while SetFamilyByName stores the caller's text. The
 * file also holds the process-wide font-panel switch and ZR_ApplyFont, which writes values into
 * the current port.
 */
#include "ui/ZR_Font.h"

#include <algorithm>
#include <cstdint>

#include "ui/ZR_ControlText.h"

#include <cstring>
#include <string>

namespace tb = zr::tb;

namespace {

// Read by the font dialog to decide whether the system font panel replaces its own window.
bool g_useFontPanel = true;

// Adding half a unit before the shift rounds halves up: 0x18000 (1.5) becomes 0x20000 >> 16 = 2,
// and 0x14000 (1.25) becomes 1.
int Round(tb::Fixed value) {
    return (value + 0x8000) >> 16;
}

// ASCII base letters of U+00C0 to U+00FF ('\0': none).
constexpr char kLatin1Base[] = "AAAAAAACEEEEIIII"
                               "DNOOOOO\0OUUUUY\0s"
                               "aaaaaaaceeeeiiii"
                               "\0nooooo\0ouuuuy\0y";

// The next UTF-8 character of `text` at `i` (advanced past it); U+FFFD for a broken one.
char32_t NextChar(const std::string& text, size_t& i) {
    // Callers must keep i below text.size(); the loop in ZR_TransliterateName does.
    unsigned char lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80)
        return lead;
    // Leads 0xC0–0xDF take one continuation byte, 0xE0–0xEF two, and 0xF0 and above three; a stray
    // continuation byte (0x80–0xBF) as a lead is broken.
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0)
        return 0xFFFD;
    // The mask keeps the lead's payload bits (0x1F, 0x0F, 0x07). For "é" (C3 A9): 0xC3 & 0x1F = 3,
    // then (3 << 6) | 0x29 = 0xE9.
    char32_t ch = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // A missing or non-continuation byte is not consumed, so the next call starts decoding at
        // it.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        ch = (ch << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return ch;
}

// Indexed by bit number, matching kZR_FontBold (bit 0) through kZR_FontExtend (bit 6).
constexpr const char* kStyleWords[] = {"Bold",   "Italic",   "Underline", "Outline",
                                       "Shadow", "Condense", "Extend"};

} // namespace

void ZR_TransliterateName(char* name, int size) {
    if (!name || size < 1)
        return;
    // strnlen stops at `size`, so a buffer without a NUL is not read past its end.
    std::string text(name, strnlen(name, size_t(size)));
    std::string ascii;
    for (size_t i = 0; i < text.size();) {
        // U+00E9 maps to index 0x29 = 41, the tenth letter of the third row: 'e'. Characters past
        // U+00FF, zero entries and U+FFFD are dropped.
        char32_t ch = NextChar(text, i);
        if (ch < 0x80)
            ascii += char(ch);
        else if (ch >= 0xC0 && ch <= 0xFF && kLatin1Base[ch - 0xC0])
            ascii += kLatin1Base[ch - 0xC0];
    }
    // Each character yields at most one byte, so an all-ASCII name that fills the whole buffer
    // without a NUL is left untouched, because the NUL would not fit.
    if (ascii.empty() || ascii.size() > 254 || int(ascii.size()) >= size)
        return;
    std::memcpy(name, ascii.c_str(), ascii.size() + 1);
}

void ZR_SetUseFontPanel(bool on) {
    g_useFontPanel = on;
}

bool ZR_GetUseFontPanel() {
    return g_useFontPanel;
}

// Starts as the system font at the default size of 12, plain.
CZR_Font::CZR_Font() : family(tb::GetSysFont()) {
    RefreshName();
}

// Only the low 8 bits of the style reach the platform.
tb::FontDescription CZR_Font::Description() const {
    return tb::DescribeFont(tb::FMFontFamily(family), size, uint8_t(style));
}

void CZR_Font::RefreshName() {
    std::string family_;
    // A family without a name leaves the buffer empty.
    if (!tb::FMGetFontFamilyName(tb::FMFontFamily(family), &family_))
        family_.clear();
    ZR_CopyTextCut(family_, name, sizeof(name));
    // When transliteration yields nothing usable, the bytes copied just before stay.
    ZR_TransliterateName(name, sizeof(name));
}

// The description is asked of the platform at each measure: nothing to put into a port.
bool CZR_Font::Apply() {
    return true;
}

// The name is copied as bytes rather than looked up again, so a name given to SetFamilyByName
// carries over.
CZR_Font& CZR_Font::Assign(const CZR_Font& other) {
    family = other.family;
    size = other.size;
    style = other.style;
    std::memcpy(name, other.name, sizeof(name));
    Apply();
    return *this;
}

// The name is copied only with a family change, and the comparison uses the family number alone.
bool CZR_Font::Update(const CZR_Font& other) {
    bool changed = false;
    if (family != other.family) {
        family = other.family;
        std::memcpy(name, other.name, sizeof(name));
        changed = true;
    }
    if (size != other.size) {
        size = other.size;
        changed = true;
    }
    if (style != other.style) {
        style = other.style;
        changed = true;
    }
    Apply();
    return changed;
}

// The stored name takes no part in equality.
bool CZR_Font::operator==(const CZR_Font& other) const {
    return family == other.family && size == other.size && style == other.style;
}

bool CZR_Font::IsSameFace(const CZR_Font& other) const {
    return family == other.family && style == other.style;
}

void CZR_Font::SetFamily(int family_) {
    family = family_;
    RefreshName();
}

bool CZR_Font::SetFamilyByName(const char* familyName) {
    if (!familyName)
        return false;
    tb::FMFontFamily found = tb::FMGetFontFamilyFromName(familyName);
    // The platform's 0 is taken as no such family, and the font stays as it was.
    if (found == 0)
        return false;
    // Skips copying when the caller passed this font's own name buffer.
    if (familyName != name)
        ZR_CopyTextCut(familyName, name, sizeof(name));
    family = found;
    return true;
}

// Size and style change even when the name is unknown, and the result is true either way.
bool CZR_Font::Set(const char* familyName, const ZR_FontTextStyle* textStyle) {
    if (textStyle) {
        size = textStyle->size;
        style = short(textStyle->style);
    }
    Apply();
    SetFamilyByName(familyName);
    return true;
}

void CZR_Font::GetTextStyle(ZR_FontTextStyle* out) const {
    if (!out)
        return;
    *out = ZR_FontTextStyle{};
    // The reserved words stay zero from the reset above.
    out->size = size;
    out->style = style;
}

void CZR_Font::SetBold(bool on) {
    style = short(on ? style | kZR_FontBold : style & ~kZR_FontBold);
}

void CZR_Font::SetItalic(bool on) {
    style = short(on ? style | kZR_FontItalic : style & ~kZR_FontItalic);
}

void CZR_Font::GetStyleName(char* buffer) const {
    if (!buffer)
        return;
    std::string text;
    // Only bits 0–6 are named. Style 0x03 gives "Bold Italic".
    for (int bit = 0; bit < 7; ++bit) {
        if (!(style & (1 << bit)))
            continue;
        if (!text.empty())
            text += ' ';
        text += kStyleWords[bit];
    }
    ZR_CopyTextCut(text.empty() ? "Regular" : text, buffer, kZR_FontStyleNameSize);
}

int CZR_Font::GetAscent() const {
    return Round(tb::GetFontMetrics(Description()).ascent);
}

int CZR_Font::GetDescent() const {
    return Round(tb::GetFontMetrics(Description()).descent);
}

int CZR_Font::GetLeading() const {
    return Round(tb::GetFontMetrics(Description()).leading);
}

int CZR_Font::GetHeight() const {
    tb::FontMetricsRec m = tb::GetFontMetrics(Description());
    // Ascent and descent are rounded together, so the result can differ from GetAscent() +
    // GetDescent(): 9.5 and 2.5 give 12 here but 10 + 3 = 13 there.
    return Round(m.ascent + m.descent);
}

// A font without height (size 0) has no proportions.
int CZR_Font::Per1024(int value) const {
    int height = GetHeight();
    // An ascent of 9 on a height of 12 gives 9 * 1024 / 12 = 768.
    return height > 0 ? value * 1024 / height : 0;
}

int CZR_Font::GetAscent1024() const {
    return Per1024(GetAscent());
}

int CZR_Font::GetDescent1024() const {
    return Per1024(GetDescent());
}

int CZR_Font::GetLeading1024() const {
    return Per1024(GetLeading());
}

int CZR_Font::GetHeight1024() const {
    // The summed, separately rounded parts can exceed GetHeight(): 13 * 1024 / 12 = 1109.
    return Per1024(GetAscent() + GetDescent());
}

int CZR_Font::GetLeftSideBearing(char ch) const {
    tb::GlyphMetricsRec glyph;
    // Without glyph metrics the bearing is 0.
    if (!tb::GetGlyphMetrics(Description(), static_cast<unsigned char>(ch), &glyph))
        return 0;
    return Round(glyph.leftSideBearing);
}

int CZR_Font::GetRightSideBearing(char ch) const {
    tb::GlyphMetricsRec glyph;
    if (!tb::GetGlyphMetrics(Description(), static_cast<unsigned char>(ch), &glyph))
        return 0;
    // The bounds are already whole numbers. An advance of 7.0, a left bearing of 0.5 (rounded to
    // 1) and bounds 1..6 give 7 - 1 - 5 = 1.
    return Round(glyph.advance) - Round(glyph.leftSideBearing) -
           (glyph.boundsRight - glyph.boundsLeft);
}

int CZR_Font::GetGlyphWidth(char ch) const {
    tb::GlyphMetricsRec glyph;
    // -1 marks a glyph without metrics; GetIdealGlyphAdvance tests for it.
    if (!tb::GetGlyphMetrics(Description(), static_cast<unsigned char>(ch), &glyph))
        return -1;
    return glyph.boundsRight - glyph.boundsLeft;
}

int CZR_Font::GetGlyphAdvance(char ch) const {
    // With metrics, the sum equals the rounded advance; without them it is -1 + 0 + 0 = -1.
    return GetGlyphWidth(ch) + GetLeftSideBearing(ch) + GetRightSideBearing(ch);
}

int CZR_Font::GetIdealGlyphAdvance(char ch) const {
    if (GetGlyphWidth(ch) >= 0)
        return GetGlyphAdvance(ch);
    // No outline: the advance a text layout of the one character takes.
    char text[2] = {ch, '\0'};
    return tb::MeasureTextWidth(Description(), text);
}

int CZR_Font::GetGlyphAdvance1024(char ch) const {
    // Scaled by point size, not height: an advance of 6 at size 12 gives 512.
    return size > 0 ? GetGlyphAdvance(ch) * 1024 / size : 0;
}

int CZR_Font::GetIdealGlyphAdvance1024(char ch) const {
    return size > 0 ? GetIdealGlyphAdvance(ch) * 1024 / size : 0;
}

void ZR_ApplyFont(const CZR_Font* font, int flags) {
    if (!font) {
        return;
    }
    if (flags & 2) {
        // Clamped into 0..32767 before the cast to the port's 16-bit size.
        tb::TextSize(static_cast<int16_t>(std::clamp(font->GetSize(), 0, int(INT16_MAX))));
    }
    if (flags & 4) {
        tb::TextFace(static_cast<uint8_t>(font->GetStyle()));
    }
    if (flags & 1) {
        tb::TextFont(static_cast<int16_t>(font->GetFamily()));
    }
}
