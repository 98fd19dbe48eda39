/*
 * Exercises the drag pane, which fits a picture world into a pane shaped like a given frame and,
 * when dragging is on, pans the view and reports the offsets in picture pixels through a callback.
 * The fixture shows a dialog and fills one 400 x 300 world with grey 0x80 before each test, then
 * disposes of it afterwards. Each pane it attaches gets the next control ID number. Tests set a
 * picture, then check the pane size and scale, replay mouse scripts through the harness, or drive
 * zoom and offsets directly.
 */
#include "DialogTestSupport.h"

#include "platform/toolbox/QuickDraw.h"
#include "ui/ZR_ControlPictureDrag.h"
#include "ui/ZR_Dialog.h"

#include <tuple>

namespace zr::ui_test {
namespace {

// R takes its arguments in the Rect field order top, left, bottom, right.
tb::Rect R(int top, int left, int bottom, int right) {
    return tb::Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

using Pan = std::tuple<int, int, bool>;

class PictureDragTest : public UiTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dialog.Create(20, 40, 600, 500, 0, nullptr, 60));
        w = *dialog.GetWindowRef();
        dialog.Show(true);
        ASSERT_TRUE(ZR_NewGWorld(&source, 400, 300, 32));
        ZR_GrayGWorldPixels(source, 400, 300, 0x80);
    }
    ~PictureDragTest() override { ZR_DisposeGWorld(&source); }
    // A pane of the size at (100, 50).
    bool MakePane(CZR_ControlPictureDrag& pane, int width, int height) {
        tb::ControlRef raw;
        if (tb::CreateUserPaneControl(w, tb::MakeRect(100, 50, width, height), 0, &raw) !=
                tb::noErr ||
            tb::SetControlID(raw, tb::ControlID{Code("drag"), ++panes}) != tb::noErr)
            return false;
        return pane.Attach(Code("drag"), &w, panes);
    }
    tb::Point Global(int x, int y) {
        tb::Rect content;
        tb::GetWindowBounds(w, tb::kWindowContentRgn, &content);
        return tb::Point{int16_t(content.top + y), int16_t(content.left + x)};
    }
    // Appends each (dx, dy, done) report to the vector passed as user.
    static void Record(int dx, int dy, bool done, void* user) {
        static_cast<std::vector<Pan>*>(user)->push_back({dx, dy, done});
    }
    CZR_Dialog dialog;
    tb::WindowRef w;
    tb::GWorldPtr source;
    int panes = 0;
};

TEST_F(PictureDragTest, ThePaneTakesTheFramesAspect) {
    // With a 200 x 200 pane, a frame 300 high and 400 wide is bound by its width at 0.5, giving
    // 200 x 150. A frame 400 high and 100 wide is bound by its height at 0.5, giving 50 x 200. A
    // square frame stays 200 x 200 at 1.0.
    struct Case {
        tb::Rect frame;
        int width, height;
        double scale;
    } cases[] = {
        {R(0, 0, 300, 400), 200, 150, 0.5},
        {R(0, 0, 400, 100), 50, 200, 0.5},
        {R(0, 0, 200, 200), 200, 200, 1.0},
    };
    for (const Case& c : cases) {
        CZR_ControlPictureDrag pane;
        ASSERT_TRUE(MakePane(pane, 200, 200));
        const tb::Rect size = R(0, 0, 300, 400);
        ASSERT_TRUE(pane.SetPicture(&source, &size, &c.frame));
        EXPECT_EQ(pane.GetWidth(), c.width);
        EXPECT_EQ(pane.GetHeight(), c.height);
        EXPECT_DOUBLE_EQ(pane.GetScaleX(), c.scale);
        ASSERT_TRUE(pane.Destroy());
    }
}

