#pragma once

// The companion of a transparent window: a document window far off any screen that stands in
// for the transparent window when it is minimized or zoomed. Collapsing the companion hides the
// transparent window; expanding or zooming it shows the transparent window again.

#include "ui/ZR_Window.h"

class CZR_VistrobeData;
class CZR_VistrobeWindow;

class CZR_VistrobeWindowBuddy : public CZR_Window {
public:
    CZR_VistrobeWindowBuddy() = default;

    bool Create(CZR_VistrobeData* settings, CZR_VistrobeWindow* transparentWindow);
    // Changing the companion's state from the program acts on the transparent window at once,
    // as the user doing it does through the window's events.
    bool Maximize() override;
    bool Minimize() override;
    bool Restore() override;
    bool OnZoomed() override;
    bool OnCollapsed() override;
    bool OnExpanded() override;

    CZR_VistrobeWindow* transparent = nullptr; // not owned
};
