// Window, key and mouse events of a projector window as the plug-in and the movie see them: the
// stand-in's log records the plug-in events and the callbacks invoked in the movie.

#include "platform/toolbox/Input.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Windows.h"
#include "tests/vistrobe/ProjectorFixture.h"

namespace tb = zr::tb;
using nlohmann::json;

namespace {

constexpr int kKeyDown = 3;
constexpr int kKeyUp = 4;
constexpr int kAutoKey = 5;
constexpr int kMouseDown = 1;
constexpr int kMouseUp = 2;
constexpr int kActivate = 8;
constexpr int kGetFocus = 31;
constexpr int kLoseFocus = 32;

// Sends a keyboard event straight to the window's target: key code 53 carries char code 0x1B, any
// other carries 'a', with no modifiers.
void SendKey(tb::WindowRef w, tb::EventKind kind, tb::UInt32 keyCode) {
    tb::Event key = tb::CreateEvent(tb::kEventClassKeyboard, kind);
    key.Set(tb::kEventParamKeyCode, keyCode);
    key.Set(tb::kEventParamKeyMacCharCodes, char(keyCode == 53 ? 0x1B : 'a'));
    key.Set(tb::kEventParamKeyModifiers, tb::EventModifiers(0));
    tb::SendEventToEventTarget(&key, tb::GetWindowEventTarget(w));
}

// A point dh, dv inside the window's content region; Point takes v before h, so the top offset is
// given first.
tb::Point Inside(tb::WindowRef w, int dh = 10, int dv = 10) {
    tb::Rect content;
    tb::GetWindowBounds(w, tb::kWindowContentRgn, &content);
    return tb::Point{int16_t(content.top + dv), int16_t(content.left + dh)};
}

} // namespace

// Tests change the settings through Main() before calling Open, which starts the run and activates
// the window.
class WindowEventTest : public ProjectorTest {
protected:
    CZR_VistrobeWindow& Open() {
        WriteMovie("");
        Main();
        EXPECT_TRUE(Start());
        CZR_VistrobeWindow& window = Window();
        harness->Activate(window.GetWindowRef());
        // Queued after the activation, so when the steps run, the start-up and activation lines
        // are dropped and the log holds only what the test itself causes.
        harness->Do([this] { log.clear(); });
        return window;
    }
};

// One key case: the escape setting, the event kind and key code sent, whether the run ends, and
// the plug-in events the key must give.
struct KeyRow {
    const char* name;
    bool exitOnEscape;
    tb::EventKind kind;
    tb::UInt32 keyCode;
    bool quits;
    std::vector<int> pluginEvents;
};

void PrintTo(const KeyRow& c, std::ostream* out) {
    *out << c.name;
}

class EscapeKeyTest : public WindowEventTest, public ::testing::WithParamInterface<KeyRow> {};

// Escape ends the run only on key down or repeat with the setting on; everything else reaches the
// plug-in.
TEST_P(EscapeKeyTest, QuitsOnlyOnDownOrRepeatWhenAsked) {
    const KeyRow& row = GetParam();
    Main().exit_on_escape = row.exitOnEscape;
    CZR_VistrobeWindow& window = Open();
    bool stillRunning = false;
    harness->Do([&] { SendKey(window.GetWindowRef(), row.kind, row.keyCode); });
    // Runs only if the loop is still going after the key, so a quit leaves this false.
    harness->Do([&] { stillRunning = true; });
    RunSteps();

    EXPECT_EQ(!stillRunning, row.quits);
    EXPECT_EQ(EventKinds(), row.pluginEvents);
}

// A quitting escape is not passed on at all; a repeat of any other key reaches the plug-in as an
// auto-key event.
INSTANTIATE_TEST_SUITE_P(
    Rows, EscapeKeyTest,
    ::testing::Values(
        KeyRow{"EscapeDownQuits", true, tb::kEventRawKeyDown, 53, true, {}},
        KeyRow{"EscapeRepeatQuits", true, tb::kEventRawKeyRepeat, 53, true, {}},
        KeyRow{"EscapeUpReachesTheMovie", true, tb::kEventRawKeyUp, 53, false, {kKeyUp}},
        KeyRow{"EscapeWithoutTheSetting", false, tb::kEventRawKeyDown, 53, false, {kKeyDown}},
        KeyRow{"OtherKeyDown", true, tb::kEventRawKeyDown, 0, false, {kKeyDown}},
        KeyRow{"OtherKeyRepeat", true, tb::kEventRawKeyRepeat, 0, false, {kAutoKey}}),
    [](const auto& info) { return std::string(info.param.name); });

