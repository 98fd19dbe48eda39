/*
 * Tests CZR_Thread and the ZR critical-section calls against a baton that lets only one of these
 * threads run at a time. A thread is made by Create with a function or by Start with its own Run,
 * can begin suspended, and is then resumed, suspended from inside, or disposed of. Because
 * scheduling is not fixed, each test polls with waitFor until the expected state appears and
 * records progress in atomics. Parameterized suites drive every disposal path and 200 restart
 * rounds per case, and any hang aborts the whole program.
 */
#include "foundation/ZR_Thread.h"

#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The counter arrives as void* and must point to a std::atomic<int>.
void* CountCall(void* counter) {
    ++*static_cast<std::atomic<int>*>(counter);
    return nullptr;
}

// Records its run and its termination.
class RecordingThread : public CZR_Thread {
public:
    // Disposes of any live thread before the counters it updates are destroyed; the result is
    // ignored because Dispose answers false when no thread is live.
    ~RecordingThread() override { (void)Dispose(); }
    // Counts the run, then defers to the base Run.
    void Run() override {
        ++runs;
        CZR_Thread::Run();
    }
    // Only Create installs this procedure, as the Start test shows by expecting zero terminations.
    void TerminationProc() override { ++terminations; }

    std::atomic<int> runs{0};
    std::atomic<int> terminations{0};
};

TEST(ThreadTest, SuspendedCreationRunsOnlyAfterResume) {
    RecordingThread thread;
    std::atomic<int> calls{0};
    // The zero second field leaves the stack size unset; only kZRThreadStackSize gives it meaning.
    const ZR_ThreadOptions suspended{kZRThreadSuspended, 0};
    ASSERT_TRUE(thread.Create(CountCall, &calls, &suspended));
    EXPECT_NE(thread.GetThreadID(), 0u);
    EXPECT_TRUE(thread.IsStopped());
    EXPECT_FALSE(thread.IsRunning());
    // A thread that is already suspended may be suspended again from outside, and the call
    // succeeds.
    EXPECT_TRUE(thread.Suspend());
    ASSERT_TRUE(thread.Resume());
    ASSERT_TRUE(zr::test::waitFor([&] { return thread.terminations == 1; }));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(thread.IsStopped());
    // A thread that has ended can no longer be resumed, and after a successful Dispose its
    // identity reads 0 and a second Dispose fails.
    EXPECT_FALSE(thread.Resume());
    EXPECT_TRUE(thread.Dispose());
    EXPECT_EQ(thread.GetThreadID(), 0u);
    EXPECT_FALSE(thread.Dispose());
}

TEST(ThreadTest, DisposingAThreadThatNeverRanKeepsItFromRunning) {
    std::atomic<int> calls{0};
    {
        RecordingThread disposed;
        const ZR_ThreadOptions suspended{kZRThreadSuspended, 0};
        ASSERT_TRUE(disposed.Create(CountCall, &calls, &suspended));
        // Disposal before any Resume means the function never runs, no termination procedure is
        // called, and the thread is neither stopped nor resumable.
        EXPECT_TRUE(disposed.Dispose());
        EXPECT_FALSE(disposed.IsStopped());
        EXPECT_FALSE(disposed.Resume());
        EXPECT_EQ(disposed.terminations, 0);
    }
    {
        // Left to the destructor.
        CZR_Thread forgotten;
        const ZR_ThreadOptions suspended{kZRThreadSuspended, 0};
        // The base destructor is relied on to dispose of this suspended thread without running it,
        // so calls stays 0.
        ASSERT_TRUE(forgotten.Create(CountCall, &calls, &suspended));
    }
    EXPECT_EQ(calls, 0);
}

bool TaskAlive(pid_t task) {
    // On Linux each live thread of the process has an entry under /proc/self/task named by its
    // thread id, so the entry vanishing means the thread itself has ended.
    return std::filesystem::exists("/proc/self/task/" + std::to_string(task));
}

