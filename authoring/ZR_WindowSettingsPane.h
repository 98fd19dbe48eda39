#pragma once

// The settings window: the four panes (Files, Window, Input, Flash) that edit the current window
// of the project, in the tab {'tbSt', 2000} of the nib window "IDD_SETTINGS_DIALOG". Built once
// by the main window; its close box only hides it.

#include "authoring/ZR_FilesPane.h"
#include "authoring/ZR_FlashPane.h"
#include "authoring/ZR_InputPane.h"
#include "authoring/ZR_WindowStylePane.h"
#include "ui/ZR_ControlTab.h"

class CZR_WindowSettingsPane : public CZR_Dialog {
public:
    explicit CZR_WindowSettingsPane(CZR_EditHost* host);
    ~CZR_WindowSettingsPane() override;

    // False when the tab or a pane's host control is missing from the window.
    bool OnInitDialog() override;
    // Hides the window; it and its panes stay alive.
    bool OnClose() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;

    // Selects the tab without showing the window.
    void SelectTab(int index);
    // Hands the record (null: none, every editable control disabled) to the four panes.
    void SetData(CZR_VistrobeData* data);
    // The Window pane reloads its width and height after the movie changed the window size.
    void RefreshSize();
    // Commits what the panes' controls hold (typed text not yet committed) into the record,
    // without an undo step; a change marks the project modified. True with no record: there is
    // nothing to commit.
    [[nodiscard]] bool ApplyAll();

private:
    CZR_ControlTab tab;
    CZR_FilesPane filesPane;
    CZR_WindowStylePane windowPane;
    CZR_InputPane inputPane;
    CZR_FlashPane flashPane;
    CZR_EditHost* host;
    CZR_VistrobeData* data = nullptr;
};
