/*
 * Maps canonical paths to small numeric ids in one process-wide intern table, and packs an id with
 * an object's device, inode and creation time into the opaque bytes of an FSRef. Resolving a
 * reference looks the id up again and stats that path. It is accepted only when device, inode and
 * creation time still match, so an object deleted and recreated at the same path is refused.
 * canonicalPath resolves the parent folders with realpath but keeps the leaf as named, so a link
 * at the leaf gets a reference of its own. relocatePath rewrites interned paths after a move so
 * that existing ids follow the item.
 */
#include "platform/files/FileRefs.h"

#include "platform/files/FileErrors.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/sysmacros.h>
#include <unordered_map>
#include <vector>

namespace zr::files {
namespace {

// unpackRef accepts the bytes only when their first word equals this value and the id is nonzero,
// so an all-zero FSRef is refused.
constexpr UInt32 kRefMagic = 0x5A524652; // "ZRFR"
// Ids below this are reserved. The table starts with this many slots and only fsRtDirID holds a
// path, so pathOfId gives an empty string for the others, and new paths get 16, 17 and so on.
constexpr UInt32 kFirstFreeId = 16;

// Two-way map between paths and ids, guarded by one mutex. byId is indexed by id and never
// shrinks; byPath gives the id of a path.
struct InternTable {
    std::mutex mutex;
    std::vector<std::string> byId;
    std::unordered_map<std::string, UInt32> byPath;

    InternTable() {
        byId.resize(kFirstFreeId);
        byId[fsRtDirID] = "/";
        byPath["/"] = fsRtDirID;
    }
};

// A function-local static is built once, on first use, so the root entry exists before any lookup.
InternTable& table() {
    static InternTable t;
    return t;
}

// Avoids a double slash: ("/", "a") gives "/a" and ("/x", "a") gives "/x/a".
std::string joinChild(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// realpath with a null buffer allocates the result; it is copied into out and then freed. A
// failure is mapped from errno.
OSErr realFolder(const std::string& path, std::string& out) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) {
        return ZR_OSErrFromErrno(errno);
    }
    out = real;
    free(real);
    return noErr;
}

} // namespace

namespace {

// Copies the statx fields into a struct stat. birth is in nanoseconds: 2 s and 5 ns give
// 2000000005. It is 0 when the mask lacks STATX_BTIME.
void fromStatx(const struct statx& sx, struct stat& st, UInt64& birth) {
    st = {};
    st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st.st_ino = sx.stx_ino;
    st.st_mode = sx.stx_mode;
    st.st_nlink = sx.stx_nlink;
    st.st_uid = sx.stx_uid;
    st.st_gid = sx.stx_gid;
    st.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
    st.st_size = static_cast<off_t>(sx.stx_size);
    st.st_blksize = static_cast<blksize_t>(sx.stx_blksize);
    st.st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
    st.st_atim = {static_cast<time_t>(sx.stx_atime.tv_sec), sx.stx_atime.tv_nsec};
    st.st_mtim = {static_cast<time_t>(sx.stx_mtime.tv_sec), sx.stx_mtime.tv_nsec};
    st.st_ctim = {static_cast<time_t>(sx.stx_ctime.tv_sec), sx.stx_ctime.tv_nsec};
    birth = (sx.stx_mask & STATX_BTIME)
                ? static_cast<UInt64>(sx.stx_btime.tv_sec) * 1000000000u + sx.stx_btime.tv_nsec
                : 0;
}

// Returns -1 with errno left as statx set it, or 0 after filling st and birth.
int statxInto(int dirFd, const char* name, int flags, struct stat& st, UInt64& birth) {
    struct statx sx;
    if (statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        return -1;
    }
    fromStatx(sx, st, birth);
    return 0;
}

} // namespace

// With AT_FDCWD an absolute path is used as given.
int statItem(const std::string& path, struct stat& st, UInt64& birth) {
    return statItemAt(AT_FDCWD, path.c_str(), st, birth);
}

// AT_EMPTY_PATH with an empty name stats the descriptor itself, which lets a caller check the
// object it actually opened.
int statOpenFile(int fd, struct stat& st, UInt64& birth) {
    return statxInto(fd, "", AT_EMPTY_PATH, st, birth);
}

// AT_SYMLINK_NOFOLLOW describes a link itself, as lstat does.
int statItemAt(int dirFd, const char* name, struct stat& st, UInt64& birth) {
    return statxInto(dirFd, name, AT_SYMLINK_NOFOLLOW, st, birth);
}

// paramErr for a null ref, errFSBadFSRef for wrong magic or a zero id, and fnfErr for an id that
// has no path, such as a reserved one.
OSErr refPath(const FSRef* ref, std::string& path, RefData& data) {
    if (!unpackRef(ref, data)) {
        return ref ? errFSBadFSRef : paramErr;
    }
    path = pathOfId(data.id);
    return path.empty() ? fnfErr : noErr;
}

// A birth of 0 on both sides matches, so where the file system keeps no creation time only device
// and inode tell objects apart.
bool refMatches(const RefData& data, const struct stat& st, UInt64 birth) {
    return static_cast<UInt64>(st.st_dev) == data.dev &&
           static_cast<UInt64>(st.st_ino) == data.ino && birth == data.birth;
}

