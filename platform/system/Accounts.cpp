/*
 * Looks up users and groups by name or id through the reentrant passwd and group calls. Each
 * lookup runs through Find, which retries with a doubled buffer while the system reports ERANGE.
 * Separately, statvfs tells whether a path's file system is read-only, and lstat gives an item's
 * inode.
 */
#include "platform/system/Accounts.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <vector>

namespace zr::platform {

namespace {

// Calls a reentrant lookup with a buffer that grows while the system asks for more.
template <class Entry, class Lookup> std::optional<Entry> Find(Lookup lookup) {
    std::vector<char> storage(1024);
    Entry entry{};
    Entry* found = nullptr;
    for (;;) {
        const int error = lookup(&entry, storage.data(), storage.size(), &found);
        // Any result but ERANGE ends the loop, and so does a buffer already over 1 MiB, so the
        // largest try is 2 MiB (1 KiB doubled eleven times).
        if (error != ERANGE || storage.size() > (1u << 20)) {
            break;
        }
        storage.resize(storage.size() * 2);
    }
    // The error is not kept: a missing entry and a failed lookup both give nullopt.
    if (found == nullptr) {
        return std::nullopt;
    }
    return entry;
}

} // namespace

std::optional<std::uint32_t> UserIdOfName(const std::string& name) {
    const auto entry = Find<passwd>([&](passwd* e, char* b, size_t n, passwd** r) {
        return getpwnam_r(name.c_str(), e, b, n, r);
    });
    return entry ? std::optional<std::uint32_t>(entry->pw_uid) : std::nullopt;
}

std::optional<std::uint32_t> GroupIdOfName(const std::string& name) {
    const auto entry = Find<group>([&](group* e, char* b, size_t n, group** r) {
        return getgrnam_r(name.c_str(), e, b, n, r);
    });
    return entry ? std::optional<std::uint32_t>(entry->gr_gid) : std::nullopt;
}

std::optional<std::string> UserNameOfId(std::uint32_t id) {
    // The name is copied inside the lookup because pw_name points into Find's buffer, which is
    // gone once Find returns; the id lookups need no copy, since the ids are plain numbers.
    std::optional<std::string> name;
    (void)Find<passwd>([&](passwd* e, char* b, size_t n, passwd** r) {
        const int error = getpwuid_r(id, e, b, n, r);
        if (error == 0 && *r != nullptr) {
            name = e->pw_name;
        }
        return error;
    });
    return name;
}

std::optional<std::string> GroupNameOfId(std::uint32_t id) {
    std::optional<std::string> name;
    (void)Find<group>([&](group* e, char* b, size_t n, group** r) {
        const int error = getgrgid_r(id, e, b, n, r);
        if (error == 0 && *r != nullptr) {
            name = e->gr_name;
        }
        return error;
    });
    return name;
}

std::optional<bool> IsReadOnlyFileSystem(const std::string& path) {
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return (info.f_flag & ST_RDONLY) != 0;
}

} // namespace zr::platform

namespace zr::platform {

bool InodeOf(const std::string& path, std::uint64_t& inode) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        return false;
    }
    inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

} // namespace zr::platform
