/*
 * Tests the event loop, which runs on a virtual clock driven by a scripted harness. Steps queued
 * with `Do`, `Click`, `Wait`, `MouseDown` and similar run in order whenever the running loop,
 * application or modal, asks for more input. `Pump` delivers queued events and `Run` runs the
 * application loop until it quits. The tests cover nested modal loops, input filtering by modal
 * windows and sheets, loops that run out of input, timer order, posting from other threads, quits
 * asked early, event priority and mouse tracking inside a handler.
 */
#include "ToolboxTestSupport.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Mouse.h"
#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Windows.h"

#include <atomic>
#include <thread>
#include <vector>

namespace zr::tb {
namespace {

using testing::ToolboxTest;

// The window handlers that `MakeWindow` installs listen only for control hits.
constexpr EventTypeSpec kHit{kEventClassControl, kEventControlHit};

class LoopTest : public ToolboxTest {
protected:
    // A shown window with one push button {sig, 1} whose hits are logged.
    WindowRef MakeWindow(OSType sig, WindowClass windowClass = kMovableModalWindowClass) {
        // Each window gets the standard handler, a button with ID {sig, 1}, and a handler on the
        // window target that logs `sig`. A click on the button reaches that handler by bubbling up
        // from the button.
        WindowRef w;
        CreateNewWindow(windowClass, kWindowStandardHandlerAttribute, MakeRect(50, 50, 200, 100),
                        &w);
        ControlRef button;
        CreatePushButtonControl(w, MakeRect(10, 10, 80, 20), "OK", &button);
        SetControlID(button, ControlID{sig, 1});
        ShowWindow(w);
        InstallEventHandler(
            GetWindowEventTarget(w),
            [this, sig](EventHandlerCallRef, EventRef) {
                hits.push_back(sig);
                return noErr;
            },
            std::span(&kHit, 1), nullptr);
        return w;
    }
    std::vector<OSType> hits;
};

// For a loop that runs dry on purpose: no other thread posts, so the real-time wait for one is
// shortened instead of waited out.
class ShortDryGrace {
public:
    ShortDryGrace() { SetEventLoopDryGrace(0.05); }
    ~ShortDryGrace() { SetEventLoopDryGrace(kEventLoopDryGrace); }
    ShortDryGrace(const ShortDryGrace&) = delete;
    ShortDryGrace& operator=(const ShortDryGrace&) = delete;
};

TEST_F(LoopTest, ModalLoopsNestAndEachQuitEndsOnlyItsOwnLoop) {
    WindowRef outer = MakeWindow(FourCC("outr"));
    WindowRef inner = MakeWindow(FourCC("innr"));
    std::vector<std::string> order;
    // This step runs inside the outer loop and starts the inner loop. The next step queued is
    // therefore taken by the inner loop, at depth 2.
    harness.Do([&] {
        order.push_back("outer running");
        EXPECT_TRUE(IsInModalLoop(outer));
        RunAppModalLoopForWindow(inner);
        order.push_back("inner returned");
        EXPECT_EQ(GetEventLoopDepth(), 1);
    });
    harness.Do([&] {
        EXPECT_EQ(GetEventLoopDepth(), 2);
        EXPECT_EQ(QuitAppModalLoopForWindow(inner), noErr);
        // Quitting a loop that is already marked to quit still returns `noErr`.
        EXPECT_EQ(QuitAppModalLoopForWindow(inner), noErr); // twice is harmless
    });
    // Runs in the outer loop after the first step has returned from the inner one.
    harness.Do([&] { QuitAppModalLoopForWindow(outer); });
    EXPECT_EQ(RunAppModalLoopForWindow(outer), noErr);
    order.push_back("outer returned");
    EXPECT_EQ(order,
              (std::vector<std::string>{"outer running", "inner returned", "outer returned"}));
    // Once its loop has ended, the window is no longer in a modal loop and a quit is refused.
    EXPECT_EQ(QuitAppModalLoopForWindow(outer), windowWrongStateErr);
}

TEST_F(LoopTest, ModalLoopDropsInputToOtherWindowsButNotToItsOwn) {
    WindowRef document = MakeWindow(FourCC("docu"), kDocumentWindowClass);
    WindowRef dialog = MakeWindow(FourCC("dlog"));
    // While the dialog's modal loop runs, the document's click is dropped and only the dialog's
    // button logs a hit.
    harness.Click(ControlID{FourCC("docu"), 1}).Click(ControlID{FourCC("dlog"), 1}).Do([&] {
        QuitAppModalLoopForWindow(dialog);
    });
    RunAppModalLoopForWindow(dialog);
    EXPECT_EQ(hits, std::vector<OSType>{FourCC("dlog")});
    // After the loop the document takes input again.
    input::ClickControl(ControlRef(), 0);
    ControlRef docButton;
    GetControlByID(document, ControlID{FourCC("docu"), 1}, &docButton);
    // With no modal loop running, the document's button is clickable again.
    input::ClickControl(docButton);
    harness.Pump();
    EXPECT_EQ(hits.back(), FourCC("docu"));
}

TEST_F(LoopTest, ASheetBlocksItsParentAndTakesInputItself) {
    WindowRef parent = MakeWindow(FourCC("prnt"), kDocumentWindowClass);
    WindowRef sheet = MakeWindow(FourCC("shet"), kSheetWindowClass);
    // `MakeWindow` shows every window, so the sheet is hidden here and then shown again as a sheet
    // of `parent`.
    HideWindow(sheet);
    ASSERT_EQ(ShowSheetWindow(sheet, parent), noErr);
    WindowRef got;
    EXPECT_EQ(GetSheetWindowParent(sheet, &got), noErr);
    EXPECT_EQ(got, parent);
    ControlRef parentButton, sheetButton;
    GetControlByID(parent, ControlID{FourCC("prnt"), 1}, &parentButton);
    GetControlByID(sheet, ControlID{FourCC("shet"), 1}, &sheetButton);
    input::ClickControl(parentButton);
    input::ClickControl(sheetButton);
    harness.Pump();
    // The parent's click is dropped while the sheet is up, and keyboard focus moves to the sheet.
    EXPECT_EQ(hits, std::vector<OSType>{FourCC("shet")});
    EXPECT_EQ(GetUserFocusEventTarget(), GetWindowEventTarget(sheet));

    HideSheetWindow(sheet);
    input::ClickControl(parentButton);
    harness.Pump();
    EXPECT_EQ(hits.back(), FourCC("prnt"));
    // Hiding a sheet that is not shown is refused.
    EXPECT_EQ(HideSheetWindow(sheet), windowWrongStateErr);
}

TEST_F(LoopTest, DisposingTheModalWindowEndsItsLoop) {
    WindowRef dialog = MakeWindow(FourCC("dlog"));
    // Disposing the window from a scripted step ends its modal loop normally.
    harness.Do([&] { DisposeWindow(dialog); });
    EXPECT_EQ(RunAppModalLoopForWindow(dialog), noErr);
    // Once disposed, the window ref is no longer valid.
    EXPECT_EQ(RunAppModalLoopForWindow(dialog), errInvalidWindowRef);
}

TEST_F(LoopTest, LoopThatRunsDryFailsInsteadOfHanging) {
    const ShortDryGrace grace;
    std::vector<std::string> failures;
    harness.OnFailure([&](const std::string& m) { failures.push_back(m); });
    WindowRef dialog = MakeWindow(FourCC("dlog"));
    SetWindowTitle(dialog, "Lonely");
    // There are no scripted steps and no other threads, so the loop ends with `errEventLoopRanDry`
    // instead of waiting for ever. It reports one failure whose message names the window's title.
    EXPECT_EQ(RunAppModalLoopForWindow(dialog), errEventLoopRanDry);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("Lonely"), std::string::npos);

