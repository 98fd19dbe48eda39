/*
 * Copies a file, link or folder from one folder into another, reaching items by name through
 * descriptors of their open parent folders rather than by full path. ZR_FSCopyItem copies one item
 * under a new name. ZR_FSCopyFolderItems copies every entry of one folder, one level deep and in
 * name order, and hands each result to a visitor. For a folder, copyEntry only creates an
 * owner-only folder with the source's attributes and records the source's mode and times in the
 * item's stamp, which ZR_FSFinishFolderCopy applies later. A shared map from (device, inode) to
 * copied path lets further names of a multiply linked file become hard links to its first copy.
 */
#include "platform/files/FileHandles.h"
#include "platform/files/FileManager.h"
#include "platform/files/FileMeta.h"
#include "platform/files/FileRefs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

using namespace zr::files;

namespace {

// Largest count given to one copy_file_range call, 1 GiB, so a larger file takes several calls and
// the count always fits a size_t.
constexpr size_t kKernelCopyChunk = 1u << 30;

// Joins without doubling the slash at the root: ("/", "a") gives "/a", ("/x", "a") gives "/x/a".
std::string childPath(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// An open folder of a copy. Items are reached through the descriptor; the path only names
// them to the fault hook, to references and to calls that have no descriptor form.
struct Folder {
    UniqueFd fd;
    std::string path;
    // Status from resolving the reference; newItemGroup reads the set-group-id bit and the group
    // from it.
    struct stat st {};
};

// O_NOFOLLOW makes a link at the final component fail instead of opening its target. O_PATH opens,
// used for a copy's parent and destination, skip the Open fault hook; the O_RDONLY open of a
// folder to be listed consults it.
OSErr openFolder(const FSRef* ref, int flags, Folder& folder) {
    OSErr err = resolveRef(ref, folder.path, &folder.st);
    if (err != noErr) {
        return err;
    }
    if (!S_ISDIR(folder.st.st_mode)) {
        return errFSNotAFolder;
    }
    if (int fault = flags == O_PATH ? 0 : injectedFault(ZR_FileOp::Open, folder.path)) {
        return ZR_OSErrFromErrno(fault);
    }
    folder.fd.reset(open(folder.path.c_str(), flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return folder.fd.valid() ? noErr : ZR_OSErrFromErrno(errno);
}

// Asks the hook about the child's path only when a hook is set, so the path is not built
// otherwise.
int faultAt(ZR_FileOp op, const Folder& folder, const std::string& name) {
    return faultHookSet() ? injectedFault(op, childPath(folder.path, name)) : 0;
}

// Errors meaning attributes are unsupported or not accessible here; copyAttributes treats them as
// nothing to copy.
bool ignorableAttributeError(int err) {
    return err == ENOTSUP || err == EPERM || err == EACCES;
}

// Where extended attributes are read or written: an open descriptor, or for a link (which
// cannot be opened) its path.
struct AttributeSite {
    // Negative when the site is a path; each call then uses the l-prefixed form, which acts on a
    // link itself rather than on its target.
    int fd;
    std::string path;

    ssize_t list(char* names, size_t size) const {
        return fd >= 0 ? flistxattr(fd, names, size) : llistxattr(path.c_str(), names, size);
    }
    ssize_t get(const char* name, void* value, size_t size) const {
        return fd >= 0 ? fgetxattr(fd, name, value, size)
                       : lgetxattr(path.c_str(), name, value, size);
    }
    int set(const char* name, const void* value, size_t size) const {
        return fd >= 0 ? fsetxattr(fd, name, value, size, 0)
                       : lsetxattr(path.c_str(), name, value, size, 0);
    }
};

// One instance copies many entries, sharing the caller's buffer and its own attribute buffers; its
// user and group are the process's effective ids, read when it is constructed.
class Copier {
public:
    Copier(std::span<UInt8> buffer, bool wantRefs, ZR_FSLinkedCopies* linked)
        : buffer_(buffer), wantRefs_(wantRefs), linked_(linked) {}

    // Copies `name` of `from` into `to` as `newName`; `type` is the folder entry's type
    // (DT_UNKNOWN when the folder listing did not say).
    void copyEntry(const Folder& from, const std::string& name, unsigned char type,
                   const Folder& to, const std::string& newName, ZR_FSCopiedItem& item);

private:
    OSErr copyFile(const Folder& from, const std::string& name, const Folder& to,
                   const std::string& newName, ZR_FSCopiedItem& item);
    OSErr linkToEarlierCopy(const struct stat& st, const Folder& to, const std::string& newName,
                            ZR_FSCopiedItem& item);
    OSErr copyLink(const Folder& from, const std::string& name, const struct stat& st,
                   const Folder& to, const std::string& newName);
    OSErr makeFolder(const Folder& from, const std::string& name, const struct stat& st,
                     const Folder& to, const std::string& newName, ZR_FSCopiedItem& item);
    OSErr copyData(int in, int out, UInt64 size);
    OSErr copyAttributes(const AttributeSite& from, const AttributeSite& to);
    void setOwner(int fd, const Folder& to, const std::string& newName, const struct stat& st,
                  int flags) const;
    // The group a new item gets without chown: the folder's own group when the folder has
    // set-group-id, else the process's effective group.
    gid_t newItemGroup(const Folder& to) const {
        return (to.st.st_mode & S_ISGID) ? to.st.st_gid : group_;
    }

    std::span<UInt8> buffer_;
    bool wantRefs_;
    // Maps (device, inode) of copied multiply linked files to their copy's path; null turns
    // hard-link keeping off.
    ZR_FSLinkedCopies* linked_;
    uid_t user_ = geteuid();
    gid_t group_ = getegid();
    // Grown on ERANGE by copyAttributes and kept at that size for later items.
    std::vector<char> names_ = std::vector<char>(1024);
    std::vector<char> value_ = std::vector<char>(1024);
};

// A listing type of DT_REG goes straight to copyFile, which checks the type again on the open
// descriptor. Any other type, DT_UNKNOWN included, is stat'ed without following links to choose
// file, folder or link. A folder's source reference is packed whether or not references are
// wanted.
void Copier::copyEntry(const Folder& from, const std::string& name, unsigned char type,
                       const Folder& to, const std::string& newName, ZR_FSCopiedItem& item) {
    item.name = name;
    if (type == DT_REG) {
        item.status = copyFile(from, name, to, newName, item);
        return;
    }
    struct stat st;
    UInt64 birth = 0;
    if (statItemAt(from.fd.get(), name.c_str(), st, birth) != 0) {
        item.status = ZR_OSErrFromErrno(errno);
        return;
    }
    item.isFolder = S_ISDIR(st.st_mode);
    if (S_ISREG(st.st_mode)) {
        item.status = copyFile(from, name, to, newName, item);
        return;
    }
    if (item.isFolder) {
        packRef(childPath(from.path, name), st, birth, &item.source);
        item.status = makeFolder(from, name, st, to, newName, item);
        return;
    }
    if (!S_ISLNK(st.st_mode)) {
        item.status = notAFileErr; // a pipe, socket or device has nothing to copy
        return;
    }
    if (wantRefs_) {
        packRef(childPath(from.path, name), st, birth, &item.source);
    }
    item.status = copyLink(from, name, st, to, newName);
    if (item.status == noErr && wantRefs_) {
        item.status = makeRef(childPath(to.path, newName), &item.copy, nullptr);
    }
}

OSErr Copier::copyFile(const Folder& from, const std::string& name, const Folder& to,
                       const std::string& newName, ZR_FSCopiedItem& item) {
    if (int fault = faultAt(ZR_FileOp::Open, from, name)) {
        return ZR_OSErrFromErrno(fault);
    }
    // Non-blocking, so that a pipe put in the file's place cannot make the open wait.
    UniqueFd in(
        openat(from.fd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!in.valid()) {
        // ELOOP is O_NOFOLLOW meeting a link and ENXIO an entry that cannot be opened as a file,
        // such as a socket; both are reported as not a file.
        return errno == ELOOP || errno == ENXIO ? notAFileErr : ZR_OSErrFromErrno(errno);
    }
    struct stat st;
    UInt64 birth = 0;
    if (statOpenFile(in.get(), st, birth) != 0) {
        return ZR_OSErrFromErrno(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return notAFileErr;
    }
    if (wantRefs_) {
        packRef(childPath(from.path, name), st, birth, &item.source);
    }
    // Only a file with more than one name, and only when a map was given, is looked up or
    // recorded; when linking to an earlier copy fails, the file is copied in full.
    const bool multiLinked = linked_ && st.st_nlink > 1;
    if (multiLinked && linkToEarlierCopy(st, to, newName, item) == noErr) {
        return noErr;
    }
    if (int fault = faultAt(ZR_FileOp::Read, from, name)) {
        return ZR_OSErrFromErrno(fault);
    }
    // The copy is created exclusively and owner-only, so an existing name fails with dupFNErr and
    // the data stays private until fchmod gives it the source's mode.
    if (int fault = faultAt(ZR_FileOp::Create, to, newName)) {
        return ZR_OSErrFromErrno(fault);
    }
    UniqueFd out(
        openat(to.fd.get(), newName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.valid()) {
        return ZR_OSErrFromErrno(errno);
    }
    OSErr err = noErr;
    if (int fault = faultAt(ZR_FileOp::Write, to, newName)) {
        err = ZR_OSErrFromErrno(fault);
    }
    if (err == noErr) {
        err = copyData(in.get(), out.get(), static_cast<UInt64>(st.st_size));
    }
    if (err == noErr) {
        err = copyAttributes({in.get(), {}}, {out.get(), {}});
    }
    if (err == noErr) {
        // chown can clear set-user-id and set-group-id bits, so the source's mode is applied after
        // it.
        setOwner(out.get(), to, newName, st, 0);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        if (fchmod(out.get(), st.st_mode & 07777) != 0 || futimens(out.get(), times) != 0) {
            err = ZR_OSErrFromErrno(errno);
        }
    }
    // A failed stat of the new copy only leaves item.copy empty; the copy still counts as made.
    if (err == noErr && wantRefs_) {
        struct stat made;
        UInt64 madeBirth = 0;
        if (statOpenFile(out.get(), made, madeBirth) == 0) {
            packRef(childPath(to.path, newName), made, madeBirth, &item.copy);
        }
    }
    if (out.close() != 0 && err == noErr) {
        err = ZR_OSErrFromErrno(errno);
    }
    // Any failure after creation removes the partial copy and clears its reference.
    if (err != noErr) {
        unlinkat(to.fd.get(), newName.c_str(), 0);
        item.copy = FSRef{};
        return err;
    }
    // Recorded only after success, so later names of this (device, inode) link to a complete copy.
    if (multiLinked) {
        linked_->emplace(std::pair<UInt64, UInt64>(st.st_dev, st.st_ino),
                         childPath(to.path, newName));
    }
    return noErr;
}

// Another name of a file copied before becomes a hard link to that copy. Any failure (the copy
// gone, another file system, too many links) leaves the file to be copied on its own.
OSErr Copier::linkToEarlierCopy(const struct stat& st, const Folder& to, const std::string& newName,
                                ZR_FSCopiedItem& item) {
    const auto earlier = linked_->find({st.st_dev, st.st_ino});
    if (earlier == linked_->end()) {
        return fnfErr;
    }
    if (int fault = faultAt(ZR_FileOp::Create, to, newName)) {
        return ZR_OSErrFromErrno(fault);
    }
    // The map holds paths, so the earlier copy is named by its full path relative to the working
    // folder.
    if (linkat(AT_FDCWD, earlier->second.c_str(), to.fd.get(), newName.c_str(), 0) != 0) {
        return ZR_OSErrFromErrno(errno);
    }
    if (wantRefs_) {
        struct stat made;
        UInt64 birth = 0;
        if (statItemAt(to.fd.get(), newName.c_str(), made, birth) == 0) {
            packRef(childPath(to.path, newName), made, birth, &item.copy);
        }
    }
    return noErr;
}

OSErr Copier::copyLink(const Folder& from, const std::string& name, const struct stat& st,
                       const Folder& to, const std::string& newName) {
    // One byte more than the link's recorded size; readlinkat adds no terminator, so the string is
    // cut to the length it returns.
    std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
    const ssize_t n = readlinkat(from.fd.get(), name.c_str(), target.data(), target.size());
    if (n < 0) {
        return ZR_OSErrFromErrno(errno);
    }
    target.resize(static_cast<size_t>(n));
    if (int fault = faultAt(ZR_FileOp::Create, to, newName)) {
        return ZR_OSErrFromErrno(fault);
    }
    if (symlinkat(target.c_str(), to.fd.get(), newName.c_str()) != 0) {
        return ZR_OSErrFromErrno(errno);
    }
    // A link cannot be opened, so attributes go by path and ownership and times use
    // AT_SYMLINK_NOFOLLOW, leaving the target untouched; a link's mode is not set.
    OSErr err = copyAttributes({-1, childPath(from.path, name)}, {-1, childPath(to.path, newName)});
    if (err == noErr) {
        setOwner(-1, to, newName, st, AT_SYMLINK_NOFOLLOW);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        if (utimensat(to.fd.get(), newName.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
            err = ZR_OSErrFromErrno(errno);
        }
    }
    if (err != noErr) {
        unlinkat(to.fd.get(), newName.c_str(), 0);
    }
    return err;
}

OSErr Copier::makeFolder(const Folder& from, const std::string& name, const struct stat& st,
                         const Folder& to, const std::string& newName, ZR_FSCopiedItem& item) {
    // The new folder stays 0700 here so entries can be created in it, and its times would change
    // as entries are added; the stamp carries the source's mode and times for
    // ZR_FSFinishFolderCopy.
    item.stamp = {st.st_mode, st.st_atim, st.st_mtim};
    if (int fault = faultAt(ZR_FileOp::Create, to, newName)) {
        return ZR_OSErrFromErrno(fault);
    }
    if (mkdirat(to.fd.get(), newName.c_str(), 0700) != 0) {
        return ZR_OSErrFromErrno(errno);
    }
    OSErr err = noErr;
    UniqueFd made(
        openat(to.fd.get(), newName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!made.valid()) {
        err = ZR_OSErrFromErrno(errno);
    }
    if (err == noErr) {
        // Only the source's parent is open, so the source folder's attributes are read by path.
        err = copyAttributes({-1, childPath(from.path, name)}, {made.get(), {}});
    }
    if (err == noErr) {
        setOwner(made.get(), to, newName, st, 0);
        struct stat madeSt;
        UInt64 birth = 0;
        if (statOpenFile(made.get(), madeSt, birth) != 0) {
            err = ZR_OSErrFromErrno(errno);
        } else {
            // The copy's reference is packed whether or not references are wanted.
            packRef(childPath(to.path, newName), madeSt, birth, &item.copy);
        }
    }
    if (err != noErr) {
        unlinkat(to.fd.get(), newName.c_str(), AT_REMOVEDIR);
        item.copy = FSRef{};
    }
    return err;
}

// The data goes through the kernel where the file systems allow it, else through the buffer.
// A file that shrinks while it is copied ends where it ends.
OSErr Copier::copyData(int in, int out, UInt64 size) {
    // Starts with copy_file_range, which moves both files' offsets. Only if the very first call
    // reports that the file systems cannot do it does the copy switch to read and write through
    // the buffer; an empty buffer then gives paramErr. Example: a 2.5 GiB file takes chunks of 1,
    // 1 and 0.5 GiB.
    UInt64 remaining = size;
    bool kernel = true;
    while (remaining > 0) {
        const size_t chunk = static_cast<size_t>(std::min<UInt64>(remaining, kKernelCopyChunk));
        ssize_t n;
        if (kernel) {
            n = copy_file_range(in, nullptr, out, nullptr, chunk, 0);
            if (n < 0 && remaining == size &&
                (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                kernel = false;
                continue;
            }
        } else {
            if (buffer_.empty()) {
                return paramErr;
            }
            n = read(in, buffer_.data(), std::min(chunk, buffer_.size()));
            // Writes all of what was read, retrying on EINTR; a failed read leaves n negative for
            // the check below.
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = write(out, buffer_.data() + done, static_cast<size_t>(n - done));
                if (w < 0 && errno != EINTR) {
                    return ZR_OSErrFromErrno(errno);
                }
                done += w > 0 ? w : 0;
            }
        }
        // EINTR retries the same chunk; a zero count means the source ended before its recorded
        // size.
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ZR_OSErrFromErrno(errno);
        }
        if (n == 0) {
            break;
        }
        remaining -= static_cast<UInt64>(n);
    }
    return noErr;
}

// Every attribute the source has; what the destination refuses (a file system without extended
// attributes, a namespace reserved to the system) is left out, as `cp -a` leaves it out.
OSErr Copier::copyAttributes(const AttributeSite& from, const AttributeSite& to) {
    ssize_t listed;
    // On ERANGE the needed size is asked for, doubling the buffer if that query fails, and the
    // list is read again, as it can grow between calls.
    while ((listed = from.list(names_.data(), names_.size())) < 0 && errno == ERANGE) {
        const ssize_t needed = from.list(nullptr, 0);
        names_.resize(needed > 0 ? static_cast<size_t>(needed) : names_.size() * 2);
    }
    if (listed < 0) {
        return ignorableAttributeError(errno) ? noErr : ZR_OSErrFromErrno(errno);
    }
    // The list is a run of null-terminated names; each value is read with the same grow-and-retry
    // loop into value_.
    for (size_t at = 0; at < static_cast<size_t>(listed); at += std::strlen(&names_[at]) + 1) {
        const char* name = &names_[at];
        ssize_t size;
        while ((size = from.get(name, value_.data(), value_.size())) < 0 && errno == ERANGE) {
            const ssize_t needed = from.get(name, nullptr, 0);
            value_.resize(needed > 0 ? static_cast<size_t>(needed) : value_.size() * 2);
        }
        if (size < 0) {
            if (errno == ENODATA || ignorableAttributeError(errno)) {
                continue; // removed meanwhile, or not ours to read
            }
            return ZR_OSErrFromErrno(errno);
        }
        prepareCopiedAttribute(name, value_.data(), static_cast<size_t>(size));
        if (to.set(name, value_.data(), static_cast<size_t>(size)) != 0 &&
            !ignorableAttributeError(errno)) {
            // A value too big for the destination, or no space for it, is reported as a full disk.
            return errno == E2BIG || errno == ENOSPC ? dskFulErr : ZR_OSErrFromErrno(errno);
        }
    }
    return noErr;
}

// The source's owner and group where this process may give them (as `cp -a`: a user who is not
// the superuser keeps the group when a member of it, and the copy is theirs otherwise).
void Copier::setOwner(int fd, const Folder& to, const std::string& newName, const struct stat& st,
                      int flags) const {
    // Nothing to do when the source's owner and group are already what the new item got: the
    // process's user and its default group.
    if (st.st_uid == user_ && st.st_gid == newItemGroup(to)) {
        return;
    }
    auto chownTo = [&](uid_t user, gid_t group) {
        return fd >= 0 ? fchown(fd, user, group)
                       : fchownat(to.fd.get(), newName.c_str(), user, group, flags);
    };
    // When giving both ids fails and the group still differs, the group alone is tried; both
    // results are ignored.
    if (chownTo(st.st_uid, st.st_gid) != 0 && st.st_gid != newItemGroup(to)) {
        chownTo(static_cast<uid_t>(-1), st.st_gid);
    }
}

} // namespace

// The source is reached through its parent folder and its last path component, so the root, which
// has no parent, is refused. A destination that is not a folder gives dirNFErr, and references are
// always wanted here.
OSErr ZR_FSCopyItem(const FSRef* source, const FSRef* destFolder, const char* name,
                    std::span<UInt8> buffer, ZR_FSCopiedItem& copied, ZR_FSLinkedCopies* linked) {
    copied = ZR_FSCopiedItem{};
    if (!name) {
        return paramErr;
    }
    std::string path;
    OSErr err = resolveRef(source, path, nullptr);
    if (err != noErr) {
        return err;
    }
    if (path == "/") {
        return paramErr;
    }
    FSRef parentRef;
    err = makeRef(parentOf(path), &parentRef, nullptr);
    Folder from, to;
    if (err == noErr) {
        err = openFolder(&parentRef, O_PATH, from);
    }
    if (err == noErr) {
        err = openFolder(destFolder, O_PATH, to);
        if (err == errFSNotAFolder) {
            err = dirNFErr;
        }
    }
    if (err != noErr) {
        return err;
    }
    Copier copier(buffer, true, linked);
    copier.copyEntry(from, path.substr(path.rfind('/') + 1), DT_UNKNOWN, to, name, copied);
    return copied.status;
}

// Names are read in full and sorted by byte order before any copying, so entries created during
// the copy are not visited.
OSErr ZR_FSCopyFolderItems(const FSRef* source, const FSRef* destFolder, bool wantRefs,
                           std::span<UInt8> buffer, const ZR_FSCopyVisitor& visit,
                           ZR_FSLinkedCopies* linked) {
    Folder from, to;
    OSErr err = openFolder(source, O_RDONLY, from);
    if (err == noErr) {
        err = openFolder(destFolder, O_PATH, to);
    }
    if (err != noErr) {
        return err;
    }
    struct Entry {
        std::string name;
        unsigned char type;
    };
    std::vector<Entry> entries;
    {
        // fdopendir takes over the descriptor it gets, so it is given a duplicate and from.fd
        // stays open for the copies.
        UniqueDir dir(fdopendir(dup(from.fd.get())));
        if (!dir) {
            return ZR_OSErrFromErrno(errno);
        }
        // Cleared so a null from readdir can be told apart: the end of the folder leaves errno at
        // 0, an error sets it.
        errno = 0;
        while (dirent* entry = readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                entries.push_back({name, entry->d_type});
            }
        }
        if (errno != 0) {
            return ZR_OSErrFromErrno(errno);
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    Copier copier(buffer, wantRefs, linked);
    for (const Entry& entry : entries) {
        ZR_FSCopiedItem item;
        copier.copyEntry(from, entry.name, entry.type, to, entry.name, item);
        if (item.status == fnfErr) {
            continue; // removed since the folder was read
        }
        // Any other status, failures included, goes to the visitor; a status other than noErr from
        // it stops the walk.
        err = visit(item);
        if (err != noErr) {
            return err;
        }
    }
    return noErr;
}

// Applies a stamp recorded by makeFolder: the permission and special bits first, then the access
// and modification times.
OSErr ZR_FSFinishFolderCopy(const FSRef* copy, const ZR_FSFolderStamp& stamp) {
    std::string path;
    OSErr err = resolveRef(copy, path, nullptr);
    if (err != noErr) {
        return err;
    }
    const timespec times[2] = {stamp.accessTime, stamp.modificationTime};
    if (chmod(path.c_str(), stamp.mode & 07777) != 0 ||
        utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        return ZR_OSErrFromErrno(errno);
    }
    return noErr;
}
