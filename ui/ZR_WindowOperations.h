#pragma once

// What a dialog and a plain window do alike to the window they are bound to: showing, zooming,
// collapsing, activating and ordering it. Each answers true but IsVisible, IsMaximized,
// IsMinimized (the window's state) and Activate (whether the toolbox did it).

#include "platform/toolbox/Windows.h"

class CZR_WindowOperations {
public:
    bool Show(bool on);
    bool Hide();
    bool IsVisible();
    bool Maximize();
    bool Minimize();
    bool Restore();
    bool IsMaximized();
    bool IsMinimized();
    bool Activate(bool on);
    bool Deactivate();
    bool BringToFront();
    bool CenterOnScreen(zr::tb::WindowRef parent);

protected:
    CZR_WindowOperations() = default;
    ~CZR_WindowOperations() = default;
    CZR_WindowOperations(const CZR_WindowOperations&) = delete;
    CZR_WindowOperations& operator=(const CZR_WindowOperations&) = delete;

    zr::tb::WindowRef window;
};
