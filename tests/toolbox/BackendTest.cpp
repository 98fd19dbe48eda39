/*
 * Tests that the toolbox model reports its changes to the installed Backend and takes the clock,
 * screen, window frames, input waits and pop-up choices from it. RecordingBackend logs each
 * notification. On every WaitForInput it runs the oldest queued action, or moves its clock on by
 * the timeout when none is queued. BackendTest installs that backend before each test and removes
 * it afterwards. The last test checks that removing a backend waits for another thread still
 * inside its clock.
 */
#include "ToolboxTestSupport.h"

#include "platform/toolbox/Backend.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Windows.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace zr::tb {
namespace {

using testing::ToolboxTest;

// A backend that records what it is told and plays back queued "user" actions when the model
// waits for input.
class RecordingBackend : public Backend {
public:
    double Now() override { return now; }
    // Every timeout is logged. A queued action runs in place of any passing of time, so the clock
    // moves only when the queue is empty and the timeout is not negative.
    void WaitForInput(double timeout) override {
        waits.push_back(timeout);
        if (!actions.empty()) {
            auto action = std::move(actions.front());
            // Removing from the front keeps the actions in the order they were queued.
            actions.erase(actions.begin());
            action();
        } else if (timeout >= 0) {
            now += timeout;
        }
    }
    void Wake() override { ++wakes; }
    Rect MainScreenBounds() override { return MakeRect(0, 0, 1280, 800); }
    FrameMetrics FrameFor(WindowClass, WindowAttributes) override { return {30, 1, 2, 3}; }
    void WindowChanged(WindowRef w, WindowChange what) override {
        windowChanges.push_back({w, what});
    }
    void ControlChanged(ControlRef c, ControlChange what) override {
        controlChanges.push_back({c, what});
    }
    void MenuChanged(MenuRef) override { ++menuChanges; }
    void MenuBarChanged() override { ++barChanges; }
    void PortChanged(WindowRef, const Rect&) override { ++portChanges; }
    // The answer packs the menu's id into the high 16 bits and item 1 into the low bits.
    SInt32 PopUpMenu(MenuRef m, Point, MenuItemIndex) override {
        return (SInt32(GetMenuID(m)) << 16) | 1;
    }
    void CursorChanged() override {}
    void SystemUIModeChanged() override {}
    void BeginWindowDrag(WindowRef, Point) override {}

    // True when the pair was reported at least once, whatever the order or repeats.
    bool Saw(WindowRef w, WindowChange what) const {
        return std::count(windowChanges.begin(), windowChanges.end(), std::pair{w, what}) > 0;
    }
    bool Saw(ControlRef c, ControlChange what) const {
        return std::count(controlChanges.begin(), controlChanges.end(), std::pair{c, what}) > 0;
    }

    double now = 100;
    int wakes = 0;
    std::vector<double> waits;
    std::vector<std::function<void()>> actions;
    std::vector<std::pair<WindowRef, WindowChange>> windowChanges;
    std::vector<std::pair<ControlRef, ControlChange>> controlChanges;
    int menuChanges = 0;
    int barChanges = 0;
    int portChanges = 0;
};

class BackendTest : public ToolboxTest {
protected:
    void SetUp() override { SetBackend(&backend); }
    // The backend is removed before the fixture member is destroyed, so the model is never left
    // pointing at it.
    void TearDown() override { SetBackend(nullptr); }
    RecordingBackend backend;
};

// Each change kind must be reported at least once. Disposing the window must also report its
// control as disposed.
TEST_F(BackendTest, ModelChangesAreMirroredToTheBackend) {
    WindowRef w;
    CreateNewWindow(kDocumentWindowClass, 0, MakeRect(10, 40, 100, 50), &w);
    ControlRef c;
    CreateCheckBoxControl(w, MakeRect(0, 0, 20, 20), "C", 0, true, &c);
    ShowWindow(w);
    SetWindowTitle(w, "T");
    SetControl32BitValue(c, 1);
    SetControlTitle(c, "D");
    HideControl(c);
    DisableControl(c);
    MoveControl(c, 3, 3);
    SetControlHelpText(c, "help");
    MenuRef m = NewMenu(7, "M");
    AppendMenuItemText(m, "x", 0, 0, nullptr);
    InsertMenu(m, 0);
    for (WindowChange what : {WindowChange::Created, WindowChange::Visibility, WindowChange::Title})
        EXPECT_TRUE(backend.Saw(w, what)) << int(what);
    for (ControlChange what : {ControlChange::Created, ControlChange::Value, ControlChange::Title,
                               ControlChange::Visibility, ControlChange::State,
                               ControlChange::Bounds, ControlChange::Help})
        EXPECT_TRUE(backend.Saw(c, what)) << int(what);
    EXPECT_GE(backend.menuChanges, 1);
    EXPECT_GE(backend.barChanges, 1);
    DisposeWindow(w);
    EXPECT_TRUE(backend.Saw(w, WindowChange::Disposed));
    EXPECT_TRUE(backend.Saw(c, ControlChange::Disposed));
}

// A menu setter tells the backend only when it changes something: each tell rebuilds the menu
// bars of every window.
TEST_F(BackendTest, MenuSettersTellTheBackendOnlyOfChanges) {
    MenuRef m = NewMenu(7, "M");
    AppendMenuItemText(m, "x", 0, 0, nullptr);
    MenuRef sub = NewMenu(8, "S");
    struct Case {
        const char* what;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"item disabled", [&] { DisableMenuItem(m, 1); }},
        {"item enabled", [&] { EnableMenuItem(m, 1); }},
        {"menu disabled", [&] { DisableMenuItem(m, 0); }},
        {"menu enabled", [&] { EnableMenuItem(m, 0); }},
        {"text", [&] { (void)SetMenuItemText(m, 1, "y"); }},
        {"submenu", [&] { (void)SetMenuItemHierarchicalMenu(m, 1, sub); }},
        {"mark", [&] { SetItemMark(m, 1, checkMark); }},
    };
    // Each setter runs twice. The first call must tell the backend exactly once, and the repeat
    // must tell it nothing.
    for (const Case& c : cases) {
        backend.menuChanges = 0;
        c.set();
        EXPECT_EQ(backend.menuChanges, 1) << c.what << ": a change";
        c.set();
        EXPECT_EQ(backend.menuChanges, 1) << c.what << ": the same again";
    }
}

