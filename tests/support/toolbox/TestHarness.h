#pragma once

// The test harness: runs the model without a backend on its virtual clock, scripts the user's
// input and answers the standard dialogs. Script steps run one at a time whenever a loop has
// nothing else to do, so a step written before RunAppModalLoopForWindow acts inside that loop.
// Controls are found by ControlID in the focus window first, then in every window front to back.
// A step that cannot be done, a dialog with no answer queued, and a loop that runs dry all count
// as failures (OnFailure; by default they are collected in Failures()).
//
//   TestHarness h;
//   h.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
//   h.Click({FourCC("ok  "), 2002});
//   RunAppModalLoopForWindow(dialog); // the click ends it

#include "platform/toolbox/DataBrowser.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Services.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zr::tb {

class TestHarness {
public:
    TestHarness();  // starts from a fresh model (ResetToolbox) and installs itself
    ~TestHarness(); // uninstalls and resets the model
    TestHarness(const TestHarness&) = delete;
    TestHarness& operator=(const TestHarness&) = delete;

    void OnFailure(std::function<void(const std::string&)> handler);
    const std::vector<std::string>& Failures() const { return failures_; }

    // Script steps.
    TestHarness& Click(const ControlID& id, SInt32 item = 0);
    TestHarness& Click(ControlRef c, SInt32 item = 0);
    TestHarness& ClickRow(const ControlID& list, DataBrowserItemID item);
    // Focuses the field, selects its whole text and types the text in its place.
    TestHarness& Type(const ControlID& field, const std::string& text);
    TestHarness& Key(UInt32 keyCode, char16_t charCode, EventModifiers modifiers = 0);
    TestHarness& Menu(MenuCommand command);
    TestHarness& Close(WindowRef w = nullptr); // null: the focus window
    TestHarness& Activate(WindowRef w);
    TestHarness& MoveTo(WindowRef w, int left, int top);
    TestHarness& ResizeTo(WindowRef w, int width, int height);
    // Mouse input in a window (global points).
    TestHarness& MouseDown(WindowRef w, Point where, UInt16 button = 1,
                           EventModifiers modifiers = 0);
    TestHarness& MouseMove(WindowRef w, Point where);
    TestHarness& MouseUp(WindowRef w, Point where, UInt16 button = 1);
    TestHarness& Wait(EventTime seconds); // lets the virtual clock run
    TestHarness& Do(std::function<void()> step);
    TestHarness& QuitApplication();
    size_t PendingSteps() const { return steps_.size(); }

    // Answers for the standard dialogs, used in order; each request is recorded.
    void AnswerAlert(DialogItemIndex item);
    void AnswerFilePanel(const FilePanelResult& result);
    void CancelFilePanel();
    void AnswerColor(std::optional<RGBColor> color); // nullopt: cancelled
    // The pop-up choice: (menu id << 16) | item, or 0 for nothing.
    void AnswerPopUp(SInt32 choice);
    // The pop-up choice by command: the first item with it in the popped-up menu or its submenus.
    void AnswerPopUpCommand(MenuCommand command);
    const std::vector<AlertRequest>& Alerts() const { return alerts_; }
    const std::vector<FilePanelRequest>& FilePanels() const { return panels_; }
    const std::vector<std::string>& ColorPrompts() const { return colorPrompts_; }
    const std::vector<MenuRef>& PopUps() const { return popUps_; }

    // Running.
    OSStatus Run() { return RunApplicationEventLoop(); }
    // Runs the application loop until the virtual clock has moved on by the span.
    void RunFor(EventTime seconds);
    int Pump() { return RunPendingEvents(); }

private:
    bool NextStep();
    void Failure(const std::string& message);
    ControlRef Find(const ControlID& id);
    TestHarness& Add(std::function<bool()> step);

    std::deque<std::function<bool()>> steps_; // true: done, false: run again
    std::function<void(const std::string&)> onFailure_;
    std::vector<std::string> failures_;
    std::deque<DialogItemIndex> alertAnswers_;
    std::deque<std::optional<FilePanelResult>> panelAnswers_;
    std::deque<std::optional<RGBColor>> colorAnswers_;
    std::deque<std::function<SInt32(MenuRef)>> popUpAnswers_;
    std::vector<AlertRequest> alerts_;
    std::vector<FilePanelRequest> panels_;
    std::vector<std::string> colorPrompts_;
    std::vector<MenuRef> popUps_;
    // Of the last MouseDown step; mouse moves carry them while the button is down.
    EventModifiers mouseModifiers_ = 0;
};

} // namespace zr::tb
