#pragma once

// The Qt presentation backend of the toolbox model. Each model window and control gets a Qt peer
// widget that mirrors it (with the peer's signals blocked, so mirroring never comes back as
// input); what the user does to a peer becomes model input (platform/toolbox/Input.h). Alerts,
// file panels and the colour picker are Qt dialogs behind the model's service interfaces; the
// model's loops wait in nested Qt event processing and its timers wake them.
//
// This header names no Qt type: the programs choose the backend at start with StartQtBackend.
// Masked windows take their shape (tb::SetWindowShape) as the widget mask, overlay windows are
// translucent top levels, and a window without title bar covering the main screen is shown full
// screen.

#include "platform/toolbox/Types.h"

#include <cstdint>

namespace zr::qt {

// Creates the Qt application object when there is none, installs the backend and the Qt
// services. False when no display can be opened. argc and argv must outlive the backend.
bool StartQtBackend(int& argc, char** argv);
// Uninstalls the backend and the services and removes every peer.
void StopQtBackend();
bool IsQtBackendRunning();

// The native window id of the window's peer (for a plug-in host); 0 when it has none.
uint64_t NativeWindowId(tb::WindowRef w);

// Mac virtual key code and Mac character code of a Qt key (Qt::Key value and its text), for the
// tests and for peers that take keys themselves.
struct MacKey {
    uint32_t keyCode = 0xFFFF; // 0xFFFF: no Mac key
    char16_t charCode = 0;
};
MacKey MacKeyFromQt(int qtKey, char16_t text);
// Model modifiers ('kmod') from Qt keyboard modifiers: Ctrl is the command key, Meta the
// control key, Alt the option key.
uint32_t MacModifiersFromQt(uint32_t qtModifiers);

} // namespace zr::qt
