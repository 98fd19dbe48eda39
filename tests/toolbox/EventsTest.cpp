/*
 * Tests event dispatch along the embedding chain: button to pane to root control to window to
 * application. `ChainTest` builds that chain; `Record` installs handlers that log their name and
 * give a chosen answer, and `SendHit` sends a control hit to the button. The tests cover when
 * dispatch stops and what it returns, handler order and type filtering, `CallNextEventHandler`,
 * removing a handler during dispatch, and commands sent for unhandled hits. They also cover
 * disposal that waits until dispatch ends, default close and quit handling, typed parameters and
 * unknown targets.
 */
#include "ToolboxTestSupport.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Windows.h"

#include <string>
#include <vector>

namespace zr::tb {
namespace {

using testing::ToolboxTest;

constexpr EventTypeSpec kHit{kEventClassControl, kEventControlHit};
constexpr EventTypeSpec kCommand{kEventClassCommand, kEventCommandProcess};

// A window with a pane holding a button: button -> pane -> root -> window -> application.
class ChainTest : public ToolboxTest {
protected:
    void SetUp() override {
        // The window gets the standard handler, which the close test relies on.
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute,
                                  MakeRect(10, 30, 200, 100), &window),
                  noErr);
        ASSERT_EQ(CreateUserPaneControl(window, MakeRect(0, 0, 200, 100), 0, &pane), noErr);
        ASSERT_EQ(CreatePushButtonControl(window, MakeRect(5, 5, 60, 20), "Go", &button), noErr);
        // The button is created in the window and then embedded in the pane, so the pane sits
        // between it and the root.
        ASSERT_EQ(EmbedControl(button, pane), noErr);
    }

    // Installs a handler that records its name and answers the given status.
    void Record(EventTargetRef target, const std::string& name, OSStatus answer,
                EventTypeSpec type = kHit) {
        // The lambda captures `name` and `answer` by value, so each handler keeps its own. The new
        // handler's ref is stored in `installed`.
        InstallEventHandler(
            target,
            [this, name, answer](EventHandlerCallRef, EventRef) {
                log.push_back(name);
                return answer;
            },
            std::span(&type, 1), &installed.emplace_back());
    }

    void RemoveRecorded() {
        for (EventHandlerRef h : installed)
            RemoveEventHandler(h);
        // Clearing the log too lets each table case start from an empty record.
        installed.clear();
        log.clear();
    }

    OSStatus SendHit() {
        Event hit = CreateEvent(kEventClassControl, kEventControlHit);
        // The button is the direct object that command handlers read back.
        hit.Set(kEventParamDirectObject, button);
        return SendEventToEventTarget(&hit, GetControlEventTarget(button));
    }

    WindowRef window;
    ControlRef pane;
    ControlRef button;
    std::vector<std::string> log;
    std::vector<EventHandlerRef> installed;
};

