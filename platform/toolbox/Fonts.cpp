/*
 * Maps family names to small numbers and answers font and glyph measures. Each query goes to the
 * installed FontEngine when there is one, and otherwise to a fixed model. Family numbers live in
 * one process-wide list that only grows: a name's number is its position plus one, and 0 stays the
 * system font. The engine pointer is shared by every call, so switching engines changes which new
 * names can be found but keeps the numbers already handed out.
 */
#include "platform/toolbox/Fonts.h"

#include <algorithm>

namespace zr::tb {

namespace {

FontEngine* g_engine = nullptr;

// The families handed out, index + 1 being the number.
std::vector<std::string>& Families() {
    static std::vector<std::string> families;
    return families;
}

// Without an engine a few generic families exist.
constexpr const char* kModelFamilies[] = {"Sans", "Serif", "Monospace"};

bool FamilyExists(const std::string& name) {
    if (g_engine)
        return g_engine->HasFamily(name);
    return std::any_of(std::begin(kModelFamilies), std::end(kModelFamilies),
                       [&](const char* f) { return name == f; });
}

// Rounds a non-negative pixel measure to the nearest 16.16 value: 9.0 pixels gives 589824 (9 ×
// 65536), and 0.75 gives 49152.
Fixed FixedOf(double pixels) {
    return Fixed(pixels * kFixed1 + 0.5);
}

} // namespace

void SetFontEngine(FontEngine* engine) {
    g_engine = engine;
}

FontEngine* GetFontEngine() {
    return g_engine;
}

FMFontFamily GetSysFont() {
    return kFMSystemFontFamily;
}

FMFontFamily FMGetFontFamilyFromName(const std::string& name) {
    if (name.empty())
        return 0;
    // A name already handed out keeps its number even if the engine has dropped it; only new names
    // are checked. The cap keeps every number within int16_t. Looking up "Serif", then "Sans",
    // then "Serif" yields 1, 2, 1.
    std::vector<std::string>& families = Families();
    auto it = std::find(families.begin(), families.end(), name);
    if (it != families.end())
        return FMFontFamily(it - families.begin() + 1);
    if (!FamilyExists(name) || families.size() >= 0x7FFE)
        return 0;
    families.push_back(name);
    return FMFontFamily(families.size());
}

bool FMGetFontFamilyName(FMFontFamily family, std::string* out) {
    if (!out)
        return false;
    if (family == kFMSystemFontFamily) {
        *out = g_engine ? g_engine->SystemFamily() : "System Font";
        return true;
    }
    // Numbers start at 1. The system font is caught above, and negative or unassigned numbers fail
    // here with *out left untouched.
    if (family < 1 || size_t(family) > Families().size())
        return false;
    *out = Families()[size_t(family) - 1];
    return true;
}

FontDescription DescribeFont(FMFontFamily family, int size, uint8_t face) {
    FontDescription font;
    // A failed lookup leaves family empty, which reads as the system font.
    if (family != kFMSystemFontFamily)
        FMGetFontFamilyName(family, &font.family);
    font.size = size;
    font.face = face;
    return font;
}

std::vector<FontFamilyFaces> GetInstalledFamilies() {
    if (g_engine)
        return g_engine->InstalledFamilies();
    std::vector<FontFamilyFaces> families;
    for (const char* name : kModelFamilies)
        families.push_back(FontFamilyFaces{name, {}});
    return families;
}

FontMetricsRec GetFontMetrics(const FontDescription& font) {
    return g_engine ? g_engine->Metrics(font) : ModelFontMetrics(font);
}

bool GetGlyphMetrics(const FontDescription& font, char32_t ch, GlyphMetricsRec* out) {
    return g_engine ? g_engine->Glyph(font, ch, out) : ModelGlyphMetrics(font, ch, out);
}

int MeasureTextWidth(const FontDescription& font, const std::string& text) {
    if (g_engine)
        return g_engine->TextWidth(font, text);
    // Each lead byte is measured as its own value, so a 12-point "hi" is 7 + 7 = 14 pixels;
    // control bytes have no glyph and add nothing.
    int width = 0;
    for (unsigned char byte : text) {
        GlyphMetricsRec glyph;
        // Continuation bytes of a character add nothing.
        if ((byte & 0xC0) != 0x80 && ModelGlyphMetrics(font, byte, &glyph))
            width += glyph.advance >> 16;
    }
    return width;
}

FontMetricsRec ModelFontMetrics(const FontDescription& font) {
    FontMetricsRec m;
    m.ascent = FixedOf(font.size * 0.75);
    m.descent = FixedOf(font.size * 0.25);
    m.leading = FixedOf(font.size / 16.0);
    return m;
}

bool ModelGlyphMetrics(const FontDescription& font, char32_t ch, GlyphMetricsRec* out) {
    if (!out || ch < 32 || ch == 127)
        return false;
    // Rounds size × 0.6 to the nearest pixel: 12 points gives (72 + 5) / 10 = 7, and 8 in bold,
    // with ink reaching pixel 6 or 7.
    int advance = (font.size * 6 + 5) / 10 + ((font.face & bold) ? 1 : 0);
    out->advance = advance * kFixed1;
    out->leftSideBearing = 0;
    out->boundsLeft = 0;
    out->boundsRight = ch == ' ' ? 0 : std::max(0, advance - 1);
    return true;
}

} // namespace zr::tb
