/*
 * Checks CZR_ControlAnchors and CZR_ControlProgressBar on real controls in a 400 x 300 dialog.
 * Each anchor entry ties a control to flags that say whether the control moves with the dialog's
 * growth or grows with it. The tests show that Resize takes the total growth from the controls'
 * layout when they were added, not a step. The progress bar tests show its starting range of
 * 0..100, positions pinned into the range, and a range cut to 16 bits with the maximum set before
 * the minimum.
 */
#include "DialogTestSupport.h"

#include "ui/ZR_ControlAnchors.h"
#include "ui/ZR_ControlProgress.h"
#include "ui/ZR_Dialog.h"

namespace zr::ui_test {
namespace {

// A real control that counts the resizes it is asked for.
class CountingBar : public CZR_ControlProgressBar {
public:
    // Counts the call, then forwards it, so the real resize still happens and the layout checks
    // stay meaningful.
    bool SetSize(int width, int height) override {
        ++sizeCalls;
        return CZR_ControlProgressBar::SetSize(width, height);
    }
    int sizeCalls = 0;
};

// The defaulted == lets EXPECT_EQ compare whole layouts, and the << below makes failures print
// them.
struct Layout {
    int x, y, width, height;
    friend bool operator==(const Layout&, const Layout&) = default;
};

std::ostream& operator<<(std::ostream& os, const Layout& l) {
    return os << "(" << l.x << "," << l.y << " " << l.width << "x" << l.height << ")";
}

class AnchorsTest : public UiTest {
protected:
    void SetUp() override { ASSERT_TRUE(dialog.Create(20, 40, 400, 300, 0, nullptr, 60)); }
    // Fields start at zero, so a failed getter shows up both as its own failure and as a wrong
    // layout.
    static Layout LayoutOf(CZR_Control& c) {
        Layout l{};
        EXPECT_TRUE(c.GetPosition(&l.x, &l.y));
        EXPECT_TRUE(c.GetSize(&l.width, &l.height));
        return l;
    }
    CZR_Dialog dialog;
};

TEST_F(AnchorsTest, ControlsFollowTheEdgesTheyAreAnchoredTo) {
    // For example, "right, taller" grown by (30, 20) moves x from 50 to 80 and height from 20 to
    // 40. At a growth of (10, 5) it has x 60 and height 25.
    struct Case {
        const char* name;
        bool moveX, moveY, sizeX, sizeY;
        Layout grown;  // after growing by (30, 20), also when asked twice
        Layout partly; // after shrinking back to a growth of (10, 5)
    } cases[] = {
        {"top left", false, false, false, false, {50, 60, 100, 20}, {50, 60, 100, 20}},
        {"right edge", true, false, false, false, {80, 60, 100, 20}, {60, 60, 100, 20}},
        {"bottom edge", false, true, false, false, {50, 80, 100, 20}, {50, 65, 100, 20}},
        {"bottom right", true, true, false, false, {80, 80, 100, 20}, {60, 65, 100, 20}},
        {"wider", false, false, true, false, {50, 60, 130, 20}, {50, 60, 110, 20}},
        {"wider and taller", false, false, true, true, {50, 60, 130, 40}, {50, 60, 110, 25}},
        {"right, taller", true, false, false, true, {80, 60, 100, 40}, {60, 60, 100, 25}},
        {"bottom, wider", false, true, true, false, {50, 80, 130, 20}, {50, 65, 110, 20}},
        {"everything", true, true, true, true, {80, 80, 130, 40}, {60, 65, 110, 25}},
    };
    const Layout start = {50, 60, 100, 20};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingBar bar;
        const tb::Rect bounds = tb::MakeRect(start.x, start.y, start.width, start.height);
        ASSERT_TRUE(bar.Create(&dialog, Code("prog"), &bounds, nullptr));
        CZR_ControlAnchors anchors;
        ASSERT_TRUE(anchors.Add(&bar, c.moveX, c.moveY, c.sizeX, c.sizeY));
        anchors.Resize(30, 20);
        EXPECT_EQ(LayoutOf(bar), c.grown);
        anchors.Resize(30, 20); // the growth is a total, not a step
        EXPECT_EQ(LayoutOf(bar), c.grown);
        anchors.Resize(10, 5);
        EXPECT_EQ(LayoutOf(bar), c.partly);
        // A growth of (0, 0) must restore the starting layout exactly, for every flag mix.
        anchors.Resize(0, 0);
        EXPECT_EQ(LayoutOf(bar), start);
        // Only entries that follow the growth with their size are resized.
        EXPECT_EQ(bar.sizeCalls, (c.sizeX || c.sizeY) ? 4 : 0);
        ASSERT_TRUE(bar.Destroy());
    }
}

TEST_F(AnchorsTest, EntriesAreLaidOutInOrderAndClearForgetsThem) {
    CZR_ControlProgressBar left, right;
    const tb::Rect a = tb::MakeRect(10, 10, 50, 20), b = tb::MakeRect(300, 10, 50, 20);
    ASSERT_TRUE(left.Create(&dialog, Code("left"), &a, nullptr));
    ASSERT_TRUE(right.Create(&dialog, Code("rght"), &b, nullptr));
    CZR_ControlAnchors anchors;
    // A null control is refused and not counted, as Count() of 2 below shows.
    EXPECT_FALSE(anchors.Add(nullptr, true, true, true, true));
    ASSERT_TRUE(anchors.Add(&left, false, false, true, false));
    ASSERT_TRUE(anchors.Add(&right, true, false, false, false));
    EXPECT_EQ(anchors.Count(), 2u);
    // The left bar grows from 50 to 90 wide in place. The right bar keeps its width and moves from
    // 300 to 340.
    anchors.Resize(40, 0);
    EXPECT_EQ(LayoutOf(left), (Layout{10, 10, 90, 20}));
    EXPECT_EQ(LayoutOf(right), (Layout{340, 10, 50, 20}));
    anchors.Clear();
    EXPECT_EQ(anchors.Count(), 0u);
    // Had the entry survived Clear, a growth of (0, 0) would put the right bar back at 300.
    anchors.Resize(0, 0); // nothing is laid out any more
    EXPECT_EQ(LayoutOf(right), (Layout{340, 10, 50, 20}));
}

class ProgressBarTest : public UiTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dialog.Create(20, 40, 400, 300, 0, nullptr, 60));
        ASSERT_TRUE(bar.Create(&dialog, Code("prog"), &bounds, "ignored"));
    }
    CZR_Dialog dialog;
    CZR_ControlProgressBar bar;
    tb::Rect bounds = tb::MakeRect(20, 20, 200, 16);
};

