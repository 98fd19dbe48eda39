/*
 * Exercises two picture controls: a crop pane that fits a picture world into its bounds and lets
 * the user move or reshape a crop frame, and a plain picture control that holds a scaled copy of a
 * world. PictureTest shows a dialog, makes solid or two-tone 32-bit worlds that it disposes of
 * when the fixture is destroyed, and attaches crop panes to user-pane controls. CropTest adds a
 * pane that already holds a cropped 800 x 600 picture, turns cropping on and records every crop
 * rectangle the pane reports. Tests replay mouse scripts through the harness and read back view
 * rectangles and window pixels.
 */
#include "DialogTestSupport.h"

#include "platform/toolbox/QuickDraw.h"
#include "ui/ZR_ControlPicture.h"
#include "ui/ZR_Dialog.h"

namespace zr::ui_test {
namespace {

// Pixels are compared as whole 32-bit values; a cleared pane pixel reads 0, which matches neither
// of these.
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// R takes its arguments in the Rect field order top, left, bottom, right, unlike tb::MakeRect,
// which these tests call with x, y, width, height.
tb::Rect R(int top, int left, int bottom, int right) {
    return tb::Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

// Formats a rectangle for SCOPED_TRACE messages.
std::string Text(const tb::Rect& r) {
    return "(" + std::to_string(r.top) + "," + std::to_string(r.left) + "," +
           std::to_string(r.bottom) + "," + std::to_string(r.right) + ")";
}

class PictureTest : public UiTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dialog.Create(20, 40, 600, 500, 0, nullptr, 60));
        w = *dialog.GetWindowRef();
        dialog.Show(true);
    }
    // Each world is freed here even when an assertion stops the test early.
    ~PictureTest() override {
        for (tb::GWorldPtr world : worlds)
            ZR_DisposeGWorld(&world);
    }
    // A world of one colour, or of two halves (left and right) when `right` is given.
    tb::GWorldPtr Source(int width, int height, uint32_t left, uint32_t right = 0) {
        tb::GWorldPtr world;
        EXPECT_TRUE(ZR_NewGWorld(&world, width, height, 32));
        // A right colour of 0 means a single colour, so 0 cannot serve as a right half. The split
        // falls at width / 2; for a width of 80, columns 40 and up take the right colour.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                tb::SetPixel32(world, x, y, right && x >= width / 2 ? right : left);
        worlds.push_back(world);
        return world;
    }
    // A crop pane of 400 x 400 at (100, 50).
    bool MakePane(CZR_ControlPictureCrop& pane, int width = 400, int height = 400) {
        tb::ControlRef raw;
        if (tb::CreateUserPaneControl(w, tb::MakeRect(100, 50, width, height), 0, &raw) !=
                tb::noErr ||
            tb::SetControlID(raw, tb::ControlID{Code("crop"), ++panes}) != tb::noErr)
            return false;
        return pane.Attach(Code("crop"), &w, panes);
    }
    // The window-local point is offset by the content region's top-left corner. tb::Point holds
    // the vertical coordinate first.
    tb::Point Global(int x, int y) {
        tb::Rect content;
        tb::GetWindowBounds(w, tb::kWindowContentRgn, &content);
        return tb::Point{int16_t(content.top + y), int16_t(content.left + x)};
    }
    // The quit is queued after the script's events, so Run returns once they have been handled.
    void RunScript() {
        harness.QuitApplication();
        harness.Run();
    }
    static void Record(const tb::Rect* crop, void* user) {
        static_cast<std::vector<tb::Rect>*>(user)->push_back(*crop);
    }
    CZR_Dialog dialog;
    tb::WindowRef w;
    std::vector<tb::GWorldPtr> worlds;
    int panes = 0;
};

