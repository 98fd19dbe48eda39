/*
 * Tests CZR_Window and the ZR_ window functions against the toolbox model. Creation flags pick the
 * class, attributes and visibility. Getters report the frame, including a 22-pixel title bar,
 * while setters work on the content area. Window events reach the virtual handlers, and the file
 * also covers zooming, collapsing, alpha, full screen, title cutting, ending a sheet's modal run
 * and centering. RecordingWindow logs every handler call, and its `answer` decides whether the
 * event counts as handled.
 */
#include "DialogTestSupport.h"

#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Input.h"
#include "ui/ZR_Window.h"

#include <string>
#include <vector>

namespace zr::ui_test {
namespace {

class RecordingWindow : public CZR_Window {
public:
    // The handler names in call order, so a test can check both which handlers ran and their
    // order.
    std::vector<std::string> log;
    // Returned by every handler. The close test shows that true keeps the window and false lets
    // the model dispose it.
    bool answer = false;
    bool OnInitWindow() override { return Note("OnInitWindow"); }
    bool OnClose() override { return Note("OnClose"); }
    bool OnPaint() override { return Note("OnPaint"); }
    bool OnZoomed() override { return Note("OnZoomed"); }
    bool OnCollapsed() override { return Note("OnCollapsed"); }
    bool OnExpanded() override { return Note("OnExpanded"); }

private:
    bool Note(const char* name) {
        log.push_back(name);
        return answer;
    }
};

using WindowTest = UiTest;

// Flags 0x15 give a visible document window with a close box. Flags 0x20 give a hidden modal
// window that can be resized, and 0 gives a hidden modal window. The standard handler attribute is
// present in all three cases.
TEST_F(WindowTest, CreationFlagsChooseClassAttributesAndVisibility) {
    struct Case {
        tb::UInt32 flags;
        tb::WindowClass windowClass;
        tb::WindowAttributes attributes;
        bool visible;
    };
    constexpr tb::WindowAttributes std = tb::kWindowStandardHandlerAttribute;
    const Case cases[] = {
        {0x15, tb::kDocumentWindowClass, std | tb::kWindowCloseBoxAttribute, true},
        {0x20, tb::kModalWindowClass, std | tb::kWindowResizableAttribute, false},
        {0x00, tb::kModalWindowClass, std, false},
    };
    for (const Case& c : cases) {
        tb::WindowRef w;
        ASSERT_TRUE(ZR_CreateWindow(&w, 10, 20, 300, 200, "Title", c.flags));
        tb::WindowClass cls = 0;
        tb::WindowAttributes attrs = 0;
        tb::GetWindowClass(w, &cls);
        tb::GetWindowAttributes(w, &attrs);
        EXPECT_EQ(cls, c.windowClass) << c.flags;
        EXPECT_EQ(attrs, c.attributes) << c.flags;
        EXPECT_EQ(tb::IsWindowVisible(w), c.visible) << c.flags;
        std::string title;
        tb::CopyWindowTitle(w, &title);
        EXPECT_EQ(title, "Title");
        // Disposing clears the caller's reference, so a second dispose finds nothing and returns
        // false.
        EXPECT_TRUE(ZR_DisposeWindow(&w));
        EXPECT_FALSE(w);
        EXPECT_FALSE(ZR_DisposeWindow(&w));
    }
}

TEST_F(WindowTest, GettersReportTheFrameAndSettersWorkOnTheContent) {
    RecordingWindow window;
    // Create runs OnInitWindow once, before it returns.
    ASSERT_TRUE(window.Create(100, 122, 300, 200, "Doc", 0x15));
    EXPECT_EQ(window.log, std::vector<std::string>{"OnInitWindow"});
    int x = 0, y = 0;
    window.GetPosition(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 122);
    EXPECT_EQ(window.GetX(), 100);
    // GetPosition gives the content origin (100, 122), whereas GetY gives the frame top 122 - 22 =
    // 100 and GetHeight gives 200 + 22.
    EXPECT_EQ(window.GetY(), 100); // the 22-pixel title bar
    EXPECT_EQ(window.GetHeight(), 222);
    int width = 0, height = 0;
    window.GetSize(&width, &height);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 222);

