#include "authoring/ZR_AppPreferences.h"

#include "foundation/ZR_Preferences.h"

#include <cstring>
#include <iterator>
#include <string>
#include <utility>

namespace {

constexpr const char* kDomain = "com.orvane.vintrel";
constexpr int kScopeCurrentUser = 1;

struct NumberKey {
    const char* key;
    int CZR_AppPreferences::*field;
};

// Signed, so a window left on a screen above or left of the main one keeps its place.
constexpr NumberKey kWindowKeys[] = {
    {"main_window_x", &CZR_AppPreferences::main_window_x},
    {"main_window_y", &CZR_AppPreferences::main_window_y},
    {"main_window_width", &CZR_AppPreferences::main_window_width},
    {"main_window_height", &CZR_AppPreferences::main_window_height},
    {"settings_window_x", &CZR_AppPreferences::settings_window_x},
    {"settings_window_y", &CZR_AppPreferences::settings_window_y},
    {"settings_window_width", &CZR_AppPreferences::settings_window_width},
    {"settings_window_height", &CZR_AppPreferences::settings_window_height},
};

struct FlagKey {
    const char* key;
    bool CZR_AppPreferences::*field;
};

constexpr FlagKey kFlagKeys[] = {
    {"display_full_settings_path", &CZR_AppPreferences::display_full_settings_path},
    {"check_software_updates", &CZR_AppPreferences::check_software_updates},
    {"warn_tiger_version", &CZR_AppPreferences::warn_tiger_version},
    {"always_overwrite", &CZR_AppPreferences::always_overwrite},
};

constexpr const char* kVisibleKey = "settings_window_visible";
constexpr const char* kRecentProjectsKey = "recent_projects";
constexpr const char* kRecentSwfKey = "recent_swf";
constexpr const char* kProjectCommandKey = "project_command";

// Indexed by project_command.
constexpr const char* kProjectCommandWords[] = {"new_from_swf", "new", "open"};
constexpr int kProjectCommandTextSize = 65;

void ReadProjectCommand(const CZR_Preferences& store, int& field) {
    char text[kProjectCommandTextSize] = {};
    if (!store.GetString(kProjectCommandKey, text, sizeof text))
        return;
    for (int i = 0; i < int(std::size(kProjectCommandWords)); ++i) {
        if (std::strcmp(text, kProjectCommandWords[i]) == 0) {
            field = i;
            return;
        }
    }
}

} // namespace

bool CZR_AppPreferences::Load() {
    CZR_Preferences store;
    if (!store.Open(kDomain, kScopeCurrentUser))
        return false;
    for (const NumberKey& entry : kWindowKeys) {
        int32_t value = 0;
        if (!store.GetLong(entry.key, &value))
            continue;
        this->*entry.field = value;
        if (entry.field == &CZR_AppPreferences::settings_window_x)
            settings_window_placed = true;
    }
    store.GetBool(kVisibleKey, &settings_window_visible);
    recent_projects.Load(store, kRecentProjectsKey);
    recent_swf.Load(store, kRecentSwfKey);
    for (const FlagKey& entry : kFlagKeys)
        store.GetBool(entry.key, &(this->*entry.field));
    ReadProjectCommand(store, project_command);
    store.Close();
    return true;
}

bool CZR_AppPreferences::Save() {
    CZR_Preferences store;
    if (!store.Open(kDomain, kScopeCurrentUser))
        return false;
    bool written = true;
    for (const NumberKey& entry : kWindowKeys)
        written &= store.SetLong(entry.key, this->*entry.field);
    written &= store.SetBool(kVisibleKey, settings_window_visible);
    written &= recent_projects.Save(store, kRecentProjectsKey);
    written &= recent_swf.Save(store, kRecentSwfKey);
    for (const FlagKey& entry : kFlagKeys)
        written &= store.SetBool(entry.key, this->*entry.field);
    if (project_command >= 0 && project_command < int(std::size(kProjectCommandWords)))
        written &= store.SetString(kProjectCommandKey, kProjectCommandWords[project_command]);
    const bool synchronized = store.Close();
    // Kept until the quit tells it, whichever save set the damaged file aside.
    if (std::string keptAs = zr::prefs::TakeSetAsideFile(kDomain, zr::prefs::User::Current);
        !keptAs.empty())
        damaged_file_kept_as = std::move(keptAs);
    return written && synchronized;
}

void CZR_AppPreferences::ClearRecentLists() {
    recent_projects.Clear();
    recent_swf.Clear();
}

CZR_AppPreferences& ZR_GetAppPreferences() {
    static CZR_AppPreferences preferences;
    return preferences;
}
