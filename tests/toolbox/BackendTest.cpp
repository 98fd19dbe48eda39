#include "ToolboxTestSupport.h"

#include "platform/toolbox/Backend.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Windows.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace zr::tb {
namespace {

using testing::ToolboxTest;

// A backend that records what it is told and plays back queued "user" actions when the model
// waits for input.
class RecordingBackend : public Backend {
public:
    double Now() override { return now; }
    void WaitForInput(double timeout) override {
        waits.push_back(timeout);
        if (!actions.empty()) {
            auto action = std::move(actions.front());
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
    SInt32 PopUpMenu(MenuRef m, Point, MenuItemIndex) override {
        return (SInt32(GetMenuID(m)) << 16) | 1;
    }
    void CursorChanged() override {}
    void SystemUIModeChanged() override {}
    void BeginWindowDrag(WindowRef, Point) override {}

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
    void TearDown() override { SetBackend(nullptr); }
    RecordingBackend backend;
};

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

TEST_F(BackendTest, FrameAndScreenComeFromTheBackend) {
    WindowRef w;
    CreateNewWindow(kDocumentWindowClass, 0, MakeRect(10, 40, 100, 50), &w);
    Rect structure;
    GetWindowBounds(w, kWindowStructureRgn, &structure);
    EXPECT_EQ(structure, MakeRect(9, 10, 100 + 1 + 3, 50 + 30 + 2));
    EXPECT_EQ(GetMainScreenBounds(), MakeRect(0, 0, 1280, 800));
    EXPECT_DOUBLE_EQ(GetCurrentEventTime(), 100);
}

TEST_F(BackendTest, LoopsWaitOnTheBackendUntilTimersAreDueAndNeverRunDry) {
    int fired = 0;
    EventLoopTimerRef t;
    InstallEventLoopTimer(
        0.5, 0, [&](EventLoopTimerRef) { ++fired; }, &t);
    EXPECT_GE(backend.wakes, 1);
    WindowRef w;
    CreateNewWindow(kMovableModalWindowClass, 0, MakeRect(10, 40, 100, 50), &w);
    ControlRef ok;
    CreatePushButtonControl(w, MakeRect(0, 0, 20, 20), "OK", &ok);
    SetControlCommandID(ok, FourCC("ok  "));
    static constexpr EventTypeSpec kCommand{kEventClassCommand, kEventCommandProcess};
    InstallEventHandler(
        GetWindowEventTarget(w),
        [w](EventHandlerCallRef, EventRef) { return QuitAppModalLoopForWindow(w); },
        std::span(&kCommand, 1), nullptr);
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
    EXPECT_EQ(PopUpMenuSelect(m, 5, 5, 0), (42 << 16) | 1);
    DisableMenuItem(m, 1);
    EXPECT_EQ(PopUpMenuSelect(m, 5, 5, 0), 0); // a disabled item is never the answer
}

} // namespace
} // namespace zr::tb
