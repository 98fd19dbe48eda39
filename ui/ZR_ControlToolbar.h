#pragma once

// A row of toolbar buttons that already exist in a window as radio-button controls: the toolbar
// attaches a radio button to each by its four-character code, gives it an icon from the bundle's
// resources, and lets the owner check, enable and annotate the buttons by code. It holds no
// control of its own and handles no events: a click on a button reaches the owning dialog as
// OnCommand with the button's code.

#include "ui/ZR_Control.h"
#include "ui/ZR_ControlButton.h"

#include <memory>
#include <vector>

class CZR_ControlToolbar : public CZR_Control {
public:
    struct Item {
        int iconIndex = -1; // into the toolbar's icons; -1 for none
        zr::tb::OSType signature = 0;
        CZR_ControlRadioButton button;
    };

    bool Init(zr::tb::WindowRef window);
    bool Prepare(int, int) { return true; }
    bool AddIcon(short resourceId, zr::tb::OSType creator);
    // False, and the toolbar unchanged, when the window holds no control with that code. An icon
    // index that names no added icon, or an icon that cannot be registered, leaves the button
    // with its nib content.
    bool AddButton(const char* title, zr::tb::OSType signature, int iconIndex, bool, bool);
    bool AddSeparator() { return true; }

    Item* FindItem(zr::tb::OSType signature);
    bool GetItemCheck(zr::tb::OSType signature);
    bool SetItemCheck(zr::tb::OSType signature, bool on);
    void EnableItem(zr::tb::OSType signature, bool on);
    void SetItemHelp(zr::tb::OSType signature, int stringId);
    int GetItemCount() const { return int(items.size()); }
    // The index is clamped to the items; null when there are none.
    Item* GetItem(int index);

private:
    struct IconSpec {
        short resourceId = 0;
        zr::tb::OSType creator = 0;
    };

    std::vector<std::unique_ptr<Item>> items;
    std::vector<IconSpec> icons;
};
