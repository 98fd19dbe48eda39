/*
 * Tests a splitter bar in a dialog window: where it changes the cursor, how a mouse drag moves
 * vertical and horizontal bars, when a bar may drag at all, and how its grip is drawn. SetUp
 * creates and shows a dialog, points the dialog's splitter at the fixture's bar, and paints the
 * whole window port red. Pixels the bar draws, or leaves behind, are then read against that red.
 * Drag tests queue mouse events on the harness and run it. The dialog's button-down handler turns
 * the press into a TrackDrag call and records whether a drag took place.
 */
#include "DialogTestSupport.h"

#include "platform/toolbox/Mouse.h"
#include "platform/toolbox/QuickDraw.h"
#include "ui/ZR_Dialog.h"
#include "ui/ZR_Splitter.h"

namespace zr::ui_test {
namespace {

// Opaque red as GetPixel32 returns it (alpha, red, green, blue bytes). It matches the
// RGBColor{0xFFFF, 0, 0} that SetUp fills the port with.
constexpr uint32_t kRed = 0xFFFF0000;

// Presses start the splitter's drag, as an owner would.
class SplitDialog : public CZR_Dialog {
public:
    // The event's own coordinates are ignored. The mouse is read again with the window's port made
    // current, because GetMouse reports in the current port's local coordinates. The caller's port
    // is then put back.
    bool OnLButtonDown(int, int, tb::UInt32) override {
        tb::GrafPtr saved = tb::QDSwapPort(tb::GetWindowPort(*GetWindowRef()));
        tb::Point local;
        tb::GetMouse(&local);
        tb::SetPort(saved);
        // Stays false when no splitter is set; otherwise it holds whether TrackDrag reported a
        // drag.
        dragged = splitter && splitter->TrackDrag(local.h, local.v);
        return true;
    }
    CZR_Splitter* splitter = nullptr;
    bool dragged = false;
};

class SplitterTest : public UiTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dialog.Create(20, 40, 400, 300, 0, nullptr, 60));
        w = *dialog.GetWindowRef();
        dialog.Show(true);
        // Set before any event runs, so the scripted press reaches TrackDrag.
        dialog.splitter = &bar;
        port = tb::GetWindowPort(w);
        tb::GrafPtr saved = tb::QDSwapPort(port);
        tb::FillRect(tb::GetPortBounds(port), tb::RGBColor{0xFFFF, 0, 0});
        tb::SetPort(saved);
    }
    // Turns content-local coordinates into global ones by adding the content region's top-left
    // corner. Point lists v before h, so y comes first.
    tb::Point Global(int x, int y) {
        tb::Rect content;
        tb::GetWindowBounds(w, tb::kWindowContentRgn, &content);
        return tb::Point{int16_t(content.top + y), int16_t(content.left + x)};
    }
    // Queues a quit behind the mouse events the test scripted, so Run handles those events and
    // then returns.
    void RunScript() {
        harness.QuitApplication();
        harness.Run();
    }
    SplitDialog dialog;
    tb::WindowRef w;
    tb::GrafPtr port;
    CZR_Splitter bar;
};

