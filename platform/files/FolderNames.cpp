/*
 * Lists a folder's entries in a single readdir pass and hands each name and a folder flag to the
 * visitor, skipping "." and "..".
 */
#include "platform/files/FolderNames.h"

#include "platform/files/FileHandles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

namespace {

// Uses d_type when the file system fills it in. For DT_UNKNOWN, fstatat looks the name up in the
// open folder without following links, so a link to a folder and a failed lookup both count as not
// a folder.
bool IsFolderEntry(DIR* dir, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN) {
        return entry.d_type == DT_DIR;
    }
    // Some file systems leave the type to a lookup.
    struct stat info {};
    return fstatat(dirfd(dir), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(info.st_mode);
}

} // namespace

// UniqueDir owns the handle for the whole walk. The result is false only when opendir fails; a
// readdir error simply ends the loop.
bool ZR_ReadFolderNames(const std::string& folder, const ZR_FolderNameVisitor& visit) {
    const zr::files::UniqueDir dir(opendir(folder.c_str()));
    if (!dir) {
        return false;
    }
    while (const dirent* entry = readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        visit(entry->d_name, IsFolderEntry(dir.get(), *entry));
    }
    return true;
}
