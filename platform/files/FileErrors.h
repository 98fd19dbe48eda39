#pragma once

// The one mapping from errno to the file layer's status codes, and a fault hook with which tests
// make chosen file operations fail (a full disk, an unreadable file) without needing permissions
// that root ignores.

#include "platform/files/FileTypes.h"

#include <functional>
#include <string>

// The status for an errno value; 0 gives noErr, anything unknown gives ioErr. The errno is kept
// (per thread) as the one behind the status, for ZR_ErrnoBehind.
[[nodiscard]] OSErr ZR_OSErrFromErrno(int err);
// The first errno value the same table gives that status for, to say why in words; noErr gives
// 0, anything else EIO.
[[nodiscard]] int ZR_ErrnoFromOSErr(OSErr status);
// The errno a failure with this status came from: the last one this thread turned into that
// status, so that statuses several errno values share (EPERM and EACCES, ENOSPC and EDQUOT) keep
// the system's own reason; else as ZR_ErrnoFromOSErr.
[[nodiscard]] int ZR_ErrnoBehind(OSErr status);
// The system's words for why an operation failed with this status; empty for noErr.
[[nodiscard]] std::string ZR_FileErrorText(OSErr status);

enum class ZR_FileOp {
    Open,   // opening a fork or a folder for reading
    Read,   // reading fork data
    Write,  // writing fork data (also each chunk of a kernel-side copy)
    Create, // creating a file, folder or link
    Rename, // renaming or moving
    Delete, // deleting an item
    Lock,   // locking a file against other processes
};

// Called before each operation with its absolute path; returns an errno value to fail the
// operation with, or 0 to let it run. Pass an empty function to remove the hook.
using ZR_FileFaultHook = std::function<int(ZR_FileOp op, const std::string& path)>;
void ZR_SetFileFaultHook(ZR_FileFaultHook hook);

// Restores the previous hook when it goes (for tests).
class ZR_ScopedFileFault {
public:
    explicit ZR_ScopedFileFault(ZR_FileFaultHook hook);
    ~ZR_ScopedFileFault();
    ZR_ScopedFileFault(const ZR_ScopedFileFault&) = delete;
    ZR_ScopedFileFault& operator=(const ZR_ScopedFileFault&) = delete;

private:
    ZR_FileFaultHook previous_;
};

namespace zr::files {
// The injected errno for an operation, 0 when none (used inside the file layer).
int injectedFault(ZR_FileOp op, const std::string& path);
// True while a hook is set, so that callers build paths for it only then.
bool faultHookSet();
} // namespace zr::files
