/*
 * Opens data and resource forks named by an FSRef and hands out reference numbers from a
 * process-wide table. Reading, writing, sizing, positioning, locking, flushing and closing all
 * look a fork up by that number. A data fork is an open descriptor used with pread and pwrite at
 * explicit offsets. A resource fork is read whole into memory at open, edited there and marked
 * dirty, and written back only by FSFlushFork or FSCloseFork. Each fork keeps a mark that
 * positioning modes measure from and that each transfer leaves after the bytes it moved.
 */
#include "platform/files/FileManager.h"

#include "platform/files/FileHandles.h"
#include "platform/files/FileMeta.h"
#include "platform/files/FileRefs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <unistd.h>
#include <vector>

using namespace zr::files;

namespace {

// The only non-empty fork name accepted; FSGetResourceForkName returns it as 16-bit units.
constexpr char kResourceForkName[] = "RESOURCE_FORK";
// 16 MiB per copy_file_range call, so the injected-fault checks run between chunks of a large
// copy.
constexpr size_t kKernelCopyChunk = 16u << 20;

// fd serves data forks. For a resource fork, data holds the whole fork and dirty says it differs
// from what is stored. path is the interned path of the reference, used for fault injection and
// resource write-back. mark is the current position.
struct Fork {
    UniqueFd fd;
    bool resource = false;
    bool writable = false;
    bool dirty = false;
    std::string path;
    std::vector<UInt8> data;
    SInt64 mark = 0;
};

// Reference numbers run from 1 to 32000 and wrap; next is where the search for a free one starts.
struct ForkTable {
    std::mutex mutex;
    std::map<SInt16, Fork> forks;
    SInt16 next = 1;
};

ForkTable& forkTable() {
    static ForkTable t;
    return t;
}

// The fork that a reference number names; null when none is open. Forks are used from one
// thread at a time, as the File Manager's were.
Fork* findFork(SInt16 refNum) {
    ForkTable& t = forkTable();
    std::lock_guard lock(t.mutex);
    // std::map nodes stay put when other entries are inserted or erased, so the pointer stays
    // valid until this number is closed.
    auto found = t.forks.find(refNum);
    return found == t.forks.end() ? nullptr : &found->second;
}

// 0 data fork, 1 resource fork, -1 unknown.
int forkKind(UniCharCount length, const UniChar* name) {
    // An empty name means the data fork. "RESOURCE_FORK" gives 1; any other name, a null name or a
    // failed conversion gives -1.
    if (length == 0) {
        return 0;
    }
    std::string utf8;
    if (!name || !ZR_UniNameToUTF8(length, name, utf8)) {
        return -1;
    }
    return utf8 == kResourceForkName ? 1 : -1;
}

// A resource fork's size includes unflushed writes. A data fork's size comes from fstat, and -1
// means fstat failed.
SInt64 forkSize(const Fork& fork) {
    if (fork.resource) {
        return static_cast<SInt64>(fork.data.size());
    }
    struct stat st;
    return fstat(fork.fd.get(), &st) == 0 ? static_cast<SInt64>(st.st_size) : -1;
}

OSErr position(const Fork& fork, UInt16 mode, SInt64 offset, SInt64& out) {
    // Only the low two bits pick the mode, so other bits such as noCacheMask are ignored, and
    // fsAtMark ignores the offset. With size 100, fsFromLEOF and -10 give 90. With mark 5,
    // fsFromMark and -8 give -3, which is posErr.
    switch (mode & 3) {
    case fsAtMark:
        out = fork.mark;
        break;
    case fsFromStart:
        out = offset;
        break;
    case fsFromLEOF:
        out = forkSize(fork) + offset;
        break;
    default:
        out = fork.mark + offset;
        break;
    }
    return out < 0 ? posErr : noErr;
}

// The open fork a writing call names, and the position it asks for.
OSErr writableForkAt(SInt16 refNum, UInt16 mode, SInt64 offset, Fork*& fork, SInt64& at) {
    // Checks run in this order: rfNumErr, then wrPermErr, then posErr.
    fork = findFork(refNum);
    if (!fork) {
        return rfNumErr;
    }
    if (!fork->writable) {
        return wrPermErr;
    }
    return position(*fork, mode, offset, at);
}

// pwrite may write fewer bytes than asked, so the loop continues until all are written, and EINTR
// is retried. An explicit offset leaves the descriptor's file offset alone.
OSErr writeAll(int fd, const UInt8* bytes, size_t count, off_t at) {
    while (count > 0) {
        const ssize_t n = pwrite(fd, bytes, count, at);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ZR_OSErrFromErrno(errno);
        }
        bytes += n;
        count -= static_cast<size_t>(n);
        at += n;
    }
    return noErr;
}