TEST_F(PictureTest, PicturesFitThePaneWithTheirAspectKept) {
    // With a 400 x 400 pane, 800 x 600 scales by 0.5 to 400 x 300 and is centred at top 50. 300 x
    // 600 is bound by its height at 2/3, giving a width of 200 at left 100. 200 x 100 is not
    // enlarged and is centred at (150, 100).
    struct Case {
        int width, height;
        tb::Rect view;
        double scaleX, scaleY;
    } cases[] = {
        {800, 600, R(50, 0, 350, 400), 0.5, 0.5},
        {300, 600, R(0, 100, 400, 300), 200.0 / 300, 400.0 / 600},
        {200, 100, R(150, 100, 250, 300), 1, 1},
        {400, 400, R(0, 0, 400, 400), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        CZR_ControlPictureCrop pane;
        ASSERT_TRUE(MakePane(pane));
        tb::CGrafPtr port = Source(c.width, c.height, 0xFFFF0000);
        const tb::Rect size = R(0, 0, c.height, c.width);
        // The crop covers the whole picture.
        const tb::Rect crop = R(0, 0, c.height, c.width);
        ASSERT_TRUE(pane.SetPicture(&port, &size, &size, &crop));
        EXPECT_EQ(pane.GetViewRect(), c.view);
        EXPECT_DOUBLE_EQ(pane.GetScaleX(), c.scaleX);
        EXPECT_DOUBLE_EQ(pane.GetScaleY(), c.scaleY);
        pane.DrawPane();
        tb::GrafPtr window = tb::GetWindowPort(w);
        // The view's top-left corner, offset by the pane origin (100, 50), must be the red
        // picture.
        EXPECT_EQ(tb::GetPixel32(window, 100 + c.view.left, 50 + c.view.top), 0xFFFF0000);
        if (c.view.left > 0) { // the pane around the picture is cleared
            EXPECT_EQ(tb::GetPixel32(window, 100 + c.view.left - 1, 50 + c.view.top), 0u);
        }
        // Destroying the pane clears it away before the next case makes a new one.
        ASSERT_TRUE(pane.Destroy());
    }
}

TEST_F(PictureTest, EmptyPicturesFramesAndPanesAreRefused) {
    CZR_ControlPictureCrop empty;
    // A zero-size pane fails at Attach.
    EXPECT_FALSE(MakePane(empty, 0, 0));
    CZR_ControlPictureCrop pane;
    ASSERT_TRUE(MakePane(pane));
    tb::CGrafPtr port = Source(10, 10, kWhite);
    const tb::Rect good = R(0, 0, 10, 10);
    // A zero height, a zero width and an inverted rectangle are each refused, whether given as the
    // first or the second rectangle.
    for (const tb::Rect& bad : {R(0, 0, 0, 10), R(0, 0, 10, 0), R(0, 0, -5, -5)}) {
        SCOPED_TRACE(Text(bad));
        EXPECT_FALSE(pane.SetPicture(&port, &bad, &good, &good));
        EXPECT_FALSE(pane.SetPicture(&port, &good, &bad, &good));
    }
    EXPECT_FALSE(pane.SetPicture(nullptr, &good, &good, &good));
    EXPECT_TRUE(pane.SetPicture(&port, &good, &good, &good));

    CZR_ControlPicture picture;
    // These bounds have a width of 0, so the control refuses any picture, even a valid one.
    const tb::Rect flat = tb::MakeRect(10, 10, 0, 40);
    ASSERT_TRUE(picture.Create(&dialog, Code("pict"), &flat, ""));
    EXPECT_FALSE(picture.SetPicture(&port));
    EXPECT_FALSE(picture.SetPicture(nullptr));
}

TEST_F(PictureTest, PictureControlShowsAScaledCopyUntilReleased) {
    CZR_ControlPicture picture;
    // The control is 40 x 20. The 80 x 40 blue-and-green source halves to 40 x 20, so column 5 is
    // blue and column 35 is green.
    const tb::Rect bounds = tb::MakeRect(10, 10, 40, 20);
    ASSERT_TRUE(picture.Create(&dialog, Code("pict"), &bounds, ""));
    tb::CGrafPtr port = Source(80, 40, 0xFF0000FF, 0xFF00FF00);
    ASSERT_TRUE(picture.SetPicture(&port));
    tb::ControlButtonContentInfo content;
    ASSERT_EQ(tb::GetControlData(*picture.GetControlRef(), tb::kControlPicturePart,
                                 tb::kControlImageWellContentTag, &content),
              tb::noErr);
    ASSERT_EQ(content.contentType, tb::kControlContentPictHandle);
    EXPECT_EQ(tb::GetPortBounds(content.picture), R(0, 0, 20, 40));
    EXPECT_EQ(tb::GetPixel32(content.picture, 5, 10), 0xFF0000FFu);
    EXPECT_EQ(tb::GetPixel32(content.picture, 35, 10), 0xFF00FF00u);
    // After the release the content is text only, and the old copy is no longer a valid port.
    EXPECT_TRUE(picture.ReleasePicture());
    ASSERT_EQ(tb::GetControlData(*picture.GetControlRef(), tb::kControlPicturePart,
                                 tb::kControlImageWellContentTag, &content),
              tb::noErr);
    EXPECT_EQ(content.contentType, tb::kControlContentTextOnly);
    EXPECT_FALSE(tb::IsValidPort(content.picture));
}

class CropTest : public PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        ASSERT_TRUE(MakePane(pane));
        // 800 x 600 at scale 0.5: the view is (50, 0, 350, 400) in the pane.
        port = Source(800, 600, kBlack);
        const tb::Rect size = R(0, 0, 600, 800);
        // At scale 0.5 this crop maps to the view (50 + 100 / 2, 100 / 2, 50 + 300 / 2, 500 / 2),
        // which is (100, 50, 200, 250).
        const tb::Rect crop = R(100, 100, 300, 500);
        ASSERT_TRUE(pane.SetPicture(&port, &size, &size, &crop));
        // The callback is set before cropping is enabled, so every later change is recorded.
        pane.SetCropCallback(&Record, &reported);
        pane.SetCropEnabled(true);
    }
    // Drags in pane coordinates.
    void Drag(int x, int y, int toX, int toY) {
        harness.MouseDown(w, Global(100 + x, 50 + y))
            .MouseMove(w, Global(100 + (x + toX) / 2, 50 + (y + toY) / 2))
            .MouseUp(w, Global(100 + toX, 50 + toY));
        RunScript();
    }
    CZR_ControlPictureCrop pane;
    tb::CGrafPtr port;
    std::vector<tb::Rect> reported;
};