    // SetX moves the content's left edge and keeps the size, so the content becomes 300, 122, 300
    // by 200.
    window.SetX(300);
    tb::Rect content;
    tb::GetWindowBounds(window.GetWindowRef(), tb::kWindowContentRgn, &content);
    EXPECT_EQ(content, tb::MakeRect(300, 122, 300, 200));
    window.SetWidth(400);
    tb::GetWindowBounds(window.GetWindowRef(), tb::kWindowContentRgn, &content);
    EXPECT_EQ(content, tb::MakeRect(300, 122, 400, 200));
    window.SetY(50);
    window.SetHeight(150);
    window.Move(5, 60);
    tb::GetWindowBounds(window.GetWindowRef(), tb::kWindowContentRgn, &content);
    EXPECT_EQ(content, tb::MakeRect(5, 60, 400, 150));
    // SetSize sets the content size. ZR_GetWindowSize with null outputs still returns 112, which
    // is 90 + 22.
    window.SetSize(80, 90);
    EXPECT_EQ(window.GetWidth(), 80);
    EXPECT_EQ(ZR_GetWindowSize(window.GetWindowRef(), nullptr, nullptr), 112);
}

TEST_F(WindowTest, WindowEventsReachTheirOperations) {
    RecordingWindow window;
    ASSERT_TRUE(window.Create(100, 122, 300, 200, "Doc", 0x15));
    tb::WindowRef w = window.GetWindowRef();
    window.log.clear();
    // Every handler now reports handled, so each event in the log was consumed.
    window.answer = true;
    // The steps are queued and run only inside harness.Run. QuitApplication queues the end of that
    // run after them.
    harness.Do([w] {
        tb::input::Zoom(w, tb::inZoomOut);
        tb::input::Zoom(w, tb::inZoomIn);
        tb::input::Collapse(w, true);
        tb::input::Collapse(w, false);
    });
    harness.QuitApplication();
    harness.Run();
    auto send = [&](tb::EventKind kind, int16_t part) {
        tb::Event e = tb::CreateEvent(tb::kEventClassWindow, kind);
        e.Set(tb::kEventParamDirectObject, w);
        e.Set(tb::kEventParamWindowPartCode, part);
        return tb::SendEventToEventTarget(&e, tb::GetWindowEventTarget(w));
    };
    // Part code 9 is no zoom part, so OnZoomed is not called and the event stays unhandled. Both
    // zoom directions above did reach OnZoomed.
    EXPECT_EQ(send(tb::kEventWindowZoomed, 9), tb::eventNotHandledErr); // no zoom part
    EXPECT_EQ(send(tb::kEventWindowUpdate, 0), tb::noErr);
    EXPECT_EQ(send(tb::kEventWindowInit, 0), tb::noErr);
    // No handler is called for a bounds change, and it is reported as unhandled.
    EXPECT_EQ(send(tb::kEventWindowBoundsChanged, 0), tb::eventNotHandledErr);
    EXPECT_EQ(window.log, (std::vector<std::string>{"OnZoomed", "OnZoomed", "OnCollapsed",
                                                    "OnExpanded", "OnPaint", "OnInitWindow"}));
    // A handled close keeps the window; an unhandled one lets the model dispose it.
    EXPECT_EQ(send(tb::kEventWindowClose, 0), tb::noErr);
    EXPECT_TRUE(tb::IsValidWindowPtr(w));
    // A close the handler declines is still reported as noErr, but the model disposes the window.
    window.answer = false;
    EXPECT_EQ(send(tb::kEventWindowClose, 0), tb::noErr);
    EXPECT_FALSE(tb::IsValidWindowPtr(w));
}

TEST_F(WindowTest, ZoomCollapseAlphaAndFullScreen) {
    RecordingWindow window;
    // 0x35 combines the 0x15 and 0x20 flags from the creation test.
    ASSERT_TRUE(window.Create(100, 122, 300, 200, "Doc", 0x35));
    tb::WindowRef w = window.GetWindowRef();
    EXPECT_TRUE(window.Maximize());
    EXPECT_TRUE(window.IsMaximized());
    EXPECT_TRUE(window.Restore());
    EXPECT_FALSE(window.IsMaximized());
    EXPECT_TRUE(window.Minimize());
    EXPECT_TRUE(window.IsMinimized());

    EXPECT_DOUBLE_EQ(window.GetAlpha(), 1.0);
    EXPECT_TRUE(window.SetAlpha(0.5));
    EXPECT_DOUBLE_EQ(window.GetAlpha(), 0.5);
    // 1.5 is out of range, so SetAlpha refuses it.
    EXPECT_FALSE(window.SetAlpha(1.5));

    // Full screen fills the main screen set here, 1280 by 800.
    tb::SetMainScreenBoundsForTesting(tb::MakeRect(0, 0, 1280, 800));
    EXPECT_TRUE(window.BeginFullScreen());
    EXPECT_TRUE(window.IsFullScreen());
    tb::Rect content;
    tb::GetWindowBounds(w, tb::kWindowContentRgn, &content);
    EXPECT_EQ(content, tb::MakeRect(0, 0, 1280, 800));
    // In full screen the frame has no title bar, so the frame top equals the content top, 0.
    EXPECT_EQ(window.GetY(), 0); // no title bar
    // EndFullScreen puts the content back at 100, 122, 300 by 200 and clears the no-title-bar
    // attribute.
    EXPECT_TRUE(window.EndFullScreen());
    EXPECT_FALSE(window.IsFullScreen());
    tb::GetWindowBounds(w, tb::kWindowContentRgn, &content);
    EXPECT_EQ(content, tb::MakeRect(100, 122, 300, 200));
    tb::WindowAttributes attrs = 0;
    tb::GetWindowAttributes(w, &attrs);
    EXPECT_EQ(attrs & tb::kWindowNoTitleBarAttribute, 0u);
}

TEST_F(WindowTest, TitlesAreCutToTheirBuffers) {
    RecordingWindow window;
    ASSERT_TRUE(window.Create(0, 40, 100, 100, "A longer title", 0x10));
    char buffer[8];
    // An 8-byte buffer holds 7 characters and the terminator.
    EXPECT_TRUE(window.GetTitle(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "A longe");
    // A 300-character title is stored as 255 characters.
    window.SetTitle(std::string(300, 'x').c_str());
    std::string title;
    tb::CopyWindowTitle(window.GetWindowRef(), &title);
    EXPECT_EQ(title.size(), 255u);
    ZR_SetWindowTitle(window.GetWindowRef(), "Free");
    char whole[32];
    ZR_GetWindowTitle(window.GetWindowRef(), whole, sizeof whole);
    EXPECT_STREQ(whole, "Free");
}

TEST_F(WindowTest, EndModalOnASheetHidesItEndsTheRunClosesAndDisposes) {
    tb::WindowRef parent;
    ASSERT_TRUE(ZR_CreateWindow(&parent, 0, 40, 400, 300, "Parent", 0x15));
    RecordingWindow sheet;
    tb::WindowRef w;
    // The sheet is made directly and then attached with SetWindowRef. InstallHandler must follow,
    // or its events would not reach the recording handlers.
    tb::CreateNewWindow(tb::kSheetWindowClass, 0, tb::MakeRect(0, 0, 200, 100), &w);
    sheet.SetWindowRef(w);
    ASSERT_TRUE(sheet.InstallHandler());
    tb::ShowSheetWindow(w, parent);
    // This step runs inside the modal loop. EndModal hides the sheet right away and stores 42.
    harness.Do([&] {
        EXPECT_TRUE(sheet.EndModal(42));
        EXPECT_FALSE(tb::IsWindowVisible(w));
    });
    tb::RunAppModalLoopForWindow(w);
    EXPECT_EQ(sheet.GetModalResult(), 42);
    // Ending the run closes the sheet through OnClose, disposes the window and clears the object's
    // reference.
    EXPECT_EQ(sheet.log, std::vector<std::string>{"OnClose"});
    EXPECT_FALSE(tb::IsValidWindowPtr(w));
    EXPECT_FALSE(sheet.GetWindowRef());
    // Nothing left to end.
    EXPECT_FALSE(sheet.EndModal(43));
    // A refused EndModal leaves the modal result at -1.
    EXPECT_EQ(sheet.GetModalResult(), -1);
}

TEST_F(WindowTest, CenterOverUsesHalvedSizes) {
    tb::WindowRef over;
    tb::WindowRef inner;
    ASSERT_TRUE(ZR_CreateWindow(&over, 100, 100, 301, 201, "", 0x10));
    ASSERT_TRUE(ZR_CreateWindow(&inner, 0, 0, 51, 31, "", 0x10));
    // The sizes are halved with integer division, 301/2 = 150, 201/2 = 100, 51/2 = 25 and 31/2 =
    // 15, giving x 225 and y 185.
    ZR_CenterWindowOver(inner, over);
    int x = 0, y = 0;
    ZR_GetWindowPosition(inner, &x, &y);
    EXPECT_EQ(x, 100 + 150 - 25);
    EXPECT_EQ(y, 100 + 100 - 15);
    EXPECT_EQ(tb::FrontWindow(), tb::WindowRef()); // neither is shown
    ZR_SetWindowX(inner, 7);
    ZR_SetWindowY(inner, 9);
    // With true, the width and height apply to the content. The frame therefore grows by 22 to
    // 112, and its top sits 22 above the content top of 9.
    ZR_SetWindowWidth(inner, 70, true);
    ZR_SetWindowHeight(inner, 90, true);
    tb::Rect frame;
    ZR_GetWindowFrame(inner, &frame);
    EXPECT_EQ(frame, tb::MakeRect(7, 9 - 22, 70, 90 + 22));
    EXPECT_EQ(ZR_GetWindowX(inner), 7);
    EXPECT_EQ(ZR_GetWindowY(inner), 9 - 22);
    EXPECT_EQ(ZR_GetWindowWidth(inner), 70);
    EXPECT_EQ(ZR_GetWindowHeight(inner), 112);
    EXPECT_EQ(ZR_MoveWindow(inner, 1, 2), tb::noErr);
    EXPECT_EQ(ZR_SizeWindow(inner, 3, 4, false), tb::noErr);
    tb::Rect dirty = tb::MakeRect(0, 0, 2, 2);
    // Invalidating a part of a hidden window still returns true.
    EXPECT_TRUE(ZR_InvalidateWindowRect(inner, &dirty));
    ZR_ShowWindow(inner, true);
    EXPECT_TRUE(tb::IsWindowVisible(inner));
}

} // namespace
} // namespace zr::ui_test