// Copies through local offsets, so the marks move only on completion or at end of file; after an
// error midway they are unchanged. unsupported is set only before anything was copied, so the
// caller's fallback never repeats bytes.
OSErr kernelCopy(Fork& source, Fork& dest, UInt64 count, bool& unsupported) {
    unsupported = false;
    loff_t in = source.mark;
    loff_t out = dest.mark;
    UInt64 remaining = count;
    while (remaining > 0) {
        if (int fault = injectedFault(ZR_FileOp::Read, source.path)) {
            return ZR_OSErrFromErrno(fault);
        }
        if (int fault = injectedFault(ZR_FileOp::Write, dest.path)) {
            return ZR_OSErrFromErrno(fault);
        }
        const size_t chunk = static_cast<size_t>(std::min<UInt64>(remaining, kKernelCopyChunk));
        const ssize_t n = copy_file_range(source.fd.get(), &in, dest.fd.get(), &out, chunk, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (remaining == count && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                                       errno == EOPNOTSUPP || errno == EBADF)) {
                unsupported = true;
                return noErr;
            }
            return ZR_OSErrFromErrno(errno);
        }
        // The source ended before count bytes; the marks keep what was copied and the result is
        // eofErr.
        if (n == 0) {
            source.mark = in;
            dest.mark = out;
            return eofErr;
        }
        remaining -= static_cast<UInt64>(n);
    }
    source.mark = in;
    dest.mark = out;
    return noErr;
}

} // namespace

OSErr FSGetDataForkName(HFSUniStr255* name) {
    if (!name) {
        return paramErr;
    }
    // The data fork's name is the empty string.
    name->length = 0;
    return noErr;
}

OSErr FSGetResourceForkName(HFSUniStr255* name) {
    if (!name) {
        return paramErr;
    }
    return ZR_UTF8ToUniName(kResourceForkName, name) ? noErr : paramErr;
}

namespace {

// A locked item opens for reading only: asked for writing it is refused, asked for whatever
// it allows it gives a fork that refuses writes.
OSErr settleLocked(Fork& fork, SInt8 permissions, bool locked) {
    // Only a writable fork on a locked item changes anything. fsRdWrPerm then gives permErr, while
    // fsCurPerm leaves a read-only fork.
    if (!fork.writable || !locked) {
        return noErr;
    }
    if (permissions != fsCurPerm) {
        return permErr;
    }
    fork.writable = false;
    return noErr;
}

// Opens the data fork: the file is opened first and then checked against the reference, so
// that no path walk is spent on a separate check. A link or anything but a regular file is
// refused without blocking (a FIFO would wait for a writer).
OSErr openDataFork(const FSRef* ref, SInt8 permissions, Fork& fork) {
    RefData data;
    OSErr err = refPath(ref, fork.path, data);
    if (err != noErr) {
        return err;
    }
    if (int fault = injectedFault(ZR_FileOp::Open, fork.path)) {
        return ZR_OSErrFromErrno(fault);
    }
    // O_NOFOLLOW makes a link fail with ELOOP. O_NONBLOCK keeps a FIFO from waiting. O_CLOEXEC
    // keeps the descriptor out of child processes.
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    fork.fd.reset(open(fork.path.c_str(), (fork.writable ? O_RDWR : O_RDONLY) | flags));
    // Only fsCurPerm falls back to read-only after a refused read-write open; an explicit write
    // request is not downgraded.
    if (!fork.fd.valid() && permissions == fsCurPerm && (errno == EACCES || errno == EROFS)) {
        fork.writable = false;
        fork.fd.reset(open(fork.path.c_str(), O_RDONLY | flags));
    }
    if (!fork.fd.valid()) {
        // ELOOP comes from a link, EISDIR from a folder opened for writing, and ENXIO from a FIFO
        // with no reader opened for writing; all three become notAFileErr.
        return errno == ELOOP || errno == EISDIR || errno == ENXIO ? notAFileErr
               : errno == ENOENT                                   ? fnfErr
                                                                   : ZR_OSErrFromErrno(errno);
    }
    // Non-blocking mode changes nothing for a regular file.
    struct stat st;
    UInt64 birth = 0;
    // The opened descriptor is checked, not the path, so the object compared is the one that will
    // be read. A mismatch means the path now names another object.
    if (statOpenFile(fork.fd.get(), st, birth) != 0 || !refMatches(data, st, birth)) {
        return fnfErr;
    }
    if (!S_ISREG(st.st_mode)) {
        return notAFileErr;
    }
    // The locked state is read from the open descriptor, and only while the fork is still
    // writable.
    return settleLocked(fork, permissions, fork.writable && readMetaOfFile(fork.fd.get()).locked());
}

// Verifies the reference first, then refuses links and checks the lock against the path's
// metadata, and only then reads the whole fork into memory. Folders are not refused here.
OSErr openResourceFork(const FSRef* ref, SInt8 permissions, Fork& fork) {
    struct stat st;
    OSErr err = resolveRef(ref, fork.path, &st);
    if (err != noErr) {
        return err;
    }
    if (S_ISLNK(st.st_mode)) {
        return notAFileErr;
    }
    err = settleLocked(fork, permissions, fork.writable && readMeta(fork.path, st).locked());
    if (err != noErr) {
        return err;
    }
    if (int fault = injectedFault(ZR_FileOp::Open, fork.path)) {
        return ZR_OSErrFromErrno(fault);
    }
    readResourceFork(fork.path, fork.data);
    return noErr;
}

} // namespace

