/*
 * Builds the preferences dialog from two panes in one tab control and moves values between them
 * and the preferences record. OnInitDialog attaches both panes from the nib that DoModal kept,
 * adds them as tabs, selects the first and loads the record into the controls. OK stores every
 * pane's controls back into the record before the dialog ends; Cancel ends it without storing. The
 * Updates pane's check-now button runs a replaceable checker under a wait cursor and reports the
 * answer in a message box, while its check-at-start box is only loaded from and stored to the
 * record.
 */
#include "authoring/ZR_PreferencesDialog.h"

#include "authoring/ZR_AppPreferences.h"
#include "authoring/ZR_UpdateCheck.h"
#include "ui/ZR_Cursor.h"
#include "ui/ZR_MessageBox.h"

#include <algorithm>

namespace {

using zr::tb::FourCC;

constexpr zr::tb::UInt32 kCommandOK = FourCC("ok  ");
constexpr zr::tb::UInt32 kCommandCancel = FourCC("not!");
constexpr zr::tb::UInt32 kCommandCheckNow = FourCC("bUpd");

constexpr int kGeneralPaneId = 4000;
constexpr int kUpdatesPaneId = 4001;

// Items 0 to 10 of both limit lists, item i standing for the limit i.
constexpr int kFirstLimitStringId = 10032;
// FillLimits and ShowLimit both rely on this bound: each list holds 11 items, 0 to 10, and a
// larger limit shows as the last one.
constexpr int kMaxShownLimit = 10;

constexpr int kProductCode = 1189;
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 7;

constexpr int kStringErrorTitle = 10000;
constexpr int kStringCheckFailed = 10011;
constexpr int kStringNoNewerVersion = 10012;
constexpr int kStringNewerVersion = 10013;
constexpr int kStringUpdateTitle = 10014;

void FillLimits(CZR_ControlDropList& list) {
    // The list is emptied first, so a second call does not duplicate items, and an item's index is
    // the limit it stands for.
    list.ResetContent();
    for (int limit = 0; limit <= kMaxShownLimit; ++limit)
        list.AddStringFromStringId(kFirstLimitStringId + limit);
}

void ShowLimit(CZR_ControlDropList& list, unsigned limit) {
    // A stored limit above the last item is clamped for display: a limit of 25 selects item 10.
    list.SetCurSel(int(std::min<unsigned>(limit, kMaxShownLimit)));
}

void StoreLimit(CZR_ControlDropList& list, CZR_RecentList& recent) {
    const int index = list.GetCurSel();
    // With no item selected the index is -1, and the record keeps its limit.
    if (index >= 0)
        recent.SetLimit(unsigned(index));
}

} // namespace

ZR_UpdateAnswer ZR_CheckForUpdate() {
    CZR_UpdateCheck check;
    if (!check.Check(kProductCode, kVersionMajor, kVersionMinor))
        return ZR_UpdateAnswer::kFailed;
    return check.IsNewer() ? ZR_UpdateAnswer::kNewer : ZR_UpdateAnswer::kCurrent;
}

// --- General pane ------------------------------------------------------------------------------

bool CZR_GeneralPrefsPane::OnInitDialog() {
    AttachControl(FourCC("mRcp"), &recentProjects);
    AttachControl(FourCC("mRcv"), &recentMovies);
    AttachControl(FourCC("cPth"), &fullPath);
    FillLimits(recentProjects);
    FillLimits(recentMovies);
    return true;
}

bool CZR_GeneralPrefsPane::OnCommand(zr::tb::UInt32, zr::tb::EventRef*) {
    return false;
}

void CZR_GeneralPrefsPane::Load(const CZR_AppPreferences& preferences) {
    ShowLimit(recentProjects, preferences.recent_projects.GetLimit());
    ShowLimit(recentMovies, preferences.recent_swf.GetLimit());
    fullPath.SetCheck(preferences.display_full_settings_path, true);
}

void CZR_GeneralPrefsPane::Store(CZR_AppPreferences& preferences) {
    StoreLimit(recentProjects, preferences.recent_projects);
    StoreLimit(recentMovies, preferences.recent_swf);
    preferences.display_full_settings_path = fullPath.GetCheck();
}

