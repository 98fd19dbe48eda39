// The image pane in a dialog of the toolbox model: what its offscreen and the window show.

#include "media/ZR_ImagePane.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/toolbox/TestHarness.h"
#include "ui/ZR_Dialog.h"

#include <gtest/gtest.h>

namespace zr::media_test {
namespace {

namespace tb = zr::tb;

// The identifier the pane is created under in the dialog.
constexpr tb::OSType kPane = tb::FourCC("imgP");

class ImagePaneTest : public ::testing::Test {
protected:
    // Harness failures become test failures. The dialog must exist and be shown before the pane is
    // created in it, at left 10 and top 20, 320 wide and 240 high; InWindow adds that same offset.
    void SetUp() override {
        harness.OnFailure([](const std::string& message) { ADD_FAILURE() << message; });
        ASSERT_TRUE(dialog.Create(20, 40, 400, 300, 0, nullptr, 60));
        dialog.Show(true);
        const tb::Rect bounds = tb::MakeRect(10, 20, 320, 240);
        ASSERT_TRUE(pane.Create(&dialog, kPane, &bounds, nullptr));
    }

    // Bytes 1 to 3 of a display pixel as 0xRRGGBB.
    uint32_t Shown(int x, int y) const {
        const tb::GWorldPtr world = pane.DisplayWorld();
        const uint8_t* p = tb::GetPixBaseAddr(world) + y * tb::GetPixRowBytes(world) + x * 4;
        return uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    // The same pixel in the window's port, at the pane's place.
    uint32_t InWindow(int x, int y) {
        // Adds the pane's place in the window, 10 across and 20 down, so (0, 0) here is the pane's
        // top-left pixel in the window's port.
        const tb::GrafPtr port = tb::GetWindowPort(*dialog.GetWindowRef());
        const uint8_t* p =
            tb::GetPixBaseAddr(port) + (y + 20) * tb::GetPixRowBytes(port) + (x + 10) * 4;
        return uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

    tb::TestHarness harness;
    CZR_Dialog dialog;
    CZR_ImagePane pane;
};

TEST_F(ImagePaneTest, FillAfterResetShowsAPureRedPane) {
    pane.Reset();
    // Fill takes red in its lowest byte, so 0xFF reads back as 0xFF0000. Two corners and the
    // centre are checked, in the offscreen and in the window.
    pane.Fill(0xFF);
    for (auto [x, y] : {std::pair{0, 0}, {319, 239}, {160, 120}}) {
        EXPECT_EQ(0xFF0000u, Shown(x, y));
        EXPECT_EQ(0xFF0000u, InWindow(x, y));
    }
}

// The 100 × 100 picture is centred in the 320 × 240 pane: (320 − 100) / 2 = 110 across and (240 −
// 100) / 2 = 70 down. It covers 110..209 by 70..169, so the pixel just left of it or just below it
// stays black.
TEST_F(ImagePaneTest, ASmallImageKeepsItsSizeOnBlack) {
    CZR_Image image;
    ASSERT_TRUE(image.Create(100, 100, 24, nullptr, true));
    for (int i = 0; i < int(image.size); i += 3) {
        image.pixels[i] = 0x10;
        image.pixels[i + 1] = 0x80;
        image.pixels[i + 2] = 0xF0;
    }
    ASSERT_TRUE(pane.SetImage(&image));
    tb::Rect expected;
    tb::SetRect(&expected, 110, 70, 210, 170);
    EXPECT_EQ(expected, pane.Destination());
    EXPECT_EQ(0x1080F0u, Shown(110, 70));
    EXPECT_EQ(0x1080F0u, Shown(209, 169));
    EXPECT_EQ(0u, Shown(109, 70));
    EXPECT_EQ(0u, Shown(110, 170));
    EXPECT_EQ(0x1080F0u, InWindow(150, 100));
    // A fill after an image colours the picture's area only.
    pane.Fill(0xFF0000);
    // With red in the lowest byte, 0xFF0000 is blue and shows as 0x0000FF.
    EXPECT_EQ(0x0000FFu, Shown(150, 100));
    EXPECT_EQ(0u, Shown(10, 10));
}

TEST_F(ImagePaneTest, ImagesOfAnotherDepthAreRefused) {
    CZR_Image image;
    ASSERT_TRUE(image.Create(4, 4, 32, nullptr, true));
    // A 32-bit image and a null image are both refused, and the destination stays the whole pane.
    EXPECT_FALSE(pane.SetImage(&image));
    EXPECT_FALSE(pane.SetImage(nullptr));
    EXPECT_EQ(tb::MakeRect(0, 0, 320, 240), pane.Destination());
}

TEST_F(ImagePaneTest, AHiddenPaneDrawsNothing) {
    // While the pane is hidden, a fill reaches neither the offscreen nor the window. After Show,
    // Redraw paints the red that the fill left behind.
    pane.Hide();
    pane.Fill(0xFF);
    EXPECT_NE(0xFF0000u, Shown(5, 5));
    EXPECT_NE(0xFF0000u, InWindow(5, 5));
    pane.Show(true);
    EXPECT_TRUE(pane.Redraw());
    EXPECT_EQ(0xFF0000u, InWindow(5, 5));
}

} // namespace
} // namespace zr::media_test
