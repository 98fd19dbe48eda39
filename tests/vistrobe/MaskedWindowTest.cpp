// Masked windows: the shape from the mask picture, the mask table, and that each masked window
// repaints its own movie.

#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/MaskPictures.h"
#include "tests/vistrobe/ProjectorFixture.h"

#include <cstring>

namespace {

namespace tb = zr::tb;

// The two solid colours the movies paint, as GetPixel32 returns them, so Centre can tell which
// movie painted a port.
constexpr uint32_t kFirstColour = 0xFF0000FF;
constexpr uint32_t kSecondColour = 0xFF00FF00;

// Takes horizontal then vertical, while tb::Point stores the vertical coordinate first.
tb::Point At(int h, int v) {
    return tb::Point{int16_t(v), int16_t(h)};
}

class MaskedWindow : public ProjectorTest {
protected:
    void SetUp() override {
        ProjectorTest::SetUp();
        // One disc picture serves both windows; the expected bounds in the tests put the disc from
        // 10 to 90 in a 100-pixel square.
        disc = zr::test::writeDiscMask(resources / "disc.png", 100, 40);
        zr::test::writeStandinMovie(resources, "first.swf", 100, 100, 0x336699,
                                    "#standin\non loaded\npaint solid FF0000FF\n");
        zr::test::writeStandinMovie(resources, "second.swf", 100, 100, 0x336699,
                                    "#standin\non loaded\npaint solid FF00FF00\n");
        CZR_VistrobeData& main = Main();
        Masked(main, "first", "first.swf");
        Masked(*main.AddSubWindow(), "second", "second.swf");
    }
    // Both windows are masked by the same disc and get the same 100-by-100 size, so their shapes
    // can be compared directly.
    void Masked(CZR_VistrobeData& data, const char* name, const char* movie) {
        data.window_name = name;
        data.swf = CZR_Path(movie);
        data.window_type = CZR_VistrobeData::kTypeMask;
        data.window_mask = CZR_Path(disc.string());
        data.window_width = 100;
        data.window_height = 100;
        data.window_is_visible = true;
    }
    // EXPECT rather than ASSERT, because an ASSERT cannot return from a function that returns a
    // value.
    tb::Region Shape(CZR_VistrobeWindow& window) {
        tb::Region shape;
        EXPECT_EQ(tb::GetWindowShape(window.GetWindowRef(), &shape), tb::noErr);
        return shape;
    }
    // Zeroes every pixel of the window's port so that a later read shows only what was painted
    // after this call.
    static void ClearPort(CZR_VistrobeWindow& window) {
        const tb::CGrafPtr port = tb::GetWindowPort(window.GetWindowRef());
        const tb::Rect bounds = tb::GetPortBounds(port);
        // Row bytes times height covers each row's padding as well.
        std::memset(tb::GetPixBaseAddr(port), 0,
                    size_t(tb::GetPixRowBytes(port)) * size_t(bounds.Height()));
    }
    static uint32_t Centre(CZR_VistrobeWindow& window) {
        return tb::GetPixel32(tb::GetWindowPort(window.GetWindowRef()), 50, 50);
    }

    std::filesystem::path disc;
};

// The point 15,15 lies just under 50 pixels from the centre, outside the disc of 40, though it is
// within the bounds square.
TEST_F(MaskedWindow, BothWindowsTakeTheDiscWithoutItsCorners) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(app->GetWindows().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const tb::Region shape = Shape(Window(i));
        EXPECT_EQ(shape.Bounds(), tb::MakeRect(10, 10, 80, 80)) << i;
        for (const tb::Point corner : {At(0, 0), At(99, 0), At(0, 99), At(99, 99), At(15, 15)})
            EXPECT_FALSE(shape.Contains(corner)) << i << ": " << corner.h << "," << corner.v;
        EXPECT_TRUE(shape.Contains(At(50, 50))) << i;
        tb::WindowClass windowClass = 0;
        tb::GetWindowClass(Window(i).GetWindowRef(), &windowClass);
        // Masked windows must be made in the simple window class.
        EXPECT_EQ(windowClass, tb::kSimpleWindowClass);
    }
}

