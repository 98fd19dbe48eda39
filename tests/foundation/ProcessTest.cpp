/*
 * Checks the process calls against real processes: the test's own id and a spawned sleep child
 * that is killed, left as a zombie and then reaped. ZR_ProcessExists must answer true only for one
 * live process named by a serial number whose high word is 0. It must answer false for ids that
 * kill() would treat as a group or as every process. Requests to bring a process to the front go
 * through a backend set with SetFrontProcessBackend; FrontProcessTest installs a recording one and
 * removes it afterwards, so each test sees which ids reached it.
 */
#include "foundation/ZR_Process.h"

#include "foundation/ZR_Files.h"
#include "foundation/ZR_Path.h"
#include "platform/system/Processes.h"

#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using zr::platform::FrontProcessBackend;

// A /bin/sleep child of the test, killed and reaped when the object goes.
class SleepingChild {
public:
    // If the spawn fails pid_ stays 0, which the tests check before use and which Kill and Reap
    // skip.
    SleepingChild() {
        char program[] = "sleep";
        char seconds[] = "60";
        char* argv[] = {program, seconds, nullptr};
        if (posix_spawn(&pid_, "/bin/sleep", nullptr, nullptr, argv, nullptr) != 0)
            pid_ = 0;
    }
    ~SleepingChild() {
        Kill();
        Reap();
    }
    SleepingChild(const SleepingChild&) = delete;
    SleepingChild& operator=(const SleepingChild&) = delete;

    void Kill() {
        if (pid_ > 0)
            kill(pid_, SIGKILL);
    }
    // Waits until the killed child has become a zombie, without reaping it.
    void WaitUntilEnded() {
        siginfo_t info{};
        waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT);
    }
    void Reap() {
        // The id is remembered only if waitpid collected this child; pid_ is cleared either way,
        // so the destructor does not wait a second time.
        if (pid_ > 0 && waitpid(pid_, nullptr, 0) == pid_)
            reaped_ = pid_;
        pid_ = 0;
    }
    // After reaping, the number still names the old id, so a test can ask about a process that is
    // gone.
    ProcessSerialNumber Psn() const { return {0, uint32_t(pid_ > 0 ? pid_ : reaped_)}; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
    pid_t reaped_ = 0;
};

struct RecordingFrontBackend : FrontProcessBackend {
    // Shared so the fixture keeps the record after Install hands the backend itself over.
    std::shared_ptr<std::vector<int>> calls = std::make_shared<std::vector<int>>();
    bool answer = true;
    bool BringToFront(int pid) override {
        calls->push_back(pid);
        return answer;
    }
};

class FrontProcessTest : public testing::Test {
protected:
    void Install(bool answer) {
        auto backend = std::make_unique<RecordingFrontBackend>();
        backend->answer = answer;
        calls_ = backend->calls;
        zr::platform::SetFrontProcessBackend(std::move(backend));
    }
    // Removes the backend, so a later test starts with none installed.
    ~FrontProcessTest() override { zr::platform::SetFrontProcessBackend(nullptr); }
    std::shared_ptr<std::vector<int>> calls_;
};

TEST(Process, CurrentProcessIsTheRealProcessId) {
    ProcessSerialNumber psn{7, 7};
    ASSERT_TRUE(ZR_GetCurrentProcess(&psn));
    EXPECT_EQ(psn.highLongOfPSN, 0u);
    EXPECT_EQ(psn.lowLongOfPSN, uint32_t(getpid()));
    EXPECT_FALSE(ZR_GetCurrentProcess(nullptr));
}

TEST(Process, ExistsFollowsAChildThroughItsLife) {
    SleepingChild child;
    ASSERT_GT(child.pid(), 0);
    const ProcessSerialNumber psn = child.Psn();
    EXPECT_TRUE(ZR_ProcessExists(&psn));
    child.Kill();
    child.WaitUntilEnded();
    EXPECT_FALSE(ZR_ProcessExists(&psn)) << "an ended child not yet reaped";
    child.Reap();
    EXPECT_FALSE(ZR_ProcessExists(&psn)) << "a reaped child";
}

TEST(Process, ExistsAnswersFalseForNamesOfNoSingleProcess) {
    // kCurrentProcess and the real id both name this process; 0, 0xFFFFFFFF and a negated group id
    // are what kill() reads as a group or as all processes, and a non-zero high word names
    // nothing.
    const struct {
        const char* what;
        ProcessSerialNumber psn;
        bool exists;
    } cases[] = {
        {"the program itself", {0, kCurrentProcess}, true},
        {"its own id", {0, uint32_t(getpid())}, true},
        {"id 0 (the process group)", {0, 0}, false},
        {"an id that is -1 as a signed number", {0, 0xFFFFFFFFu}, false},
        {"a negative id (another group)", {0, uint32_t(-int32_t(getpgrp()))}, false},
        {"a high word that is not 0", {1, uint32_t(getpid())}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZR_ProcessExists(&c.psn), c.exists) << c.what;
    EXPECT_FALSE(ZR_ProcessExists(nullptr));
}

// One serial number type serves the process calls and the launch calls of the file layer, so a
// file can use both.
TEST(ProcessSerialNumbers, PassFromTheLaunchCallsToTheProcessCalls) {
    ProcessSerialNumber self;
    // A default ProcessSerialNumber starts with a low word of 0.
    EXPECT_EQ(self.lowLongOfPSN, 0u);
    ASSERT_TRUE(ZR_GetCurrentProcess(&self));
    EXPECT_TRUE(ZR_ProcessExists(&self));
    ProcessSerialNumber launched{7, 7};
    EXPECT_FALSE(ZR_LaunchApplication(CZR_Path("/nonexistent/Missing.app"), &launched));
    // The failed launch leaves a number that names no process.
    EXPECT_FALSE(ZR_ProcessExists(&launched));
}

TEST_F(FrontProcessTest, WithoutABackendNothingComesToTheFront) {
    ProcessSerialNumber self;
    ASSERT_TRUE(ZR_GetCurrentProcess(&self));
    EXPECT_FALSE(ZR_SetFrontProcess(&self));
    EXPECT_FALSE(ZR_BringApplicationToFront());
}

TEST_F(FrontProcessTest, RequestsReachTheBackendForRunningProcessesOnly) {
    Install(true);
    SleepingChild child;
    ASSERT_GT(child.pid(), 0);
    const ProcessSerialNumber running = child.Psn();
    const ProcessSerialNumber current{0, kCurrentProcess};
    const ProcessSerialNumber group{0, 0};

    EXPECT_TRUE(ZR_SetFrontProcess(&running));
    EXPECT_TRUE(ZR_SetFrontProcess(&current));
    EXPECT_TRUE(ZR_BringApplicationToFront());
    EXPECT_FALSE(ZR_SetFrontProcess(&group));
    EXPECT_FALSE(ZR_SetFrontProcess(nullptr));
    child.Kill();
    child.Reap();
    EXPECT_FALSE(ZR_SetFrontProcess(&running));

    // kCurrentProcess reaches the backend as the real id; the group, the null and the reaped-child
    // requests never reach it.
    const std::vector<int> expected{int(running.lowLongOfPSN), int(getpid()), int(getpid())};
    EXPECT_EQ(*calls_, expected);
}

TEST_F(FrontProcessTest, ARefusalIsReportedAsFailure) {
    Install(false);
    EXPECT_FALSE(ZR_BringApplicationToFront());
    // The backend was asked once, and its refusal became the result.
    EXPECT_EQ(calls_->size(), 1u);
}

} // namespace