// Deletes its own object from the thread's function, then notes that it got past that.
struct SelfDeletion {
    RecordingThread* thread = nullptr;
    std::atomic<pid_t> task{0};
    std::atomic<bool> past{false};
};

void* DeleteOwnThread(void* argument) {
    auto& deletion = *static_cast<SelfDeletion*>(argument);
    // Notes the kernel thread id before the object goes away, so the test can later watch that
    // thread end.
    deletion.task = gettid();
    // The destructor disposes of the thread from inside itself; the SelfDeletion record lives on
    // the test's stack, so writing past stays valid.
    delete deletion.thread;
    deletion.past = true;
    return nullptr;
}

TEST(ThreadTest, AThreadThatDeletesItsOwnObjectEndsAndGivesTheBatonBack) {
    SelfDeletion deletion;
    deletion.thread = new RecordingThread;
    ASSERT_TRUE(deletion.thread->Create(DeleteOwnThread, &deletion, nullptr));
    ASSERT_TRUE(zr::test::waitFor([&] { return deletion.past.load(); }));
    // A new thread can run afterwards only if the deleted one released the baton as it ended.
    EXPECT_TRUE(zr::test::waitFor([&] { return !TaskAlive(deletion.task); }));
    RecordingThread next;
    std::atomic<int> calls{0};
    ASSERT_TRUE(next.Create(CountCall, &calls, nullptr));
    EXPECT_TRUE(zr::test::waitFor([&] { return next.terminations == 1; }));
    EXPECT_EQ(calls, 1);
}

TEST(ThreadTest, StartRunsTheObjectWithTheAskedStack) {
    RecordingThread thread;
    // Asks for a 64 KiB stack and a suspended start, so GetStackSize can be checked before the
    // thread has run.
    const ZR_ThreadOptions options{kZRThreadSuspended | kZRThreadStackSize, 65536};
    ASSERT_TRUE(thread.Start(&options));
    EXPECT_TRUE(thread.IsStopped());
    EXPECT_EQ(thread.GetStackSize(), 65536u);
    // Only threads created with kZRThreadPremade are marked for recycling.
    EXPECT_FALSE(thread.Recycles());
    // A second thread while this one lives is refused.
    EXPECT_FALSE(thread.Start(nullptr));
    ASSERT_TRUE(thread.Resume());
    ASSERT_TRUE(zr::test::waitFor([&] { return thread.runs == 1 && !thread.IsRunning(); }));
    // Start installs no termination procedure.
    EXPECT_TRUE(thread.Dispose());
    EXPECT_EQ(thread.terminations, 0);
    // Once disposed of, the object may start again.
    ASSERT_TRUE(thread.Start(nullptr));
    ASSERT_TRUE(zr::test::waitFor([&] { return thread.runs == 2; }));
}

TEST(ThreadTest, PremadeThreadsAreMarkedForRecycling) {
    CZR_Thread thread;
    std::atomic<int> calls{0};
    const ZR_ThreadOptions premade{kZRThreadPremade, 0};
    ASSERT_TRUE(thread.Create(CountCall, &calls, &premade));
    EXPECT_TRUE(thread.Recycles());
    ASSERT_TRUE(zr::test::waitFor([&] { return calls == 1; }));
    EXPECT_TRUE(thread.Dispose());
    // Creating again without the premade flag clears the recycling mark.
    ASSERT_TRUE(thread.Create(CountCall, &calls, nullptr));
    EXPECT_FALSE(thread.Recycles());
}

TEST(ThreadTest, NoLiveThreadIsNeitherRunningNorStopped) {
    CZR_Thread never;
    EXPECT_FALSE(never.IsRunning());
    EXPECT_FALSE(never.IsStopped());
    EXPECT_FALSE(never.Resume());
    EXPECT_FALSE(never.Suspend());
    EXPECT_FALSE(never.Dispose());
    // Create needs a function, and a negative stack size makes Start fail.
    EXPECT_FALSE(never.Create(nullptr, nullptr, nullptr));
    const ZR_ThreadOptions negative{kZRThreadStackSize, -1};
    EXPECT_FALSE(never.Start(&negative));
}