    // A repeating timer alone does not keep a loop alive for ever.
    EventLoopTimerRef timer;
    int fired = 0;
    InstallEventLoopTimer(
        0.5, 0.5, [&](EventLoopTimerRef) { ++fired; }, &timer);
    // The timer keeps firing but brings no input. The expected 20 fires equal 10 seconds of
    // virtual time at one fire every 0.5 s.
    SetEventLoopDryLimit(10);
    EXPECT_EQ(RunApplicationEventLoop(), errEventLoopRanDry);
    EXPECT_EQ(fired, 20);
    EXPECT_EQ(failures.size(), 2u);
}

TEST_F(LoopTest, TimersFireOnTheVirtualClockInOrder) {
    std::vector<std::pair<int, EventTime>> fires;
    EventLoopTimerRef a, b, once;
    InstallEventLoopTimer(
        1.0, 1.0,
        [&](EventLoopTimerRef) {
            fires.push_back({1, GetCurrentEventTime()});
        },
        &a);
    // Fires at 0.25, 1.0 and 1.75. After its third fire `fires` holds 4 entries, so it removes
    // itself.
    InstallEventLoopTimer(
        0.25, 0.75,
        [&](EventLoopTimerRef t) {
            fires.push_back({2, GetCurrentEventTime()});
            if (fires.size() > 3)
                RemoveEventLoopTimer(t); // removing itself while it runs
        },
        &b);
    InstallEventLoopTimer(
        2.5, 0,
        [&](EventLoopTimerRef) {
            fires.push_back({3, GetCurrentEventTime()});
        },
        &once);
    // Moves the virtual clock to 3.5 and fires each timer in time order along the way.
    harness.RunFor(3.5);
    // Timers due at the same time fire in the order they were installed.
    const std::vector<std::pair<int, EventTime>> expected{{2, 0.25}, {1, 1.0}, {2, 1.0}, {2, 1.75},
                                                          {1, 2.0},  {3, 2.5}, {1, 3.0}};
    EXPECT_EQ(fires, expected);
    // Timer `b` removed itself, and `once` had no repeat interval; `a` stays installed.
    EXPECT_FALSE(IsValidEventLoopTimer(b));
    EXPECT_TRUE(IsValidEventLoopTimer(a));
    EXPECT_DOUBLE_EQ(GetCurrentEventTime(), 3.5);
}

TEST_F(LoopTest, TimersKeepFiringInsideModalLoops) {
    WindowRef dialog = MakeWindow(FourCC("dlog"));
    int fired = 0;
    EventLoopTimerRef t;
    InstallEventLoopTimer(
        0.02, 0.02,
        [&](EventLoopTimerRef) {
            // The fifth fire quits the modal loop, which shows timers run while a modal loop is
            // active.
            if (++fired == 5)
                QuitAppModalLoopForWindow(dialog);
        },
        &t);
    EXPECT_EQ(RunAppModalLoopForWindow(dialog), noErr);
    EXPECT_EQ(fired, 5);
}

TEST_F(LoopTest, WaitLetsTheClockRunBetweenSteps) {
    int fired = 0;
    EventLoopTimerRef t;
    InstallEventLoopTimer(
        1.0, 1.0, [&](EventLoopTimerRef) { ++fired; }, &t);
    // `Wait` advances the clock 3 seconds, firing the timer at 1, 2 and 3. The quit step then ends
    // `Run`.
    harness.Wait(3.0).QuitApplication();
    harness.Run();
    EXPECT_EQ(fired, 3);
}

TEST_F(LoopTest, OtherThreadsPostFunctionsAndEventsThatRunOnTheMainThread) {
    constexpr int kThreads = 4;
    constexpr int kPosts = 50;
    // A custom event class; its handler calls the function it finds in the event with the data
    // pointer it also finds there.
    constexpr EventClass kCustomClass = 0xFFFFAA00;
    std::atomic<int> started{0};
    int ranOnMain = 0;
    int customEvents = 0;
    constexpr EventTypeSpec kCustom{kCustomClass, 1};
    InstallEventHandler(
        GetApplicationEventTarget(),
        [&](EventHandlerCallRef, EventRef e) {
            void (*fn)(void*) = nullptr;
            void* data = nullptr;
            EXPECT_EQ(GetEventParameter(e, FourCC("func"), &fn), noErr);
            EXPECT_EQ(GetEventParameter(e, FourCC("data"), &data), noErr);
            // Runs the posted function on the main thread. Here that function is `counter`'s
            // increment.
            fn(data);
            ++customEvents;
            return noErr;
        },
        std::span(&kCustom, 1), nullptr);
    // `static` keeps its value between runs of this test, so it is reset to 0 each time.
    static int counter = 0;
    counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            ++started;
            for (int i = 0; i < kPosts; ++i) {
                PostToMainThread([&] {
                    // `ranOnMain` is not atomic; it is only ever incremented from the main thread.
                    if (IsMainThread())
                        ++ranOnMain;
                });
                Event e(kCustomClass, 1);
                e.Set(
                    FourCC("func"), +[](void* p) { ++*static_cast<int*>(p); });
                e.Set(FourCC("data"), static_cast<void*>(&counter));
                PostEventToQueue(std::move(e), kEventPriorityStandard, GetApplicationEventTarget());
            }
        });
    }
    // Joining first means all 200 functions and 200 events are queued before the loop runs. The
    // quit step then ends the loop after they have been handled.
    for (auto& th : threads)
        th.join();
    harness.QuitApplication();
    harness.Run();
    EXPECT_EQ(ranOnMain, kThreads * kPosts);
    EXPECT_EQ(customEvents, kThreads * kPosts);
    EXPECT_EQ(counter, kThreads * kPosts);
}

