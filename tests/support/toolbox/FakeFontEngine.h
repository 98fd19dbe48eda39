#pragma once

// A font engine with a fixed list of families for tests of the font menu, the font panel and
// the font dialogs: measures with the model's own metric. Installed for its lifetime.

#include "platform/toolbox/Fonts.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace zr::tb {

class FakeFontEngine final : public FontEngine {
public:
    explicit FakeFontEngine(std::vector<FontFamilyFaces> families, std::string system = "Gamma")
        : families_(std::move(families)), system_(std::move(system)), saved_(GetFontEngine()) {
        SetFontEngine(this);
    }
    ~FakeFontEngine() override { SetFontEngine(saved_); }
    FakeFontEngine(const FakeFontEngine&) = delete;
    FakeFontEngine& operator=(const FakeFontEngine&) = delete;

    std::string SystemFamily() override { return system_; }
    bool HasFamily(const std::string& name) override {
        return std::any_of(families_.begin(), families_.end(),
                           [&](const FontFamilyFaces& f) { return f.family == name; });
    }
    FontMetricsRec Metrics(const FontDescription& font) override { return ModelFontMetrics(font); }
    bool Glyph(const FontDescription& font, char32_t ch, GlyphMetricsRec* out) override {
        return ModelGlyphMetrics(font, ch, out);
    }
    int TextWidth(const FontDescription& font, const std::string& text) override {
        return int(text.size()) * ((font.size * 6 + 5) / 10);
    }
    std::vector<FontFamilyFaces> InstalledFamilies() override { return families_; }

private:
    std::vector<FontFamilyFaces> families_;
    std::string system_;
    FontEngine* saved_;
};

// Three families: Alpha without faces, Beta with four (one with a name far longer than a short
// buffer), Gamma without faces (the system font).
inline std::string LongFaceName() {
    return "Extra Condensed Semibold Oblique With A Very Long Name Indeed " + std::string(200, 'x');
}

inline std::vector<FontFamilyFaces> ThreeFamilies() {
    return {
        {"Alpha", {}},
        {"Beta", {{"Regular", 0}, {"Bold", 1}, {"Bold Italic", 3}, {LongFaceName(), 2}}},
        {"Gamma", {}},
    };
}

} // namespace zr::tb
