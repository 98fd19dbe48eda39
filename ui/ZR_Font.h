#pragma once

// A font description: family, size and style, with the family's name as ASCII text. Metrics are
// asked of the platform's fonts (the model's own metric without a backend). Beside it lives the
// process-wide switch that hands font choices to the system font panel (on at start).

#include "platform/toolbox/Fonts.h"

#include <cstdint>

// Style bits.
constexpr short kZR_FontBold = 0x01;
constexpr short kZR_FontItalic = 0x02;
constexpr short kZR_FontUnderline = 0x04;
constexpr short kZR_FontOutline = 0x08;
constexpr short kZR_FontShadow = 0x10;
constexpr short kZR_FontCondense = 0x20;
constexpr short kZR_FontExtend = 0x40;
// A buffer that holds every style word: 52 characters and a NUL.
constexpr int kZR_FontStyleNameSize = 53;

// Seven 32-bit words: the size in the first, the style in the fifth, the others zero.
struct ZR_FontTextStyle {
    int32_t size = 0;
    int32_t reserved1[3] = {0, 0, 0};
    int32_t style = 0;
    int32_t reserved2[2] = {0, 0};
};

class CZR_Font {
public:
    CZR_Font();

    bool Apply();
    CZR_Font& Assign(const CZR_Font& other);
    // Copies what differs; true when anything changed.
    bool Update(const CZR_Font& other);
    bool operator==(const CZR_Font& other) const;
    bool IsSameFace(const CZR_Font& other) const;

    // The family's name is kept in this many bytes with its NUL.
    static constexpr int kNameSize = 256;

    void SetFamily(int family);
    int GetFamily() const { return family; }
    // False (nothing changed) when no installed family has that name.
    bool SetFamilyByName(const char* name);
    bool Set(const char* familyName, const ZR_FontTextStyle* style);
    void GetTextStyle(ZR_FontTextStyle* out) const;
    const char* GetFamilyName() const { return name; }

    void SetSize(int points) { size = points; }
    int GetSize() const { return size; }
    void SetStyle(short bits) { style = bits; }
    short GetStyle() const { return style; }
    bool IsBold() const { return (style & kZR_FontBold) != 0; }
    void SetBold(bool on);
    bool IsItalic() const { return (style & kZR_FontItalic) != 0; }
    void SetItalic(bool on);
    // "Bold Italic ...", "Regular" for none; `buffer` holds kZR_FontStyleNameSize bytes.
    void GetStyleName(char* buffer) const;

    int GetAscent() const;
    int GetDescent() const;
    int GetLeading() const;
    int GetHeight() const;
    int GetAscent1024() const;
    int GetDescent1024() const;
    int GetLeading1024() const;
    int GetHeight1024() const;
    int GetLeftSideBearing(char ch) const;
    int GetRightSideBearing(char ch) const;
    int GetGlyphWidth(char ch) const;
    int GetGlyphAdvance(char ch) const;
    int GetIdealGlyphAdvance(char ch) const;
    int GetGlyphAdvance1024(char ch) const;
    int GetIdealGlyphAdvance1024(char ch) const;

private:
    zr::tb::FontDescription Description() const;
    void RefreshName();
    int Per1024(int value) const;

    int size = 12;
    int family = 0;
    char name[kNameSize] = {};
    short style = 0;
};

// The name in ASCII: accented Latin letters lose their accents, other characters are dropped.
// A result of 1 to 254 bytes replaces the name; otherwise the name stays as it was.
void ZR_TransliterateName(char* name, int size);

// Puts the font's size (flag 2), style (flag 4) and family (flag 1) into the current port, in
// that order; a null font changes nothing.
void ZR_ApplyFont(const CZR_Font* font, int flags);

void ZR_SetUseFontPanel(bool on);
bool ZR_GetUseFontPanel();
