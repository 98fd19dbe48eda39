#include "platform/files/LockQueue.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using zr::files::LockQueue;

namespace {

// Each open of the queue file is a waiter of its own, as another process would be.
std::vector<std::optional<LockQueue>> JoinInTurn(const std::string& file, int count) {
    std::vector<std::optional<LockQueue>> waiters;
    for (int i = 0; i < count; ++i) {
        waiters.emplace_back(std::in_place, file);
    }
    return waiters;
}

// Waiters are served in the order they joined, however those before them leave: giving up in
// the middle of the queue, or letting go at its head. A waiter's turn comes once no one who
// joined before it is left; those behind it count for nothing.
TEST(LockQueue, WaitersAreServedInTheOrderTheyJoined) {
    const struct {
        const char* name;
        std::vector<int> leaving;
    } cases[] = {
        {"in turn", {0, 1, 2, 3, 4}},
        {"the middle gives up first", {2, 0, 1, 3, 4}},
        {"the last gives up first", {4, 3, 0, 1, 2}},
        {"all but the head give up", {1, 2, 3, 4, 0}},
        {"every other one", {1, 3, 0, 2, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const zr::test::TempDir dir;
        const std::string file = (dir.path() / "queue").string();
        auto waiters = JoinInTurn(file, 5);
        for (const int leaving : c.leaving) {
            for (std::size_t i = 0; i < waiters.size(); ++i) {
                if (!waiters[i])
                    continue;
                int ahead = 0;
                for (std::size_t j = 0; j < i; ++j)
                    ahead += waiters[j] ? 1 : 0;
                EXPECT_EQ(waiters[i]->ahead(), ahead) << "waiter " << i;
                EXPECT_EQ(waiters[i]->first(), ahead == 0) << "waiter " << i;
            }
            waiters[std::size_t(leaving)].reset();
        }
        // Empty, the queue serves whoever comes next at once.
        const LockQueue next(file);
        EXPECT_TRUE(next.in());
        EXPECT_TRUE(next.first());
        EXPECT_EQ(next.ahead(), 0);
    }
}

// The count of holds moves when a waiter begins a hold, and only then: waiters joining and
// leaving, giving up, leave it as it was, so they cannot make the others' patience start again.
TEST(LockQueue, OnlyAHoldBegunMovesTheCountOfHolds) {
    const zr::test::TempDir dir;
    const std::string file = (dir.path() / "queue").string();
    auto waiters = JoinInTurn(file, 4);
    const std::uint64_t before = waiters[3]->holds();
    waiters[0]->noteHold();
    EXPECT_EQ(waiters[3]->holds(), before + 1);
    waiters[2].reset();
    waiters.emplace_back(std::in_place, file);
    waiters.back().reset();
    EXPECT_EQ(waiters[3]->holds(), before + 1);
    EXPECT_FALSE(waiters[3]->first());
    waiters[0].reset();
    EXPECT_EQ(waiters[3]->holds(), before + 1);
    waiters[1]->noteHold();
    EXPECT_EQ(waiters[3]->holds(), before + 2);
}

// A waiter whose process ends without leaving (killed, say) leaves all the same.
TEST(LockQueue, AWaiterWhoseProcessEndsLeaves) {
    const zr::test::TempDir dir;
    const std::string file = (dir.path() / "queue").string();
    int joined[2];
    ASSERT_EQ(pipe(joined), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        const LockQueue waiter(file);
        const char in = waiter.in() ? 1 : 0;
        (void)write(joined[1], &in, 1);
        pause();
        _exit(0);
    }
    ASSERT_GT(pid, 0);
    close(joined[1]);
    char in = 0;
    ASSERT_EQ(read(joined[0], &in, 1), 1);
    close(joined[0]);
    ASSERT_EQ(in, 1);
    {
        const LockQueue behind(file);
        EXPECT_EQ(behind.ahead(), 1);
        EXPECT_FALSE(behind.first());
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(behind.first());
        EXPECT_EQ(behind.ahead(), 0);
    }
}

// Where the queue file cannot be made, the waiter has no place, and no turn comes to it.
TEST(LockQueue, AQueueThatCannotBeMadeIsJoinedByNoOne) {
    const zr::test::TempDir dir;
    LockQueue waiter((dir.path() / "missing" / "queue").string());
    EXPECT_FALSE(waiter.in());
    EXPECT_FALSE(waiter.first());
    EXPECT_EQ(waiter.holds(), 0u);
    waiter.noteHold();
    EXPECT_EQ(waiter.holds(), 0u);
}

} // namespace
