// Transparent windows, their companion window, and full screen on any window.

#include "platform/toolbox/Input.h"
#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Windows.h"
#include "tests/vistrobe/ProjectorFixture.h"

namespace {

namespace tb = zr::tb;

// Each test starts with a 90 x 30 transparent main window whose movie is 90 x 30 too, so pixel
// checks line up with the movie's frame.
class TransparentWindow : public ProjectorTest {
protected:
    void SetUp() override {
        ProjectorTest::SetUp();
        WriteMovie("on loaded\npaint probe-over\n", 90, 30);
        CZR_VistrobeData& main = Main();
        main.window_type = CZR_VistrobeData::kTypeTransparent;
        main.window_width = 90;
        main.window_height = 30;
        main.window_is_visible = true;
    }
    // Reads one pixel as ARGB from the transparent window's port, where colours are held with
    // straight alpha.
    uint32_t Pixel(int h, int v) {
        return tb::GetPixel32(tb::GetWindowPort(Window().GetWindowRef()), h, v);
    }
    // The companion: the one window that is not the transparent one.
    tb::WindowRef Companion() {
        // Returns the first window in the list that is not the transparent one, or null when there
        // is none.
        for (tb::WindowRef w : tb::GetWindowList()) {
            if (w != Window().GetWindowRef())
                return w;
        }
        return nullptr;
    }
};

// After start-up the window must be of overlay class.
TEST_F(TransparentWindow, MovieDrawnOverWhiteAndBlackGivesAlphaAndColour) {
    ASSERT_TRUE(Start());
    RunSteps();
    tb::WindowClass windowClass = 0;
    tb::GetWindowClass(Window().GetWindowRef(), &windowClass);
    EXPECT_EQ(windowClass, tb::kOverlayWindowClass);
    // Cleared so the event kinds checked below come only from this one Draw.
    log.clear();
    Window().Draw(nullptr);
    // The movie saw two updates, one per background.
    EXPECT_EQ(EventKinds(), (std::vector<int>{6, 6}));
    struct Expect {
        const char* what;
        int h;
        uint32_t argb; // straight alpha, as the window's port holds it
    };
    const Expect expected[] = {
        {"opaque red", 5, 0xFFFF0000},
        {"half-transparent black", 45, 0x80000000},
        {"untouched", 85, 0x00000000},
    };
    // Each sample sits at v 10 in one third of the 90-pixel width: h 5 in the first third, 45 in
    // the second, 85 in the last.
    for (const Expect& e : expected) {
        EXPECT_EQ(Pixel(e.h, 10), e.argb) << e.what;
    }
}

TEST_F(TransparentWindow, ResizedWindowDrawsAtItsNewSize) {
    ASSERT_TRUE(Start());
    RunSteps();
    // At 180 wide each third is 60 pixels, so h 55 is still in the first third, 90 in the second
    // and 179 in the last; 35 and 39 lie in the new height of 40.
    harness->ResizeTo(Window().GetWindowRef(), 180, 40);
    RunSteps();
    Window().Draw(nullptr);
    EXPECT_EQ(Pixel(55, 35), 0xFFFF0000u); // the red third is now 60 wide
    EXPECT_EQ(Pixel(90, 35), 0x80000000u);
    EXPECT_EQ(Pixel(179, 39), 0x00000000u);
}

// Minimizing goes through the companion: it collapses, the transparent window hides, and restoring
// or zooming the companion brings the window back.
TEST_F(TransparentWindow, MinimizingHidesItAndTheCompanionBringsItBack) {
    ASSERT_TRUE(Start());
    CZR_VistrobeWindow& window = Window();
    const tb::WindowRef companion = Companion();
    ASSERT_TRUE(companion);
    tb::Rect far;
    // The companion has the window's size, 90 x 30, but sits at 4000, 4000.
    tb::GetWindowBounds(companion, tb::kWindowContentRgn, &far);
    EXPECT_EQ(far, tb::MakeRect(4000, 4000, 90, 30));
    EXPECT_TRUE(tb::IsWindowVisible(companion));
    ASSERT_TRUE(window.IsVisible());

    window.Minimize();
    EXPECT_TRUE(tb::IsWindowCollapsed(companion));
    EXPECT_FALSE(window.IsVisible());

    // The user restores the companion.
    tb::input::Collapse(companion, false);
    // The collapse is handled by the loop, so the steps must run before the window can show again.
    RunSteps();
    EXPECT_FALSE(tb::IsWindowCollapsed(companion));
    EXPECT_TRUE(window.IsVisible());

    // The user minimizes the companion, then zooms it.
    tb::input::Collapse(companion, true);
    RunSteps();
    EXPECT_FALSE(window.IsVisible());
    // Maximizing while the companion is collapsed shows the window again.
    window.Maximize();
    EXPECT_TRUE(window.IsVisible());
}

// Code that holds the window by its common operations (as a dialog's or any window's) still
// reaches the companion: the transparent window itself is never collapsed or zoomed.
TEST_F(TransparentWindow, OperationsThroughTheCommonBaseActThroughTheCompanion) {
    // The window is held as the common base type, so only the base's operations are called.
    ASSERT_TRUE(Start());
    CZR_WindowOperations& window = Window();
    const tb::WindowRef companion = Companion();
    ASSERT_TRUE(companion);

    window.Minimize();
    EXPECT_TRUE(tb::IsWindowCollapsed(companion));
    EXPECT_FALSE(tb::IsWindowCollapsed(Window().GetWindowRef()));
    EXPECT_FALSE(window.IsVisible());

    window.Maximize();
    EXPECT_TRUE(window.IsVisible());
}

// Run once for each of the three styles; every window starts at 30, 60 with a 200 x 100 content
// area.
class FullScreen : public ProjectorTest, public ::testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override {
        ProjectorTest::SetUp();
        WriteMovie("");
        CZR_VistrobeData& main = Main();
        main.window_style = GetParam();
        main.window_position = CZR_VistrobeData::kPositionCustom;
        main.window_x = 30;
        main.window_y = 60;
        main.window_width = 200;
        main.window_height = 100;
        main.window_is_visible = true;
    }
    // Bounds of the main window for the given region; content and structure are compared apart.
    tb::Rect Bounds(tb::WindowRegionCode region) {
        tb::Rect r;
        tb::GetWindowBounds(Window().GetWindowRef(), region, &r);
        return r;
    }
    tb::WindowAttributes Attributes() {
        tb::WindowAttributes attributes = 0;
        tb::GetWindowAttributes(Window().GetWindowRef(), &attributes);
        return attributes;
    }
    // The system UI mode only; the options read alongside it are dropped.
    static tb::SystemUIMode Mode() {
        tb::SystemUIMode mode = 0;
        tb::SystemUIOptions options = 0;
        tb::GetSystemUIMode(&mode, &options);
        return mode;
    }
};

