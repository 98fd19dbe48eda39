/*
 * Maps each window-setting enumeration value to and from its XML word by position in a fixed word
 * table, and defines one shared table per enumeration. WordOf indexes the table and ValueOf
 * searches it, so a value and its word stay paired only while the word order matches the
 * enumeration's numbering.
 */
#include "projector_model/ZR_SettingsWords.h"

#include <array>

std::string_view ZR_SettingsWords::WordOf(int64_t value) const {
    // The range test is done in 64 bits, so negative or large values give an empty view instead of
    // an out-of-range index; for example, 6 is rejected for flashQuality's six words.
    if (value < 0 || value >= static_cast<int64_t>(words.size())) {
        return {};
    }
    return words[static_cast<size_t>(value)];
}

bool ZR_SettingsWords::ValueOf(std::string_view word, int32_t& value) const {
    // The search is linear and the first exact match wins; for example, "center" in windowPosition
    // gives 1. On no match, value is not written.
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == word) {
            value = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

namespace {
// These arrays have static storage, so the spans held by the ZR_Words tables below stay valid for
// the whole program.
constexpr std::array<std::string_view, 3> kType{"standard", "mask", "transparent"};
constexpr std::array<std::string_view, 4> kStyle{"normal", "modal", "tool", "noborder"};
constexpr std::array<std::string_view, 3> kSize{"custom", "swf_size", "screen_percent"};
constexpr std::array<std::string_view, 2> kPosition{"custom", "center"};
constexpr std::array<std::string_view, 4> kMouse{"drag", "flash", "ignore", "custom_menu"};
constexpr std::array<std::string_view, 6> kQuality{"low",    "auto_low", "auto_high",
                                                   "medium", "high",     "best"};
constexpr std::array<std::string_view, 3> kScale{"show_all", "no_border", "exact_fit"};
} // namespace

namespace ZR_Words {
const ZR_SettingsWords windowType{kType};
const ZR_SettingsWords windowStyle{kStyle};
const ZR_SettingsWords windowSize{kSize};
const ZR_SettingsWords windowPosition{kPosition};
const ZR_SettingsWords mouseAction{kMouse};
const ZR_SettingsWords flashQuality{kQuality};
const ZR_SettingsWords flashScale{kScale};
} // namespace ZR_Words
