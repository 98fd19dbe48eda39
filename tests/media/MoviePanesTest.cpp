// The poster pane on a user pane of a window made in code.

#include "MovieFiles.h"

#include "media/ZR_MoviePanes.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/toolbox/TestHarness.h"
#include "ui/ZR_Dialog.h"

#include <gtest/gtest.h>

namespace zr::media_test {
namespace {

namespace tb = zr::tb;

// Control signature shared by the user pane made in SetUp and the pane's Attach, which finds that
// user pane by this signature and id 1.
constexpr tb::OSType kPoster = tb::FourCC("post");

class PosterPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness.OnFailure([](const std::string& message) { ADD_FAILURE() << message; });
        // The window is shown before the user pane is made, so the pane's drawing reaches a
        // visible window port.
        ASSERT_TRUE(dialog.Create(20, 40, 400, 300, 0, nullptr, 60));
        dialog.Show(true);
        tb::ControlRef user;
        // MakeRect takes left, top, width and height: the user pane sits at (30, 10) in the window
        // and is 200 by 200.
        ASSERT_EQ(tb::noErr, tb::CreateUserPaneControl(*dialog.GetWindowRef(),
                                                       tb::MakeRect(30, 10, 200, 200), 0, &user));
        ASSERT_EQ(tb::noErr, tb::SetControlID(user, tb::ControlID{kPoster, 1}));
        ASSERT_TRUE(pane.Attach(kPoster, dialog.GetWindowRef(), 1));
    }

    // Reads the 32-bit pixel at column x, row y, using the port's row bytes, and answers its last
    // three bytes as 0xRRGGBB, dropping the leading byte.
    static uint32_t Pixel(tb::GrafPtr port, int x, int y) {
        const uint8_t* p = tb::GetPixBaseAddr(port) + y * tb::GetPixRowBytes(port) + x * 4;
        return uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

    tb::TestHarness harness;
    CZR_Dialog dialog;
    CZR_MoviePosterPane pane;
};

TEST_F(PosterPaneTest, TheFirstFrameFitsCentredOnTheErasedPane) {
    MovieFiles();
    const std::string path = MoviePath("h264_aac.mp4"); // 160 x 120
    ASSERT_TRUE(pane.LoadPoster(path.c_str(), true));
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(path.c_str()));
    CZR_Image frame;
    ASSERT_TRUE(movie.GetFrameImage(0, &frame, nullptr, 24));
    // Box (20, 40, 180, 160): white around it, the frame inside.
    EXPECT_EQ(0xFFFFFFu, Pixel(pane.Offscreen(), 19, 100));
    EXPECT_EQ(0xFFFFFFu, Pixel(pane.Offscreen(), 100, 39));
    EXPECT_EQ(0xFFFFFFu, Pixel(pane.Offscreen(), 100, 160));
    // Top-left corner, middle and bottom-right corner of the box; the 24-bit frame is indexed from
    // the box's origin at 3 bytes a pixel, with a tolerance of 3 per channel.
    for (auto [x, y] : {std::pair{20, 40}, {100, 100}, {179, 159}}) {
        const unsigned char* rgb = frame.pixels + ((y - 40) * 160 + (x - 20)) * 3;
        const uint32_t shown = Pixel(pane.Offscreen(), x, y);
        EXPECT_NEAR(rgb[0], int(shown >> 16), 3);
        EXPECT_NEAR(rgb[1], int(shown >> 8 & 0xFF), 3);
        EXPECT_NEAR(rgb[2], int(shown & 0xFF), 3);
        // The window shows the same pixel shifted by the user pane's origin (30, 10).
        EXPECT_EQ(shown, Pixel(tb::GetWindowPort(*dialog.GetWindowRef()), x + 30, y + 10));
    }
}

TEST_F(PosterPaneTest, AFileThatDoesNotOpenAnswersFalseAndLeavesThePaneErased) {
    EXPECT_FALSE(pane.LoadPoster("/no/such/movie.mov", true));
    // A null path also answers false, and neither failure draws anything, so the middle of the
    // pane stays white.
    EXPECT_FALSE(pane.LoadPoster(nullptr, false));
    EXPECT_EQ(0xFFFFFFu, Pixel(pane.Offscreen(), 100, 100));
}

} // namespace
} // namespace zr::media_test
