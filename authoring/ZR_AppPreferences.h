#pragma once

// The authoring application's user settings: loaded at start, changed by the main window, the
// project selector and the preferences dialog, saved when they change and at quit.

#include "authoring/ZR_RecentList.h"

#include <string>

class CZR_AppPreferences {
public:
    // project_command values.
    enum { kNewFromSwf = 0, kNew = 1, kOpen = 2 };

    // Keys missing or holding another kind of value leave their fields as they are; false (and
    // nothing read) when the store cannot be opened.
    [[nodiscard]] bool Load();
    // False when the store cannot be opened or written; what was stored before then stays.
    [[nodiscard]] bool Save();
    // Both recent lists emptied, their limits back to 5.
    void ClearRecentLists();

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
    CZR_RecentList recent_projects;
    CZR_RecentList recent_swf;
    bool always_overwrite = false;
    bool check_software_updates = true;
    bool warn_tiger_version = true;
    // Not stored: whether Load found the settings window's place, which the user chose.
    bool settings_window_placed = false;
    // Not stored: where a Save kept a damaged settings file it replaced; empty when there was
    // none.
    std::string damaged_file_kept_as;
};

// The one record of the running program (built on first use).
CZR_AppPreferences& ZR_GetAppPreferences();
