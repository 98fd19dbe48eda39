#pragma once

// Alerts, file panels and the colour picker as Qt dialogs behind the model's service interfaces.
// A sheet is a window-modal box on its parent's peer; every dialog runs its own nested loop.

namespace zr::qt {

void InstallQtServices();
void UninstallQtServices();

// The clipboard, attention requests and the screen depth (QtDesktop.cpp); installed with the
// dialogs above.
void InstallQtDesktopServices();
void UninstallQtDesktopServices();

// The movie engine's sound output on the default device (QtAudio.cpp); installed with the rest.
void InstallQtAudio();
void UninstallQtAudio();

} // namespace zr::qt
