/*
 * Finds and loads the program's late-loaded modules by file name from a list of folders kept in
 * one process-wide state behind a mutex. AddModuleFolder and SetModuleFoldersForTesting change
 * that state, and OpenOwnModule reads it under the same lock on every call, so a change affects
 * only loads made after it.
 */
#include "platform/system/OwnModules.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace zr::platform {
namespace {

namespace fs = std::filesystem;

struct ModuleState {
    std::mutex lock;
    std::vector<std::string> folders;
    // Once set, folders replaces the default list outright, and folders added with AddModuleFolder
    // are then ignored.
    bool foldersSet = false;
    std::vector<std::string> addedFolders;
};

ModuleState& Modules() {
    static ModuleState state;
    return state;
}

// The executable's own folder comes first, then the Frameworks folder beside it, then the added
// folders in the order they were added; if /proc/self/exe cannot be read, only the added folders
// remain.
std::vector<std::string> DefaultFolders(const std::vector<std::string>& added) {
    std::vector<std::string> folders;
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        folders.push_back(exe.parent_path().string());
        folders.push_back((exe.parent_path() / ".." / "Frameworks").string());
    }
    folders.insert(folders.end(), added.begin(), added.end());
    return folders;
}

} // namespace

void AddModuleFolder(std::string folder) {
    ModuleState& state = Modules();
    std::lock_guard hold(state.lock);
    state.addedFolders.push_back(std::move(folder));
}

void SetModuleFoldersForTesting(std::vector<std::string> folders) {
    ModuleState& state = Modules();
    std::lock_guard hold(state.lock);
    state.folders = std::move(folders);
    state.foldersSet = true;
}

LateLibrary OpenOwnModule(const char* fileName) {
    ModuleState& state = Modules();
    std::lock_guard hold(state.lock);
    const std::vector<std::string> folders =
        state.foldersSet ? state.folders : DefaultFolders(state.addedFolders);
    std::string problems;
    for (const std::string& folder : folders) {
        const fs::path path = fs::path(folder) / fileName;
        std::error_code missing;
        // A folder without the file is skipped quietly; only files that exist but fail to load
        // contribute a message to problems.
        if (!fs::is_regular_file(path, missing)) {
            continue;
        }
        LateLibrary module(path.string());
        if (module.Complete()) {
            return module;
        }
        problems += (problems.empty() ? "" : "; ") + module.Error();
    }
    // The result's message is either every load error joined by "; " or, when no folder held the
    // file, a not-found message naming it.
    return LateLibrary::Unavailable(problems.empty() ? std::string(fileName) + " was not found"
                                                     : problems);
}

} // namespace zr::platform