// Both far edges are inside the hit area. For the horizontal bar at (20, 50), length 100 and
// thickness 7, rows 50 to 57 and columns 20 to 120 count. Row 58 and column 121 are just outside.
TEST_F(SplitterTest, HitAreaIncludesBothEdges) {
    ASSERT_TRUE(bar.Init(20, 50, 100, true, w));
    struct Case {
        int x, y;
        bool over;
    } cases[] = {{20, 50, true},   {20, 57, true},  {20, 58, false}, {120, 50, true},
                 {121, 50, false}, {19, 52, false}, {70, 49, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Resets the cursor to the arrow before each case, so a miss must end with the arrow and a
        // hit must have changed it.
        tb::SetThemeCursor(tb::kThemeArrowCursor);
        EXPECT_EQ(bar.UpdateCursor(c.x, c.y), c.over);
        EXPECT_EQ(tb::GetThemeCursor(),
                  c.over ? tb::kThemeResizeUpDownCursor : tb::kThemeArrowCursor);
    }
    CZR_Splitter upright;
    ASSERT_TRUE(upright.Init(200, 10, 80, false, w));
    // The vertical bar at (200, 10) with length 80 covers columns 200 to 207 and rows up to 90.
    EXPECT_TRUE(upright.UpdateCursor(207, 90));
    EXPECT_EQ(tb::GetThemeCursor(), tb::kThemeResizeLeftRightCursor);
    EXPECT_FALSE(upright.UpdateCursor(208, 90));
}

TEST_F(SplitterTest, AVerticalBarKeepsItsPlaceUnderTheMouse) {
    ASSERT_TRUE(bar.Init(100, 20, 200, false, w));
    // The press lands 3 pixels right of the bar's x of 100. The y drift from 60 to 62 must not
    // move a vertical bar.
    harness.MouseDown(w, Global(103, 60))
        .MouseMove(w, Global(150, 60))
        .MouseMove(w, Global(180, 61))
        .MouseUp(w, Global(200, 62));
    RunScript();
    EXPECT_TRUE(dialog.dragged);
    // The bar keeps the press offset: release at 200 minus offset 3 gives 197.
    EXPECT_EQ(bar.GetX(), 197);
    EXPECT_EQ(bar.GetY(), 20);
    // Only the last guide line stays; the pixels under the earlier ones came back.
    for (int x : {103, 150, 180})
        EXPECT_EQ(tb::GetPixel32(port, x, 100), kRed) << x;
    // The one remaining guide line is a single black column at the release x, not at the bar's new
    // x.
    EXPECT_EQ(tb::GetPixel32(port, 200, 100), 0xFF000000u);
    EXPECT_EQ(tb::GetPixel32(port, 201, 100), kRed);
}

TEST_F(SplitterTest, AHorizontalBarTakesTheMouseRow) {
    ASSERT_TRUE(bar.Init(10, 100, 300, true, w));
    // The press is 4 rows below the bar, but the final y is the release row itself, 150, with no
    // offset kept.
    harness.MouseDown(w, Global(50, 104)).MouseMove(w, Global(60, 140)).MouseUp(w, Global(60, 150));
    RunScript();
    EXPECT_EQ(bar.GetY(), 150);
    EXPECT_EQ(bar.GetX(), 10);
    EXPECT_EQ(tb::GetPixel32(port, 50, 140), kRed);
    EXPECT_EQ(tb::GetPixel32(port, 50, 150), 0xFF000000u);
}

TEST_F(SplitterTest, ABarWithoutItsWorldDrawsButNeverDrags) {
    // A length of 0 still lets Init succeed, but the bar cannot drag until SetLength gives it a
    // positive length.
    EXPECT_TRUE(bar.Init(100, 20, 0, false, w));
    EXPECT_FALSE(bar.CanDrag());
    EXPECT_FALSE(bar.TrackDrag(103, 20));
    bar.SetLength(-5);
    EXPECT_FALSE(bar.CanDrag());
    bar.SetLength(120);
    EXPECT_TRUE(bar.CanDrag());
    bar.SetLength(120); // the same length keeps the world
    EXPECT_TRUE(bar.CanDrag());
    bar.SetLength(0);
    EXPECT_FALSE(bar.CanDrag());
    EXPECT_FALSE(bar.TrackDrag(103, 20));
    EXPECT_EQ(bar.GetThickness(), 7);
}

TEST_F(SplitterTest, GripShadesAndMarks) {
    // A vertical bar of length 40 drawn at (10, 10), so it spans columns 10 to 16.
    ASSERT_TRUE(bar.Init(0, 0, 40, false, w));
    bar.Draw(10, 10, port);
    const uint16_t greys[] = {43433, 64250, 56026, 59110, 62451, 65278, 48830};
    // Keeps the high byte of a 16-bit level in all three channels with full alpha; for example
    // level 0xFFFF gives 0xFFFFFFFF.
    auto grey = [](uint16_t level) {
        const uint32_t c = level >> 8;
        return 0xFF000000u | (c << 16) | (c << 8) | c;
    };
    // Row 12 is above the marks, so each of the seven columns shows only its own shade.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(tb::GetPixel32(port, 10 + i, 12), grey(greys[i])) << i;
    // Marks from y 10 + 20 - 5 = 25 to 35 in columns 2 and 4.
    EXPECT_EQ(tb::GetPixel32(port, 12, 30), grey(48830));
    EXPECT_EQ(tb::GetPixel32(port, 14, 30), grey(34695));
    // Row 24 is one row above where the marks start, so column 4 still shows its plain shade.
    EXPECT_EQ(tb::GetPixel32(port, 14, 24), grey(greys[4]));
    // Column 17 is just past the seven drawn columns, so the red background is untouched there.
    EXPECT_EQ(tb::GetPixel32(port, 17, 30), kRed);
    tb::RGBColor fore;
    tb::GrafPtr saved = tb::QDSwapPort(port);
    tb::GetForeColor(&fore);
    tb::SetPort(saved);
    EXPECT_EQ(fore, (tb::RGBColor{0, 0, 0})); // the fore colour is put back
}

} // namespace
} // namespace zr::ui_test
