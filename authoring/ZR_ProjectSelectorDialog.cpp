/*
 * Lets the user begin with a new project from a movie, a new empty project, or an existing project
 * taken from the recent list or a file panel. Fill preselects the choice stored in the preferences
 * record and lists the record's recent projects, each row keeping a pointer to its path. OK runs
 * OnOK, which lets the dialog end with OK for a new project, or opens the selected project through
 * the edit host and ends the dialog with Cancel. Browse opens a project through a file panel the
 * same way, and Remember writes the choice back to the record.
 */
#include "authoring/ZR_ProjectSelectorDialog.h"

#include "authoring/ZR_AppPreferences.h"
#include "authoring/ZR_EditHost.h"
#include "authoring/ZR_FilePanels.h"
#include "ui/ZR_FileDialog.h"

namespace tb = zr::tb;

namespace {

constexpr tb::OSType kNewFromMovie = tb::FourCC("rNwf");
constexpr tb::OSType kNewEmpty = tb::FourCC("rNwe");
constexpr tb::OSType kOpenRecent = tb::FourCC("rOpn");
constexpr tb::OSType kRecentList = tb::FourCC("lRec");
constexpr tb::OSType kBrowse = tb::FourCC("bBrw");
constexpr tb::OSType kOK = tb::FourCC("ok  ");
constexpr tb::OSType kCancel = tb::FourCC("not!");
constexpr int kRecentColumnWidth = 600;

} // namespace

CZR_ProjectSelectorDialog::CZR_ProjectSelectorDialog(CZR_EditHost* main,
                                                     CZR_AppPreferences* preferences)
    : main(main), preferences(preferences) {}

CZR_ProjectSelectorDialog::~CZR_ProjectSelectorDialog() = default;

bool CZR_ProjectSelectorDialog::OnInitDialog() {
    AttachControl(kNewFromMovie, &newFromMovie);
    AttachControl(kNewEmpty, &newEmpty);
    AttachControl(kOpenRecent, &openRecent);
    AttachControl(kRecentList, &recentList);
    AttachControl(kBrowse, &browseButton);
    _ZR_LVCOLUMN column;
    column.flags = kZR_LVCF_WIDTH;
    column.width = kRecentColumnWidth;
    column.title = "";
    // The list has one untitled column, wide enough for a full path.
    recentList.InsertColumn(0, &column);
    Fill();
    // Row 0 holds the most recent project, so that one starts selected.
    recentList.SelectItem(0, true);
    return true;
}

bool CZR_ProjectSelectorDialog::OnCommand(tb::UInt32 command, tb::EventRef*) {
    switch (command) {
    case kBrowse:
        Browse();
        return true;
    case kCancel:
        EndDialog(int(kCancel));
        return true;
    case kOK:
        // OnOK may already have ended the dialog with Cancel; it then returns false, so OK is not
        // sent on top of it.
        if (OnOK()) {
            EndDialog(int(kOK));
        }
        return true;
    case kNewFromMovie:
    case kNewEmpty:
    case kOpenRecent:
        SelectChoice(command);
        return true;
    default:
        return false;
    }
}

void CZR_ProjectSelectorDialog::SelectChoice(tb::OSType choice) {
    newFromMovie.SetCheck(choice == kNewFromMovie, true);
    newEmpty.SetCheck(choice == kNewEmpty, true);
    openRecent.SetCheck(choice == kOpenRecent, true);
    const bool open = choice == kOpenRecent;
    recentList.Enable(open);
    browseButton.Enable(open);
}

void CZR_ProjectSelectorDialog::Fill() {
    // With no record the movie choice is preselected, and the list stays empty.
    if (!preferences) {
        SelectChoice(kNewFromMovie);
        return;
    }
    switch (preferences->project_command) {
    case CZR_AppPreferences::kNew:
        SelectChoice(kNewEmpty);
        break;
    case CZR_AppPreferences::kOpen:
        SelectChoice(kOpenRecent);
        break;
    default:
        // kNewFromSwf and any other stored value land here.
        SelectChoice(kNewFromMovie);
        break;
    }
    // The record keeps its list most recent last, so the whole list read from the back puts the
    // most recent project first; entries behind the limit are listed too.
    const CZR_RecentList& recent = preferences->recent_projects;
    // Rows are counted apart from indices, so a skipped entry leaves no gap in the rows.
    int row = 0;
    for (int index = int(recent.GetEntryCount()) - 1; index >= 0; --index) {
        const CZR_Path* path = recent.GetAt(index);
        if (!path) {
            continue;
        }
        const std::string text = ZR_PathGetAbsolute(*path, 0);
        _ZR_LVITEM item;
        item.flags = kZR_LVIF_TEXT | kZR_LVIF_PARAM;
        item.row = row++;
        item.text = const_cast<char*>(text.c_str());
        // The row keeps a pointer into the record's list, and OnOK copies the path before opening
        // it.
        item.param = reinterpret_cast<intptr_t>(path);
        recentList.InsertItem(&item);
    }
}

bool CZR_ProjectSelectorDialog::OnOK() {
    if (newFromMovie.GetCheck()) {
        // This is remembered before the panel runs, so a cancelled panel still leaves this choice
        // preselected next time.
        Remember(CZR_AppPreferences::kNewFromSwf);
        // A cancelled panel leaves the movie empty: the new project then has none.
        movie = CZR_Path();
        // Without an edit host no panel runs and the movie stays empty, yet OK still ends the
        // dialog.
        if (main && !main->ChooseSwf(movie, window)) {
            movie = CZR_Path();
        }
        return true;
    }
    if (newEmpty.GetCheck()) {
        Remember(CZR_AppPreferences::kNew);
        return true;
    }
    if (!openRecent.GetCheck()) {
        return false;
    }
    const int row = recentList.GetSelectedItem();
    void* param = nullptr;
    // No selection, a failed lookup or a null parameter keeps the dialog open.
    if (row < 0 || !recentList.GetItemParam(row, 0, &param) || !param) {
        return false;
    }
    // A copy: opening may change the recent lists the row points into.
    const CZR_Path path = *static_cast<const CZR_Path*>(param);
    // A failed open keeps the dialog open for another choice and leaves the stored choice
    // unchanged.
    if (main && main->OpenProject(path)) {
        Remember(CZR_AppPreferences::kOpen);
        EndDialog(int(kCancel));
    }
    return false;
}

void CZR_ProjectSelectorDialog::Remember(int command) {
    if (preferences) {
        preferences->project_command = command;
    }
}

void CZR_ProjectSelectorDialog::Browse() {
    CZR_FileFilterList filters;
    ZR_AddProjectFilters(filters);
    CZR_FileDialogOptions options;
    CZR_FileDialog::GetDefaultOptions(&options);
    options.filters = &filters;
    // The record keeps its list most recent last.
    const CZR_RecentList* recent = preferences ? &preferences->recent_projects : nullptr;
    const std::string folder =
        ZR_PanelStartFolder(recent ? recent->GetAt(int(recent->GetEntryCount()) - 1) : nullptr);
    options.startFolder = folder.c_str();
    CZR_OpenFileDialog panel;
    CZR_FileDialogResult result;
    // A cancelled panel, or one that returns no path, leaves the dialog as it was.
    if (!panel.Run(&result, window, &options) || !result.hasPath) {
        return;
    }
    if (main && main->OpenProject(result.path)) {
        EndDialog(int(kCancel));
    }
}
