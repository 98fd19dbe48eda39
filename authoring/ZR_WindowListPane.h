#pragma once

// The windows list of the main window (pane 2200): the project's windows, added, removed, renamed
// and selected.

#include "ui/ZR_ControlAnchors.h"
#include "ui/ZR_ControlButton.h"
#include "ui/ZR_ControlEditBox.h"
#include "ui/ZR_ControlListView.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_Dialog.h"

#include <cstdint>

class CZR_EditHost;
class CZR_VistrobeData;

class CZR_WindowListPane : public CZR_Dialog {
public:
    explicit CZR_WindowListPane(CZR_EditHost* host);
    ~CZR_WindowListPane() override;

    bool OnInitDialog() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;
    bool OnControlChanged(zr::tb::ControlRef newControl, zr::tb::ControlRef oldControl) override;
    void Resize(int dx, int dy);
    void Refresh();
    void RefillKeepSelection();
    // Empties the list until the next Refresh, which shows the project again.
    void DropRows();
    void SelectData(CZR_VistrobeData* data);
    [[nodiscard]] bool CommitName();
    // How many times a windows list was filled from the project in this process: a click in the
    // list is to fill none.
    static int64_t RefillsDone();

private:
    void RefillList();
    void ShowRow(int row, CZR_VistrobeData* data);
    void SelectRow(int row);
    CZR_VistrobeData* RowData(int row);
    void AddWindow();
    void RemoveWindow();
    void RemoveAllWindows();
    void ClickList();
    void Rename();

    CZR_ControlListView list;
    CZR_ControlButton addButton;
    CZR_ControlButton removeButton;
    CZR_ControlButton removeAllButton;
    CZR_ControlEditBox nameBox;
    CZR_ControlStaticText nameLabel;
    CZR_ControlAnchors anchors;
    zr::tb::Rect listFrame{}; // the list's bounds when the pane was built
    CZR_EditHost* host;
};
