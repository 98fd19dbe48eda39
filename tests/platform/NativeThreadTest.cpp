// A system thread whose body destroys its own NativeThread: the body runs to its end on what it
// captured, and the thread then ends by itself.

#include "platform/system/NativeThread.h"

#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace {

using zr::platform::NativeThread;

bool TaskAlive(pid_t task) {
    return std::filesystem::exists("/proc/self/task/" + std::to_string(task));
}

TEST(NativeThreadTest, ABodyThatDropsItsOwnThreadRunsToItsEndAndTheThreadEnds) {
    auto* thread = new NativeThread;
    const std::string word(64, 'w'); // held by the body, on the heap
    std::atomic<pid_t> task{0};
    std::atomic<bool> finished{false};
    std::string seen;
    ASSERT_TRUE(thread->Start(
        [thread, word, &task, &finished, &seen] {
            task = gettid();
            delete thread;
            seen = word;
            finished = true;
        },
        0));
    ASSERT_TRUE(zr::test::waitFor([&] { return finished.load(); }));
    EXPECT_EQ(word, seen);
    EXPECT_TRUE(zr::test::waitFor([&] { return !TaskAlive(task); }));
}

TEST(NativeThreadTest, DestroyingTheOwnerWaitsForTheBody) {
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    pid_t task = 0;
    {
        NativeThread thread;
        std::atomic<pid_t> started{0};
        ASSERT_TRUE(thread.Start(
            [&] {
                started = gettid();
                while (!release) {
                    std::this_thread::yield();
                }
                finished = true;
            },
            0));
        ASSERT_TRUE(zr::test::waitFor([&] { return started.load() != 0; }));
        task = started;
        release = true;
    }
    EXPECT_TRUE(finished);
    EXPECT_TRUE(zr::test::waitFor([&] { return !TaskAlive(task); }));
}

} // namespace
