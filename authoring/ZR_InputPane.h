/*
 * Declares the Input pane: two mouse-action lists, the Escape check box, the record being edited
 * and the host that receives edits.
 */
#pragma once

// The Input pane of the settings window (pane 2102): mouse buttons and the Escape key.

#include "ui/ZR_ControlButton.h"
#include "ui/ZR_ControlDropList.h"
#include "ui/ZR_Dialog.h"

#include <functional>

class CZR_EditHost;
class CZR_VistrobeData;

class CZR_InputPane : public CZR_Dialog {
public:
    explicit CZR_InputPane(CZR_EditHost* host);
    ~CZR_InputPane() override;

    bool OnInitDialog() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;
    void SetData(CZR_VistrobeData* data);
    [[nodiscard]] bool Apply();

private:
    // Runs apply as a window edit through the host; it does nothing while the record or the host
    // is null.
    void Edit(const std::function<void()>& apply);

    CZR_ControlDropList leftButton;
    CZR_ControlDropList rightButton;
    CZR_ControlCheckBox escapeQuits;
    // Null until SetData gives a record; Apply returns false while it is null.
    CZR_VistrobeData* data = nullptr;
    CZR_EditHost* host;
};
