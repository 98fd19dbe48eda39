#pragma once

// Font families, metrics and glyph measures. The backend installs a font engine (the program's
// own fonts); without one the model answers a deterministic metric of its own, so tests and
// headless runs measure the same every time.
//
// Family numbers are handed out by the model: 0 is the system font; every other family gets the
// next number the first time it is looked up by name, and keeps it for the run.

#include "platform/toolbox/QuickDraw.h"

#include <string>
#include <vector>

namespace zr::tb {

using FMFontFamily = int16_t;
using Fixed = int32_t; // 16.16
constexpr Fixed kFixed1 = 0x10000;
constexpr FMFontFamily kFMSystemFontFamily = 0;

struct FontDescription {
    std::string family; // empty: the system font
    int size = 12;      // points, drawn as pixels
    uint8_t face = 0;   // QuickDraw style bits
};

struct FontMetricsRec {
    Fixed ascent = 0;
    Fixed descent = 0;
    Fixed leading = 0;
};

// A face of a family as the font names it ("Bold Italic", "Light") with its QuickDraw style.
struct FontFace {
    std::string name;
    uint8_t face = 0;
};

// An installed family and its faces (none when the engine knows only the family).
struct FontFamilyFaces {
    std::string family;
    std::vector<FontFace> faces;
};

struct GlyphMetricsRec {
    Fixed advance = 0;
    Fixed leftSideBearing = 0;
    int boundsLeft = 0; // ink bounds, pixels from the pen
    int boundsRight = 0;
};

class FontEngine {
public:
    virtual ~FontEngine() = default;
    virtual std::string SystemFamily() = 0;
    virtual bool HasFamily(const std::string& name) = 0;
    virtual FontMetricsRec Metrics(const FontDescription& font) = 0;
    // False when the font has no glyph for the character.
    virtual bool Glyph(const FontDescription& font, char32_t ch, GlyphMetricsRec* out) = 0;
    virtual int TextWidth(const FontDescription& font, const std::string& text) = 0;
    // The installed families in the order a font menu lists them.
    virtual std::vector<FontFamilyFaces> InstalledFamilies() = 0;
};

// Installs the engine (null: the model's own metric). The model does not own it.
void SetFontEngine(FontEngine* engine);
FontEngine* GetFontEngine();

FMFontFamily GetSysFont();
// 0 when no installed family has that name (the system font is not found by name).
FMFontFamily FMGetFontFamilyFromName(const std::string& name);
// The family's name; false for a number never handed out.
bool FMGetFontFamilyName(FMFontFamily family, std::string* out);
// The description of a family number (an unknown number gives the system font).
FontDescription DescribeFont(FMFontFamily family, int size, uint8_t face);

// The installed families with their faces: the engine's, or the model's own families without
// faces.
std::vector<FontFamilyFaces> GetInstalledFamilies();

FontMetricsRec GetFontMetrics(const FontDescription& font);
bool GetGlyphMetrics(const FontDescription& font, char32_t ch, GlyphMetricsRec* out);
int MeasureTextWidth(const FontDescription& font, const std::string& text);

// The model's own metric, for engines and tests: ascent 3/4 of the size, descent 1/4, leading
// 1/16; every printable character advances 6/10 of the size (one pixel more in bold), its ink
// one pixel narrower; space has no ink; control characters have no glyph.
FontMetricsRec ModelFontMetrics(const FontDescription& font);
bool ModelGlyphMetrics(const FontDescription& font, char32_t ch, GlyphMetricsRec* out);

} // namespace zr::tb