// Relative paths and embedded NULs get paramErr. Trailing slashes are stripped, so "/a/b//"
// becomes "/a/b". A leaf of "." or ".." is resolved whole, and a leaf over 255 bytes gets
// bdNamErr. Otherwise only the parent goes through realpath, so it must exist: with /tmp/link
// pointing to /var, "/tmp/link/x" becomes "/var/x".
OSErr canonicalPath(const std::string& in, std::string& out) {
    if (in.empty() || in[0] != '/' || in.find('\0') != std::string::npos) {
        return paramErr;
    }
    std::string path = in;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    if (path == "/") {
        out = "/";
        return noErr;
    }
    const size_t slash = path.rfind('/');
    const std::string leaf = path.substr(slash + 1);
    if (leaf == "." || leaf == "..") {
        return realFolder(path, out);
    }
    if (leaf.size() > 255) {
        return bdNamErr;
    }
    std::string folder;
    // For "/a" the slash is at 0, so the folder is "/" and the result is "/a".
    OSErr err = realFolder(slash == 0 ? "/" : path.substr(0, slash), folder);
    if (err != noErr) {
        return err;
    }
    out = joinChild(folder, leaf);
    return noErr;
}

// "/a/b" gives "/a". "/a" gives "/" because its slash is at 0, and a string with no slash also
// gives "/".
std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

// Lookup and insert happen under one lock, so two threads interning the same path get the same id.
// A new id is byId's size, one past the last id.
UInt32 internPath(const std::string& path) {
    InternTable& t = table();
    std::lock_guard lock(t.mutex);
    auto found = t.byPath.find(path);
    if (found != t.byPath.end()) {
        return found->second;
    }
    const auto id = static_cast<UInt32>(t.byId.size());
    t.byId.push_back(path);
    t.byPath.emplace(path, id);
    return id;
}

std::string pathOfId(UInt32 id) {
    InternTable& t = table();
    std::lock_guard lock(t.mutex);
    // An out-of-range id gives an empty string, which callers treat as not found.
    return id < t.byId.size() ? t.byId[id] : std::string();
}

// Entries are collected first because byPath cannot be changed while the loop walks it. The "/" in
// the prefix keeps moving "/a" from catching "/ab". Moving "/a" to "/b" turns "/a/c" into "/b/c"
// and keeps its id.
void relocatePath(const std::string& from, const std::string& to) {
    InternTable& t = table();
    std::lock_guard lock(t.mutex);
    const std::string prefix = from + "/";
    std::vector<std::pair<std::string, UInt32>> moved;
    for (const auto& [path, id] : t.byPath) {
        if (path == from || path.starts_with(prefix)) {
            moved.emplace_back(path, id);
        }
    }
    for (const auto& [path, id] : moved) {
        std::string target = to + path.substr(from.size());
        t.byPath.erase(path);
        t.byId[id] = target;
        t.byPath[target] = id;
    }
}

// All 80 bytes are zeroed first, so the bytes after RefData are always zero.
void packRef(const std::string& path, const struct stat& st, UInt64 birth, FSRef* ref) {
    RefData data;
    data.magic = kRefMagic;
    data.id = internPath(path);
    data.dev = static_cast<UInt64>(st.st_dev);
    data.ino = static_cast<UInt64>(st.st_ino);
    data.birth = birth;
    std::memset(ref, 0, sizeof(*ref));
    std::memcpy(ref->hidden, &data, sizeof(data));
}

// The bytes are copied out rather than cast because hidden gives no alignment for the UInt64
// fields.
bool unpackRef(const FSRef* ref, RefData& data) {
    if (!ref) {
        return false;
    }
    std::memcpy(&data, ref->hidden, sizeof(data));
    return data.magic == kRefMagic && data.id != 0;
}

// statItem does not follow links, so a link gets its own reference, and isDirectory is false for a
// link to a folder.
OSErr makeRef(const std::string& path, FSRef* ref, Boolean* isDirectory) {
    struct stat st;
    UInt64 birth = 0;
    if (statItem(path, st, birth) != 0) {
        return ZR_OSErrFromErrno(errno);
    }
    packRef(path, st, birth, ref);
    if (isDirectory) {
        *isDirectory = S_ISDIR(st.st_mode);
    }
    return noErr;
}

// st may be null; a local struct is used then. A missing path and a changed object both give
// fnfErr. On success st holds the lstat data of the object.
OSErr resolveRef(const FSRef* ref, std::string& path, struct stat* st, UInt64* birthOut) {
    RefData data;
    if (!unpackRef(ref, data)) {
        return ref ? errFSBadFSRef : paramErr;
    }
    path = pathOfId(data.id);
    struct stat local;
    struct stat& s = st ? *st : local;
    UInt64 birth = 0;
    if (path.empty() || statItem(path, s, birth) != 0) {
        return fnfErr;
    }
    if (!refMatches(data, s, birth)) {
        return fnfErr;
    }
    if (birthOut) {
        *birthOut = birth;
    }
    return noErr;
}

// Numbers devices in the order they are first seen: the first gives -100 and the second -101. The
// modulo keeps the result within SInt16, since -100 - 29999 = -30099.
FSVolumeRefNum volumeOfDevice(dev_t dev) {
    static std::mutex mutex;
    static std::vector<dev_t> devices;
    std::lock_guard lock(mutex);
    size_t i = 0;
    while (i < devices.size() && devices[i] != dev) {
        ++i;
    }
    if (i == devices.size()) {
        devices.push_back(dev);
    }
    return static_cast<FSVolumeRefNum>(-100 - static_cast<int>(i % 30000));
}

} // namespace zr::files
