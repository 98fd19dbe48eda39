#include "platform/files/Exchange.h"

#include "platform/files/FileRefs.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>

using namespace zr::files;

OSErr ZR_FSExchangeObjects(const FSRef* a, const FSRef* b) {
    if (!a || !b) {
        return paramErr;
    }
    std::string pathA, pathB;
    struct stat stA, stB;
    OSErr err = resolveRef(a, pathA, &stA);
    if (err == noErr) {
        err = resolveRef(b, pathB, &stB);
    }
    if (err != noErr) {
        return err;
    }
    if (stA.st_dev != stB.st_dev) {
        return diffVolErr;
    }
    if (pathA == pathB) {
        return noErr;
    }
    if (int fault = injectedFault(ZR_FileOp::Rename, pathA)) {
        return ZR_OSErrFromErrno(fault);
    }
    if (renameat2(AT_FDCWD, pathA.c_str(), AT_FDCWD, pathB.c_str(), RENAME_EXCHANGE) != 0) {
        // EINVAL: this file system cannot exchange.
        return errno == EINVAL || errno == ENOSYS ? paramErr : ZR_OSErrFromErrno(errno);
    }
    // The ids of each object (and of what lies below it) follow it to the other path; the
    // marker cannot be a path, which always starts with "/".
    const std::string marker = "\x01" + pathA;
    relocatePath(pathA, marker);
    relocatePath(pathB, pathA);
    relocatePath(marker, pathB);
    return noErr;
}