TEST_F(LoopTest, APostFromAnotherThreadWakesARunningLoop) {
    // Sleeps 20 ms of real time before posting. The running loop must wait for that post rather
    // than count itself as dry and fail.
    std::thread poster([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostToMainThread([] { QuitApplicationEventLoop(); });
    });
    EXPECT_EQ(harness.Run(), noErr);
    poster.join();
}

TEST_F(LoopTest, AQuitAskedBeforeTheLoopEndsTheNextLoopOnly) {
    // A quit asked with no application loop running is kept for the next one.
    QuitApplicationEventLoop();
    int ran = 0;
    PostToMainThread([&] {
        ++ran;
        QuitApplicationEventLoop();
    });
    // Kept for the next application loop, which returns at once without running anything.
    EXPECT_EQ(harness.Run(), noErr);
    EXPECT_EQ(ran, 0);
    // Used up: the loop after it runs until its own quit.
    EXPECT_EQ(harness.Run(), noErr);
    EXPECT_EQ(ran, 1);
}

// A quit of the application loop, asked while only a modal loop runs, is kept for the next
// application loop. `Run` therefore returns at once.
TEST_F(LoopTest, AQuitFromAModalLoopOutsideTheApplicationLoopEndsTheNextOne) {
    WindowRef w = MakeWindow(FourCC("moda"));
    PostToMainThread([w] {
        QuitApplicationEventLoop();
        QuitAppModalLoopForWindow(w);
    });
    EXPECT_EQ(RunAppModalLoopForWindow(w), noErr);
    EXPECT_EQ(harness.Run(), noErr);
}

