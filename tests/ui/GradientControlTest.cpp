#include "DialogTestSupport.h"

#include "ui/ZR_ControlGradient.h"
#include "ui/ZR_Dialog.h"

namespace zr::ui_test {
namespace {

tb::Rect R(int top, int left, int bottom, int right) {
    return tb::Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

class HitDialog : public CZR_Dialog {
public:
    bool OnCommand(tb::UInt32, tb::EventRef*) override {
        ++hits;
        return true;
    }
    int hits = 0;
};

class GradientControlTest : public UiTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dialog.Create(20, 40, 500, 300, 0, nullptr, 60));
        w = *dialog.GetWindowRef();
        dialog.Show(true);
        // A bar of 200 x 16 at (50, 30): the control is 284 x 32 there.
        const tb::Rect bounds = tb::MakeRect(50, 30, 200, 16);
        ASSERT_TRUE(control.Create(&dialog, Code("grad"), &bounds, ""));
    }
    tb::Point Global(int x, int y) {
        tb::Rect content;
        tb::GetWindowBounds(w, tb::kWindowContentRgn, &content);
        return tb::Point{int16_t(content.top + y), int16_t(content.left + x)};
    }
    std::vector<float> Positions() {
        std::vector<float> positions;
        for (const auto& stop : control.GetGradient().stops)
            positions.push_back(stop->position);
        return positions;
    }
    void RunScript() {
        harness.QuitApplication();
        harness.Run();
    }
    // The marker row lies at window y 30 + 19 … 30 + 32; the bar from window x 92 to 292.
    static constexpr int kRow = 30 + 24;
    static int BarX(float position) { return 50 + 42 + int(position * 200); }
    HitDialog dialog;
    tb::WindowRef w;
    CZR_ControlGradient control;
};

TEST_F(GradientControlTest, LayoutFromTheBarsRectangle) {
    EXPECT_EQ(control.GetTotalRect(), R(0, 0, 32, 284));
    EXPECT_EQ(control.GetBarRect(), R(2, 42, 18, 242));
    EXPECT_EQ(control.GetSwatchRect(), R(2, 250, 26, 282));
    EXPECT_EQ(control.GetControlRect(), R(30, 50, 62, 334));
    tb::Rect bounds;
    tb::GetControlBounds(*control.GetControlRef(), &bounds);
    EXPECT_EQ(bounds, R(30, 50, 62, 334));
    // The bar runs from the first stop's colour (black) to the last's (white).
    tb::GrafPtr port = tb::GetWindowPort(w);
    EXPECT_EQ(tb::GetPixel32(port, 92, 40) & 0xFFFFFF, 0u);
    EXPECT_EQ(tb::GetPixel32(port, 291, 40) & 0xFFFFFF, 0xFEFEFEu); // the linear table's end
    // The marker of the stop at 0.5 spans bar left + 95 to + 104, its interior in its colour.
    CZR_Gradient three;
    three.SetStop(0.5f, 0x0000FF);
    control.SetGradient(&three);
    control.Refresh();
    EXPECT_EQ(tb::GetPixel32(port, 50 + 42 + 99, 30 + 18 + 10), 0xFFFF0000u);
    EXPECT_EQ(tb::GetPixel32(port, 50 + 42 + 95, 30 + 18 + 6), 0xFF000000u); // its outline
    EXPECT_EQ(tb::GetPixel32(port, 50 + 42 + 94, 30 + 18 + 6), 0xFFFFFFFFu);
}

TEST_F(GradientControlTest, ClicksInTheRowAddStopsUpToEight) {
    for (float at : {0.25f, 0.75f, 0.1f, 0.4f, 0.6f, 0.9f, 0.3f})
        harness.MouseDown(w, Global(BarX(at) + 3, kRow)).MouseUp(w, Global(BarX(at) + 3, kRow));
    RunScript();
    EXPECT_EQ(control.GetGradient().stops.size(), 8u);
    EXPECT_EQ(dialog.hits, 7); // each click still reaches the dialog
    ASSERT_NE(control.GetSelected(), nullptr);
    // The last one added (the eighth); the click at 0.3 came too late.
    EXPECT_NEAR(control.GetSelected()->position, 0.915f, 0.01f);
}

TEST_F(GradientControlTest, DraggedMarkersResortAndOnesLetGoBelowAreRemoved) {
    control.AddStop(0.5f);
    ASSERT_EQ(Positions(), (std::vector<float>{0, 0.5f, 1}));
    // The first marker past the second: the list re-sorts, the dragged stop stays selected.
    harness.MouseDown(w, Global(BarX(0) + 1, kRow))
        .MouseMove(w, Global(BarX(0.7f), kRow))
        .MouseUp(w, Global(BarX(0.7f), kRow));
    RunScript();
    ASSERT_EQ(Positions().size(), 3u);
    EXPECT_FLOAT_EQ(Positions()[0], 0.5f);
    EXPECT_NEAR(Positions()[1], 0.7f, 0.01f);
    EXPECT_EQ(control.GetSelected(), control.GetGradient().stops[1].get());
    // Let go 19 pixels below the row: removed, the first stop selected.
    harness.MouseDown(w, Global(BarX(0.5f) + 1, kRow))
        .MouseMove(w, Global(BarX(0.5f), 30 + 32 + 19))
        .MouseMove(w, Global(BarX(0.5f), 30 + 32 + 20))
        .MouseUp(w, Global(BarX(0.5f), 30 + 32 + 20));
    RunScript();
    EXPECT_EQ(control.GetGradient().stops.size(), 2u);
    EXPECT_EQ(control.GetSelected(), control.GetGradient().stops.front().get());
    // With two stops nothing goes.
    harness.MouseDown(w, Global(BarX(1) - 1, kRow))
        .MouseMove(w, Global(BarX(1), 30 + 32 + 30))
        .MouseMove(w, Global(BarX(1), 30 + 32 + 31))
        .MouseUp(w, Global(BarX(1), 30 + 32 + 31));
    RunScript();
    EXPECT_EQ(control.GetGradient().stops.size(), 2u);
}

TEST_F(GradientControlTest, TheSwatchChoosesTheSelectedStopsColour) {
    harness.AnswerColor(std::nullopt);
    harness.AnswerColor(tb::RGBColor{0xFFFF, 0x8080, 0});
    for (int i = 0; i < 2; ++i)
        harness.MouseDown(w, Global(50 + 260, 40)).MouseUp(w, Global(50 + 260, 40));
    RunScript();
    ASSERT_EQ(harness.ColorPrompts().size(), 2u);
    EXPECT_EQ(harness.ColorPrompts().front(), "Choose a color");
    EXPECT_EQ(control.GetGradient().stops.front()->colour, 0x0080FFu);
    EXPECT_EQ(tb::GetPixel32(tb::GetWindowPort(w), 50 + 260, 40), 0xFFFF8000u);
    EXPECT_EQ(dialog.hits, 2);
    // Outside every part: nothing changes, the dialog still hears it.
    EXPECT_FALSE(control.OnBarClick(50 + 10, 30 + 5));
    EXPECT_FALSE(control.OnSwatchClick(50 + 10, 30 + 5));
}

} // namespace
} // namespace zr::ui_test
