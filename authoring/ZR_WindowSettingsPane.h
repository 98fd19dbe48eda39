#pragma once

// The settings window: the four panes (Files, Window, Input, Flash) that edit the current window
// of the project, in the tab {'tbSt', 2000} of the nib window "IDD_SETTINGS_DIALOG".

#include "authoring/ZR_FilesPane.h"
#include "authoring/ZR_FlashPane.h"
#include "authoring/ZR_InputPane.h"
#include "authoring/ZR_WindowStylePane.h"
#include "ui/ZR_ControlTab.h"

class CZR_WindowSettingsPane : public CZR_Dialog {
public:
    explicit CZR_WindowSettingsPane(CZR_EditHost* host);
    ~CZR_WindowSettingsPane() override;

    bool OnInitDialog() override;
    bool OnClose() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;

    void SelectTab(int index);
    void SetData(CZR_VistrobeData* data);
    void RefreshSize();
    [[nodiscard]] bool ApplyAll();

private:
    CZR_ControlTab tab;
    CZR_FilesPane filesPane;
    CZR_WindowStylePane windowPane;
    CZR_InputPane inputPane;
    CZR_FlashPane flashPane;
    CZR_EditHost* host;
};