// Any permission but fsRdPerm asks for writing, fsCurPerm included. The fork is opened before the
// table lock is taken, so the lock is not held during file I/O.
OSErr FSOpenFork(const FSRef* ref, UniCharCount nameLength, const UniChar* name, SInt8 permissions,
                 SInt16* forkRefNum) {
    if (!forkRefNum) {
        return paramErr;
    }
    const int kind = forkKind(nameLength, name);
    if (kind < 0) {
        return errFSForkNotFound;
    }
    Fork fork;
    fork.resource = kind == 1;
    fork.writable = permissions != fsRdPerm;
    const OSErr err = fork.resource ? openResourceFork(ref, permissions, fork)
                                    : openDataFork(ref, permissions, fork);
    if (err != noErr) {
        return err;
    }
    ForkTable& t = forkTable();
    std::lock_guard lock(t.mutex);
    // With 32000 forks open the new fork is dropped and tmfoErr returned.
    if (t.forks.size() >= 32000) {
        return tmfoErr;
    }
    // Fewer than 32000 entries leaves some number in 1..32000 free, so this search ends. If 32000
    // is taken it wraps to 1.
    while (t.forks.count(t.next) != 0) {
        t.next = static_cast<SInt16>(t.next >= 32000 ? 1 : t.next + 1);
    }
    *forkRefNum = t.next;
    t.forks.emplace(t.next, std::move(fork));
    t.next = static_cast<SInt16>(t.next >= 32000 ? 1 : t.next + 1);
    return noErr;
}

OSErr FSReadFork(SInt16 forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                 ByteCount requestCount, void* buffer, ByteCount* actualCount) {
    // Zeroed first so that every error reports 0 bytes.
    if (actualCount) {
        *actualCount = 0;
    }
    Fork* fork = findFork(forkRefNum);
    if (!fork) {
        return rfNumErr;
    }
    // A null buffer is allowed only for a zero-byte request.
    if (!buffer && requestCount > 0) {
        return paramErr;
    }
    SInt64 at;
    OSErr err = position(*fork, positionMode, positionOffset, at);
    if (err != noErr) {
        return err;
    }
    if (int fault = injectedFault(ZR_FileOp::Read, fork->path)) {
        return ZR_OSErrFromErrno(fault);
    }
    auto* bytes = static_cast<UInt8*>(buffer);
    ByteCount done = 0;
    // Reading at or past the end of a resource fork copies nothing.
    if (fork->resource) {
        const auto size = static_cast<SInt64>(fork->data.size());
        if (at < size) {
            done = static_cast<ByteCount>(
                std::min<SInt64>(size - at, static_cast<SInt64>(requestCount)));
            std::memcpy(bytes, fork->data.data() + at, done);
        }
    } else {
        // pread may return fewer bytes, so it loops until the request is met or it returns 0 at
        // end of file.
        while (done < requestCount) {
            const ssize_t n = pread(fork->fd.get(), bytes + done, requestCount - done,
                                    static_cast<off_t>(at) + static_cast<off_t>(done));
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return ZR_OSErrFromErrno(errno);
            }
            if (n == 0) {
                break;
            }
            done += static_cast<ByteCount>(n);
        }
    }
    // For a 100-byte fork with mark 90, reading 20 gives 10 bytes, mark 100 and eofErr.
    fork->mark = at + static_cast<SInt64>(done);
    if (actualCount) {
        *actualCount = done;
    }
    return done < requestCount ? eofErr : noErr;
}

