#include "authoring/ZR_WindowListPane.h"

#include "authoring/ZR_EditHost.h"
#include "projector_model/ZR_VistrobeDataList.h"
#include "ui/ZR_ControlText.h"
#include "ui/ZR_HelpTag.h"
#include "ui/ZR_MessageBox.h"

#include <atomic>
#include <string>

namespace tb = zr::tb;

namespace {

constexpr tb::OSType kList = tb::FourCC("lvFl");
constexpr tb::OSType kAdd = tb::FourCC("bAfl");
constexpr tb::OSType kRemove = tb::FourCC("bRem");
constexpr tb::OSType kRemoveAll = tb::FourCC("bRma");
constexpr tb::OSType kName = tb::FourCC("eNam");
constexpr tb::OSType kNameLabel = tb::FourCC("tNam");

constexpr int kNameLimit = 256;
constexpr int kErrorTitle = 10000;
constexpr int kMainWindowStays = 10509;

std::atomic<int64_t> gRefillsDone{0};

// Window names and movie names are shown cut to the list's cell limit.
std::string CellText(const std::string& text) {
    return text.substr(0, ZR_Utf8Prefix(text, kNameLimit - 1));
}

void SetHelp(CZR_Control& control, int stringId) {
    // A text missing from the table leaves the control without a tag.
    (void)CZR_HelpTag::SetTextFromStringId(*control.GetControlRef(), stringId);
}

} // namespace

CZR_WindowListPane::CZR_WindowListPane(CZR_EditHost* host) : host(host) {}

CZR_WindowListPane::~CZR_WindowListPane() = default;

bool CZR_WindowListPane::OnInitDialog() {
    AttachControl(kAdd, &addButton);
    AttachControl(kRemove, &removeButton);
    AttachControl(kRemoveAll, &removeAllButton);
    AttachControl(kName, &nameBox);
    nameBox.SetNotifyDialog(this);
    nameBox.SetFilterMode(kZR_EditFilterIdentifier);
    AttachControl(kList, &list);
    list.SetSingleSelection(true);

    _ZR_LVCOLUMN column;
    column.flags = kZR_LVCF_TEXT | kZR_LVCF_WIDTH;
    column.title = "Name";
    column.width = 320;
    list.InsertColumn(0, &column);
    column.title = "SWF";
    column.width = 500;
    list.InsertColumn(1, &column);
    removeButton.Disable();

    list.GetBounds(&listFrame);
    anchors.Add(&addButton, true, false, false, false);
    anchors.Add(&removeButton, true, false, false, false);
    anchors.Add(&removeAllButton, true, false, false, false);
    // The name row stays below the list as the list grows.
    anchors.Add(&nameBox, false, true, true, false);
    if (AttachControl(kNameLabel, &nameLabel))
        anchors.Add(&nameLabel, false, true, false, false);

    SetHelp(list, 2009);
    SetHelp(addButton, 2006);
    SetHelp(removeButton, 2007);
    SetHelp(removeAllButton, 2008);
    SetHelp(nameBox, 2005);
    return true;
}

void CZR_WindowListPane::Resize(int dx, int dy) {
    list.SetSize(listFrame.Width() + dx, listFrame.Height() + dy);
    anchors.Resize(dx, dy);
}

void CZR_WindowListPane::Refresh() {
    CZR_VistrobeData* current = host->GetProject().current_data;
    SelectData(current);
    RefillList();
    // Without a current window no row stays selected.
    SelectRow(host->GetProject().IndexOfData(current));
}

void CZR_WindowListPane::DropRows() {
    list.DeleteAllItems();
}

void CZR_WindowListPane::RefillKeepSelection() {
    const int row = list.GetSelectedItem();
    RefillList();
    SelectRow(row);
}

// A refill that keeps the number of rows (a movie bound, Undo of a window's edit) rewrites only the
// cells that differ: removing and adding every row of a large project costs as much as opening it.
void CZR_WindowListPane::RefillList() {
    ++gRefillsDone;
    const auto& subs = host->GetProject().main_data->sub_data;
    if (list.GetItemCount() != int(subs.size()) + 1)
        list.DeleteAllItems();
    CZR_ListViewBatch batch(list);
    ShowRow(0, host->GetProject().main_data.get());
    for (size_t i = 0; i < subs.size(); ++i)
        ShowRow(int(i + 1), subs[i].get());
}

int64_t CZR_WindowListPane::RefillsDone() {
    return gRefillsDone;
}

