/*
 * Holds a file's flock in a forked child process, so the lock really is held by another process.
 * Two pipes link the processes: the child reports through `ready` whether it took the lock, then
 * waits on `letGo` until the parent closes it or the limit passes.
 */
#include "tests/support/LockHeldElsewhere.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zr::test {

LockHeldElsewhere::LockHeldElsewhere(const std::string& lockFile, std::chrono::seconds limit) {
    int ready[2];
    int letGo[2];
    if (pipe(ready) != 0)
        return;
    if (pipe(letGo) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // Only calls that are safe after a fork: the parent may run threads.
        close(ready[0]);
        // The child closes its copy of letGo's write end; otherwise its poll would never see the
        // pipe close.
        close(letGo[1]);
        const int fd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const char taken = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 1 : 0;
        if (write(ready[1], &taken, 1) != 1)
            _exit(1);
        pollfd wait{letGo[0], POLLIN, 0};
        (void)poll(&wait, 1, int(std::chrono::milliseconds(limit).count()));
        _exit(0);
    }
    close(ready[1]);
    close(letGo[0]);
    letGo_ = letGo[1];
    char taken = 0;
    // If the child dies before it writes, read returns 0 and held_ stays false.
    held_ = pid_ > 0 && read(ready[0], &taken, 1) == 1 && taken == 1;
    close(ready[0]);
}

LockHeldElsewhere::~LockHeldElsewhere() {
    // Closing the write end wakes the child's poll, and the child then exits, which releases the
    // lock.
    if (letGo_ >= 0)
        close(letGo_);
    int status = 0;
    if (pid_ > 0)
        waitpid(pid_, &status, 0);
}

} // namespace zr::test