TEST(ThreadTest, AutoDisposeEndsTheThreadFromItsOwnRun) {
    RecordingThread thread;
    // With auto-dispose the thread disposes of itself when Run returns, so the later Dispose finds
    // nothing live and fails.
    thread.SetAutoDispose(true);
    ASSERT_TRUE(thread.Start(nullptr));
    ASSERT_TRUE(zr::test::waitFor([&] { return thread.runs == 1 && !thread.IsRunning(); }));
    EXPECT_FALSE(thread.IsStopped());
    EXPECT_FALSE(thread.Dispose());
}

// Each worker checks that it runs alone.
struct Exclusion {
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> done{0};
};

void* RunAlone(void* argument) {
    auto& exclusion = *static_cast<Exclusion*>(argument);
    // Counts workers inside at once; if two held the baton together, most would rise above 1.
    const int now = ++exclusion.inside;
    exclusion.most = std::max(exclusion.most.load(), now);
    // Yields many times, giving any worker that ignored the baton a chance to enter meanwhile.
    for (int i = 0; i < 200; ++i) {
        std::this_thread::yield();
    }
    --exclusion.inside;
    ++exclusion.done;
    return nullptr;
}

TEST(ThreadTest, OnlyTheBatonHolderRuns) {
    Exclusion exclusion;
    std::vector<std::unique_ptr<CZR_Thread>> threads;
    // Twelve threads are created back to back, so all of them compete for the baton.
    for (int i = 0; i < 12; ++i) {
        threads.push_back(std::make_unique<CZR_Thread>());
        ASSERT_TRUE(threads.back()->Create(RunAlone, &exclusion, nullptr));
    }
    ASSERT_TRUE(zr::test::waitFor([&] { return exclusion.done == 12; }));
    EXPECT_EQ(exclusion.most, 1);
}

struct Critical {
    std::atomic<bool> mainInside{false};
    std::atomic<bool> sawMainInside{false};
    std::atomic<bool> ran{false};
};

void* NoteCritical(void* argument) {
    auto& critical = *static_cast<Critical*>(argument);
    critical.sawMainInside = critical.mainInside.load();
    critical.ran = true;
    return nullptr;
}

TEST(ThreadTest, CriticalSectionsHoldTheBaton) {
    // Ending a critical section that was never begun fails.
    EXPECT_FALSE(ZR_EndCritical());
    Critical critical;
    CZR_Thread thread;
    ASSERT_TRUE(ZR_BeginCritical());
    // Critical sections nest: two begins need two ends before the baton is released.
    ASSERT_TRUE(ZR_BeginCritical());
    critical.mainInside = true;
    ASSERT_TRUE(thread.Create(NoteCritical, &critical, nullptr));
    // Gives a thread that ignored the baton every chance to run now.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(thread.IsRunning());
    ASSERT_TRUE(ZR_EndCritical());
    // After the first end the depth is still 1; the short sleep gives a wrongly released thread
    // time to run and see mainInside still true.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    critical.mainInside = false;
    ASSERT_TRUE(ZR_EndCritical());
    ASSERT_TRUE(zr::test::waitFor([&] { return critical.ran.load(); }));
    // Seeing mainInside false proves the thread ran only after the second end.
    EXPECT_FALSE(critical.sawMainInside);
    EXPECT_FALSE(ZR_EndCritical());
}

// Suspends itself once, then notes that it was resumed.
struct SelfSuspending {
    CZR_Thread* self = nullptr;
    std::atomic<bool> suspendAnswer{false};
    std::atomic<bool> finished{false};
};

void* SuspendSelf(void* argument) {
    auto& state = *static_cast<SelfSuspending*>(argument);
    // Suspends from inside; the answer is stored only once the thread has been woken again.
    state.suspendAnswer = state.self->Suspend();
    state.finished = true;
    return nullptr;
}