// --- Updates pane ------------------------------------------------------------------------------

bool CZR_UpdatesPrefsPane::OnInitDialog() {
    AttachControl(FourCC("cUpd"), &checkAtStart);
    return true;
}

bool CZR_UpdatesPrefsPane::OnCommand(zr::tb::UInt32 command, zr::tb::EventRef*) {
    if (command != kCommandCheckNow)
        return false;
    CheckNow();
    return true;
}

void CZR_UpdatesPrefsPane::Load(const CZR_AppPreferences& preferences) {
    checkAtStart.SetCheck(preferences.check_software_updates, true);
}

void CZR_UpdatesPrefsPane::Store(CZR_AppPreferences& preferences) {
    preferences.check_software_updates = checkAtStart.GetCheck();
}

void CZR_UpdatesPrefsPane::CheckNow() {
    ZR_UpdateAnswer answer = ZR_UpdateAnswer::kFailed;
    // Without a checker the answer stays kFailed, and the failure message is shown.
    if (checker) {
        // The wait cursor lives only for the check, so it is gone before any message box appears.
        const CZR_WaitCursor busy;
        answer = checker();
    }
    switch (answer) {
    case ZR_UpdateAnswer::kFailed:
        ZR_ErrorBoxFromIds(window, kStringErrorTitle, kStringCheckFailed);
        break;
    case ZR_UpdateAnswer::kNewer:
        ZR_ErrorBoxFromIds(window, kStringUpdateTitle, kStringNewerVersion);
        break;
    case ZR_UpdateAnswer::kCurrent:
        ZR_ErrorBoxFromIds(window, kStringUpdateTitle, kStringNoNewerVersion);
        break;
    }
}

// --- The dialog --------------------------------------------------------------------------------

CZR_PreferencesDialog::CZR_PreferencesDialog(CZR_AppPreferences* preferences)
    : preferences(preferences) {}

CZR_PreferencesDialog::~CZR_PreferencesDialog() = default;

int CZR_PreferencesDialog::DoModal(CZR_Nib* fromNib, const char* windowName,
                                   zr::tb::WindowRef parentWindow, int value) {
    // The base DoModal runs OnInitDialog, which needs the nib to attach the panes, so the nib is
    // kept first.
    nib = fromNib;
    return CZR_Dialog::DoModal(fromNib, windowName, parentWindow, value);
}

bool CZR_PreferencesDialog::OnInitDialog() {
    AttachControl(FourCC("tbPf"), &tab);
    // Each pane is built from the nib into the window before the tab control is given it as a
    // pane.
    general.AttachToPane(nib, kGeneralPaneId, window, kGeneralPaneId);
    updates.AttachToPane(nib, kUpdatesPaneId, window, kUpdatesPaneId);
    tab.AddPane(window, kGeneralPaneId);
    tab.AddPane(window, kUpdatesPaneId);
    SelectTab(0);
    // Values are loaded last, once every pane's controls are attached.
    LoadValues();
    return true;
}

bool CZR_PreferencesDialog::OnCommand(zr::tb::UInt32 command, zr::tb::EventRef*) {
    if (command == kCommandOK) {
        // Only OK writes the controls back, so Cancel leaves the record as it was.
        StoreValues();
        return EndDialog(int(kCommandOK));
    }
    if (command == kCommandCancel)
        return EndDialog(int(kCommandCancel));
    return false;
}

void CZR_PreferencesDialog::SelectTab(int index) {
    tab.SetCurSel(index, true);
}

void CZR_PreferencesDialog::SetUpdateCheckerForTesting(ZR_UpdateChecker checker) {
    updates.SetChecker(std::move(checker));
}

void CZR_PreferencesDialog::LoadValues() {
    // Without a record the controls keep what the nib gave them, and StoreValues writes nothing.
    if (!preferences)
        return;
    general.Load(*preferences);
    updates.Load(*preferences);
}

void CZR_PreferencesDialog::StoreValues() {
    if (!preferences)
        return;
    general.Store(*preferences);
    updates.Store(*preferences);
}
