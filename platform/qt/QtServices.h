#pragma once

// Alerts, file panels, the colour picker and the font panel as Qt dialogs behind the model's
// service interfaces. A sheet is a window-modal box on its parent's peer; every dialog runs its own
// nested loop.

namespace zr::qt {

void InstallQtServices();
void UninstallQtServices();

// The font panel (QtFontPanel.cpp): a modeless font dialog whose choices go to the model's font
// panel target; installed with the dialogs above.
void InstallQtFontPanel();
void UninstallQtFontPanel();

// The clipboard, attention requests and the screen depth (QtDesktop.cpp); installed with the
// dialogs above.
void InstallQtDesktopServices();
void UninstallQtDesktopServices();

// The movie engine's sound output on the default device, through the sound module loaded on
// first use (QtAudioLoader.cpp); installed with the rest.
void InstallQtAudio();
void UninstallQtAudio();

} // namespace zr::qt