struct Gate {
    std::atomic<bool> started{false};
    std::atomic<bool> open{false};
};

void* WaitAtGate(void* argument) {
    auto& gate = *static_cast<Gate*>(argument);
    gate.started = true;
    // Spins while still running, so the test can try suspending a thread that is running.
    while (!gate.open) {
        std::this_thread::yield();
    }
    return nullptr;
}

TEST(ThreadTest, ARunningThreadIsSuspendedOnlyByItself) {
    Gate gate;
    CZR_Thread running;
    ASSERT_TRUE(running.Create(WaitAtGate, &gate, nullptr));
    ASSERT_TRUE(zr::test::waitFor([&] { return gate.started.load(); }));
    EXPECT_TRUE(running.IsRunning());
    // Suspending from outside a thread that is running is refused.
    EXPECT_FALSE(running.Suspend());
    // Opens the gate first so the thread can reach its end when Dispose wakes it.
    gate.open = true;
    EXPECT_TRUE(running.Dispose());

    SelfSuspending state;
    CZR_Thread suspending;
    state.self = &suspending;
    ASSERT_TRUE(suspending.Create(SuspendSelf, &state, nullptr));
    ASSERT_TRUE(zr::test::waitFor([&] { return suspending.IsStopped(); }));
    // The baton went back: another thread runs meanwhile.
    std::atomic<int> calls{0};
    CZR_Thread other;
    ASSERT_TRUE(other.Create(CountCall, &calls, nullptr));
    // While the first thread stays suspended another one runs, so suspending itself released the
    // baton.
    ASSERT_TRUE(zr::test::waitFor([&] { return calls == 1; }));
    EXPECT_FALSE(state.finished);
    ASSERT_TRUE(suspending.Resume());
    ASSERT_TRUE(zr::test::waitFor([&] { return state.finished.load(); }));
    // Woken by a plain Resume, Suspend answers true.
    EXPECT_TRUE(state.suspendAnswer);
}

// Runs the action on a thread of its own; a hang would stall every later test behind the
// baton, so the program stops with a message instead.
void FinishesWithin20Seconds(const char* what, const std::function<void()>& action) {
    std::packaged_task<void()> task(action);
    auto done = task.get_future();
    // Runs the action on its own std::thread so the caller can time it.
    std::thread runner(std::move(task));
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        std::fprintf(stderr, "%s never returned\n", what);
        // Aborts instead of returning, because the stuck runner could never be joined and the next
        // tests would wait behind it.
        std::abort();
    }
    runner.join();
}

// Suspends itself once and notes what Suspend answered and that it ran to its end.
class SuspendingThread : public CZR_Thread {
public:
    ~SuspendingThread() override { (void)Dispose(); }
    void Run() override {
        // Stores 1 or 0 for Suspend's answer; the initial -1 shows it has not answered yet.
        suspendAnswer = Suspend() ? 1 : 0;
        // Still alone after being woken, whoever holds the baton otherwise.
        ended = true;
    }

    std::atomic<int> suspendAnswer{-1};
    std::atomic<bool> ended{false};
};

// The path used to dispose of the suspended thread: a plain call, a call inside one or two
// critical sections, the destructor, or another CZR_Thread.
enum class Disposer { Plain, Critical, NestedCritical, Destructor, CooperativeThread };

struct DisposeCase {
    const char* name;
    Disposer disposer;
    bool resumedFirst; // resumed, but waiting for the baton the disposer holds
};

void PrintTo(const DisposeCase& test, std::ostream* out) {
    *out << test.name;
}

class ThreadDisposeTest : public ::testing::TestWithParam<DisposeCase> {};

// Disposes of the CZR_Thread passed as its argument from inside another thread.
void* DisposeOther(void* thread) {
    (void)static_cast<CZR_Thread*>(thread)->Dispose();
    return nullptr;
}

