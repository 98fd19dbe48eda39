#pragma once

// The output pane of the main window (pane 2201): output folder, targets, file names and icons.

#include "ui/ZR_Dialog.h"

class CZR_EditHost;
class CZR_VistrobeData;

class CZR_OutputPane : public CZR_Dialog {
public:
    explicit CZR_OutputPane(CZR_EditHost* host);
    ~CZR_OutputPane() override;

    bool OnInitDialog() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;
    bool OnControlChanged(zr::tb::ControlRef newControl, zr::tb::ControlRef oldControl) override;
    void Refresh();
    [[nodiscard]] bool CommitAll();
    void RefreshFileNames();

private:
    CZR_EditHost* host;
};
