#include "platform/files/FileManager.h"

#include "platform/files/FileHandles.h"
#include "platform/files/FileMeta.h"
#include "platform/files/FileRefs.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace zr::files;

namespace {

// The temporary file beside the target; removed unless the save went through.
class TempFile {
public:
    TempFile() = default;
    ~TempFile() {
        fd_.reset();
        if (!path_.empty() && !kept_) {
            unlink(path_.c_str());
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates a new file of an unpredictable name in `folder`. The mode is given at creation,
    // so the process-wide file mode mask applies as to any new file and is never changed here.
    OSErr create(const std::string& folder, mode_t mode) {
        static const char kLetters[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = "/.zrsave-";
            for (int i = 0; i < 12; ++i) {
                name += kLetters[random() % (sizeof(kLetters) - 1)];
            }
            const std::string path = (folder == "/" ? std::string() : folder) + name;
            fd_.reset(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
            if (fd_.valid()) {
                path_ = path;
                return noErr;
            }
            if (errno != EEXIST) {
                return ZR_OSErrFromErrno(errno);
            }
        }
        return dupFNErr;
    }
    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }
    OSErr closeFile() { return fd_.close() == 0 ? noErr : ZR_OSErrFromErrno(errno); }
    void keep() { kept_ = true; }

private:
    UniqueFd fd_;
    std::string path_;
    bool kept_ = false;
};

// Writes everything; the file is made durable once, when the save is committed.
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
    return noErr;
}

// Makes the new name itself durable: the folder's entry is written out too.
OSErr syncFolder(const std::string& folder) {
    UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        return ZR_OSErrFromErrno(errno);
    }
    return fsync(fd.get()) == 0 || errno == EINVAL ? noErr : ZR_OSErrFromErrno(errno);
}

// How much written data a large save lets gather before it starts writing it out, so that the
// sync at the commit waits for the last stretch only rather than for the whole file.
constexpr off_t kWritebackStep = off_t(8) << 20;

} // namespace

struct ZR_FSAtomicWriter::Save {
    std::string target;
    struct stat existing {};
    bool exists = false;
    bool replace = false;
    OSType type = 0;
    OSType creator = 0;
    TempFile temp;
    off_t unsyncedFrom = 0; // where the data not yet sent to the disk starts
    off_t unsynced = 0;

    OSErr open(const char* path);
    void wrote(size_t size);
    OSErr commit();
};

OSErr ZR_FSAtomicWriter::Save::open(const char* path) {
    OSErr err = canonicalPath(path, target);
    if (err != noErr) {
        return err;
    }
    exists = lstat(target.c_str(), &existing) == 0;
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
    if (int fault = injectedFault(ZR_FileOp::Create, target)) {
        return ZR_OSErrFromErrno(fault);
    }
    // A new file gets the mode any new file gets; a replaced one keeps its own, and its data is
    // never readable by more users while it is written than afterwards.
    return temp.create(parentOf(target), exists ? 0600 : 0666);
}

void ZR_FSAtomicWriter::Save::wrote(size_t size) {
    unsynced += off_t(size);
    if (unsynced < kWritebackStep) {
        return;
    }
    // Only starts the writing; its failures are the commit's sync's to report.
    (void)sync_file_range(temp.fd(), unsyncedFrom, unsynced, SYNC_FILE_RANGE_WRITE);
    unsyncedFrom += unsynced;
    unsynced = 0;
}

OSErr ZR_FSAtomicWriter::Save::commit() {
    OSErr err = fsync(temp.fd()) == 0 ? noErr : ZR_OSErrFromErrno(errno);
    if (err == noErr && exists && fchmod(temp.fd(), existing.st_mode & 07777) != 0) {
        err = ZR_OSErrFromErrno(errno);
    }
    if (err == noErr) {
        err = temp.closeFile();
    }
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
    return syncFolder(parentOf(target));
}

ZR_FSAtomicWriter::ZR_FSAtomicWriter() = default;
ZR_FSAtomicWriter::~ZR_FSAtomicWriter() = default;

OSErr ZR_FSAtomicWriter::Open(const char* path, OSType type, OSType creator, bool replace) {
    save_.reset();
    failed_ = noErr;
    if (!path) {
        return failed_ = paramErr;
    }
    auto save = std::make_unique<Save>();
    save->replace = replace;
    save->type = type;
    save->creator = creator;
    const OSErr err = save->open(path);
    if (err != noErr) {
        return failed_ = err;
    }
    save_ = std::move(save);
    return noErr;
}

OSErr ZR_FSAtomicWriter::Write(const void* bytes, size_t size) {
    if (failed_ == noErr && (!save_ || (!bytes && size > 0))) {
        failed_ = paramErr;
    }
    if (failed_ == noErr) {
        failed_ = writeBytes(save_->temp.fd(), save_->target, bytes, size);
    }
    if (failed_ == noErr) {
        save_->wrote(size);
    }
    return failed_;
}

OSErr ZR_FSAtomicWriter::Seek(int64_t position) {
    if (failed_ == noErr && (!save_ || position < 0)) {
        failed_ = paramErr;
    }
    if (failed_ == noErr && lseek(save_->temp.fd(), off_t(position), SEEK_SET) < 0) {
        failed_ = ZR_OSErrFromErrno(errno);
    }
    if (failed_ == noErr) {
        // What was written before the seek is left to the commit's sync.
        save_->unsyncedFrom = off_t(position);
        save_->unsynced = 0;
    }
    return failed_;
}

OSErr ZR_FSAtomicWriter::Commit() {
    if (failed_ == noErr && !save_) {
        failed_ = paramErr;
    }
    if (failed_ == noErr) {
        failed_ = save_->commit();
    }
    // Done either way: a failed save's temporary file goes now.
    save_.reset();
    return failed_;
}

OSErr ZR_FSWriteFileAtomically(const char* path, const void* bytes, size_t size, OSType type,
                               OSType creator, bool replace) {
    if (!path || (!bytes && size > 0)) {
        return paramErr;
    }
    ZR_FSAtomicWriter writer;
    OSErr err = writer.Open(path, type, creator, replace);
    if (err == noErr) {
        err = writer.Write(bytes, size);
    }
    return err == noErr ? writer.Commit() : err;
}
