#include "platform/files/FileManager.h"

#include "platform/files/FileMeta.h"
#include "platform/files/FileRefs.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace zr::files;

namespace {

// Removes the temporary file unless the save went through.
class TempFile {
public:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    ~TempFile() {
        if (fd_ >= 0) {
            close(fd_);
        }
        if (!kept_) {
            unlink(path_.c_str());
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool open() {
        fd_ = mkostemp(path_.data(), O_CLOEXEC);
        return fd_ >= 0;
    }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    OSErr closeFile() {
        const int rc = close(fd_);
        fd_ = -1;
        return rc == 0 ? noErr : ZR_OSErrFromErrno(errno);
    }
    void keep() { kept_ = true; }

private:
    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
};

OSErr writeBytes(int fd, const std::string& path, const void* bytes, size_t size) {
    const auto* p = static_cast<const UInt8*>(bytes);
    while (size > 0) {
        if (int fault = injectedFault(ZR_FileOp::Write, path)) {
            return ZR_OSErrFromErrno(fault);
        }
        const ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ZR_OSErrFromErrno(errno);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return fsync(fd) == 0 ? noErr : ZR_OSErrFromErrno(errno);
}

mode_t defaultFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

OSErr ZR_FSWriteFileAtomically(const char* path, const void* bytes, size_t size, OSType type,
                               OSType creator, bool replace) {
    if (!path || (!bytes && size > 0)) {
        return paramErr;
    }
    std::string target;
    OSErr err = canonicalPath(path, target);
    if (err != noErr) {
        return err;
    }
    struct stat existing;
    const bool exists = lstat(target.c_str(), &existing) == 0;
    if (exists) {
        if (!replace) {
            return dupFNErr;
        }
        if (!S_ISREG(existing.st_mode)) {
            return S_ISDIR(existing.st_mode) ? notAFileErr : paramErr;
        }
        if (readMeta(target, existing).locked()) {
            return fLckdErr;
        }
    }
    const std::string folder = parentOf(target);
    if (int fault = injectedFault(ZR_FileOp::Create, target)) {
        return ZR_OSErrFromErrno(fault);
    }
    TempFile temp((folder == "/" ? std::string() : folder) + "/.zrsave-XXXXXX");
    if (!temp.open()) {
        return ZR_OSErrFromErrno(errno);
    }
    err = writeBytes(temp.fd(), target, bytes, size);
    if (err != noErr) {
        return err;
    }
    const mode_t mode = exists ? (existing.st_mode & 07777) : defaultFileMode();
    if (fchmod(temp.fd(), mode) != 0) {
        return ZR_OSErrFromErrno(errno);
    }
    err = temp.closeFile();
    if (err != noErr) {
        return err;
    }
    struct stat st;
    if (lstat(temp.path().c_str(), &st) != 0) {
        return ZR_OSErrFromErrno(errno);
    }
    Meta meta;
    meta.finder.fileType = type;
    meta.finder.fileCreator = creator;
    err = writeMeta(temp.path(), st, meta);
    if (err != noErr) {
        return err;
    }
    if (int fault = injectedFault(ZR_FileOp::Rename, target)) {
        return ZR_OSErrFromErrno(fault);
    }
    const int rc = replace ? rename(temp.path().c_str(), target.c_str())
                           : renameat2(AT_FDCWD, temp.path().c_str(), AT_FDCWD, target.c_str(),
                                       RENAME_NOREPLACE);
    if (rc != 0) {
        return ZR_OSErrFromErrno(errno);
    }
    temp.keep();
    return noErr;
}