OSErr FSWriteFork(SInt16 forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                  ByteCount requestCount, const void* buffer, ByteCount* actualCount) {
    if (actualCount) {
        *actualCount = 0;
    }
    Fork* fork = nullptr;
    SInt64 at = 0;
    OSErr err = writableForkAt(forkRefNum, positionMode, positionOffset, fork, at);
    if (err != noErr) {
        return err;
    }
    if (!buffer && requestCount > 0) {
        return paramErr;
    }
    if (int fault = injectedFault(ZR_FileOp::Write, fork->path)) {
        return ZR_OSErrFromErrno(fault);
    }
    const auto* bytes = static_cast<const UInt8*>(buffer);
    if (fork->resource) {
        // Writing past the end grows the buffer and resize zero-fills the gap: at 10, 5 bytes into
        // an 8-byte fork gives 15 bytes with 8 and 9 zero.
        const size_t end = static_cast<size_t>(at) + requestCount;
        if (fork->data.size() < end) {
            fork->data.resize(end);
        }
        std::memcpy(fork->data.data() + at, bytes, requestCount);
        fork->dirty = true;
    } else {
        // On a failed write the mark stays where it was and actualCount stays 0.
        err = writeAll(fork->fd.get(), bytes, requestCount, static_cast<off_t>(at));
        if (err != noErr) {
            return err;
        }
    }
    fork->mark = at + static_cast<SInt64>(requestCount);
    if (actualCount) {
        *actualCount = requestCount;
    }
    return noErr;
}

// An unknown number is reported before a null size pointer.
OSErr FSGetForkSize(SInt16 forkRefNum, SInt64* size) {
    Fork* fork = findFork(forkRefNum);
    if (!fork) {
        return rfNumErr;
    }
    if (!size) {
        return paramErr;
    }
    *size = forkSize(*fork);
    return *size < 0 ? ioErr : noErr;
}

OSErr FSSetForkSize(SInt16 forkRefNum, UInt16 positionMode, SInt64 positionOffset) {
    Fork* fork = nullptr;
    SInt64 size = 0;
    // The computed position becomes the new size: fsFromLEOF with -10 shrinks the fork by 10
    // bytes.
    const OSErr err = writableForkAt(forkRefNum, positionMode, positionOffset, fork, size);
    if (err != noErr) {
        return err;
    }
    if (fork->resource) {
        fork->data.resize(static_cast<size_t>(size));
        fork->dirty = true;
    } else if (ftruncate(fork->fd.get(), static_cast<off_t>(size)) != 0) {
        return ZR_OSErrFromErrno(errno);
    }
    // Shrinking pulls the mark back to the new end; growing leaves it.
    fork->mark = std::min(fork->mark, size);
    return noErr;
}

OSErr FSGetForkPosition(SInt16 forkRefNum, SInt64* at) {
    Fork* fork = findFork(forkRefNum);
    if (!fork) {
        return rfNumErr;
    }
    if (!at) {
        return paramErr;
    }
    *at = fork->mark;
    return noErr;
}

OSErr FSSetForkPosition(SInt16 forkRefNum, UInt16 positionMode, SInt64 positionOffset) {
    Fork* fork = findFork(forkRefNum);
    if (!fork) {
        return rfNumErr;
    }
    SInt64 at;
    // No check against the size, so the mark may lie past the end; a read there returns eofErr.
    OSErr err = position(*fork, positionMode, positionOffset, at);
    if (err == noErr) {
        fork->mark = at;
    }
    return err;
}

