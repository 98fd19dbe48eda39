#pragma once

// The font panel: one per process, never modal. FPShowHideFontPanel shows or hides it through the
// presenter a backend installs (without one the model only keeps whether it shows);
// SetFontInfoForSelection names the target that hears of the user's choices and the font the
// panel shows. A choice the user makes (input::FontPanelChoose, from the backend or a test
// script) reaches that target as {kEventClassFont, kEventFontSelection} carrying only the
// parameters it sets; the panel closing (input::FontPanelClosed) hides it and sends
// kEventFontPanelClosed there.

#include "platform/toolbox/Events.h"
#include "platform/toolbox/FontMenu.h"

#include <functional>
#include <optional>

namespace zr::tb {

constexpr EventKind kEventFontPanelClosed = 1;
constexpr EventKind kEventFontSelection = 2;
constexpr EventParamName kEventParamFMFontFamily = FourCC("fmfm"); // FMFontFamily
constexpr EventParamName kEventParamFMFontStyle = FourCC("fmst");  // FMFontStyle
constexpr EventParamName kEventParamFMFontSize = FourCC("fmsz");   // int16_t, points
constexpr EventParamName kEventParamFontColor = FourCC("fclr");    // RGBColor

struct FontPanelSelection {
    std::optional<FMFontFamily> family;
    std::optional<FMFontStyle> style;
    std::optional<int16_t> size;
};

// Shows (true) or hides the panel; `current` is the font to show.
using FontPanelPresenter = std::function<void(bool visible, const FontPanelSelection& current)>;
void SetFontPanelPresenter(FontPanelPresenter presenter);

// Toggles the panel; always noErr.
OSStatus FPShowHideFontPanel();
bool FPIsFontPanelVisible();
// What the panel shows and where choices go; a panel that shows takes the font at once.
OSStatus SetFontInfoForSelection(const FontPanelSelection& current, EventTargetRef target);

namespace input {

// The user chose in the panel: what the choice sets goes to the panel's target.
void FontPanelChoose(const FontPanelSelection& choice);
// The user closed the panel.
void FontPanelClosed();

} // namespace input

} // namespace zr::tb
