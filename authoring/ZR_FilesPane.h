#pragma once

// The Files pane of the settings window (pane 2100): the window's movie, its facts and its extra files.

#include "ui/ZR_Dialog.h"

class CZR_EditHost;
class CZR_VistrobeData;

class CZR_FilesPane : public CZR_Dialog {
public:
    explicit CZR_FilesPane(CZR_EditHost* host);
    ~CZR_FilesPane() override;

    bool OnInitDialog() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;
    void SetData(CZR_VistrobeData* data);
    [[nodiscard]] bool Apply();

private:
    CZR_EditHost* host;
};
