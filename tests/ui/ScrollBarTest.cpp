/*
 * Exercises the scroll-bar wrapper's own mouse tracking and value handling, and the slider that
 * shares it. Each bar is made from a string ID in a shown dialog and has its value event wired to
 * a recorder. Tests then replay press, move and release scripts through the harness and compare
 * the values fired, or call the value methods directly and expect nothing fired. The layout worked
 * out in the first test (16-pixel arrows and thumb, 200 pixels of travel for 0 to 100) underlies
 * the positions used in the later tests.
 */
#include "DialogTestSupport.h"

#include "ui/ZR_ControlScrollBar.h"
#include "ui/ZR_Dialog.h"

namespace zr::ui_test {
namespace {

class ScrollBarTest : public UiTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dialog.Create(20, 40, 400, 300, 0, nullptr, 60));
        w = *dialog.GetWindowRef();
        dialog.Show(true);
    }
    // Bounds are x, y, width, height. Once the bar is connected, each value it fires lands in
    // fired.
    bool Make(CZR_ControlScrollBar& bar, int x, int y, int width, int height) {
        const tb::Rect bounds = tb::MakeRect(x, y, width, height);
        if (!bar.CreateFromStringId(&dialog, Code("scrl"), &bounds, 0))
            return false;
        bar.valueEvent.Connect(TZR_EventHandler<long>::FromMember(this, &ScrollBarTest::Record));
        return true;
    }
    // A window-local point as a global one.
    tb::Point At(int x, int y) {
        tb::Rect content;
        tb::GetWindowBounds(w, tb::kWindowContentRgn, &content);
        return tb::Point{int16_t(content.top + y), int16_t(content.left + x)};
    }
    void Record(long value) { fired.push_back(value); }
    // The quit is queued after the script's events, so Run returns once they have been handled.
    void RunScript() {
        harness.QuitApplication();
        harness.Run();
    }
    CZR_Dialog dialog;
    tb::WindowRef w;
    std::vector<long> fired;
};