// At 200 by 100 the disc stretches horizontally only, to 20 through 180. So 175,50 is inside and
// 185,50 is outside, and the other window's shape is unchanged.
TEST_F(MaskedWindow, ShapeScalesWithTheWindow) {
    ASSERT_TRUE(Start());
    Window(0).SetSize(200, 100);
    const tb::Region shape = Shape(Window(0));
    EXPECT_EQ(shape.Bounds(), tb::MakeRect(20, 10, 160, 80));
    EXPECT_TRUE(shape.Contains(At(175, 50)));
    EXPECT_FALSE(shape.Contains(At(185, 50)));
    EXPECT_EQ(Shape(Window(1)).Bounds(), tb::MakeRect(10, 10, 80, 80));
}

// For each order in turn, both ports are cleared and SetMask(0) is called on one window: only that
// window's movie may repaint, so the other port must still be zero.
TEST_F(MaskedWindow, EachWindowRepaintsItsOwnMovie) {
    ASSERT_TRUE(Start());
    RunSteps(); // the movies load and choose their paint
    for (const int first : {0, 1}) {
        const int other = 1 - first;
        ClearPort(Window(0));
        ClearPort(Window(1));
        ASSERT_TRUE(Window(first).SetMask(0));
        EXPECT_EQ(Centre(Window(first)), first == 0 ? kFirstColour : kSecondColour);
        EXPECT_EQ(Centre(Window(other)), 0u) << "window " << other << " was painted instead";
    }
}

// AddMask numbers masks from 1 and answers -1 for an empty path, a missing file or a file that is
// not a picture. Number 0 is the mask from the settings: it can be set but not removed, and
// numbers out of range answer false.
TEST_F(MaskedWindow, MaskTableNumbersFromOneAndKeepsTheSettingsMask) {
    ASSERT_TRUE(Start());
    CZR_VistrobeWindow& window = Window(0);
    std::filesystem::create_directories(resources / "masks");
    zr::test::writeDiscMask(resources / "masks/small.png", 100, 20);
    zr::test::writeFile(resources / "masks/broken.png", "not a picture");
    const tb::Region settingsShape = Shape(window);

    EXPECT_EQ(window.AddMask(CZR_Path("masks/small.png")), 1); // inside Resources
    EXPECT_EQ(window.AddMask(CZR_Path(disc.string())), 2);
    EXPECT_EQ(window.AddMask(CZR_Path("masks/broken.png")), -1);
    EXPECT_EQ(window.AddMask(CZR_Path("masks/missing.png")), -1);
    EXPECT_EQ(window.AddMask(CZR_Path()), -1);
    // The three failures used up no number, so this one gets 3.
    EXPECT_EQ(window.AddMask(CZR_Path(disc.string())), 3); // failures use no number

    struct Step {
        const char* what;
        int number;
        bool answer;
    };
    // Mask 1 is set, then removed while in use, after which it can be neither removed nor set
    // again; setting 0 brings back the settings mask.
    const Step steps[] = {
        {"remove", 0, false}, {"remove", -1, false}, {"remove", 9, false},
        {"set", 1, true},     {"remove", 1, true},   {"remove", 1, false},
        {"set", 1, false},    {"set", 9, false},     {"set", 0, true},
    };
    for (const Step& step : steps) {
        const bool answer = std::strcmp(step.what, "set") == 0 ? window.SetMask(step.number)
                                                               : window.RemoveMask(step.number);
        EXPECT_EQ(answer, step.answer) << step.what << " " << step.number;
        // The small disc, with radius 20, gives bounds from 30 to 70.
        if (step.what == std::string("set") && step.number == 1 && step.answer) {
            // The small disc, and removing it while in use keeps the shape.
            EXPECT_EQ(Shape(window).Bounds(), tb::MakeRect(30, 30, 40, 40));
        }
        if (step.what == std::string("remove") && step.number == 1 && step.answer) {
            EXPECT_EQ(Shape(window).Bounds(), tb::MakeRect(30, 30, 40, 40));
        }
    }
    // Setting mask 0 restored exactly the shape the window had from its settings.
    EXPECT_EQ(Shape(window), settingsShape);
    // Numbers are not given twice, even after a removal.
    EXPECT_EQ(window.AddMask(CZR_Path(disc.string())), 4);
}

TEST_F(MaskedWindow, WithoutItsMaskPictureTheWindowIsNotMade) {
    // The sub-window's mask file does not exist; Start still succeeds, but that window is left
    // out.
    Main().sub_data.front()->window_mask = CZR_Path((resources / "missing.png").string());
    ASSERT_TRUE(Start());
    ASSERT_EQ(app->GetWindows().size(), 1u);
    EXPECT_EQ(app->FindWindowByName("second"), nullptr);
}

} // namespace