TEST_F(BackendTest, FrameAndScreenComeFromTheBackend) {
    WindowRef w;
    CreateNewWindow(kDocumentWindowClass, 0, MakeRect(10, 40, 100, 50), &w);
    Rect structure;
    GetWindowBounds(w, kWindowStructureRgn, &structure);
    // The frame metrics {30, 1, 2, 3} act as top, left, bottom and right. So the content at (10,
    // 40) of size 100 by 50 gives a structure at (9, 10) of size 104 by 82.
    EXPECT_EQ(structure, MakeRect(9, 10, 100 + 1 + 3, 50 + 30 + 2));
    EXPECT_EQ(GetMainScreenBounds(), MakeRect(0, 0, 1280, 800));
    // The event time is the backend's clock, 100.
    EXPECT_DOUBLE_EQ(GetCurrentEventTime(), 100);
}

TEST_F(BackendTest, LoopsWaitOnTheBackendUntilTimersAreDueAndNeverRunDry) {
    int fired = 0;
    EventLoopTimerRef t;
    // A 0.5-second timer with no repeat is installed, and installing it must wake the backend.
    InstallEventLoopTimer(
        0.5, 0, [&](EventLoopTimerRef) { ++fired; }, &t);
    EXPECT_GE(backend.wakes, 1);
    WindowRef w;
    CreateNewWindow(kMovableModalWindowClass, 0, MakeRect(10, 40, 100, 50), &w);
    ControlRef ok;
    CreatePushButtonControl(w, MakeRect(0, 0, 20, 20), "OK", &ok);
    SetControlCommandID(ok, FourCC("ok  "));
    static constexpr EventTypeSpec kCommand{kEventClassCommand, kEventCommandProcess};
    // The handler ends the modal loop when the OK button's command arrives.
    InstallEventHandler(
        GetWindowEventTarget(w),
        [w](EventHandlerCallRef, EventRef) { return QuitAppModalLoopForWindow(w); },
        std::span(&kCommand, 1), nullptr);
    // The first wait runs the empty action and the second clicks OK, so the loop ends while the
    // clock still reads 100. The timer therefore never fires, and the first wait's timeout is the
    // 0.5 seconds until the timer is due.
    backend.actions.push_back([] {}); // nothing happens yet
    backend.actions.push_back([ok] { input::ClickControl(ok); });
    EXPECT_EQ(RunAppModalLoopForWindow(w), noErr);
    ASSERT_GE(backend.waits.size(), 2u);
    EXPECT_DOUBLE_EQ(backend.waits[0], 0.5); // until the timer is due
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(backend.Saw(w, WindowChange::Modality));
    EXPECT_DOUBLE_EQ(backend.now, 100);
}

TEST_F(BackendTest, PopUpMenusAreAskedOfTheBackend) {
    MenuRef m = NewMenu(42, "Context");
    AppendMenuItemText(m, "Copy", 0, FourCC("copy"), nullptr);
    // The answer comes straight from the backend while the item is enabled; once it is disabled, 0
    // is returned.
    EXPECT_EQ(PopUpMenuSelect(m, 5, 5, 0), (42 << 16) | 1);
    DisableMenuItem(m, 1);
    EXPECT_EQ(PopUpMenuSelect(m, 5, 5, 0), 0); // a disabled item is never the answer
}

} // namespace
} // namespace zr::tb

namespace zr::tb {
namespace {

// A clock that another thread is still reading when the main thread removes the backend.
class SlowClockBackend : public RecordingBackend {
public:
    // When called off the main thread, it signals entry and blocks until released. It then records
    // whether the removal finished while it was blocked.
    double Now() override {
        if (std::this_thread::get_id() != mainThread) {
            entered.set_value();
            release.get_future().wait();
            removedWhileReading = removed.load();
        }
        return now;
    }
    // The main thread is captured when the backend is constructed, which here is on the test's
    // thread.
    std::thread::id mainThread = std::this_thread::get_id();
    std::promise<void> entered;
    std::promise<void> release;
    std::atomic<bool> removed{false};
    bool removedWhileReading = false;
};

TEST_F(ToolboxTest, RemovingTheBackendWaitsForAnotherThreadReadingItsClock) {
    auto backend = std::make_unique<SlowClockBackend>();
    SetBackend(backend.get());
    std::future<void> entered = backend->entered.get_future();
    // Posting the event reads the backend's clock on this thread, which blocks inside Now.
    std::thread poster([] { PostEventToQueue(CreateEvent(FourCC("test"), 1)); });
    entered.wait();
    // The removal runs on its own thread, because it is expected to block while the clock is held.
    std::future<void> removal = std::async(std::launch::async, [&] {
        SetBackend(nullptr);
        backend->removed = true;
    });
    // The removal must not finish while the clock is being read; waiting a little gives an
    // unguarded removal the chance to.
    EXPECT_EQ(removal.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    // Releasing the clock lets the poster finish, and after that the removal completes.
    backend->release.set_value();
    poster.join();
    removal.wait();
    EXPECT_FALSE(backend->removedWhileReading);
    backend.reset(); // freed only now that nothing can call it
}

} // namespace
} // namespace zr::tb