// One mouse case: the left and right actions set, the button and modifiers pressed, the plug-in
// events expected and how many pop-up menus open.
struct MouseRow {
    const char* name;
    int leftAction;
    int rightAction;
    tb::UInt16 button;
    tb::EventModifiers modifiers;
    std::vector<int> pluginEvents; // down and up, without null events
    size_t popUps;
};

void PrintTo(const MouseRow& c, std::ostream* out) {
    *out << c.name;
}

class MouseActionTest : public WindowEventTest, public ::testing::WithParamInterface<MouseRow> {};

// The button's action decides what the plug-in sees and whether the context menu opens.
TEST_P(MouseActionTest, ButtonGoesToItsAction) {
    const MouseRow& row = GetParam();
    Main().left_mouse_action = row.leftAction;
    Main().right_mouse_action = row.rightAction;
    CZR_VistrobeWindow& window = Open();
    const tb::WindowRef w = window.GetWindowRef();
    // Answers any pop-up menu ahead of time so the click does not wait on it.
    harness->AnswerPopUp(0);
    harness->MouseDown(w, Inside(w), row.button, row.modifiers);
    harness->MouseUp(w, Inside(w), row.button);
    RunSteps();

    EXPECT_EQ(EventKinds(), row.pluginEvents);
    EXPECT_EQ(harness->PopUps().size(), row.popUps);
    // When the down reaches the plug-in, it carries the pressed modifiers unchanged.
    if (!row.pluginEvents.empty() && row.pluginEvents[0] == kMouseDown) {
        EXPECT_EQ(Lines("NPP_HandleEvent")[0]["modifiers"], int(row.modifiers));
    }
}

