/*
 * Declares the Flash pane: one control per Flash setting, the record being edited, and the host
 * that receives edits and the modified mark.
 */
#pragma once

// The Flash pane of the settings window (pane 2103): background colour, menu, quality and scale.

#include "ui/ZR_ControlButton.h"
#include "ui/ZR_ControlColorButton.h"
#include "ui/ZR_ControlDropList.h"
#include "ui/ZR_Dialog.h"

#include <functional>

class CZR_EditHost;
class CZR_VistrobeData;

class CZR_FlashPane : public CZR_Dialog {
public:
    explicit CZR_FlashPane(CZR_EditHost* host);
    ~CZR_FlashPane() override;

    bool OnInitDialog() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;
    void SetData(CZR_VistrobeData* data);
    [[nodiscard]] bool Apply();

private:
    // Runs apply as a window edit through the host; it does nothing while the record or the host
    // is null.
    void Edit(const std::function<void()>& apply);

    CZR_ControlCheckBox useBackground;
    CZR_ControlColorButton background;
    CZR_ControlDropList quality;
    CZR_ControlCheckBox showMenu;
    CZR_ControlDropList scale;
    // Null until SetData gives a record; while it is null every control is disabled and Apply
    // returns false.
    CZR_VistrobeData* data = nullptr;
    CZR_EditHost* host;
};
