/*
 * Checks, case by case, the boxes three functions fit a picture into: a poster box with fitting on
 * or off, a player box in window coordinates, and an image destination that rounds halves up.
 */
#include "media/ZR_PaneFit.h"

#include <gtest/gtest.h>

namespace zr::media_test {
namespace {

namespace tb = zr::tb;

tb::Rect Box(int left, int top, int right, int bottom) {
    tb::Rect box;
    tb::SetRect(&box, left, top, right, bottom);
    return box;
}

TEST(PaneFit, PosterBoxes) {
    const struct {
        int mw, mh, cw, ch;
        bool fit;
        tb::Rect expected;
    } cases[] = {
        {400, 300, 200, 200, true, Box(0, 25, 200, 175)},
        {400, 300, 200, 200, false, Box(0, 0, 200, 200)},
        {100, 50, 200, 200, true, Box(50, 75, 150, 125)},
        {100, 400, 200, 200, true, Box(75, 0, 125, 200)},  // too tall only
        {1000, 900, 200, 100, true, Box(45, 0, 156, 100)}, // narrowed twice
        {0, 0, 200, 200, true, Box(100, 100, 100, 100)},   // a file that did not open
    };
    // A 400x300 movie fitted to 200x200 halves to 200x150, with 25 above and below; unfitted, the
    // whole pane comes back.
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, ZR_PosterBox(c.mw, c.mh, c.cw, c.ch, c.fit))
            << c.mw << "x" << c.mh << " in " << c.cw << "x" << c.ch;
    }
}

TEST(PaneFit, PlayerPaneBoxesAreCentredInThePaneInWindowCoordinates) {
    // The box is centred as a poster box, then moved by the pane's left 30 and top 20, so 400x300
    // lands at 30,45.
    EXPECT_EQ(Box(30, 45, 230, 195), ZR_PlayerPaneBox(400, 300, Box(30, 20, 230, 220)));
    EXPECT_EQ(Box(80, 95, 180, 145), ZR_PlayerPaneBox(100, 50, Box(30, 20, 230, 220)));
}

TEST(PaneFit, ImagePaneDestinationsRoundHalfUp) {
    const struct {
        int iw, ih, pw, ph;
        tb::Rect expected;
    } cases[] = {
        {640, 480, 320, 320, Box(0, 40, 320, 280)},
        {100, 100, 320, 240, Box(110, 70, 210, 170)},
        {300, 200, 200, 100, Box(25, 0, 175, 100)},
        {3, 2, 2, 2, Box(0, 1, 2, 2)}, // 1.33 rounds down
        {4, 3, 2, 2, Box(0, 0, 2, 2)}, // 1.5 rounds up
        {10, 40, 20, 20, Box(8, 0, 13, 20)},
    };
    // 10x40 in 20x20 halves to 5x20; its left edge 7.5 rounds up to 8, so it spans 8 to 13.
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, ZR_ImagePaneDestination(c.iw, c.ih, c.pw, c.ph))
            << c.iw << "x" << c.ih << " in " << c.pw << "x" << c.ph;
    }
}

} // namespace
} // namespace zr::media_test
