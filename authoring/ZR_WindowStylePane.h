#pragma once

// The Window pane of the settings window (pane 2101): kind, title, size, position, buttons and mask.

#include "ui/ZR_Dialog.h"

class CZR_EditHost;
class CZR_VistrobeData;

class CZR_WindowStylePane : public CZR_Dialog {
public:
    explicit CZR_WindowStylePane(CZR_EditHost* host);
    ~CZR_WindowStylePane() override;

    bool OnInitDialog() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;
    bool OnControlChanged(zr::tb::ControlRef newControl, zr::tb::ControlRef oldControl) override;
    void SetData(CZR_VistrobeData* data);
    void RefreshSize();
    [[nodiscard]] bool Apply();

private:
    CZR_EditHost* host;
};
