/*
 * Maps errno values to OSErr statuses and back through one table, and remembers per thread the
 * last errno converted, so a status can be traced back to it. A process-wide fault hook, guarded
 * by one mutex, is consulted by file operations before they act; ZR_ScopedFileFault installs one
 * for its lifetime and then restores the previous one.
 */
#include "platform/files/FileErrors.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

struct ErrnoStatus {
    int err;
    OSErr status;
};

// Several errno values share a status, so the reverse lookup gives the first one listed: permErr
// gives EACCES, fBsyErr gives ENOTEMPTY.
constexpr ErrnoStatus kErrnoTable[] = {
    {ENOENT, fnfErr},     {EEXIST, dupFNErr},       {ENOTEMPTY, fBsyErr},  {EBUSY, fBsyErr},
    {ETXTBSY, fBsyErr},   {ENOTDIR, dirNFErr},      {EISDIR, notAFileErr}, {EINVAL, paramErr},
    {EACCES, permErr},    {EPERM, permErr},         {EROFS, wPrErr},       {ENOSPC, dskFulErr},
    {EDQUOT, dskFulErr},  {EFBIG, dskFulErr},       {EXDEV, diffVolErr},   {EIO, ioErr},
    {ENOMEM, memFullErr}, {ENAMETOOLONG, bdNamErr}, {ELOOP, fnfErr},       {EMFILE, tmfoErr},
    {ENFILE, tmfoErr},    {EBADF, rfNumErr},        {ENODEV, nsvErr},      {ENXIO, nsvErr},
};

thread_local int t_lastErrno = 0;

OSErr statusOf(int err) {
    for (const auto& entry : kErrnoTable) {
        if (entry.err == err) {
            return entry.status;
        }
    }
    // Any errno not listed becomes ioErr.
    return ioErr;
}

std::mutex& hookMutex() {
    static std::mutex m;
    return m;
}

ZR_FileFaultHook& hookSlot() {
    static ZR_FileFaultHook hook;
    return hook;
}

} // namespace

OSErr ZR_OSErrFromErrno(int err) {
    if (err == 0) {
        return noErr;
    }
    t_lastErrno = err;
    return statusOf(err);
}

int ZR_ErrnoFromOSErr(OSErr status) {
    if (status == noErr) {
        return 0;
    }
    for (const auto& entry : kErrnoTable) {
        if (entry.status == status) {
            return entry.err;
        }
    }
    return EIO;
}

// Gives the remembered errno only if it maps to this status; after EPERM, permErr gives EPERM
// rather than the table's EACCES.
int ZR_ErrnoBehind(OSErr status) {
    if (status != noErr && t_lastErrno != 0 && statusOf(t_lastErrno) == status) {
        return t_lastErrno;
    }
    return ZR_ErrnoFromOSErr(status);
}

std::string ZR_FileErrorText(OSErr status) {
    return status == noErr ? std::string() : std::string(std::strerror(ZR_ErrnoBehind(status)));
}

void ZR_SetFileFaultHook(ZR_FileFaultHook hook) {
    std::lock_guard lock(hookMutex());
    hookSlot() = std::move(hook);
}

ZR_ScopedFileFault::ZR_ScopedFileFault(ZR_FileFaultHook hook) {
    std::lock_guard lock(hookMutex());
    previous_ = std::exchange(hookSlot(), std::move(hook));
}

ZR_ScopedFileFault::~ZR_ScopedFileFault() {
    std::lock_guard lock(hookMutex());
    hookSlot() = std::move(previous_);
}

namespace zr::files {

// The hook is copied under the lock and called without it, so a hook may set or clear the hook
// without deadlock, and a call in progress finishes with its copy even if the slot changes.
int injectedFault(ZR_FileOp op, const std::string& path) {
    ZR_FileFaultHook hook;
    {
        std::lock_guard lock(hookMutex());
        if (!hookSlot()) {
            return 0;
        }
        hook = hookSlot();
    }
    return hook(op, path);
}

bool faultHookSet() {
    std::lock_guard lock(hookMutex());
    return static_cast<bool>(hookSlot());
}

} // namespace zr::files