TEST_P(ThreadDisposeTest, DisposeReturnsAndTheThreadEnds) {
    const DisposeCase& test = GetParam();
    auto thread = std::make_unique<SuspendingThread>();
    ASSERT_TRUE(thread->Start(nullptr));
    // Waits until the thread has suspended itself inside Run, so each path disposes of a stopped
    // thread.
    ASSERT_TRUE(zr::test::waitFor([&] { return thread->IsStopped(); }));
    SuspendingThread* raw = thread.get();
    FinishesWithin20Seconds(test.name, [&] {
        // Critical depth before disposing: NestedCritical takes 2, Plain 0, and every other path
        // 1.
        const int depth = test.disposer == Disposer::NestedCritical ? 2
                          : test.disposer == Disposer::Plain        ? 0
                                                                    : 1;
        for (int i = 0; i < depth; ++i) {
            ASSERT_TRUE(ZR_BeginCritical());
        }
        if (test.resumedFirst) {
            // Resumes while the caller holds the baton, so the thread is woken but cannot run
            // until disposal.
            ASSERT_TRUE(raw->Resume());
        }
        switch (test.disposer) {
        case Disposer::Destructor:
            thread.reset();
            break;
        case Disposer::CooperativeThread: {
            // Waits for the baton behind this caller, then disposes of the suspended one.
            CZR_Thread disposer;
            ASSERT_TRUE(disposer.Create(DisposeOther, raw, nullptr));
            // Releases the baton so the disposer thread can run, then waits until the suspended
            // one has ended before taking it back.
            ASSERT_TRUE(ZR_EndCritical());
            ASSERT_TRUE(zr::test::waitFor([&] { return raw->ended.load(); }));
            ASSERT_TRUE(ZR_BeginCritical());
            EXPECT_TRUE(disposer.Dispose());
            break;
        }
        default:
            EXPECT_TRUE(raw->Dispose());
            EXPECT_TRUE(raw->ended);
            // Woken by the disposal, Suspend tells the thread to stop.
            EXPECT_EQ(raw->suspendAnswer, 0);
            EXPECT_FALSE(raw->IsStopped());
            EXPECT_FALSE(raw->IsRunning());
        }
        // The caller holds the baton as deeply as before, and only that deeply.
        for (int i = 0; i < depth; ++i) {
            EXPECT_TRUE(ZR_EndCritical());
        }
        EXPECT_FALSE(ZR_EndCritical());
    });
}

// The lambda gives each case its own name as the test name.
INSTANTIATE_TEST_SUITE_P(
    Disposers, ThreadDisposeTest,
    ::testing::Values(DisposeCase{"Plain", Disposer::Plain, false},
                      DisposeCase{"InCritical", Disposer::Critical, false},
                      DisposeCase{"InCriticalAfterResume", Disposer::Critical, true},
                      DisposeCase{"InNestedCritical", Disposer::NestedCritical, false},
                      DisposeCase{"DestructorInCritical", Disposer::Destructor, false},
                      DisposeCase{"ByCooperativeThread", Disposer::CooperativeThread, false}),
    [](const ::testing::TestParamInfo<DisposeCase>& info) { return std::string(info.param.name); });

// Rounds per restart case; idsInside holds one identity per round.
constexpr int kRounds = 200;

// Notes its identity as it starts, may suspend itself at once and may dispose of itself.
class RestartedThread : public CZR_Thread {
public:
    RestartedThread(bool suspendAtOnce, bool disposeSelf)
        : suspendAtOnce(suspendAtOnce), disposeSelf(disposeSelf) {}
    ~RestartedThread() override { (void)Dispose(); }
    void Run() override {
        // starts++ gives a zero-based round index, used as the slot for the identity seen from
        // inside.
        const int round = starts++;
        idsInside[round] = GetThreadID();
        // Any Suspend or Dispose that answers false is counted, and the test expects none.
        if (suspendAtOnce && !Suspend()) {
            ++refusals;
        }
        if (disposeSelf && !Dispose()) {
            ++refusals;
        }
        ++runs;
    }