TEST_F(ChainTest, ControlEventsTravelUpTheEmbeddingChainUntilHandled) {
    struct Case {
        OSStatus button, pane, window, app;
        std::vector<std::string> expected;
        OSStatus result;
    };
    // Dispatch stops at the first handler whose answer is anything other than
    // `eventNotHandledErr`. That answer, even 1 or -50, is what `SendHit` returns. The root
    // control has no handler, so it never appears in the log.
    const Case cases[] = {
        {eventNotHandledErr,
         eventNotHandledErr,
         eventNotHandledErr,
         eventNotHandledErr,
         {"button", "pane", "window", "app"},
         eventNotHandledErr},
        {noErr, eventNotHandledErr, eventNotHandledErr, eventNotHandledErr, {"button"}, noErr},
        {eventNotHandledErr, 1, noErr, noErr, {"button", "pane"}, 1},
        {eventNotHandledErr, eventNotHandledErr, -50, noErr, {"button", "pane", "window"}, -50},
        {eventNotHandledErr,
         eventNotHandledErr,
         eventNotHandledErr,
         noErr,
         {"button", "pane", "window", "app"},
         noErr},
    };
    for (const Case& c : cases) {
        RemoveRecorded();
        Record(GetControlEventTarget(button), "button", c.button);
        Record(GetControlEventTarget(pane), "pane", c.pane);
        Record(GetWindowEventTarget(window), "window", c.window);
        Record(GetApplicationEventTarget(), "app", c.app);
        EXPECT_EQ(SendHit(), c.result);
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(ChainTest, LastInstalledHandlerRunsFirstAndTypesFilter) {
    Record(GetWindowEventTarget(window), "first", eventNotHandledErr);
    Record(GetWindowEventTarget(window), "second", eventNotHandledErr);
    // A handler for a different event type is skipped even though it would handle the event.
    Record(GetWindowEventTarget(window), "command only", noErr, kCommand);
    SendHit();
    // Handlers on one target run newest first.
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
}

TEST_F(ChainTest, CallNextEventHandlerRunsTheRestOnceAndItsAnswerCounts) {
    Record(GetWindowEventTarget(window), "window", 7);
    InstallEventHandler(
        GetControlEventTarget(button),
        [this](EventHandlerCallRef next, EventRef e) {
            log.push_back("before");
            OSStatus status = CallNextEventHandler(next, e);
            log.push_back("after " + std::to_string(status));
            // The button's own answer becomes the result, not the 7 from the window. The
            // application handler is not reached, and the window handler ran only once.
            return eventNotHandledErr; // the chain already ran: this does not run it again
        },
        std::span(&kHit, 1), nullptr);
    EXPECT_EQ(SendHit(), eventNotHandledErr);
    EXPECT_EQ(log, (std::vector<std::string>{"before", "window", "after 7"}));
}

TEST_F(ChainTest, RemovedHandlerIsNotCalledEvenWithinTheSameDispatch) {
    EventHandlerRef later;
    Record(GetWindowEventTarget(window), "window", eventNotHandledErr);
    // Installed after the logging handler, so it would run first and handle the hit.
    InstallEventHandler(
        GetWindowEventTarget(window), [](EventHandlerCallRef, EventRef) { return noErr; },
        std::span(&kHit, 1), &later);
    // The button's handler removes the window handler that would have handled the hit.
    InstallEventHandler(
        GetControlEventTarget(button),
        [&](EventHandlerCallRef, EventRef) {
            EXPECT_EQ(RemoveEventHandler(later), noErr);
            return eventNotHandledErr;
        },
        std::span(&kHit, 1), nullptr);
    EXPECT_EQ(SendHit(), eventNotHandledErr);
    EXPECT_EQ(log, (std::vector<std::string>{"window"}));
    EXPECT_FALSE(IsValidEventHandler(later));
    // Removing the same handler a second time is refused with `paramErr`.
    EXPECT_EQ(RemoveEventHandler(later), paramErr);
}

TEST_F(ChainTest, AnUnhandledHitSendsTheControlsCommandAndAHandledOneDoesNot) {
    // An unhandled hit on a control with a command ID sends a command-process event carrying that
    // ID, the control and `kHICommandFromControl`.
    SetControlCommandID(button, FourCC("ok  "));
    std::vector<UInt32> commands;
    InstallEventHandler(
        GetWindowEventTarget(window),
        [&](EventHandlerCallRef, EventRef e) {
            HICommand cmd;
            EXPECT_EQ(GetEventParameter(e, kEventParamDirectObject, &cmd), noErr);
            commands.push_back(cmd.commandID);
            EXPECT_EQ(cmd.control, button);
            EXPECT_TRUE(cmd.attributes & kHICommandFromControl);
            return noErr;
        },
        std::span(&kCommand, 1), nullptr);
    // The hit is unhandled, but the command handler's `noErr` is what comes back.
    EXPECT_EQ(SendHit(), noErr);
    EXPECT_EQ(commands, std::vector<UInt32>{FourCC("ok  ")});

    // Once the pane handles the hit, no command is sent.
    Record(GetControlEventTarget(pane), "pane", noErr);
    EXPECT_EQ(SendHit(), noErr);
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(ChainTest, DisposingTheWindowInsideItsHandlerIsDeferredUntilDispatchReturns) {
    ControlID id{FourCC("btn1"), 7};
    SetControlID(button, id);
    bool sawControlAfterDispose = false;
    InstallEventHandler(
        GetWindowEventTarget(window),
        [&](EventHandlerCallRef, EventRef e) {
            ControlRef hit;
            GetEventParameter(e, kEventParamDirectObject, &hit);
            // The window and its controls stop counting as valid at once. Their storage is kept
            // until the dispatch returns, so the hit control can still be read.
            EXPECT_EQ(DisposeWindow(window), noErr);
            EXPECT_FALSE(IsValidWindowPtr(window));
            EXPECT_FALSE(IsValidControlHandle(hit));
            // The dispatcher may still read the hit control it holds.
            ControlID read;
            sawControlAfterDispose = GetControlID(hit, &read) == noErr && read == id;
            return noErr;
        },
        std::span(&kHit, 1), nullptr);
    Record(GetApplicationEventTarget(), "app", noErr);
    EXPECT_EQ(SendHit(), noErr);
    EXPECT_TRUE(sawControlAfterDispose);
    // Once the dispatch returned, the objects are gone.
    ControlID read;
    EXPECT_EQ(GetControlID(button, &read), errUnknownControl);
    EXPECT_EQ(DisposeWindow(window), errInvalidWindowRef);
    // The window handler answered `noErr`, so the application handler never ran. Once the dispatch
    // is over, every object is gone.
    EXPECT_TRUE(GetWindowList().empty());
}

TEST_F(ChainTest, AControlDisposedByItsOwnHandlerStaysReadableUntilTheHitReturns) {
    SetControlCommandID(button, FourCC("go  "));
    int commands = 0;
    InstallEventHandler(
        GetControlEventTarget(button),
        [&](EventHandlerCallRef, EventRef) {
            // The control is disposed inside its own handler but stays readable until the hit
            // returns.
            EXPECT_EQ(DisposeControl(button), noErr);
            UInt32 command = 0;
            EXPECT_EQ(GetControlCommandID(button, &command), noErr);
            EXPECT_EQ(command, FourCC("go  "));
            return eventNotHandledErr; // passes on to the pane and the window
        },
        std::span(&kHit, 1), nullptr);
    Record(GetControlEventTarget(pane), "pane", eventNotHandledErr);
    InstallEventHandler(
        GetWindowEventTarget(window),
        [&](EventHandlerCallRef, EventRef) {
            ++commands;
            return noErr;
        },
        std::span(&kCommand, 1), nullptr);
    // The hit still passes on to the pane and then the window. The window has only a command
    // handler, so the hit is not handled and, since the control is disposed, no command is sent.
    EXPECT_EQ(SendHit(), eventNotHandledErr);
    EXPECT_EQ(log, std::vector<std::string>{"pane"});
    EXPECT_EQ(commands, 0); // a disposed control sends no command
    UInt32 command = 0;
    EXPECT_EQ(GetControlCommandID(button, &command), errUnknownControl);
}

TEST_F(ChainTest, DisposingAControlOutsideDispatchFreesItAndItsEmbeddedControls) {
    // Outside a dispatch, disposing frees at once and takes the embedded button along with the
    // pane.
    EXPECT_EQ(DisposeControl(pane), noErr);
    EXPECT_FALSE(IsValidControlHandle(pane));
    EXPECT_FALSE(IsValidControlHandle(button));
    EXPECT_EQ(DisposeControl(pane), errUnknownControl); // a second dispose is harmless
    ControlRef root;
    GetRootControl(window, &root);
    // Preset so the check only passes if `CountSubControls` writes 0.
    UInt16 count = 9;
    CountSubControls(root, &count);
    EXPECT_EQ(count, 0);
}

TEST_F(ChainTest, UnhandledCloseDisposesTheWindowAndAHandledOneKeepsIt) {
    WindowRef other;
    CreateNewWindow(kDocumentWindowClass, kWindowCloseBoxAttribute, MakeRect(0, 40, 50, 50),
                    &other);
    constexpr EventTypeSpec kClose{kEventClassWindow, kEventWindowClose};
    // This handler answers `noErr` to a close, which keeps `other` open. `window` has no close
    // handler, so the standard handler disposes it.
    InstallEventHandler(
        GetWindowEventTarget(other), [](EventHandlerCallRef, EventRef) { return noErr; },
        std::span(&kClose, 1), nullptr);
    input::CloseBox(window);
    input::CloseBox(other);
    harness.Pump();
    EXPECT_FALSE(IsValidWindowPtr(window));
    EXPECT_TRUE(IsValidWindowPtr(other));
}

TEST_F(ChainTest, QuitCommandNobodyHandlesEndsTheApplicationLoop) {
    harness.Do([] {
        HICommand quit;
        quit.commandID = FourCC("quit");
        // No handler takes the quit command, so the default handling ends the application loop.
        // The empty failure list shows the loop did not run dry.
        ProcessHICommand(quit);
    });
    EXPECT_EQ(harness.Run(), noErr);
    EXPECT_TRUE(harness.Failures().empty());
}

TEST_F(ChainTest, EventParametersAreTyped) {
    Event e = CreateEvent(kEventClassMouse, kEventMouseDown);
    SetEventParameter(&e, kEventParamMouseButton, UInt16(2));
    UInt16 button16 = 0;
    UInt32 button32 = 0;
    EXPECT_EQ(GetEventParameter(&e, kEventParamMouseButton, &button16), noErr);
    EXPECT_EQ(button16, 2);
    // Parameters keep the type they were stored with: a `UInt16` cannot be read as a `UInt32`. A
    // parameter never set also reports not found.
    EXPECT_EQ(GetEventParameter(&e, kEventParamMouseButton, &button32), eventParameterNotFoundErr);
    EXPECT_EQ(GetEventParameter(&e, kEventParamKeyModifiers, &button32), eventParameterNotFoundErr);
}

TEST_F(ChainTest, SendingToAMissingTargetFails) {
    Event e = CreateEvent(kEventClassControl, kEventControlHit);
    // Refs that name no existing object are refused both for sending and for installing.
    EXPECT_EQ(SendEventToEventTarget(&e, GetControlEventTarget(ControlRef(999999))), paramErr);
    EXPECT_EQ(InstallEventHandler(
                  GetWindowEventTarget(WindowRef(999999)),
                  [](EventHandlerCallRef, EventRef) { return noErr; }, std::span(&kHit, 1),
                  nullptr),
              paramErr);
}

} // namespace
} // namespace zr::tb