// Actions: 0 drag, 1 flash, 2 ignore, 3 custom menu.
INSTANTIATE_TEST_SUITE_P(
    Rows, MouseActionTest,
    ::testing::Values(
        MouseRow{"LeftFlash", 1, 2, 1, 0, {kMouseDown, kMouseUp}, 0},
        MouseRow{"LeftDrag", 0, 2, 1, 0, {kMouseUp}, 0},
        MouseRow{"LeftIgnore", 2, 1, 1, 0, {kMouseUp}, 0},
        MouseRow{"LeftCustomMenuDoesNothing", 3, 1, 1, 0, {kMouseUp}, 0},
        MouseRow{"RightFlash", 2, 1, 2, 0, {kMouseDown, kMouseUp}, 0},
        MouseRow{"RightIgnore", 1, 2, 2, 0, {kMouseUp}, 0},
        MouseRow{"RightCustomMenu", 1, 3, 2, 0, {kMouseUp}, 1},
        MouseRow{"ControlClickIsRight", 1, 3, 1, tb::controlKey, {kMouseUp}, 1},
        MouseRow{"ControlClickFlashesRight", 2, 1, 1, tb::controlKey, {kMouseDown, kMouseUp}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Dragging with the right button moves the window by the mouse's travel.
TEST_F(WindowEventTest, RightDragMovesTheWindowWithTheMouse) {
    Main().right_mouse_action = 0;
    Main().window_x = 100;
    Main().window_y = 120;
    CZR_VistrobeWindow& window = Open();
    const tb::WindowRef w = window.GetWindowRef();
    const tb::Point start = Inside(w);
    harness->MouseDown(w, start, 2);
    // The mouse moves 10 right and 20 down, so the content's top-left goes from 100, 120 to 110,
    // 140.
    harness->MouseMove(w, tb::Point{int16_t(start.v + 20), int16_t(start.h + 10)});
    harness->MouseUp(w, tb::Point{int16_t(start.v + 20), int16_t(start.h + 10)}, 2);
    RunSteps();

    tb::Rect content;
    tb::GetWindowBounds(w, tb::kWindowContentRgn, &content);
    EXPECT_EQ(content.left, 110);
    EXPECT_EQ(content.top, 140);
}

// The about box's command is picked from the context menu ahead of time; the step below runs once
// the about box is in front.
TEST_F(WindowEventTest, ContextMenuCommandReachesTheWindow) {
    Main().right_mouse_action = 3;
    CZR_VistrobeWindow& window = Open();
    const tb::WindowRef w = window.GetWindowRef();
    // The nib's context menu has the about box as its one item.
    harness->AnswerPopUpCommand(kZR_CommandAbout);
    harness->MouseDown(w, Inside(w), 2);
    bool aboutShown = false;
    harness->Do([&] {
        std::string title;
        tb::CopyWindowTitle(tb::FrontWindow(), &title);
        aboutShown = title == "About";
        const tb::WindowRef about = tb::FrontWindow();
        // A click in the about box closes it, leaving only the projector window.
        tb::input::MouseDown(about, Inside(about));
    });
    RunSteps();
    EXPECT_EQ(harness->PopUps().size(), 1u);
    EXPECT_TRUE(aboutShown);
    EXPECT_EQ(tb::GetWindowList().size(), 1u);
}

// One bounds case: move takes a and b as the new position, otherwise as the new width and height;
// callback is the call the movie must log.
struct BoundsRow {
    const char* name;
    bool move;
    int a;
    int b;
    std::string callback;
};

void PrintTo(const BoundsRow& c, std::ostream* out) {
    *out << c.name;
}

class BoundsTest : public WindowEventTest, public ::testing::WithParamInterface<BoundsRow> {};

TEST_P(BoundsTest, ResizeAndMoveCallTheirCallbacks) {
    const BoundsRow& row = GetParam();
    Main().window_is_resizable = true;
    CZR_VistrobeWindow& window = Open();
    const tb::WindowRef w = window.GetWindowRef();
    if (row.move) {
        harness->MoveTo(w, row.a, row.b);
    } else {
        harness->ResizeTo(w, row.a, row.b);
    }
    RunSteps();

    // Exactly one callback per change, with the new values as int32 arguments.
    EXPECT_EQ(Callbacks(), std::vector<std::string>{row.callback});
    const auto setWindow = Lines("NPP_SetWindow");
    if (row.move) {
        // Moving changes nothing for the plug-in, so no NPP_SetWindow is sent.
        EXPECT_TRUE(setWindow.empty());
        return;
    }
    ASSERT_EQ(setWindow.size(), 1u);
    EXPECT_EQ(setWindow[0]["width"], row.a);
    EXPECT_EQ(setWindow[0]["height"], row.b);
    // The clip runs from 0, 0 to the height then the width, e.g. 300 then 400 for the Resize row.
    EXPECT_EQ(setWindow[0]["clip"], json::array({0, 0, row.b, row.a}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BoundsTest,
    ::testing::Values(BoundsRow{"Move", true, 50, 70,
                                "onWindowPosition[{\"type\":\"int32\","
                                "\"value\":50},{\"type\":\"int32\","
                                "\"value\":70}]"},
                      BoundsRow{"Resize", false, 400, 300,
                                "onWindowResize[{\"type\":\"int32\",\"value\":400},{\"type\":"
                                "\"int32\",\"value\":300}]"},
                      BoundsRow{"HeightOnly", false, 320, 100,
                                "onWindowResize[{\"type\":\"int32\",\"value\":320},{\"type\":"
                                "\"int32\",\"value\":100}]"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two windows run the same movie so both log their events in one log; activating the second takes
// the focus from the first.
TEST_F(WindowEventTest, ActivationGivesFocusEventsThenTheCallback) {
    WriteMovie("");
    CZR_VistrobeData* second = Main().AddSubWindow();
    second->window_is_visible = true;
    second->swf = Main().swf;
    ASSERT_TRUE(Start());
    harness->Activate(Window(0).GetWindowRef());
    harness->Do([this] { log.clear(); });
    harness->Activate(Window(1).GetWindowRef());
    RunSteps();

    std::vector<std::string> order;
    for (const json& line : log.lines()) {
        const std::string call = line["call"];
        // Null and update events come as the loop and the invalidations make them.
        if (call == "NPP_HandleEvent" && line["what"] != 0 && line["what"] != 6) {
            order.push_back("event " + std::to_string(int(line["what"])));
        } else if (call == "object.invoke") {
            order.push_back(std::string(line["name"]) + " " +
                            std::string(line["args"][0]["value"]));
        }
    }
    // The first window loses the focus, then the second gets it.
    EXPECT_EQ(order,
              (std::vector<std::string>{
                  "event " + std::to_string(kActivate), "event " + std::to_string(kLoseFocus),
                  "onWindowActivate false", "event " + std::to_string(kActivate),
                  "event " + std::to_string(kGetFocus), "onWindowActivate true"}));
}

// Each step sends one user action; the movie's callbacks follow in the same order.
TEST_F(WindowEventTest, CollapseAndZoomCallTheirCallbacks) {
    CZR_VistrobeWindow& window = Open();
    const tb::WindowRef w = window.GetWindowRef();
    harness->Do([w] { tb::input::Collapse(w, true); });
    harness->Do([w] { tb::input::Collapse(w, false); });
    harness->Do([w] { tb::input::Zoom(w, tb::inZoomOut); });
    RunSteps();
    EXPECT_EQ(Callbacks(), (std::vector<std::string>{"onWindowMinimize[]", "onWindowRestore[]",
                                                     "onWindowMaximize[]"}));
}

TEST_F(WindowEventTest, UpdatePaintsTheMovieIntoTheWindow) {
    CZR_VistrobeWindow& window = Open();
    const tb::WindowRef w = window.GetWindowRef();
    harness->Do([w] {
        tb::Event update = tb::CreateEvent(tb::kEventClassWindow, tb::kEventWindowUpdate);
        tb::SendEventToEventTarget(&update, tb::GetWindowEventTarget(w));
    });
    RunSteps();
    EXPECT_EQ(EventKinds(), std::vector<int>{6});
    // The stand-in paints its frame area in the movie's background colour.
    EXPECT_EQ(tb::GetPixel32(tb::GetWindowPort(w), 1, 1), 0xFF336699u);
}

// The about command is handled by the window on both tries, and each try opens a new box, which
// the next step closes.
TEST_F(WindowEventTest, AboutCommandOpensANewAboutBoxEachTime) {
    CZR_VistrobeWindow& window = Open();
    bool handled[2] = {false, false};
    std::vector<tb::WindowRef> abouts;
    for (int i = 0; i < 2; ++i) {
        harness->Do([&, i] { handled[i] = window.OnCommand(kZR_CommandAbout, nullptr); });
        // Runs inside the about box's modal loop: a click anywhere in it closes it.
        harness->Do([&] {
            const tb::WindowRef about = tb::FrontWindow();
            std::string title;
            tb::CopyWindowTitle(about, &title);
            if (title == "About") {
                abouts.push_back(about);
                // A click at 150, 100 inside the box closes it and ends its modal loop.
                tb::input::MouseDown(about, Inside(about, 150, 100));
            }
        });
    }
    RunSteps();

    EXPECT_TRUE(handled[0]);
    EXPECT_TRUE(handled[1]);
    ASSERT_EQ(abouts.size(), 2u);
    // Both boxes are gone after their loops, leaving the projector window alone.
    EXPECT_FALSE(tb::IsValidWindowPtr(abouts[0]));
    EXPECT_FALSE(tb::IsValidWindowPtr(abouts[1]));
    EXPECT_EQ(tb::GetWindowList().size(), 1u);
    // Other commands are not the window's.
    EXPECT_FALSE(window.OnCommand(tb::FourCC("what"), nullptr));
}

// One look case: the style and options set, whether the window is transparent, and the window
// class and attributes expected from ZR_WindowLookFor.
struct LookRow {
    const char* name;
    int style;
    bool maximize;
    bool minimize;
    bool close;
    bool resizable;
    bool transparent;
    tb::WindowClass windowClass;
    tb::WindowAttributes attributes;
};

void PrintTo(const LookRow& c, std::ostream* out) {
    *out << c.name;
}

// Needs no run: the look is worked out from the settings data alone.
class WindowLookTest : public ::testing::TestWithParam<LookRow> {};

TEST_P(WindowLookTest, StyleGivesClassAndAttributes) {
    const LookRow& row = GetParam();
    // Built without a list around it, then given default values before the row's options are set.
    CZR_VistrobeData data(nullptr);
    data.SetDefaults();
    data.window_style = row.style;
    data.window_has_maximize = row.maximize;
    data.window_has_minimize = row.minimize;
    data.window_has_close = row.close;
    data.window_is_resizable = row.resizable;
    const ZR_WindowLook look = ZR_WindowLookFor(data, row.transparent);
    EXPECT_EQ(look.windowClass, row.windowClass);
    EXPECT_EQ(look.attributes, row.attributes);
    // Only style 1 is modal, and never when the window is transparent.
    EXPECT_EQ(look.modal, row.style == 1 && !row.transparent);
}

constexpr tb::WindowAttributes kStd = tb::kWindowStandardHandlerAttribute;
// Style 1 keeps only the resizable option, style 3 keeps none, a transparent window keeps none
// whatever its style, and an unknown style 9 is handled as style 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, WindowLookTest,
    ::testing::Values(
        LookRow{"NormalAll", 0, true, true, true, true, false, 6, kStd | 6 | 8 | 1 | 0x10},
        LookRow{"NormalNone", 0, false, false, false, false, false, 6, kStd},
        LookRow{"ModalKeepsOnlyResizable", 1, true, true, true, true, false, 4, kStd | 0x10},
        LookRow{"ToolWithClose", 2, false, false, true, false, false, 5, kStd | 1},
        LookRow{"NoBorderTakesNothing", 3, true, true, true, true, false, 18, kStd},
        LookRow{"TransparentIsOverlay", 1, true, true, true, true, true, 14, kStd},
        LookRow{"UnknownStyleIsNormal", 9, false, true, false, false, false, 6, kStd | 8}),
    [](const auto& info) { return std::string(info.param.name); });

// A tool-style window with only a close box opens as a floating window with the close box
// attribute and the standard handler.
TEST_F(WindowEventTest, CreatedWindowHasItsLook) {
    Main().window_style = 2;
    Main().window_has_close = true;
    Main().window_has_maximize = false;
    Main().window_has_minimize = false;
    CZR_VistrobeWindow& window = Open();
    tb::WindowClass windowClass = 0;
    tb::WindowAttributes attributes = 0;
    tb::GetWindowClass(window.GetWindowRef(), &windowClass);
    tb::GetWindowAttributes(window.GetWindowRef(), &attributes);
    EXPECT_EQ(windowClass, tb::kFloatingWindowClass);
    EXPECT_EQ(attributes, kStd | tb::kWindowCloseBoxAttribute);
    RunSteps();
}

// One size case: the size mode, the percents, and the content size expected on the 1024 x 768 main
// screen.
struct SizeRow {
    const char* name;
    int size;
    int widthPercent;
    int heightPercent;
    int width;
    int height;
};

void PrintTo(const SizeRow& c, std::ostream* out) {
    *out << c.name;
}

class WindowSizeTest : public WindowEventTest, public ::testing::WithParamInterface<SizeRow> {};

// Percents are taken of the main screen and truncated: 33% of 1024 is 337.92, giving 337, and 33%
// of 768 is 253.44, giving 253; a custom size ignores the percents and keeps 320 x 240.
TEST_P(WindowSizeTest, ScreenPercentOfTheMainScreen) {
    const SizeRow& row = GetParam();
    Main().window_size = row.size;
    Main().window_width_percent = row.widthPercent;
    Main().window_height_percent = row.heightPercent;
    CZR_VistrobeWindow& window = Open();
    tb::Rect content;
    tb::GetWindowBounds(window.GetWindowRef(), tb::kWindowContentRgn, &content);
    EXPECT_EQ(content.Width(), row.width);
    EXPECT_EQ(content.Height(), row.height);
    RunSteps();
    // The plug-in was told the size it draws at when the movie started (log cleared since).
    EXPECT_EQ(window.GetHost()->npWindow.width, uint32_t(row.width));
    EXPECT_EQ(window.GetHost()->npWindow.height, uint32_t(row.height));
}

// The main screen without a backend is 1024 x 768; a whole screen's window leaves room for the
// frame's title bar, so that the frame ends on the screen.
INSTANTIATE_TEST_SUITE_P(Rows, WindowSizeTest,
                         ::testing::Values(SizeRow{"Half", 2, 50, 50, 512, 384},
                                           SizeRow{"Truncated", 2, 33, 33, 337, 253},
                                           SizeRow{"Whole", 2, 100, 100, 1024, 746},
                                           SizeRow{"CustomKeepsItsSize", 0, 50, 50, 320, 240}),
                         [](const auto& info) { return std::string(info.param.name); });

// Just after Start the movie's background is not yet in the window; once the loop has run for a
// while the first frame is painted without any update being sent.
TEST_F(WindowEventTest, RunningMoviePaintsItsFirstFrameUnasked) {
    WriteMovie("");
    Main();
    ASSERT_TRUE(Start());
    const tb::WindowRef w = Window().GetWindowRef();
    EXPECT_NE(tb::GetPixel32(tb::GetWindowPort(w), 1, 1), 0xFF336699u);
    harness->Wait(0.05);
    RunSteps();
    EXPECT_EQ(tb::GetPixel32(tb::GetWindowPort(w), 1, 1), 0xFF336699u);
}
