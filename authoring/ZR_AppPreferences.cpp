/*
 * Keeps the application's settings in the current user's preference store. Tables pair each key
 * with a member pointer, so reading, merging and writing walk the same rows. Load reads every key,
 * then NoteSynced takes a snapshot of the values and list limits. Save holds the store's lock and
 * opens the store again; once a snapshot exists, each field unchanged since the snapshot takes the
 * stored value, and then every key is written back. Only a save that wrote every key and closed
 * well takes a new snapshot.
 */
#include "authoring/ZR_AppPreferences.h"

#include "foundation/ZR_Preferences.h"
#include "platform/files/Preferences.h"

#include <chrono>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

namespace {

constexpr const char* kDomain = "com.orvane.vintrel";
constexpr int kScopeCurrentUser = 1;
// Another run's save holds the store's lock for milliseconds; a run stopped or hung while holding
// it must not freeze this one's windows at open, save and quit.
constexpr std::chrono::milliseconds kLockPatience{1000};

// Adding a row to the table is enough for a number to be read, merged and saved; FlagKey rows work
// the same way.
struct NumberKey {
    const char* key;
    int ZR_AppSettings::*field;
};

// Signed, so a window left on a screen above or left of the main one keeps its place.
constexpr NumberKey kWindowKeys[] = {
    {"main_window_x", &ZR_AppSettings::main_window_x},
    {"main_window_y", &ZR_AppSettings::main_window_y},
    {"main_window_width", &ZR_AppSettings::main_window_width},
    {"main_window_height", &ZR_AppSettings::main_window_height},
    {"settings_window_x", &ZR_AppSettings::settings_window_x},
    {"settings_window_y", &ZR_AppSettings::settings_window_y},
    {"settings_window_width", &ZR_AppSettings::settings_window_width},
    {"settings_window_height", &ZR_AppSettings::settings_window_height},
};

struct FlagKey {
    const char* key;
    bool ZR_AppSettings::*field;
};

constexpr FlagKey kFlagKeys[] = {
    {"settings_window_visible", &ZR_AppSettings::settings_window_visible},
    {"display_full_settings_path", &ZR_AppSettings::display_full_settings_path},
    {"check_software_updates", &ZR_AppSettings::check_software_updates},
    {"warn_tiger_version", &ZR_AppSettings::warn_tiger_version},
    {"always_overwrite", &ZR_AppSettings::always_overwrite},
};

constexpr const char* kRecentProjectsKey = "recent_projects";
constexpr const char* kRecentSwfKey = "recent_swf";
constexpr const char* kProjectCommandKey = "project_command";

// Indexed by project_command.
constexpr const char* kProjectCommandWords[] = {"new_from_swf", "new", "open"};
// Room for 64 characters and the terminating null.
constexpr int kProjectCommandTextSize = 65;

void ReadProjectCommand(const CZR_Preferences& store, int& field) {
    char text[kProjectCommandTextSize] = {};
    if (!store.GetString(kProjectCommandKey, text, sizeof text))
        return;
    // The match is exact: a stored "open" gives 2, while "Open", any other word or a missing key
    // leaves the field as it was.
    for (int i = 0; i < int(std::size(kProjectCommandWords)); ++i) {
        if (std::strcmp(text, kProjectCommandWords[i]) == 0) {
            field = i;
            return;
        }
    }
}

void ReadSettings(const CZR_Preferences& store, ZR_AppSettings& settings) {
    for (const NumberKey& entry : kWindowKeys) {
        int32_t value = 0;
        if (store.GetLong(entry.key, &value))
            settings.*entry.field = value;
    }
    for (const FlagKey& entry : kFlagKeys)
        store.GetBool(entry.key, &(settings.*entry.field));
    ReadProjectCommand(store, settings.project_command);
}

template <typename T>
void TakeUnchanged(T ZR_AppSettings::*field, ZR_AppSettings& mine, const ZR_AppSettings& synced,
                   const ZR_AppSettings& stored) {
    // Worked case: the snapshot and this record both hold main_window_x 50 and another run stored
    // 300, so the field becomes 300 and Save writes 300; had this run moved the window to 120, it
    // would keep 120.
    if (mine.*field == synced.*field)
        mine.*field = stored.*field;
}

void TakeStoredList(const CZR_Preferences& store, const char* key, CZR_RecentList& list,
                    unsigned syncedLimit) {
    CZR_RecentList stored;
    // The stored list starts with this list's limit, so stored.GetLimit() differs from it only
    // when Load set another.
    stored.SetLimit(list.GetLimit());
    stored.Load(store, key);
    // A limit this run has not changed since the snapshot follows the stored one; a limit it did
    // change is kept.
    if (list.GetLimit() == syncedLimit)
        list.SetLimit(stored.GetLimit());
    list.MergeStored(stored);
}

} // namespace