TEST_F(LoopTest, HighPriorityEventsGoFirst) {
    std::vector<int> order;
    constexpr EventTypeSpec kSpec{FourCC("test"), 1};
    InstallEventHandler(
        GetApplicationEventTarget(),
        [&](EventHandlerCallRef, EventRef e) {
            int n = 0;
            e->Get(FourCC("numb"), &n);
            order.push_back(n);
            return noErr;
        },
        std::span(&kSpec, 1), nullptr);
    for (auto [n, priority] : {std::pair{1, kEventPriorityLow},
                               {2, kEventPriorityStandard},
                               {3, kEventPriorityHigh},
                               {4, kEventPriorityStandard}}) {
        Event e(FourCC("test"), 1);
        e.Set(FourCC("numb"), n);
        PostEventToQueue(std::move(e), priority, GetApplicationEventTarget());
    }
    harness.Pump();
    // High priority goes first, standard events keep the order posted, and low priority goes last.
    EXPECT_EQ(order, (std::vector<int>{3, 2, 4, 1}));
}

TEST_F(LoopTest, MouseTrackingInsideAHandlerSeesTheFollowingMouseInput) {
    WindowRef w = MakeWindow(FourCC("trak"), kDocumentWindowClass);
    // The window's origin is moved to (100, 100), so each global point below maps to a local one
    // 100 less on each axis: (110, 120) becomes (10, 20).
    MoveWindow(w, 100, 100, false);
    std::vector<Point> path;
    std::vector<MouseTrackingResult> results;
    static constexpr EventTypeSpec kDown{kEventClassMouse, kEventMouseDown};
    InstallEventHandler(
        GetWindowEventTarget(w),
        [&](EventHandlerCallRef, EventRef) {
            SetPortWindowPort(w);
            Point p;
            GetMouse(&p);
            path.push_back(p);
            // While this handler runs, `StillDown` and `GetMouse` take the following scripted
            // moves, up to the mouse-up.
            while (StillDown()) {
                GetMouse(&p);
                path.push_back(p);
            }
            return noErr;
        },
        std::span(&kDown, 1), nullptr);
    harness.MouseDown(w, Point{110, 120})
        .MouseMove(w, Point{115, 130})
        .MouseMove(w, Point{118, 140})
        .MouseUp(w, Point{118, 140})
        .Do([&] {
            MouseTrackingResult r;
            Point where;
            // Waits for the next scripted input: the move to (130, 130), which is reported as a
            // move to local (30, 30).
            TrackMouseLocation(GetWindowPort(w), &where, &r);
            results.push_back(r);
            path.push_back(where);
        })
        .MouseMove(w, Point{130, 130})
        .QuitApplication();
    harness.Run();
    EXPECT_EQ(path, (std::vector<Point>{{10, 20}, {15, 30}, {18, 40}, {30, 30}}));
    EXPECT_EQ(results, std::vector<MouseTrackingResult>{kMouseTrackingMouseMoved});
    EXPECT_FALSE(Button());
}

TEST_F(LoopTest, MouseTrackingWithNoInputLeftEndsAsReleased) {
    const ShortDryGrace grace;
    std::vector<std::string> failures;
    harness.OnFailure([&](const std::string& m) { failures.push_back(m); });
    WindowRef w = MakeWindow(FourCC("trak"), kDocumentWindowClass);
    bool stillDown = true;
    static constexpr EventTypeSpec kDown{kEventClassMouse, kEventMouseDown};
    InstallEventHandler(
        GetWindowEventTarget(w),
        [&](EventHandlerCallRef, EventRef) {
            stillDown = StillDown();
            QuitApplicationEventLoop();
            return noErr;
        },
        std::span(&kDown, 1), nullptr);
    // No mouse-up is scripted. `StillDown` finds no input left, treats the button as released and
    // reports one failure for running dry.
    harness.MouseDown(w, Point{60, 60});
    harness.Run();
    EXPECT_FALSE(stillDown);
    EXPECT_EQ(failures.size(), 1u);
}

} // namespace
} // namespace zr::tb