TEST_F(ScrollBarTest, ArrowsAndPageAreasStepWhileTheMouseIsHeldOnThem) {
    // A horizontal bar 248 x 16 at (10, 10), value 50: arrows at 10..25 and 242..257, the thumb
    // at 26 + 50 * 200 / 100 = 126..141.
    struct Case {
        const char* name;
        int x;                 // where the mouse is pressed and held (two moves on the spot)
        int lineStep, divisor; // page = height 16 / divisor
        std::vector<long> fired;
    } cases[] = {
        {"down arrow, line 1", 250, 1, 1, {51, 52, 53}},
        {"up arrow, line 5", 12, 5, 1, {45, 40, 35}},
        {"page down pages by the height", 240, 1, 1, {66, 82, 98}},
        {"page up, divisor 4", 40, 1, 4, {46, 42, 38}},
        {"thumb without moving: nothing", 133, 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZR_ControlScrollBar bar;
        ASSERT_TRUE(Make(bar, 10, 10, 248, 16));
        ASSERT_TRUE(bar.SetPos(50, false));
        bar.SetLineStep(c.lineStep);
        bar.SetPageDivisor(c.divisor);
        fired.clear();
        // Row 18 is the middle of the bar (10 + 16 / 2).
        harness.MouseDown(w, At(c.x, 18))
            .MouseMove(w, At(c.x, 18))
            .MouseMove(w, At(c.x, 18))
            .MouseUp(w, At(c.x, 18));
        RunScript();
        EXPECT_EQ(fired, c.fired);
        // When nothing fires, the value stays 50.
        EXPECT_EQ(bar.GetPos(), c.fired.empty() ? 50 : c.fired.back());
        ASSERT_TRUE(bar.Destroy());
    }
}

TEST_F(ScrollBarTest, PagingStopsWhenTheThumbReachesTheMouseAndArrowsStopOffThePart) {
    CZR_ControlScrollBar bar;
    ASSERT_TRUE(Make(bar, 10, 10, 248, 16));
    bar.SetPageDivisor(1); // pages of 16 from 0: the thumb (26 + 2 * value) reaches x 100 at 32
    // There are seven steps in all, but paging stops at 32, once the thumb at 90..105 covers x
    // 100.
    harness.MouseDown(w, At(100, 18));
    for (int i = 0; i < 6; ++i)
        harness.MouseMove(w, At(100, 18));
    harness.MouseUp(w, At(100, 18));
    RunScript();
    EXPECT_EQ(fired, (std::vector<long>{16, 32}));

    fired.clear();
    // The value continues from 32. The press steps to 33, the move to row 60 leaves the arrow and
    // fires nothing, and the return to it steps to 34.
    harness.MouseDown(w, At(250, 18)).MouseMove(w, At(250, 60)).MouseMove(w, At(250, 18));
    harness.MouseUp(w, At(250, 18));
    RunScript();
    EXPECT_EQ(fired, (std::vector<long>{33, 34})); // nothing while off the arrow
}

TEST_F(ScrollBarTest, ThumbFollowsTheMouseAndSnapsBackFarFromTheBar) {
    CZR_ControlScrollBar bar;
    ASSERT_TRUE(Make(bar, 10, 10, 248, 16)); // travel 200 for 0..100
    // 200 pixels of travel for a range of 100 make 2 pixels per step. The value follows the
    // mouse's movement from the press, not the press's place on the thumb.
    harness
        .MouseDown(w, At(34, 18))  // on the thumb (26..41), off its middle
        .MouseMove(w, At(84, 18))  // 50 pixels right: +25
        .MouseMove(w, At(84, 130)) // 112 below the bar: back to the start
        .MouseMove(w, At(84, 100)) // within 100 again: resumes
        .MouseMove(w, At(340, 18)) // past the end, within 100: pinned
        .MouseUp(w, At(340, 18));
    RunScript();
    EXPECT_EQ(fired, (std::vector<long>{25, 0, 25, 100}));
    EXPECT_EQ(bar.GetPos(), 100);
}

TEST_F(ScrollBarTest, AVerticalBarMadeInCodeTracksAlongItsHeight) {
    CZR_ControlScrollBar bar;
    // Bounds taller than wide give a vertical bar. Dragging the thumb 100 pixels down gives 50.
    ASSERT_TRUE(Make(bar, 10, 10, 16, 248));
    EXPECT_FALSE(bar.IsHorizontal());
    harness.MouseDown(w, At(18, 34)).MouseMove(w, At(18, 134)).MouseUp(w, At(18, 134));
    RunScript();
    EXPECT_EQ(fired, (std::vector<long>{50}));
    bar.SetHorizontal(true);
    EXPECT_TRUE(bar.IsHorizontal());
}

TEST_F(ScrollBarTest, ABarTooShortForItsThumbNeverDividesByZero) {
    // With two 16-pixel arrows and a 16-pixel thumb, 48 pixels leave no travel and the narrower
    // bars leave less. ThumbValue returns the current value, and tracking leaves it unchanged.
    for (int width : {48, 40, 20}) {
        SCOPED_TRACE(width);
        CZR_ControlScrollBar bar;
        ASSERT_TRUE(Make(bar, 10, 10, width, 16));
        ASSERT_TRUE(bar.SetPos(30, false));
        // tb::Point holds the vertical coordinate first: row 18, column at the middle of the bar.
        const tb::Point middle{18, int16_t(10 + width / 2)};
        EXPECT_EQ(bar.ThumbValue(&middle), 30);
        ASSERT_TRUE(bar.BeginThumbTrack());
        bar.OnThumbAction();
        bar.EndThumbTrack();
        EXPECT_EQ(bar.GetPos(), 30);
        EXPECT_TRUE(fired.empty());
        ASSERT_TRUE(bar.Destroy());
    }
}

TEST_F(ScrollBarTest, ValueOperationsKeepToTheRangeAndNeverFire) {
    CZR_ControlScrollBar bar;
    ASSERT_TRUE(Make(bar, 10, 10, 248, 16));
    ASSERT_TRUE(bar.SetPos(90, false));
    // ScrollBy returns the distance actually moved after pinning. 90 + 50 stops at 100, a move of
    // 10, and -300 from 100 stops at 0, a move of -100.
    EXPECT_EQ(bar.ScrollBy(50), 10);
    EXPECT_EQ(bar.GetPos(), 100);
    EXPECT_EQ(bar.ScrollBy(-300), -100);
    // SetPos refuses values outside the range instead of pinning them, so the value stays 0.
    EXPECT_FALSE(bar.SetPos(150, true));
    EXPECT_FALSE(bar.SetPos(-1, true));
    EXPECT_EQ(bar.GetPos(), 0);
    EXPECT_TRUE(bar.OffsetPos(7, true));
    EXPECT_EQ(bar.GetPos(), 7);
    ASSERT_TRUE(bar.SetRange(-10, 10, false));
    int lo = 0, hi = 0;
    ASSERT_TRUE(bar.GetRange(&lo, &hi));
    EXPECT_EQ(lo, -10);
    EXPECT_EQ(hi, 10);
    EXPECT_EQ(bar.UpdateMetrics(), 248 - 47 + 32);
    // None of these value calls fires valueEvent.
    EXPECT_TRUE(fired.empty());
}

TEST_F(ScrollBarTest, AnAttachedBarLeavesNoHandlerBehindWhenItGoes) {
    // A bare toolbox bar at value 50, numbered so that Attach can find it.
    tb::ControlRef raw;
    ASSERT_EQ(tb::CreateScrollBarControl(w, tb::MakeRect(10, 10, 248, 16), 50, 0, 100, 100, &raw),
              tb::noErr);
    ASSERT_EQ(tb::SetControlID(raw, tb::ControlID{Code("nbSb"), 60}), tb::noErr);
    {
        CZR_ControlScrollBar bar;
        ASSERT_TRUE(bar.Attach(Code("nbSb"), &w, 60));
        // Attach stores the wrapper's address as the control reference, and the wrapper's
        // destructor resets it to 0.
        EXPECT_EQ(tb::GetControlReference(raw), reinterpret_cast<intptr_t>(&bar));
    }
    EXPECT_EQ(tb::GetControlReference(raw), 0);
    // The bar is the model's own again: its default tracking steps by one and fires nothing.
    harness.MouseDown(w, At(250, 18)).MouseUp(w, At(250, 18));
    RunScript();
    EXPECT_EQ(tb::GetControl32BitValue(raw), 51);
    EXPECT_TRUE(fired.empty());
}

TEST_F(ScrollBarTest, SliderTakesAnyValueTheModelPins) {
    // Unlike the scroll bar, the slider accepts 150 and pins it to 100 under its default range.
    // Once the range is widened to 0..500, 150 is kept.
    CZR_ControlSlider slider;
    const tb::Rect bounds = tb::MakeRect(10, 40, 200, 24);
    ASSERT_TRUE(slider.Create(&dialog, Code("sldr"), &bounds, "Slider"));
    EXPECT_EQ(tb::GetControlKind(*slider.GetControlRef()), tb::ControlKind::Slider);
    EXPECT_TRUE(slider.SetPos(150, true));
    EXPECT_EQ(slider.GetPos(), 100);
    ASSERT_TRUE(slider.SetRange(0, 500, false));
    EXPECT_TRUE(slider.SetPos(150, false));
    EXPECT_EQ(slider.GetPos(), 150);
}

} // namespace
} // namespace zr::ui_test
