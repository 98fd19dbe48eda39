// The authoring program's preferences file as another program or a hand edit may have left it:
// loading must keep each recent list within its limit and free of duplicates, what was loaded
// must come back the same after a save, and a file that could not be read is kept aside.
#include "authoring/ZR_AppPreferences.h"
#include "platform/files/Preferences.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdlib.h>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr const char* kDomain = "com.orvane.vintrel";

std::string gFolder;

void RemoveFolder() {
    std::error_code ec;
    std::filesystem::remove_all(gFolder, ec);
}

// The process's own configuration folder, so no real preferences are read or replaced.
std::string ConfigFile() {
    static const std::string file = [] {
        gFolder = (std::filesystem::temp_directory_path() / "app_prefs.XXXXXX").string();
        if (!mkdtemp(gFolder.data()) || setenv("XDG_CONFIG_HOME", gFolder.c_str(), 1) != 0)
            std::abort();
        std::atexit(RemoveFolder);
        return zr::prefs::DomainFilePath(kDomain, zr::prefs::User::Current);
    }();
    return file;
}

std::vector<std::string> Entries(const CZR_RecentList& list) {
    std::vector<std::string> out;
    for (int i = 0; list.GetAt(i); ++i)
        out.push_back(list.GetAt(i)->text);
    return out;
}

void CheckList(const CZR_RecentList& list) {
    const std::vector<std::string> entries = Entries(list);
    if (entries.size() > list.GetLimit())
        std::abort();
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t j = i + 1; j < entries.size(); ++j)
            if (strcasecmp(entries[i].c_str(), entries[j].c_str()) == 0)
                std::abort();
}

bool SameFields(const CZR_AppPreferences& a, const CZR_AppPreferences& b) {
    return a.main_window_x == b.main_window_x && a.main_window_y == b.main_window_y &&
           a.main_window_width == b.main_window_width &&
           a.main_window_height == b.main_window_height &&
           a.settings_window_x == b.settings_window_x &&
           a.settings_window_y == b.settings_window_y &&
           a.settings_window_width == b.settings_window_width &&
           a.settings_window_height == b.settings_window_height &&
           a.settings_window_visible == b.settings_window_visible &&
           a.project_command == b.project_command &&
           a.display_full_settings_path == b.display_full_settings_path &&
           a.always_overwrite == b.always_overwrite &&
           a.check_software_updates == b.check_software_updates &&
           a.warn_tiger_version == b.warn_tiger_version &&
           a.recent_projects.GetLimit() == b.recent_projects.GetLimit() &&
           a.recent_swf.GetLimit() == b.recent_swf.GetLimit() &&
           Entries(a.recent_projects) == Entries(b.recent_projects) &&
           Entries(a.recent_swf) == Entries(b.recent_swf);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = ConfigFile();
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out)
            std::abort();
    }
    CZR_AppPreferences loaded;
    if (!loaded.Load())
        return 0;
    CheckList(loaded.recent_projects);
    CheckList(loaded.recent_swf);
    // A damaged file is never saved over: it is kept, byte for byte, beside the new one.
    if (!loaded.Save())
        std::abort();
    if (!loaded.damaged_file_kept_as.empty()) {
        std::ifstream kept(loaded.damaged_file_kept_as, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(kept)),
                                std::istreambuf_iterator<char>());
        if (bytes != std::string(reinterpret_cast<const char*>(data), size))
            std::abort();
        std::filesystem::remove(loaded.damaged_file_kept_as);
    }
    CZR_AppPreferences again;
    if (!again.Load() || !SameFields(loaded, again))
        std::abort();
    return 0;
}
