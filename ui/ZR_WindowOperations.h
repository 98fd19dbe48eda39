#pragma once

// What a dialog and a plain window do alike to the window they are bound to: showing, zooming,
// collapsing, activating and ordering it. Each answers true but IsVisible, IsMaximized,
// IsMinimized (the window's state) and Activate (whether the toolbox did it). Zooming and
// collapsing are virtual: a projector window does them through its companion.

#include "platform/toolbox/Windows.h"

class CZR_WindowOperations {
public:
    bool Show(bool on);
    bool Hide();
    bool IsVisible();
    virtual bool Maximize();
    virtual bool Minimize();
    virtual bool Restore();
    virtual bool IsMaximized();
    virtual bool IsMinimized();
    bool Activate(bool on);
    bool Deactivate();
    bool BringToFront();
    bool CenterOnScreen(zr::tb::WindowRef parent);

protected:
    CZR_WindowOperations() = default;
    virtual ~CZR_WindowOperations() = default;
    CZR_WindowOperations(const CZR_WindowOperations&) = delete;
    CZR_WindowOperations& operator=(const CZR_WindowOperations&) = delete;

    zr::tb::WindowRef window;
};
