/*
 * Checks that ProcessName reports the kernel's short command name, both for the test binary itself
 * and for forked children that rename themselves with prctl. NamedChild forks, lets the child set
 * its name and report readiness through a pipe, and keeps it paused until the destructor kills and
 * reaps it.
 */
#include "platform/system/Processes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using zr::platform::ProcessName;

// A child that names itself and waits to be ended.
class NamedChild {
public:
    // The parent blocks on the pipe read until the child has written, which happens only after
    // prctl, so the name is already set when the test reads it. If pipe fails, pid_ stays -1 and
    // the destructor does nothing.
    explicit NamedChild(const char* name) {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_NAME, name);
            (void)!write(ready[1], "x", 1);
            pause();
            _exit(0);
        }
        char c;
        (void)!read(ready[0], &c, 1);
        close(ready[0]);
        close(ready[1]);
    }
    ~NamedChild() {
        if (pid_ <= 0)
            return;
        // SIGKILL ends the paused child, and waitpid reaps it so no zombie outlives the test.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    int pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

TEST(Processes, NamesAreTheKernelsCommandNames) {
    // The kernel keeps the first 15 bytes of "zr_platform_tests".
    EXPECT_EQ(ProcessName(zr::platform::CurrentProcessId()), "zr_platform_tes");

    // The name is exactly 15 bytes, the longest that survives whole.
    const NamedChild longest("fifteen-bytes-x");
    ASSERT_GT(longest.pid(), 0);
    EXPECT_EQ(ProcessName(longest.pid()), "fifteen-bytes-x");
    const NamedChild spaced("a b");
    EXPECT_EQ(ProcessName(spaced.pid()), "a b");

    // Each of these ids is expected to yield an empty name.
    for (const int none : {0, -1, 2147483646})
        EXPECT_EQ(ProcessName(none), "") << none;
}

} // namespace
