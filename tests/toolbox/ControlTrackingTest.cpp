/*
 * Checks how scroll bars, embedded controls and button tracking map window-local points to control
 * parts, in a document window whose content starts at global 100,100. The part-lookup tests call
 * TestControl and FindControl directly. The tracking tests script mouse events on the harness and
 * then run it. TrackControl is called inside the scripted mouse-down, so it takes the moves and
 * the release that follow. Actions are recorded in a global vector that is cleared before each
 * run.
 */
#include "ToolboxTestSupport.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Windows.h"

namespace zr::tb {
namespace {

using testing::ToolboxTest;

class ControlTrackingTest : public ToolboxTest {
protected:
    void SetUp() override {
        CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute,
                        MakeRect(100, 100, 400, 300), &window);
        ShowWindow(window);
    }
    // Converts window-local x,y into a global Point, vertical coordinate first, so Global(20, 60)
    // is {160, 120}.
    Point Global(int x, int y) { return Point{int16_t(100 + y), int16_t(100 + x)}; }
    // Appends a quit after whatever was scripted, so Run plays the script and then returns.
    void RunScript() {
        harness.QuitApplication();
        harness.Run();
    }
    WindowRef window;
};

TEST_F(ControlTrackingTest, ScrollBarPartsFollowTheValueAlongTheLongerSide) {
    ControlRef across, down;
    // 248 long: arrows of 16 at each end, a thumb of 16 travelling 200 pixels.
    ASSERT_EQ(CreateScrollBarControl(window, MakeRect(10, 10, 248, 16), 50, 0, 100, 10, &across),
              noErr);
    // A vertical bar whose min, max and value are all 0 keeps its thumb at the start of the
    // travel, y 26 to 41, as the down cases below expect.
    ASSERT_EQ(CreateScrollBarControl(window, MakeRect(300, 10, 16, 248), 0, 0, 0, 10, &down),
              noErr);
    struct Case {
        ControlRef bar;
        int x, y;
        ControlPartCode part;
    } cases[] = {
        {across, 10, 18, kControlUpButtonPart},    {across, 25, 18, kControlUpButtonPart},
        {across, 26, 18, kControlPageUpPart},      {across, 125, 18, kControlPageUpPart},
        {across, 126, 18, kControlIndicatorPart},  {across, 141, 18, kControlIndicatorPart},
        {across, 142, 18, kControlPageDownPart},   {across, 242, 18, kControlDownButtonPart},
        {across, 257, 25, kControlDownButtonPart}, {across, 258, 18, kControlNoPart},
        {across, 100, 26, kControlNoPart},         {down, 308, 12, kControlUpButtonPart},
        {down, 308, 30, kControlIndicatorPart},    {down, 308, 60, kControlPageDownPart},
        {down, 308, 250, kControlDownButtonPart},
    };
    // With a range of 100 over 200 pixels, value 50 puts the thumb at 26 + 50 * 2 = 126, so x 125
    // is still page up and x 142 is page down; y 26 is just below the 16-high bar.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(TestControl(c.bar, Point{int16_t(c.y), int16_t(c.x)}), c.part);
    }
    // A bar too short for its parts never divides by its travel.
    ControlRef stub;
    // At 40 wide, 8 pixels remain between the two 16-pixel arrows, fewer than the thumb needs. The
    // expectations read x 30 as the thumb and x 45, inside the down arrow at 34 to 49, as that
    // arrow.
    ASSERT_EQ(CreateScrollBarControl(window, MakeRect(10, 100, 40, 16), 5, 0, 10, 1, &stub), noErr);
    EXPECT_EQ(TestControl(stub, Point{108, 30}), kControlIndicatorPart);
    EXPECT_EQ(TestControl(stub, Point{108, 45}), kControlDownButtonPart);
}

TEST_F(ControlTrackingTest, FindControlAnswersTheInnermostVisibleControlOnTop) {
    ControlRef pane, inner, above, hidden;
    ASSERT_EQ(CreateUserPaneControl(window, MakeRect(0, 0, 200, 200), 0, &pane), noErr);
    ASSERT_EQ(CreatePushButtonControl(window, MakeRect(10, 10, 80, 20), "In", &inner), noErr);
    ASSERT_EQ(EmbedControl(inner, pane), noErr);
    ASSERT_EQ(CreatePushButtonControl(window, MakeRect(50, 10, 80, 20), "Above", &above), noErr);
    ASSERT_EQ(CreateCheckBoxControl(window, MakeRect(10, 100, 80, 20), "Hidden", 0, true, &hidden),
              noErr);
    ASSERT_EQ(HideControl(hidden), noErr);
    ControlRef found;
    // At h 20 only inner is hit. At h 60, inner and the later-created above overlap, and the later
    // one wins.
    EXPECT_EQ(FindControl(Point{15, 20}, window, &found), kControlButtonPart);
    EXPECT_EQ(found, inner);
    EXPECT_EQ(FindControl(Point{15, 60}, window, &found), kControlButtonPart);
    EXPECT_EQ(found, above);
    // At v 105, h 20 the only control is the hidden check box, so the search falls through to the
    // pane behind it; the part code is not checked here.
    FindControl(Point{105, 20}, window, &found);
    EXPECT_EQ(found, pane);
    // A miss returns no part and also sets found to null.
    EXPECT_EQ(FindControl(Point{250, 300}, window, &found), kControlNoPart);
    EXPECT_FALSE(found);
}