OSErr FSAllocateFork(SInt16 forkRefNum, UInt16, UInt16 positionMode, SInt64 positionOffset,
                     UInt64 requestCount, UInt64* actualCount) {
    Fork* fork = nullptr;
    SInt64 at = 0;
    const OSErr err = writableForkAt(forkRefNum, positionMode, positionOffset, fork, at);
    if (err != noErr) {
        return err;
    }
    // Resource forks reserve nothing. FALLOC_FL_KEEP_SIZE reserves space without changing the
    // size, file systems without fallocate count as success, and actualCount always reports
    // requestCount. The flags argument is unused.
    if (!fork->resource && requestCount > 0 &&
        fallocate(fork->fd.get(), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at),
                  static_cast<off_t>(requestCount)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        return ZR_OSErrFromErrno(errno);
    }
    if (actualCount) {
        *actualCount = requestCount;
    }
    return noErr;
}

namespace {

OSErr setRangeLock(SInt16 refNum, UInt16 mode, SInt64 offset, UInt64 count, UInt64* rangeStart,
                   short type) {
    Fork* fork = findFork(refNum);
    if (!fork) {
        return rfNumErr;
    }
    // Resource forks cannot be locked. The cap keeps the count positive when it is cast to off_t.
    if (fork->resource || count == 0 || count > static_cast<UInt64>(INT64_MAX)) {
        return paramErr;
    }
    SInt64 at = 0;
    if (const OSErr err = position(*fork, mode, offset, at); err != noErr) {
        return err;
    }
    // A write lock needs a descriptor open for writing and a read lock one open for reading, so
    // the lock type follows the fork's access.
    if (type != F_UNLCK) {
        type = fork->writable ? F_WRLCK : F_RDLCK;
    }
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = static_cast<off_t>(count);
    // OFD locks belong to the open file description, so two forks of one file in this process
    // conflict. F_SETLK does not wait; a conflict becomes afpRangeOverlap.
    if (fcntl(fork->fd.get(), F_OFD_SETLK, &lock) != 0) {
        return errno == EAGAIN || errno == EACCES ? afpRangeOverlap : ioErr;
    }
    if (rangeStart) {
        *rangeStart = static_cast<UInt64>(at);
    }
    return noErr;
}

} // namespace

OSErr FSLockRange(SInt16 forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                  UInt64 requestCount, UInt64* rangeStart) {
    return setRangeLock(forkRefNum, positionMode, positionOffset, requestCount, rangeStart,
                        F_WRLCK);
}

OSErr FSUnlockRange(SInt16 forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                    UInt64 requestCount, UInt64* rangeStart) {
    return setRangeLock(forkRefNum, positionMode, positionOffset, requestCount, rangeStart,
                        F_UNLCK);
}

OSErr FSFlushFork(SInt16 forkRefNum) {
    Fork* fork = findFork(forkRefNum);
    if (!fork) {
        return rfNumErr;
    }
    // The whole in-memory fork is written only when dirty. dirty is cleared only on success, so a
    // failed flush is written again next time.
    if (fork->resource) {
        if (fork->dirty) {
            OSErr err = writeResourceFork(fork->path, fork->data);
            if (err != noErr) {
                return err;
            }
            fork->dirty = false;
        }
        return noErr;
    }
    // A data fork is synced only when it was opened for writing.
    return fork->writable && fdatasync(fork->fd.get()) != 0 ? ZR_OSErrFromErrno(errno) : noErr;
}

OSErr FSCloseFork(SInt16 forkRefNum) {
    // The fork leaves the table under the lock before any slow write, so its number can be reused
    // at once. The fork is gone even when write-back fails; the first error is returned.
    Fork fork;
    {
        ForkTable& t = forkTable();
        std::lock_guard lock(t.mutex);
        auto found = t.forks.find(forkRefNum);
        if (found == t.forks.end()) {
            return rfNumErr;
        }
        fork = std::move(found->second);
        t.forks.erase(found);
    }
    OSErr err = noErr;
    if (fork.resource && fork.dirty) {
        err = writeResourceFork(fork.path, fork.data);
    }
    if (fork.fd.close() != 0 && err == noErr) {
        err = ZR_OSErrFromErrno(errno);
    }
    return err;
}

