#pragma once

// The authoring application's user settings: loaded at start, changed by the main window, the
// project selector and the preferences dialog, saved when they change and at quit.
//
// Several runs of the program share the stored settings. A save reads them again and writes them
// under the store's lock: a value this record has not changed since it last read or wrote them
// takes the stored one, which another run may have saved meanwhile, and the recent lists are
// merged (see CZR_RecentList::MergeStored). A record that never read them saves every value.

#include "authoring/ZR_RecentList.h"

#include <string>

class CZR_Preferences;
namespace zr::prefs {
struct SyncResult;
}

// The settings that are single values.
struct ZR_AppSettings {
    // project_command values.
    enum { kNewFromSwf = 0, kNew = 1, kOpen = 2 };

    int main_window_x = 50;
    int main_window_y = 50;
    int main_window_width = 400;
    int main_window_height = 400;
    int settings_window_x = 100;
    int settings_window_y = 100;
    int settings_window_width = 400;
    int settings_window_height = 400;
    bool settings_window_visible = true;
    int project_command = kNewFromSwf;
    bool display_full_settings_path = true;
    bool always_overwrite = false;
    bool check_software_updates = true;
    bool warn_tiger_version = true;
};

class CZR_AppPreferences : public ZR_AppSettings {
public:
    // Keys missing or holding another kind of value leave their fields as they are; false (and
    // nothing read) when the store cannot be opened.
    [[nodiscard]] bool Load();
    // False when the store cannot be opened, locked or written (save_error tells why); what was
    // stored before then stays. Waits about a second at most for another run that holds the
    // store's lock; where the file system offers no locks, saves without one.
    [[nodiscard]] bool Save();
    // Both recent lists emptied, their limits back to 5.
    void ClearRecentLists();

    CZR_RecentList recent_projects;
    CZR_RecentList recent_swf;
    // Not stored: whether Load found the settings window's place, which the user chose.
    bool settings_window_placed = false;
    // Not stored: where a Save kept a damaged settings file it replaced; empty when there was
    // none.
    std::string damaged_file_kept_as;
    // Not stored: why the last Save failed, an errno value (EWOULDBLOCK: another run held the
    // store's lock past the wait); 0 after a save that succeeded or for a reason unknown.
    int save_error = 0;

private:
    void TakeStored(const CZR_Preferences& store);
    void NoteSynced();
    void KeepSetAsideName(const zr::prefs::SyncResult& synced);

    // Whether the record has read or written the store, and what it held then.
    bool synced = false;
    ZR_AppSettings syncedSettings;
    unsigned syncedProjectsLimit = 0;
    unsigned syncedSwfLimit = 0;
};

// The one record of the running program (built on first use).
CZR_AppPreferences& ZR_GetAppPreferences();