// The bounds and attributes taken before entering full screen are what leaving it must bring back,
// for every style.
TEST_P(FullScreen, OnAndOffReturnsToTheFormerBoundsAndTitleBar) {
    ASSERT_TRUE(Start());
    const tb::Rect content = Bounds(tb::kWindowContentRgn);
    const tb::Rect structure = Bounds(tb::kWindowStructureRgn);
    const tb::WindowAttributes attributes = Attributes();
    EXPECT_EQ(content, tb::MakeRect(30, 60, 200, 100));

    EXPECT_TRUE(Window().SetFullScreen(true));
    // Content and structure both cover the whole main screen, so the window has no frame while in
    // full screen.
    EXPECT_EQ(Bounds(tb::kWindowStructureRgn), tb::GetMainScreenBounds());
    EXPECT_EQ(Bounds(tb::kWindowContentRgn), tb::GetMainScreenBounds());
    EXPECT_TRUE(Attributes() & tb::kWindowNoTitleBarAttribute);
    EXPECT_EQ(Mode(), tb::kUIModeAllHidden);
    // The plug-in area follows the new size.
    const tb::Rect screen = tb::GetMainScreenBounds();
    EXPECT_EQ(Window().GetHost()->npWindow.width, uint32_t(screen.Width()));
    EXPECT_EQ(Window().GetHost()->npWindow.height, uint32_t(screen.Height()));
    // Asking twice keeps what is to be restored.
    EXPECT_TRUE(Window().SetFullScreen(true));

    // Leaving full screen brings back both regions, the attributes and the normal UI mode, and the
    // plug-in gets its 200-pixel width back.
    EXPECT_TRUE(Window().SetFullScreen(false));
    EXPECT_EQ(Bounds(tb::kWindowContentRgn), content);
    EXPECT_EQ(Bounds(tb::kWindowStructureRgn), structure);
    EXPECT_EQ(Attributes(), attributes);
    EXPECT_EQ(Mode(), tb::kUIModeNormal);
    EXPECT_EQ(Window().GetHost()->npWindow.width, 200u);

    // Leaving full screen when not in it changes nothing.
    EXPECT_TRUE(Window().SetFullScreen(false));
    EXPECT_EQ(Bounds(tb::kWindowContentRgn), content);
    EXPECT_EQ(Attributes(), attributes);
}

// Any style other than normal and tool is named noborder; only those three values are
// instantiated.
std::string StyleName(const ::testing::TestParamInfo<int32_t>& info) {
    switch (info.param) {
    case CZR_VistrobeData::kStyleNormal:
        return "normal";
    case CZR_VistrobeData::kStyleTool:
        return "tool";
    default:
        return "noborder";
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, FullScreen,
                         ::testing::Values(CZR_VistrobeData::kStyleNormal,
                                           CZR_VistrobeData::kStyleTool,
                                           CZR_VistrobeData::kStyleNoBorder),
                         StyleName);

} // namespace