// RecordAction is a plain function, so the parts it sees are kept here and cleared before each
// run.
std::vector<ControlPartCode> g_actions;
void RecordAction(ControlRef, ControlPartCode part) {
    g_actions.push_back(part);
}

TEST_F(ControlTrackingTest, TrackingCallsTheActionWithThePartWhileTheMouseStaysOnIt) {
    ControlRef button;
    ASSERT_EQ(CreatePushButtonControl(window, MakeRect(10, 10, 80, 20), "Hold", &button), noErr);
    struct Case {
        const char* name;
        int releaseX;
        ControlPartCode released;
    } cases[] = {{"released on it", 50, kControlButtonPart}, {"released off", 150, kControlNoPart}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_actions.clear();
        // Starts at -1, which is neither expected result, so the check fails if TrackControl never
        // ran.
        ControlPartCode released = -1;
        // The press at 20,20 lies on the button (h 10 to 89, v 10 to 29) and produces the first
        // action with the button part.
        harness.MouseDown(window, Global(20, 20)).Do([&] {
            released = TrackControl(button, Point{20, 20}, &RecordAction);
        });
        // y 60 leaves the button (NoPart) and 30,20 returns to it. A release at x 150 is past h 89
        // and gives NoPart as the result. The release itself adds no action.
        harness.MouseMove(window, Global(20, 60))
            .MouseMove(window, Global(30, 20))
            .MouseUp(window, Global(c.releaseX, 20));
        RunScript();
        EXPECT_EQ(g_actions, (std::vector<ControlPartCode>{kControlButtonPart, kControlNoPart,
                                                           kControlButtonPart}));
        EXPECT_EQ(released, c.released);
    }
    // A press outside the control tracks nothing.
    g_actions.clear();
    // {200,200} is outside the button, so TrackControl returns without any scripted input to
    // consume.
    EXPECT_EQ(TrackControl(button, Point{200, 200}, &RecordAction), kControlNoPart);
    EXPECT_TRUE(g_actions.empty());
}

TEST_F(ControlTrackingTest, AnUnhandledPressOnAScrollBarStepsPagesAndDragsItsThumb) {
    ControlRef bar;
    ASSERT_EQ(CreateScrollBarControl(window, MakeRect(10, 10, 248, 16), 0, 0, 100, 10, &bar),
              noErr);
    std::vector<ControlPartCode> hits;
    static constexpr EventTypeSpec kHit[] = {{kEventClassControl, kEventControlHit}};
    // Records the part of each control hit and reports it handled.
    InstallEventHandler(
        GetControlEventTarget(bar),
        [&](EventHandlerCallRef, EventRef e) {
            ControlPartCode part = 0;
            GetEventParameter(e, kEventParamControlPart, &part);
            hits.push_back(part);
            return noErr;
        },
        kHit, nullptr);
    // x 250 falls in the down arrow (242 to 257) and steps the value to 1. The thumb then sits at
    // 28, so x 200 lies in the page-down area and adds the view size 10.
    harness.MouseDown(window, Global(250, 18)).MouseUp(window, Global(250, 18));
    harness.MouseDown(window, Global(200, 18)).MouseUp(window, Global(200, 18));
    RunScript();
    EXPECT_EQ(GetControl32BitValue(bar), 11); // one step, one page of the view size
    // The thumb (at 26 + 2 * 11 = 48) centred on the mouse at 134: value 50.
    harness.MouseDown(window, Global(52, 18))
        .MouseMove(window, Global(134, 18))
        .MouseUp(window, Global(134, 18));
    // Centring puts the thumb's left edge at 134 - 8 = 126, and (126 - 26) / 2 = 50; grabbing the
    // thumb 4 pixels in, at 52, does not shift that.
    RunScript();
    EXPECT_EQ(GetControl32BitValue(bar), 50);
    // One hit per press, carrying the part the press started on.
    EXPECT_EQ(hits, (std::vector<ControlPartCode>{kControlDownButtonPart, kControlPageDownPart,
                                                  kControlIndicatorPart}));
}

} // namespace
} // namespace zr::tb