TEST_F(CropTest, TheCropShowsScaledAndItsFrameInvertsThePicture) {
    EXPECT_EQ(pane.GetCropView(), R(100, 50, 200, 250));
    tb::GrafPtr window = tb::GetWindowPort(w);
    // Top edge at y 100 (window 150): a gap at the corner handle, a line beyond it.
    EXPECT_EQ(tb::GetPixel32(window, 100 + 60, 50 + 100), kWhite);
    EXPECT_EQ(tb::GetPixel32(window, 100 + 60, 50 + 101), kBlack);
    // The corner handle's outline around (50, 100).
    EXPECT_EQ(tb::GetPixel32(window, 100 + 46, 50 + 98), kWhite);
    EXPECT_EQ(tb::GetPixel32(window, 100 + 48, 50 + 98), kBlack);
    // Turning cropping off redraws the picture at once without the frame.
    pane.SetCropEnabled(false);
    EXPECT_EQ(tb::GetPixel32(window, 100 + 60, 50 + 100), kBlack); // no frame
    Drag(150, 150, 160, 160);
    EXPECT_TRUE(reported.empty()); // clicks are ignored
    EXPECT_EQ(pane.GetCropView(), R(100, 50, 200, 250));
}

TEST_F(CropTest, DraggingMovesOrReshapesAndReportsPicturePixels) {
    // A reported pixel is (view edge minus the view's top 50 or left 0) / 0.5. For example,
    // dragging by (+20, -10) moves (100, 50, 200, 250) to (90, 70, 190, 270), which reports (80,
    // 140, 280, 540). A left edge driven to -80 is held at 0 with the width kept. A left handle
    // dragged past the right edge at 210 swaps the two edges. A press 5 pixels beyond the right
    // edge at 300 misses the frame.
    struct Case {
        const char* name;
        int x, y, toX, toY;
        tb::Rect view, pixels;
    } cases[] = {
        {"the whole rectangle", 150, 150, 170, 140, R(90, 70, 190, 270), R(80, 140, 280, 540)},
        {"against the left edge: the width stays", 150, 150, 0, 150, R(90, 0, 190, 200),
         R(80, 0, 280, 400)},
        {"the bottom right handle", 200, 190, 210, 201, R(90, 0, 201, 210), R(80, 0, 302, 420)},
        {"the left handle across the right edge", 0, 145, 300, 145, R(90, 210, 201, 300),
         R(80, 420, 302, 600)},
        {"more than 4 pixels outside: nothing", 305, 145, 350, 145, R(90, 210, 201, 300),
         R(80, 420, 302, 600)},
    };
    size_t reports = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drag(c.x, c.y, c.toX, c.toY);
        EXPECT_EQ(pane.GetCropView(), c.view);
        // The pixels are compared only when this drag added a report; the final case adds none.
        if (reported.size() > reports) {
            EXPECT_EQ(reported.back(), c.pixels);
        }
        reports = reported.size();
    }
    // Five drags produce four reports.
    EXPECT_EQ(reported.size(), 4u);
}

TEST_F(CropTest, SetCropRectDrawsOnlyWhenAskedAndClearBlanksThePane) {
    tb::GrafPtr window = tb::GetWindowPort(w);
    const tb::Rect crop = R(0, 0, 100, 100);
    // Passing false only stores the crop. At scale 0.5 with the top offset of 50, pixels (0, 0,
    // 100, 100) become the view (50, 0, 100, 50).
    pane.SetCropRect(&crop, false);
    EXPECT_EQ(pane.GetCropView(), R(50, 0, 100, 50));
    EXPECT_EQ(tb::GetPixel32(window, 100 + 60, 50 + 100), kWhite); // the old frame still shows
    pane.Refresh();
    EXPECT_EQ(tb::GetPixel32(window, 100 + 60, 50 + 100), kBlack);
    // Clear blanks the pane and removes the picture, so the drag after it reports nothing.
    pane.Clear();
    EXPECT_EQ(tb::GetPixel32(window, 100 + 25, 50 + 50), 0u);
    Drag(25, 75, 30, 80);
    EXPECT_TRUE(reported.empty());
}

} // namespace
} // namespace zr::ui_test