void CZR_WindowListPane::ShowRow(int row, CZR_VistrobeData* data) {
    const std::string name = CellText(data->window_name);
    const std::string movie = CellText(ZR_PathGetFileName(data->swf, false));
    if (row == list.GetItemCount()) {
        _ZR_LVITEM item;
        item.flags = kZR_LVIF_TEXT | kZR_LVIF_PARAM;
        item.row = row;
        item.text = const_cast<char*>(name.c_str());
        item.param = reinterpret_cast<intptr_t>(data);
        list.SetItemText(list.InsertItem(&item), 1, movie.c_str());
        return;
    }
    char text[kNameLimit];
    if (!list.GetItemText(row, 0, text, sizeof text) || name != text)
        list.SetItemText(row, 0, name.c_str());
    if (RowData(row) != data)
        list.SetItemParam(row, 0, data);
    if (!list.GetItemText(row, 1, text, sizeof text) || movie != text)
        list.SetItemText(row, 1, movie.c_str());
}

void CZR_WindowListPane::SelectRow(int row) {
    if (row >= 0 && row < list.GetItemCount())
        list.SelectItem(row, true);
    else
        list.DeselectAll();
}

CZR_VistrobeData* CZR_WindowListPane::RowData(int row) {
    void* param = nullptr;
    if (row < 0 || !list.GetItemParam(row, 0, &param))
        return nullptr;
    return static_cast<CZR_VistrobeData*>(param);
}

void CZR_WindowListPane::SelectData(CZR_VistrobeData* data) {
    if (data) {
        nameBox.SetText(data->window_name.c_str(), true);
        nameBox.Enable(true);
    } else {
        nameBox.ClearText(true);
        nameBox.Disable();
    }
    host->SelectWindowData(data);
    removeButton.Enable(data != nullptr);
}

bool CZR_WindowListPane::CommitName() {
    Rename();
    return true;
}

bool CZR_WindowListPane::OnCommand(tb::UInt32 command, tb::EventRef*) {
    switch (command) {
    case kAdd:
        AddWindow();
        return true;
    case kRemove:
        RemoveWindow();
        return true;
    case kRemoveAll:
        RemoveAllWindows();
        return true;
    case kList:
        ClickList();
        return true;
    default:
        return false;
    }
}

bool CZR_WindowListPane::OnControlChanged(tb::ControlRef, tb::ControlRef oldControl) {
    if (oldControl != *nameBox.GetControlRef())
        return false;
    Rename();
    return true;
}

// Each button first stores a name typed for the current window: the box hears that it was left
// only after the command, when the selection may have moved.
void CZR_WindowListPane::AddWindow() {
    Rename();
    CZR_VistrobeData* added = ZR_AddSubWindow(*host, "SubWindow");
    RefillList();
    SelectData(added);
    SelectRow(host->GetProject().IndexOfData(added));
}

void CZR_WindowListPane::RemoveWindow() {
    Rename();
    const int row = list.GetSelectedItem();
    CZR_VistrobeData* data = RowData(row);
    if (!data)
        return;
    CZR_VistrobeDataList& project = host->GetProject();
    if (project.IsMainWindow(data)) {
        ZR_ErrorBoxFromIds(window, kErrorTitle, kMainWindowStays);
        return;
    }
    (void)ZR_RemoveSubWindow(*host, data);
    RefillList();
    SelectData(RowData(row - 1));
    SelectRow(row - 1);
}

void CZR_WindowListPane::RemoveAllWindows() {
    Rename();
    (void)ZR_RemoveAllSubWindows(*host);
    RefillList();
    SelectData(host->GetProject().main_data.get());
    SelectRow(0);
}

// A click changes which window the panes show, not what a row shows: a name typed before it is
// shown in its own row as it is stored, and the movie size read again on selection is in no row.
// Every change of the windows themselves refills the list, so its rows are the project's here; a
// refill at each click made a click in a large list cost a walk over every row.
void CZR_WindowListPane::ClickList() {
    (void)host->CommitPaneEdits();
    SelectData(RowData(list.GetSelectedItem()));
}

void CZR_WindowListPane::Rename() {
    CZR_VistrobeData* current = host->GetProject().current_data;
    if (!current)
        return;
    char text[kNameLimit];
    // A window keeps its name: an emptied box shows the kept one again.
    if (nameBox.GetText(text, sizeof text) == 0) {
        nameBox.SetText(current->window_name.c_str(), true);
        return;
    }
    // The stored name, as at every click in the list and every save, makes no step.
    if (current->window_name == text)
        return;
    ZR_RunWindowEdit(*host, current, [&] { current->SetWindowName(text); });
    // Only the renamed window's row shows another name: a refill of a large list costs as much
    // as a click in it.
    const int row = host->GetProject().IndexOfData(current);
    if (row >= 0 && row < list.GetItemCount())
        ShowRow(row, current);
    else
        RefillKeepSelection();
}
