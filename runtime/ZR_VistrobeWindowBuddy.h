#pragma once

// The companion of a transparent window: a document window far off any screen that stands in
// for the transparent window when it is minimized or zoomed.

#include "ui/ZR_Window.h"

class CZR_VistrobeData;
class CZR_VistrobeWindow;

class CZR_VistrobeWindowBuddy : public CZR_Window {
public:
    CZR_VistrobeWindowBuddy() = default;

    bool Create(CZR_VistrobeData* settings, CZR_VistrobeWindow* transparentWindow);
    bool OnZoomed() override;
    bool OnCollapsed() override;
    bool OnExpanded() override;

    CZR_VistrobeWindow* transparent = nullptr; // not owned
};