OSErr FSCreateFork(const FSRef* ref, UniCharCount nameLength, const UniChar* name) {
    const int kind = forkKind(nameLength, name);
    if (kind < 0) {
        return paramErr;
    }
    std::string path;
    struct stat st;
    OSErr err = resolveRef(ref, path, &st);
    if (err != noErr) {
        return err;
    }
    // An item that is not a regular file has no data fork, so the result is notAFileErr.
    if (kind == 0) {
        // A file's data fork always exists; creating it changes nothing.
        return S_ISREG(st.st_mode) ? noErr : notAFileErr;
    }
    if (S_ISLNK(st.st_mode)) {
        return notAFileErr;
    }
    // A size of 0 or more means a resource fork already exists; otherwise an empty one is written.
    if (resourceForkSize(path) >= 0) {
        return errFSForkExists;
    }
    return writeResourceFork(path, {});
}

OSErr FSDeleteFork(const FSRef* ref, UniCharCount nameLength, const UniChar* name) {
    const int kind = forkKind(nameLength, name);
    // The data fork cannot be deleted (paramErr), and an unknown name gives errFSForkNotFound.
    if (kind != 1) {
        return kind == 0 ? paramErr : errFSForkNotFound;
    }
    std::string path;
    OSErr err = resolveRef(ref, path, nullptr);
    return err != noErr ? err : removeResourceFork(path);
}

OSErr ZR_FSGetForks(const FSRef* ref, std::vector<ZR_ForkEntry>& forks) {
    forks.clear();
    std::string path;
    struct stat st;
    OSErr err = resolveRef(ref, path, &st);
    if (err != noErr) {
        return err;
    }
    ZR_ForkEntry entry{};
    // A regular file lists its data fork first with its size. A resource fork follows whenever one
    // exists and the item is not a link, so a folder may list only a resource fork.
    if (S_ISREG(st.st_mode)) {
        entry.name.length = 0; // the data fork's name is empty
        entry.size = static_cast<SInt64>(st.st_size);
        forks.push_back(entry);
    }
    if (!S_ISLNK(st.st_mode)) {
        const SInt64 rsrc = resourceForkSize(path);
        if (rsrc >= 0 && FSGetResourceForkName(&entry.name) == noErr) {
            entry.size = rsrc;
            forks.push_back(entry);
        }
    }
    return noErr;
}

OSErr FSIterateForks(const FSRef* ref, SInt32* at, HFSUniStr255* forkName, SInt64* size,
                     UInt64* physicalSize) {
    if (!at) {
        return paramErr;
    }
    std::vector<ZR_ForkEntry> forks;
    OSErr err = ZR_FSGetForks(ref, forks);
    if (err != noErr) {
        return err;
    }
    // *at is an index into a list rebuilt on each call; each success advances it by one.
    if (*at < 0 || static_cast<size_t>(*at) >= forks.size()) {
        return errFSNoMoreItems;
    }
    const ZR_ForkEntry& entry = forks[static_cast<size_t>(*at)];
    ++*at;
    if (forkName) {
        *forkName = entry.name;
    }
    if (size) {
        *size = entry.size;
    }
    // The physical size is reported as the logical size.
    if (physicalSize) {
        *physicalSize = static_cast<UInt64>(entry.size);
    }
    return noErr;
}

OSErr ZR_FSCopyForkData(SInt16 sourceRefNum, SInt16 destRefNum, UInt64 count, void* buffer,
                        ByteCount bufferSize) {
    Fork* source = findFork(sourceRefNum);
    Fork* dest = findFork(destRefNum);
    if (!source || !dest) {
        return rfNumErr;
    }
    if (!dest->writable) {
        return wrPermErr;
    }
    // Two data forks try the kernel copy from their marks. Its result is final unless it was
    // unsupported before any byte moved.
    if (!source->resource && !dest->resource) {
        bool unsupported = false;
        OSErr err = kernelCopy(*source, *dest, count, unsupported);
        if (!unsupported) {
            return err;
        }
    }
    // The buffer is needed only for the read-and-write fallback.
    if (!buffer || bufferSize == 0) {
        return paramErr;
    }
    UInt64 remaining = count;
    while (remaining > 0) {
        const auto chunk = static_cast<ByteCount>(std::min<UInt64>(remaining, bufferSize));
        ByteCount got = 0;
        // Each round moves at most bufferSize bytes from the source mark to the destination mark;
        // an error from either call ends the copy.
        OSErr err = FSReadFork(sourceRefNum, fsAtMark, 0, chunk, buffer, &got);
        if (err != noErr) {
            return err;
        }
        err = FSWriteFork(destRefNum, fsAtMark, 0, got, buffer, nullptr);
        if (err != noErr) {
            return err;
        }
        remaining -= got;
    }
    return noErr;
}
