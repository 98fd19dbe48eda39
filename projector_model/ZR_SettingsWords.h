#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The words by which both settings XML forms spell the enumerations of a window record.
// An enumeration's value is the index of its word.
struct ZR_SettingsWords {
    std::span<const std::string_view> words;

    // The word of a value; empty for a value outside the enumeration.
    std::string_view WordOf(int64_t value) const;
    // The value of a word, matched exactly (case and length); false for an unknown word.
    bool ValueOf(std::string_view word, int32_t& value) const;
};

namespace ZR_Words {
extern const ZR_SettingsWords windowType;     // standard, mask, transparent
extern const ZR_SettingsWords windowStyle;    // normal, modal, tool, noborder
extern const ZR_SettingsWords windowSize;     // custom, swf_size, screen_percent
extern const ZR_SettingsWords windowPosition; // custom, center
extern const ZR_SettingsWords mouseAction;    // drag, flash, ignore, custom_menu
extern const ZR_SettingsWords flashQuality;   // low, auto_low, auto_high, medium, high, best
extern const ZR_SettingsWords flashScale;     // show_all, no_border, exact_fit
} // namespace ZR_Words