// Create is refused without bounds, and refused a second time on a bar that is already made.
TEST_F(ProgressBarTest, StartsEmptyOnZeroToHundred) {
    int minimum = -1, maximum = -1;
    EXPECT_TRUE(bar.GetRange(&minimum, &maximum));
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 100);
    EXPECT_EQ(bar.GetPos(), 0);
    EXPECT_EQ(tb::GetControlKind(*bar.GetControlRef()), tb::ControlKind::ProgressBar);
    CZR_ControlProgressBar second;
    EXPECT_FALSE(second.Create(&dialog, Code("prg2"), nullptr, nullptr));
    EXPECT_FALSE(bar.Create(&dialog, Code("prg3"), &bounds, nullptr));
}

TEST_F(ProgressBarTest, PositionIsPinnedToTheRange) {
    // The steps run in order on one bar, so each expected position follows from the one before.
    // For example, StepIt from 0 gives 1, which shows a step of one.
    struct Step {
        const char* name;
        void (*act)(CZR_ControlProgressBar&);
        int position;
    } steps[] = {
        {"set 150", [](CZR_ControlProgressBar& b) { (void)b.SetPos(150, true); }, 100},
        {"step at the maximum", [](CZR_ControlProgressBar& b) { (void)b.StepIt(); }, 100},
        {"step back", [](CZR_ControlProgressBar& b) { (void)b.StepBack(); }, 99},
        {"set −5", [](CZR_ControlProgressBar& b) { (void)b.SetPos(-5, false); }, 0},
        {"step back at the minimum", [](CZR_ControlProgressBar& b) { (void)b.StepBack(); }, 0},
        {"step", [](CZR_ControlProgressBar& b) { (void)b.StepIt(); }, 1},
        {"to the maximum", [](CZR_ControlProgressBar& b) { (void)b.SetPosToMax(); }, 100},
    };
    for (const Step& s : steps) {
        s.act(bar);
        EXPECT_EQ(bar.GetPos(), s.position) << s.name;
    }
}

TEST_F(ProgressBarTest, RangeIsSixteenBitsAndTheMaximumGoesFirst) {
    struct Case {
        int minimum, maximum;
        int gotMin, gotMax;
    } cases[] = {
        {200, 300, 200, 300}, // minimum above the old maximum: works, the maximum is set first
        {-50, 50, -50, 50},
        {0, 40000, 0, 0}, // 40000 cut to 16 bits (−25536) is below the minimum
        {-10, 32767, -10, 32767},
    };
    for (const Case& c : cases) {
        // Every case starts from 0..100, so the order in which SetRange applies its limits is
        // tested against the same old range.
        ASSERT_TRUE(bar.SetRange(0, 100, false));
        EXPECT_TRUE(bar.SetRange(c.minimum, c.maximum, true));
        EXPECT_EQ(bar.GetMin(), c.gotMin) << c.minimum << ".." << c.maximum;
        EXPECT_EQ(bar.GetMax(), c.gotMax) << c.minimum << ".." << c.maximum;
    }
}

} // namespace
} // namespace zr::ui_test