bool CZR_AppPreferences::Load() {
    CZR_Preferences store;
    const zr::prefs::SyncResult opened = store.Open(kDomain, kScopeCurrentUser);
    // This runs before the check, so a set-aside name is kept even when the open fails.
    KeepSetAsideName(opened);
    if (!opened)
        return false;
    ReadSettings(store, *this);
    // The settings window counts as placed only when the store holds its x key.
    if (int32_t x = 0; store.GetLong("settings_window_x", &x))
        settings_window_placed = true;
    recent_projects.Load(store, kRecentProjectsKey);
    recent_swf.Load(store, kRecentSwfKey);
    (void)store.Close();
    NoteSynced();
    return true;
}

void CZR_AppPreferences::TakeStored(const CZR_Preferences& store) {
    // The copy starts from this record, so a key missing from the store reads as this record's own
    // value and the merge leaves that field alone.
    ZR_AppSettings stored = *this;
    ReadSettings(store, stored);
    for (const NumberKey& entry : kWindowKeys)
        TakeUnchanged(entry.field, *this, syncedSettings, stored);
    for (const FlagKey& entry : kFlagKeys)
        TakeUnchanged(entry.field, *this, syncedSettings, stored);
    TakeUnchanged(&ZR_AppSettings::project_command, *this, syncedSettings, stored);
    TakeStoredList(store, kRecentProjectsKey, recent_projects, syncedProjectsLimit);
    TakeStoredList(store, kRecentSwfKey, recent_swf, syncedSwfLimit);
}

void CZR_AppPreferences::NoteSynced() {
    synced = true;
    syncedSettings = *this;
    syncedProjectsLimit = recent_projects.GetLimit();
    syncedSwfLimit = recent_swf.GetLimit();
    recent_projects.ForgetAdded();
    recent_swf.ForgetAdded();
}

bool CZR_AppPreferences::Save() {
    // Held from reading the stored values again to writing them, so that no other run's save
    // falls between. Where the file system has no locks, the merge still narrows the window.
    const zr::prefs::DomainLock lock(kDomain, zr::prefs::User::Current, kLockPatience);
    // The lock's error is kept first, so a save that stops at the lock reports why.
    save_error = lock.error();
    CZR_Preferences store;
    if (!lock.usable())
        return false;
    const zr::prefs::SyncResult opened = store.Open(kDomain, kScopeCurrentUser);
    KeepSetAsideName(opened);
    if (!opened) {
        save_error = opened.error;
        return false;
    }
    if (synced)
        TakeStored(store);
    bool written = true;
    // &= keeps going after a failed key: every key is still attempted, and one failure marks the
    // whole save failed.
    for (const NumberKey& entry : kWindowKeys)
        written &= store.SetLong(entry.key, this->*entry.field);
    written &= recent_projects.Save(store, kRecentProjectsKey);
    written &= recent_swf.Save(store, kRecentSwfKey);
    for (const FlagKey& entry : kFlagKeys)
        written &= store.SetBool(entry.key, this->*entry.field);
    // An out-of-range project_command writes no word, so whatever the store held stays.
    if (project_command >= 0 && project_command < int(std::size(kProjectCommandWords)))
        written &= store.SetString(kProjectCommandKey, kProjectCommandWords[project_command]);
    const zr::prefs::SyncResult synchronized = store.Close();
    save_error = synchronized.error;
    KeepSetAsideName(synchronized);
    // After a failed save the values taken in count as this record's own: the next save writes
    // them rather than lose a change of its own.
    if (!written || !synchronized)
        return false;
    NoteSynced();
    return true;
}

void CZR_AppPreferences::KeepSetAsideName(const zr::prefs::SyncResult& synced) {
    // Kept until the quit tells it, whichever save set the damaged file aside.
    if (!synced.setAsideFile.empty())
        damaged_file_kept_as = synced.setAsideFile;
}

void CZR_AppPreferences::ClearRecentLists() {
    recent_projects.Clear();
    recent_swf.Clear();
}

CZR_AppPreferences& ZR_GetAppPreferences() {
    // Built on the first call; C++ makes that construction happen once, even with several threads.
    static CZR_AppPreferences preferences;
    return preferences;
}
