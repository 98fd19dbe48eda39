/*
 * Tests drive the model through this harness, which installs itself in the constructor as the
 * model's input script, pop-up answerer, event-loop failure handler and alert, file-panel and
 * colour-picker services. Script steps wait in a deque until NextStep takes them, one per call; a
 * step that returns false goes back to the front to be tried again. Each dialog kind has its own
 * queue of answers, used in order, and every request is recorded whether or not it was answered.
 * An answer must be queued before its dialog appears. Every failure is kept in failures_ and also
 * passed to the handler set with OnFailure.
 */
#include "tests/support/toolbox/TestHarness.h"

#include "platform/toolbox/Backend.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Mouse.h"
#include "platform/toolbox/Windows.h"

#include <memory>

namespace zr::tb {

namespace {

// Builds the name used in failure messages: the four-character signature in quotes, then the
// number.
std::string Describe(const ControlID& id) {
    return "'" + FourCCString(id.signature) + "' " + std::to_string(id.id);
}

} // namespace

// The model is reset before anything is installed, so nothing from an earlier test is left behind.
// Each callback captures this, which is why the harness cannot be copied.
TestHarness::TestHarness() {
    ResetToolbox();
    SetBackend(nullptr);
    SetInputScript([this] { return NextStep(); });
    SetPopUpMenuAnswerForTesting([this](MenuRef m, Point, MenuItemIndex) -> SInt32 {
        popUps_.push_back(m);
        // With no answer queued, the failure is recorded and 0 is returned, which stands for no
        // choice.
        if (popUpAnswers_.empty()) {
            Failure("pop-up menu \"" + GetMenuTitle(m) + "\" shown with no answer scripted");
            return 0;
        }
        // The answer is moved out before it is popped, so the callable still exists when it is
        // called.
        auto answer = std::move(popUpAnswers_.front());
        popUpAnswers_.pop_front();
        return answer(m);
    });
    SetEventLoopFailureHandler([this](const std::string& message) { Failure(message); });
    SetAlertService([this](const AlertRequest& request) -> DialogItemIndex {
        alerts_.push_back(request);
        if (alertAnswers_.empty()) {
            Failure("alert \"" + request.title + "\" shown with no answer scripted");
            return DialogItemIndex(0);
        }
        DialogItemIndex item = alertAnswers_.front();
        alertAnswers_.pop_front();
        return item;
    });
    SetFilePanelService([this](const FilePanelRequest& request, FilePanelResult* out) {
        panels_.push_back(request);
        // Only an empty queue counts as a failure. A queued nullopt from CancelFilePanel still
        // returns true, with a default FilePanelResult written out.
        if (panelAnswers_.empty()) {
            Failure("file panel \"" + request.windowTitle + "\" shown with no answer scripted");
            return false;
        }
        std::optional<FilePanelResult> answer = panelAnswers_.front();
        panelAnswers_.pop_front();
        *out = answer ? *answer : FilePanelResult{};
        return true;
    });
    SetColorPickerService([this](const std::string& prompt, const RGBColor&, RGBColor* out) {
        colorPrompts_.push_back(prompt);
        if (colorAnswers_.empty()) {
            Failure("colour picker \"" + prompt + "\" shown with no answer scripted");
            return false;
        }
        std::optional<RGBColor> answer = colorAnswers_.front();
        colorAnswers_.pop_front();
        // For a cancelled answer, out is left untouched and false is returned. This matches the
        // empty-queue result, but without a failure.
        if (answer)
            *out = *answer;
        return answer.has_value();
    });
}

TestHarness::~TestHarness() {
    SetAlertService(nullptr);
    SetFilePanelService(nullptr);
    SetColorPickerService(nullptr);
    SetEventLoopFailureHandler(nullptr);
    ResetToolbox();
}

void TestHarness::OnFailure(std::function<void(const std::string&)> handler) {
    onFailure_ = std::move(handler);
}

// The message is always stored, even when a handler is set. Failures() therefore lists every
// failure.
void TestHarness::Failure(const std::string& message) {
    failures_.push_back(message);
    if (onFailure_)
        onFailure_(message);
}

// Returns false only when no steps are left. Returns true whenever a step was taken, even if that
// step has to run again.
bool TestHarness::NextStep() {
    if (steps_.empty())
        return false;
    // Taken off first: a step may run a nested loop that goes on with the following steps.
    std::function<bool()> step = std::move(steps_.front());
    steps_.pop_front();
    // An unfinished step goes back to the front, so it runs again before any later step. This is
    // how Wait keeps the script paused.
    if (!step())
        steps_.push_front(std::move(step));
    return true;
}

TestHarness& TestHarness::Add(std::function<bool()> step) {
    steps_.push_back(std::move(step));
    return *this;
}

// The focus window may also appear in the window list and be searched twice, which gives the same
// result. A null focus window is skipped by the check below.
ControlRef TestHarness::Find(const ControlID& id) {
    std::vector<WindowRef> order{GetUserFocusWindow()};
    for (WindowRef w : GetWindowList())
        order.push_back(w);
    for (WindowRef w : order) {
        ControlRef c;
        if (w && GetControlByID(w, id, &c) == noErr)
            return c;
    }
    Failure("no control " + Describe(id) + " in any window");
    return nullptr;
}

// The lookup happens when the step runs, not when it is scripted, so a control made by an earlier
// step can be found. A missing control is recorded as a failure, and the step still counts as
// done, so the script goes on.
TestHarness& TestHarness::Click(const ControlID& id, SInt32 item) {
    return Add([this, id, item] {
        if (ControlRef c = Find(id))
            input::ClickControl(c, item);
        return true;
    });
}

// The handle is checked when the step runs, because earlier steps may have disposed of the
// control.
TestHarness& TestHarness::Click(ControlRef c, SInt32 item) {
    return Add([this, c, item] {
        if (!IsValidControlHandle(c))
            Failure("click on a control that no longer exists");
        else
            input::ClickControl(c, item);
        return true;
    });
}

TestHarness& TestHarness::ClickRow(const ControlID& list, DataBrowserItemID item) {
    return Add([this, list, item] {
        if (ControlRef c = Find(list))
            input::ClickDataBrowserItem(c, item);
        return true;
    });
}

TestHarness& TestHarness::Type(const ControlID& field, const std::string& text) {
    return Add([this, field, text] {
        if (ControlRef c = Find(field)) {
            input::FocusField(c);
            input::TypeText(text);
        }
        return true;
    });
}

TestHarness& TestHarness::Key(UInt32 keyCode, char16_t charCode, EventModifiers modifiers) {
    return Add([=] {
        input::KeyPress(keyCode, charCode, modifiers);
        return true;
    });
}

TestHarness& TestHarness::Menu(MenuCommand command) {
    return Add([command] {
        input::PickMenuCommand(command);
        return true;
    });
}

// Null is resolved when the step runs, to whichever window has focus at that moment.
TestHarness& TestHarness::Close(WindowRef w) {
    return Add([this, w] {
        WindowRef target = w ? w : GetUserFocusWindow();
        if (!IsValidWindowPtr(target))
            Failure("close box of a window that does not exist");
        else
            input::CloseBox(target);
        return true;
    });
}

TestHarness& TestHarness::Activate(WindowRef w) {
    return Add([w] {
        input::ActivateWindow(w);
        return true;
    });
}

TestHarness& TestHarness::MoveTo(WindowRef w, int left, int top) {
    return Add([=] {
        input::MoveWindowTo(w, left, top);
        return true;
    });
}

TestHarness& TestHarness::ResizeTo(WindowRef w, int width, int height) {
    return Add([=] {
        input::ResizeWindowTo(w, width, height);
        return true;
    });
}

TestHarness& TestHarness::MouseDown(WindowRef w, Point where, UInt16 button,
                                    EventModifiers modifiers) {
    return Add([=, this] {
        // These modifiers are stored so that MouseMove steps can send them while the button is
        // held.
        mouseModifiers_ = modifiers;
        input::MouseDown(w, where, button, modifiers);
        return true;
    });
}

TestHarness& TestHarness::MouseMove(WindowRef w, Point where) {
    return Add([=, this] {
        input::MouseMoved(w, where, Button() ? mouseModifiers_ : 0);
        return true;
    });
}

TestHarness& TestHarness::MouseUp(WindowRef w, Point where, UInt16 button) {
    return Add([=] {
        input::MouseUp(w, where, button);
        return true;
    });
}

// The deadline is set the first time the step runs, not when it is scripted. It lives in a shared
// optional so it survives the step being copied and retried. For example, with seconds 2 and a
// current time of 10, until becomes 12. The step keeps returning false until AdvanceVirtualClock
// reports 12 or later.
TestHarness& TestHarness::Wait(EventTime seconds) {
    auto until = std::make_shared<std::optional<EventTime>>();
    return Add([until, seconds] {
        if (!*until)
            *until = GetCurrentEventTime() + seconds;
        return AdvanceVirtualClock(**until) >= **until;
    });
}

TestHarness& TestHarness::Do(std::function<void()> step) {
    return Add([step = std::move(step)] {
        step();
        return true;
    });
}

TestHarness& TestHarness::QuitApplication() {
    return Do([] { QuitApplicationEventLoop(); });
}

void TestHarness::AnswerAlert(DialogItemIndex item) {
    alertAnswers_.push_back(item);
}
void TestHarness::AnswerFilePanel(const FilePanelResult& result) {
    panelAnswers_.push_back(result);
}
void TestHarness::CancelFilePanel() {
    // nullopt marks a cancel. The file-panel service then writes an empty result instead of
    // recording a failure.
    panelAnswers_.push_back(std::nullopt);
}
void TestHarness::AnswerColor(std::optional<RGBColor> color) {
    colorAnswers_.push_back(color);
}

void TestHarness::AnswerPopUp(SInt32 choice) {
    popUpAnswers_.push_back([choice](MenuRef) { return choice; });
}

// The search starts at the first item with the command and returns 0 when there is none. For
// example, menu id 3 and item 2 give (3 << 16) | 2 = 196610.
void TestHarness::AnswerPopUpCommand(MenuCommand command) {
    popUpAnswers_.push_back([command](MenuRef m) -> SInt32 {
        MenuRef menu;
        MenuItemIndex index = 0;
        if (GetIndMenuItemWithCommandID(m, command, 1, &menu, &index) != noErr)
            return 0;
        return (SInt32(GetMenuID(menu)) << 16) | index;
    });
}

// A one-shot timer (interval 0) quits the loop after the span. The timer is removed once the loop
// returns, whatever ended the loop.
void TestHarness::RunFor(EventTime seconds) {
    EventLoopTimerRef timer;
    InstallEventLoopTimer(
        seconds, 0, [](EventLoopTimerRef) { QuitApplicationEventLoop(); }, &timer);
    RunApplicationEventLoop();
    RemoveEventLoopTimer(timer);
}

} // namespace zr::tb