TEST_F(PictureDragTest, EmptyFramesSourcesAndPanesAreRefused) {
    CZR_ControlPictureDrag flat;
    EXPECT_FALSE(MakePane(flat, 0, 100));
    CZR_ControlPictureDrag pane;
    ASSERT_TRUE(MakePane(pane, 200, 200));
    const tb::Rect size = R(0, 0, 300, 400);
    // A zero height, a zero width and an inverted rectangle are each refused as the frame and as
    // the size.
    for (const tb::Rect& bad : {R(0, 0, 0, 400), R(0, 0, 300, 0), R(10, 10, 5, 5)}) {
        EXPECT_FALSE(pane.SetPicture(&source, &size, &bad));
        EXPECT_FALSE(pane.SetPicture(&source, &bad, &size));
    }
    EXPECT_FALSE(pane.SetPicture(nullptr, &size, &size));
    // A frame far wider than the pane would need a picture of no pixels.
    const tb::Rect huge = R(0, 0, 1, 30000);
    // At 200 / 30000 the frame's single row shrinks to under one pixel.
    EXPECT_FALSE(pane.SetPicture(&source, &size, &huge));
    pane.DrawPane(); // nothing to draw, nothing drawn through
}

TEST_F(PictureDragTest, DraggingReportsPicturePixelsStepByStepAndAtTheEnd) {
    CZR_ControlPictureDrag pane;
    ASSERT_TRUE(MakePane(pane, 200, 200));
    const tb::Rect size = R(0, 0, 300, 400);
    // 400 x 300 scaled by 0.5 is 200 x 150, which fits the 200 x 200 pane.
    ASSERT_TRUE(pane.SetPicture(&source, &size, &size)); // scale 0.5
    std::vector<Pan> pans;
    pane.SetPanCallback(&Record, &pans);
    // Dragging starts out disabled.
    harness.MouseDown(w, Global(150, 100)).MouseUp(w, Global(160, 100));
    harness.QuitApplication();
    harness.Run();
    EXPECT_TRUE(pans.empty()); // dragging is off
    pane.SetDragEnabled(true);
    harness.MouseDown(w, Global(150, 100))
        .MouseMove(w, Global(155, 100))
        .MouseUp(w, Global(160, 100));
    harness.QuitApplication();
    harness.Run();
    // At scale 0.5 each screen pixel is two picture pixels. The move of 5 reports 10, and the
    // release at 10 reports 20, counted from the press. The final report repeats that total with
    // done set to true.
    EXPECT_EQ(pans, (std::vector<Pan>{{10, 0, false}, {20, 0, false}, {20, 0, true}}));
    // The view has shifted right by the 10 screen pixels dragged.
    EXPECT_EQ(pane.GetViewRect(), R(0, 10, 150, 210));
    // Pane column 5 is now left of the view, so it is cleared to 0.
    EXPECT_EQ(tb::GetPixel32(tb::GetWindowPort(w), 100 + 5, 50 + 10), 0u); // uncovered
    EXPECT_EQ(tb::GetPixel32(tb::GetWindowPort(w), 100 + 15, 50 + 10), 0xFF808080u);
    // Clear removes the picture, so the drag after it reports nothing.
    pane.Clear();
    pans.clear();
    harness.MouseDown(w, Global(150, 100)).MouseUp(w, Global(160, 100));
    harness.QuitApplication();
    harness.Run();
    EXPECT_TRUE(pans.empty());
}

TEST_F(PictureDragTest, ZoomKeepsTheViewCentre) {
    CZR_ControlPictureDrag pane;
    ASSERT_TRUE(MakePane(pane, 200, 200));
    const tb::Rect size = R(0, 0, 300, 400);
    ASSERT_TRUE(pane.SetPicture(&source, &size, &size));
    // Zoom 2 doubles the 150 x 200 view to 300 x 400 about its centre (75, 100), giving (-75,
    // -100, 225, 300).
    pane.SetZoom(2.0, true);
    EXPECT_EQ(pane.GetViewRect(), R(-75, -100, 225, 300));
    pane.SetZoom(1.0, true);
    EXPECT_EQ(pane.GetViewRect(), R(0, 0, 150, 200));
    // The offsets are in picture pixels, so at 0.5 an offset of (20, 10) moves the view 10 right
    // and 5 down.
    pane.SetOffset(20, 10, false);
    EXPECT_EQ(pane.GetViewRect(), R(5, 10, 155, 210));
    // The offsets 40 and 20 place the base at left 20 and top 10. A zoom of 0.5 about the base
    // centre (85, 120) gives 75 x 100, and the top 47.5 rounds to 48.
    pane.SetView(40, 20, 0.5, false);
    EXPECT_EQ(pane.GetBaseRect(), R(10, 20, 160, 220));
    EXPECT_EQ(pane.GetViewRect(), R(48, 70, 123, 170));
}

} // namespace
} // namespace zr::ui_test