    const bool suspendAtOnce;
    const bool disposeSelf;
    std::atomic<int> starts{0};
    std::atomic<int> runs{0};
    std::atomic<int> refusals{0};
    // One slot per round; a slot still at 0 means that round never recorded an identity.
    std::vector<ZR_ThreadID> idsInside = std::vector<ZR_ThreadID>(kRounds, 0);
};

struct RestartCase {
    const char* name;
    bool suspendAtOnce;
    bool disposeSelf;
    bool suspendedStart;
};

void PrintTo(const RestartCase& test, std::ostream* out) {
    *out << test.name;
}

class ThreadRestartTest : public ::testing::TestWithParam<RestartCase> {};

TEST_P(ThreadRestartTest, EveryRoundRunsOnceWithItsOwnIdentity) {
    const RestartCase& test = GetParam();
    RestartedThread thread(test.suspendAtOnce, test.disposeSelf);
    const ZR_ThreadOptions suspended{kZRThreadSuspended, 0};
    // A null options pointer starts the thread running at once.
    const ZR_ThreadOptions* options = test.suspendedStart ? &suspended : nullptr;
    std::vector<ZR_ThreadID> idsOutside;
    for (int round = 1; round <= kRounds; ++round) {
        if (test.disposeSelf) {
            // Starts again the moment the thread has disposed of itself, while it still runs.
            ASSERT_TRUE(zr::test::waitFor([&] { return thread.Start(options); }))
                << "round " << round;
        } else {
            ASSERT_TRUE(thread.Start(options)) << "round " << round;
            idsOutside.push_back(thread.GetThreadID());
        }
        if (test.suspendedStart) {
            ASSERT_TRUE(thread.Resume());
        }
        if (test.suspendAtOnce) {
            // Waits until the thread has suspended itself, then resumes it so Run can reach its
            // end.
            ASSERT_TRUE(zr::test::waitFor([&] { return thread.IsStopped(); })) << "round " << round;
            ASSERT_TRUE(thread.Resume());
        }
        if (!test.disposeSelf) {
            ASSERT_TRUE(zr::test::waitFor([&] { return thread.runs == round; }))
                << "round " << round;
            // Disposes of each round's thread once it has run, so the next Start can succeed.
            EXPECT_TRUE(thread.Dispose());
        }
    }
    ASSERT_TRUE(zr::test::waitFor([&] { return thread.runs == kRounds; }));
    EXPECT_EQ(thread.refusals, 0);
    // Copies the identities before sorting, because the unsorted order is compared with the
    // outside ones.
    std::vector<ZR_ThreadID> ids = thread.idsInside;
    if (!test.disposeSelf) {
        // Only rounds that did not dispose of themselves recorded outside identities, and each
        // must match the one seen inside Run.
        EXPECT_EQ(ids, idsOutside);
    }
    std::sort(ids.begin(), ids.end());
    // After sorting, a nonzero first entry means every round recorded an identity.
    EXPECT_NE(ids.front(), 0u);
    // No two equal neighbors after sorting means no identity was given to two rounds.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "an identity was reused";
}

// Covers running to the end, a suspended start, self-suspension and self-disposal, alone and in
// combination.
INSTANTIATE_TEST_SUITE_P(
    Rounds, ThreadRestartTest,
    ::testing::Values(RestartCase{"RunToEnd", false, false, false},
                      RestartCase{"SuspendedStart", false, false, true},
                      RestartCase{"SuspendsAtOnce", true, false, false},
                      RestartCase{"DisposesOfItself", false, true, false},
                      RestartCase{"SuspendsThenDisposesOfItself", true, true, false},
                      RestartCase{"SuspendedStartDisposesOfItself", false, true, true}),
    [](const ::testing::TestParamInfo<RestartCase>& info) { return std::string(info.param.name); });

} // namespace
