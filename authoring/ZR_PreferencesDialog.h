#pragma once

// The preferences dialog "IDD_PREFS": the General pane (recent-list limits, full path in the
// title) and the Updates pane (check at start, check now). The record is changed only by OK.

#include "ui/ZR_ControlButton.h"
#include "ui/ZR_ControlDropList.h"
#include "ui/ZR_ControlTab.h"
#include "ui/ZR_Dialog.h"

#include <functional>

class CZR_AppPreferences;

// What one check for a newer version of the program answered.
enum class ZR_UpdateAnswer { kFailed, kCurrent, kNewer };
// Runs one check. It runs on the UI thread while the user waits, so it must end by its own
// time-outs.
using ZR_UpdateChecker = std::function<ZR_UpdateAnswer()>;
// The check against the update server for this version of the program.
ZR_UpdateAnswer ZR_CheckForUpdate();

class CZR_GeneralPrefsPane : public CZR_Dialog {
public:
    bool OnInitDialog() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;
    void Load(const CZR_AppPreferences& preferences);
    void Store(CZR_AppPreferences& preferences);

private:
    CZR_ControlDropList recentProjects;
    CZR_ControlDropList recentMovies;
    CZR_ControlCheckBox fullPath;
};

class CZR_UpdatesPrefsPane : public CZR_Dialog {
public:
    bool OnInitDialog() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;
    void Load(const CZR_AppPreferences& preferences);
    void Store(CZR_AppPreferences& preferences);
    // Checks whatever the check-at-start box says and shows the answer; nothing is stored.
    void CheckNow();
    void SetChecker(ZR_UpdateChecker value) { checker = std::move(value); }

private:
    CZR_ControlCheckBox checkAtStart;
    ZR_UpdateChecker checker = ZR_CheckForUpdate;
};

class CZR_PreferencesDialog : public CZR_Dialog {
public:
    explicit CZR_PreferencesDialog(CZR_AppPreferences* preferences);
    ~CZR_PreferencesDialog() override;

    int DoModal(CZR_Nib* nib, const char* windowName, zr::tb::WindowRef parent,
                int userValue) override;
    bool OnInitDialog() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;
    void SelectTab(int index);
    // The check the Updates pane's check-now button runs (the update server by default).
    void SetUpdateCheckerForTesting(ZR_UpdateChecker checker);

private:
    void LoadValues();
    void StoreValues();

    CZR_GeneralPrefsPane general;
    CZR_UpdatesPrefsPane updates;
    CZR_AppPreferences* preferences;
    CZR_ControlTab tab;
    // The nib the window came from, which also describes its panes.
    CZR_Nib* nib = nullptr;
};
