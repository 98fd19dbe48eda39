/*
 * Exercises the toolbox control and window calls. It covers value ranges, control-ID lookup across
 * embedding, visibility, activation and enable states, and what clicks and keys do to each control
 * kind. It also covers typed control data, window geometry and other kept window state. SetUp
 * opens a document window and installs an application-level recorder for control hits, commands,
 * bounds changes, closes and raw key downs. The recorder returns eventNotHandledErr so events
 * continue on to other handlers. Tests deliver input through the input helpers or the harness
 * script with Pump or Run. They then check the recorder or handlers installed on the window
 * itself.
 */
#include "ToolboxTestSupport.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Windows.h"

#include <vector>

namespace zr::tb {
namespace {

using testing::ToolboxTest;

class ControlTest : public ToolboxTest {
protected:
    void SetUp() override {
        CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute,
                        MakeRect(100, 100, 300, 200), &window);
        ShowWindow(window);
        // Every event anywhere is counted.
        static constexpr EventTypeSpec kAll[] = {{kEventClassControl, kEventControlHit},
                                                 {kEventClassCommand, kEventCommandProcess},
                                                 {kEventClassWindow, kEventWindowBoundsChanged},
                                                 {kEventClassWindow, kEventWindowClose},
                                                 {kEventClassKeyboard, kEventRawKeyDown}};
        InstallEventHandler(
            GetApplicationEventTarget(),
            [this](EventHandlerCallRef, EventRef e) {
                // Only class and kind are kept, which is enough for tests that expect no events at
                // all.
                events.push_back({GetEventClass(e), GetEventKind(e)});
                return eventNotHandledErr;
            },
            kAll, nullptr);
    }
    WindowRef window;
    std::vector<EventTypeSpec> events;
};

TEST_F(ControlTest, SettersNeverSendEvents) {
    ControlRef check, edit, popup, tabs;
    CreateCheckBoxControl(window, MakeRect(0, 0, 50, 20), "C", 0, true, &check);
    CreateEditTextControl(window, MakeRect(0, 30, 50, 20), "", false, true, nullptr, &edit);
    CreatePopupButtonControl(window, MakeRect(0, 60, 50, 20), "", -12345, false, -1, &popup);
    CreateTabsControl(window, MakeRect(0, 90, 100, 50), {"A", "B"}, &tabs);
    // Every call below changes state from code. The Pump at the end delivers anything they might
    // have posted, and the recorder must still be empty.
    SetControlCommandID(check, FourCC("chk "));
    SetControl32BitValue(check, 1);
    SetControlTitle(check, "Changed");
    SetControlText(edit, "text");
    SetControlData(edit, kControlEntireControl, kControlEditTextSelectionTag,
                   ControlEditTextSelectionRec{1, 2});
    MenuRef m = NewMenu(9999, "");
    AppendMenuItemText(m, "one", 0, 0, nullptr);
    SetControlData(popup, kControlEntireControl, kControlPopupButtonMenuRefTag, m);
    SetControl32BitMaximum(popup, 1);
    SetControl32BitValue(popup, 1);
    SetControl32BitValue(tabs, 2);
    HideControl(check);
    DisableControl(edit);
    MoveControl(check, 5, 5);
    // Moving keyboard focus and resizing or retitling the window must also produce none of the
    // recorded kinds.
    SetKeyboardFocus(window, edit, kControlFocusNextPart);
    SetWindowBounds(window, kWindowContentRgn, MakeRect(10, 10, 50, 50));
    SizeWindow(window, 400, 300, true);
    SetWindowTitle(window, "t");
    harness.Pump();
    EXPECT_TRUE(events.empty());
}

TEST_F(ControlTest, ValuesArePinnedAndRangesStayOrdered) {
    struct Case {
        const char* name;
        SInt32 min, max, value;
        void (*act)(ControlRef);
        SInt32 wantMin, wantMax, wantValue;
    };
    // Each case builds a fresh progress bar with its own min, max and value, applies one setter
    // and reads all three back. The value is pinned into the range, and a bound crossing the other
    // drags it along. SInt16(40000) wraps to 40000 - 65536 = -25536, which is below min 0, so min
    // and value follow it down.
    const Case cases[] = {
        {"value above max", 0, 100, 0, [](ControlRef c) { SetControl32BitValue(c, 150); }, 0, 100,
         100},
        {"value below min", 10, 20, 15, [](ControlRef c) { SetControl32BitValue(c, -3); }, 10, 20,
         10},
        {"max below value", 0, 100, 80, [](ControlRef c) { SetControl32BitMaximum(c, 50); }, 0, 50,
         50},
        {"min above value", 0, 100, 5, [](ControlRef c) { SetControl32BitMinimum(c, 20); }, 20, 100,
         20},
        {"min above max raises max", 0, 10, 5, [](ControlRef c) { SetControl32BitMinimum(c, 30); },
         30, 30, 30},
        {"max below min lowers min", 10, 20, 15, [](ControlRef c) { SetControl32BitMaximum(c, 5); },
         5, 5, 5},
        {"16-bit max cut", 0, 100, 0, [](ControlRef c) { SetControlMaximum(c, SInt16(40000)); },
         -25536, -25536, -25536},
        {"32-bit max kept", 0, 100, 0, [](ControlRef c) { SetControl32BitMaximum(c, 40000); }, 0,
         40000, 0},
        {"range max first then min above old max", 0, 100, 50,
         [](ControlRef c) {
             // Raising max to 300 first lets min 200 land inside the new range; the value 50 is
             // then pinned up to 200.
             SetControlMaximum(c, 300);
             SetControlMinimum(c, 200);
         },
         200, 300, 200},
        {"32-bit value", 0, 0x7FFFFFFF, 0,
         [](ControlRef c) { SetControl32BitValue(c, 0x12345678); }, 0, 0x7FFFFFFF, 0x12345678},
    };
    for (const Case& c : cases) {
        ControlRef bar;
        CreateProgressBarControl(window, MakeRect(0, 0, 100, 10), c.value, c.min, c.max, false,
                                 &bar);
        c.act(bar);
        EXPECT_EQ(GetControl32BitMinimum(bar), c.wantMin) << c.name;
        EXPECT_EQ(GetControl32BitMaximum(bar), c.wantMax) << c.name;
        EXPECT_EQ(GetControl32BitValue(bar), c.wantValue) << c.name;
    }
}

TEST_F(ControlTest, ControlIDLookupSearchesTheWholeEmbeddingTree) {
    ControlRef tabs, paneA, paneB, group, deep, twinA, twinB;
    CreateTabsControl(window, MakeRect(0, 0, 300, 200), {"A", "B"}, &tabs);
    CreateUserPaneControl(window, MakeRect(0, 20, 300, 180), 0, &paneA);
    CreateUserPaneControl(window, MakeRect(0, 20, 300, 180), 0, &paneB);
    CreateGroupBoxControl(window, MakeRect(5, 25, 200, 100), "G", true, &group);
    CreateCheckBoxControl(window, MakeRect(10, 30, 50, 20), "D", 0, true, &deep);
    CreatePushButtonControl(window, MakeRect(0, 0, 10, 10), "", &twinA);
    CreatePushButtonControl(window, MakeRect(0, 0, 10, 10), "", &twinB);
    // Builds tabs, paneA, group, deep as a chain, with twinA in paneA and twinB in paneB, so
    // lookups must descend three levels below the tabs.
    EmbedControl(paneA, tabs);
    EmbedControl(paneB, tabs);
    EmbedControl(group, paneA);
    EmbedControl(deep, group);
    EmbedControl(twinA, paneA);
    EmbedControl(twinB, paneB);
    // The panes' ids reuse the numbers given to deep and the buttons, so only signature and id
    // together single out one control.
    SetControlID(paneA, {0, 2200});
    SetControlID(paneB, {0, 2201});
    SetControlID(deep, {FourCC("cDep"), 2200});
    SetControlID(twinA, {FourCC("bRem"), 2200}); // same signature, different pane ids
    SetControlID(twinB, {FourCC("bRem"), 2201});

    struct Case {
        ControlID id;
        ControlRef expected;
    };
    // Each miss matches on one half only: bRem exists but not with 2202, and 2200 exists but not
    // with cDep and 0.
    const Case cases[] = {{{0, 2200}, paneA},
                          {{0, 2201}, paneB},
                          {{FourCC("cDep"), 2200}, deep},
                          {{FourCC("bRem"), 2200}, twinA},
                          {{FourCC("bRem"), 2201}, twinB},
                          {{FourCC("bRem"), 2202}, nullptr},
                          {{FourCC("cDep"), 0}, nullptr}};
    for (const Case& c : cases) {
        ControlRef found;
        OSStatus status = GetControlByID(window, c.id, &found);
        EXPECT_EQ(found, c.expected) << FourCCString(c.id.signature) << " " << c.id.id;
        // A miss both returns errUnknownControl and leaves found null.
        EXPECT_EQ(status, c.expected ? noErr : errUnknownControl);
    }
    // Hidden containers hide what they hold; the control's own flag stays.
    HideControl(paneA);
    EXPECT_FALSE(IsControlVisible(deep));
    ShowControl(paneA);
    EXPECT_TRUE(IsControlVisible(deep));
    // A control cannot be embedded in itself or its own content.
    EXPECT_EQ(EmbedControl(paneA, deep), paramErr);
    // Disposing a window's control tree makes lookups fail.
    DisposeControl(paneA);
    ControlRef found;
    // deep was disposed along with paneA, so its ID no longer resolves.
    EXPECT_EQ(GetControlByID(window, {FourCC("cDep"), 2200}, &found), errUnknownControl);
}

TEST_F(ControlTest, ActiveEnabledAndVisibleAreSeparateStates) {
    ControlRef b;
    CreatePushButtonControl(window, MakeRect(0, 0, 50, 20), "B", &b);
    // Deactivating leaves enabled and visible unchanged. Disabling after reactivating leaves
    // active unchanged.
    DeactivateControl(b);
    EXPECT_FALSE(IsControlActive(b));
    EXPECT_TRUE(IsControlEnabled(b));
    EXPECT_TRUE(IsControlVisible(b));
    ActivateControl(b);
    DisableControl(b);
    EXPECT_TRUE(IsControlActive(b));
    EXPECT_FALSE(IsControlEnabled(b));
    // A disabled control takes no clicks.
    input::ClickControl(b);
    harness.Pump();
    EXPECT_TRUE(events.empty());
}

TEST_F(ControlTest, ClicksActOutWhatEachKindDoesBeforeTheHit) {
    ControlRef check, radio, popup, tabs, manualCheck;
    // The bool after the value turns automatic toggling on for check and off for manualCheck and
    // radio, which therefore stay 0 when clicked.
    CreateCheckBoxControl(window, MakeRect(0, 0, 50, 20), "C", 0, true, &check);
    CreateCheckBoxControl(window, MakeRect(0, 0, 50, 20), "M", 0, false, &manualCheck);
    CreateRadioButtonControl(window, MakeRect(0, 30, 50, 20), "R", 0, false, &radio);
    CreatePopupButtonControl(window, MakeRect(0, 60, 50, 20), "", -12345, false, -1, &popup);
    CreateTabsControl(window, MakeRect(0, 90, 100, 50), {"A", "B", "C"}, &tabs);
    MenuRef m = NewMenu(9999, "");
    for (const char* text : {"one", "two", "three"})
        AppendMenuItemText(m, text, 0, 0, nullptr);
    DisableMenuItem(m, 3);
    // The popup takes its items from m, numbered 1 to 3 with item 3 disabled. The range is set to
    // match that count.
    SetControlData(popup, kControlEntireControl, kControlPopupButtonMenuRefTag, m);
    SetControl32BitMinimum(popup, 1);
    SetControl32BitMaximum(popup, 3);
    SetControl32BitValue(popup, 1);

    std::vector<SInt32> valueAtHit;
    static constexpr EventTypeSpec kHit{kEventClassControl, kEventControlHit};
    // Installed on the window, so hits from every control arrive here. The value is read at hit
    // time, after the control's own click behaviour has run.
    InstallEventHandler(
        GetWindowEventTarget(window),
        [&](EventHandlerCallRef, EventRef e) {
            ControlRef c;
            GetEventParameter(e, kEventParamDirectObject, &c);
            valueAtHit.push_back(GetControl32BitValue(c));
            return noErr;
        },
        std::span(&kHit, 1), nullptr);
    // Expected trace: check goes to 1 and back to 0, manualCheck and radio stay 0, and the popup
    // takes item 2. The popup clicks that close empty or pick item 3 add nothing, and the tab
    // click selects tab 3. That gives 1, 0, 0, 0, 2, 3.
    input::ClickControl(check);
    input::ClickControl(check);
    input::ClickControl(manualCheck);
    input::ClickControl(radio);
    input::ClickControl(popup, 2);
    input::ClickControl(popup, 0); // closed without a choice: no hit
    input::ClickControl(popup, 3); // a disabled item: no hit
    input::ClickControl(tabs, 3);
    harness.Pump();
    EXPECT_EQ(valueAtHit, (std::vector<SInt32>{1, 0, 0, 0, 2, 3}));
}

TEST_F(ControlTest, EditFieldsTakeKeysThroughTheirKeyFilter) {
    ControlRef edit, other;
    CreateEditTextControl(window, MakeRect(0, 0, 100, 20), "", false, true, nullptr, &edit);
    CreateEditTextControl(window, MakeRect(0, 30, 100, 20), "", false, true, nullptr, &other);
    // Digits only; editing keys pass.
    ControlKeyFilterProcPtr digits = [](ControlRef, SInt16*, SInt16* ch, EventModifiers*) {
        // 8 is the code sent with delete below and 28 the one sent with left arrow; 127 and 29
        // also pass.
        bool editing = *ch == 8 || *ch == 127 || *ch == 28 || *ch == 29;
        return (editing || (*ch >= '0' && *ch <= '9')) ? kControlKeyFilterPassKey
                                                       : kControlKeyFilterBlockKey;
    };
    // The filter is stored as control data and later read back as the same pointer.
    SetControlData(edit, kControlEntireControl, kControlEditTextKeyFilterTag, digits);
    SetKeyboardFocus(window, edit, kControlFocusNextPart);
    // Trace: 1a2b3 leaves 123 with the caret at 3. Left arrow moves it to 2. Delete (8) removes
    // the 2 before it, leaving 13 with the caret at 1. 9 goes in there, giving 193 with the caret
    // at 2.
    input::TypeText("1a2b3");
    input::KeyPress(input::kVK_LeftArrow, 28);
    input::KeyPress(input::kVK_Delete, 8);
    input::KeyPress(0, '9');
    harness.Pump();
    EXPECT_EQ(GetControlText(edit), "193");
    ControlEditTextSelectionRec sel;
    GetControlData(edit, kControlEntireControl, kControlEditTextSelectionTag, &sel);
    EXPECT_EQ(sel.selStart, 2);
    EXPECT_EQ(sel.selEnd, 2);
    ControlKeyFilterProcPtr read = nullptr;
    GetControlData(edit, kControlEntireControl, kControlEditTextKeyFilterTag, &read);
    EXPECT_EQ(read, digits);

    // Tab moves the focus to the next field.
    input::KeyPress(input::kVK_Tab, 9);
    // After the tab, typed text lands in other, not edit.
    input::TypeText("x");
    harness.Pump();
    EXPECT_EQ(GetControlText(other), "x");
}

TEST_F(ControlTest, HarnessTypeReplacesTheWholeField) {
    ControlRef edit;
    CreateEditTextControl(window, MakeRect(0, 0, 100, 20), "old", false, true, nullptr, &edit);
    SetControlID(edit, {FourCC("eNam"), 1});
    // Type finds the field by its control ID and replaces the old text entirely; the accented
    // character checks that non-ASCII text survives.
    harness.Type({FourCC("eNam"), 1}, "héllo").QuitApplication();
    harness.Run();
    EXPECT_EQ(GetControlText(edit), "héllo");
}

TEST_F(ControlTest, ReturnAndEscapePressTheDefaultAndCancelButtons) {
    ControlRef ok, cancel;
    CreatePushButtonControl(window, MakeRect(0, 0, 50, 20), "OK", &ok);
    CreatePushButtonControl(window, MakeRect(60, 0, 50, 20), "Cancel", &cancel);
    SetControlCommandID(ok, FourCC("ok  "));
    SetControlCommandID(cancel, FourCC("not!"));
    // Return presses the default button and Escape the cancel button, each sending that button's
    // command ID in key order.
    SetWindowDefaultButton(window, ok);
    SetWindowCancelButton(window, cancel);
    std::vector<UInt32> commands;
    static constexpr EventTypeSpec kCommand{kEventClassCommand, kEventCommandProcess};
    InstallEventHandler(
        GetWindowEventTarget(window),
        [&](EventHandlerCallRef, EventRef e) {
            HICommand cmd;
            GetEventParameter(e, kEventParamDirectObject, &cmd);
            commands.push_back(cmd.commandID);
            return noErr;
        },
        std::span(&kCommand, 1), nullptr);
    input::KeyPress(input::kVK_Return, 13);
    input::KeyPress(input::kVK_Escape, 27);
    harness.Pump();
    EXPECT_EQ(commands, (std::vector<UInt32>{FourCC("ok  "), FourCC("not!")}));
}

TEST_F(ControlTest, ControlDataTagsKeepTheirTypes) {
    ControlRef text, pane;
    CreateStaticTextControl(window, MakeRect(0, 0, 100, 20), "label", nullptr, &text);
    CreateUserPaneControl(window, MakeRect(0, 0, 10, 10), 0, &pane);
    std::string s;
    // Static text keeps its text as a std::string. Reading it into an int or writing an int is
    // refused with errDataNotSupported, as is reading a tag never set.
    EXPECT_EQ(GetControlData(text, 0, kControlStaticTextTextTag, &s), noErr);
    EXPECT_EQ(s, "label");
    int wrong = 0;
    EXPECT_EQ(GetControlData(text, 0, kControlStaticTextTextTag, &wrong), errDataNotSupported);
    EXPECT_EQ(SetControlData(text, 0, kControlStaticTextTextTag, 5), errDataNotSupported);
    EXPECT_EQ(GetControlData(text, 0, FourCC("none"), &s), errDataNotSupported);
    // A tag the control does not know can be set freely and then reads back with the type it was
    // given.
    EXPECT_EQ(SetControlData(text, 0, FourCC("mine"), std::string("x")), noErr);
    EXPECT_EQ(GetControlData(text, 0, FourCC("mine"), &s), noErr);
    EXPECT_EQ(s, "x");

    ControlFontStyleRec style;
    style.flags = kControlUseSizeMask;
    style.size = 10;
    // The size set through SetControlFontStyle reads back through kControlFontStyleTag.
    SetControlFontStyle(text, style);
    ControlFontStyleRec read;
    GetControlData(text, 0, kControlFontStyleTag, &read);
    EXPECT_EQ(read.size, 10);

    uint32_t property = 0xCAFEF00D;
    // Properties are keyed by creator and tag. Asking for 8 bytes of this 4-byte property gives
    // paramErr.
    SetControlProperty(pane, FourCC("QNon"), FourCC("DlgV"), sizeof property, &property);
    uint32_t back = 0;
    EXPECT_EQ(GetControlProperty(pane, FourCC("QNon"), FourCC("DlgV"), sizeof back, &back), noErr);
    EXPECT_EQ(back, property);
    EXPECT_EQ(GetControlProperty(pane, FourCC("QNon"), FourCC("DlgV"), 8, &back), paramErr);
}

TEST_F(ControlTest, WindowGeometryKeepsStructureAndContentApart) {
    // The document window has a 22-pixel title bar: content at 100,122 sized 300 by 200 gives a
    // structure at 100,100 sized 300 by 222.
    SetWindowBounds(window, kWindowContentRgn, MakeRect(100, 122, 300, 200));
    Rect structure, content;
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    GetWindowBounds(window, kWindowContentRgn, &content);
    EXPECT_EQ(structure, MakeRect(100, 100, 300, 222));
    EXPECT_EQ(content, MakeRect(100, 122, 300, 200));
    // MoveWindow places the content's top-left corner and keeps its size.
    MoveWindow(window, 300, 122, false);
    GetWindowBounds(window, kWindowContentRgn, &content);
    EXPECT_EQ(content, MakeRect(300, 122, 300, 200));
    // A structure of 200 by 122 at 0,0 leaves content of 200 by 100 starting 22 lower.
    SetWindowBounds(window, kWindowStructureRgn, MakeRect(0, 0, 200, 122));
    GetWindowBounds(window, kWindowContentRgn, &content);
    EXPECT_EQ(content, MakeRect(0, 22, 200, 100));

    WindowRef simple;
    // A simple window has no frame, so structure and content coincide.
    CreateNewWindow(kSimpleWindowClass, 0, MakeRect(5, 5, 10, 10), &simple);
    GetWindowBounds(simple, kWindowStructureRgn, &structure);
    EXPECT_EQ(structure, MakeRect(5, 5, 10, 10));

    // 507 is (1024 - 10) / 2 and 379 is (768 - 10) / 2, which centres a 10 by 10 window on a 1024
    // by 768 screen.
    RepositionWindow(simple, nullptr, kWindowCenterOnMainScreen);
    GetWindowBounds(simple, kWindowContentRgn, &content);
    EXPECT_EQ(content, MakeRect(507, 379, 10, 10));

    uint64_t self = 42;
    // Window properties round-trip like control properties; an unknown tag gives
    // errWindowPropertyNotFound.
    SetWindowProperty(window, FourCC("QNon"), FourCC("DlgV"), sizeof self, &self);
    uint64_t back = 0;
    EXPECT_EQ(GetWindowProperty(window, FourCC("QNon"), FourCC("DlgV"), sizeof back, &back), noErr);
    EXPECT_EQ(back, 42u);
    EXPECT_EQ(GetWindowProperty(window, FourCC("QNon"), FourCC("none"), sizeof back, &back),
              errWindowPropertyNotFound);
    // An alpha above 1 is refused, while 0.5 is stored and read back.
    EXPECT_EQ(SetWindowAlpha(window, 1.5f), paramErr);
    EXPECT_EQ(SetWindowAlpha(window, 0.5f), noErr);
    float alpha = 0;
    GetWindowAlpha(window, &alpha);
    EXPECT_FLOAT_EQ(alpha, 0.5f);
}

TEST_F(ControlTest, ShapesUIModeCursorAndHelpAreKeptState) {
    // The region is a vertical and a horizontal bar crossing at their middles, and it must
    // round-trip unchanged.
    Region disc = Region(MakeRect(10, 0, 10, 30)).Union(Region(MakeRect(0, 10, 30, 10)));
    EXPECT_EQ(SetWindowShape(window, disc), noErr);
    Region back;
    GetWindowShape(window, &back);
    EXPECT_EQ(back, disc);
    // The mode and options are stored as given, and mode 9 is rejected with paramErr.
    EXPECT_EQ(SetSystemUIMode(kUIModeAllHidden, kUIOptionAutoShowMenuBar), noErr);
    SystemUIMode mode = 0;
    SystemUIOptions options = 0;
    GetSystemUIMode(&mode, &options);
    EXPECT_EQ(mode, kUIModeAllHidden);
    EXPECT_EQ(options, kUIOptionAutoShowMenuBar);
    EXPECT_EQ(SetSystemUIMode(9, 0), paramErr);
    SetThemeCursor(kThemeWatchCursor);
    EXPECT_EQ(GetThemeCursor(), kThemeWatchCursor);
    ControlRef b;
    CreatePushButtonControl(window, MakeRect(0, 0, 10, 10), "", &b);
    SetControlHelpText(b, "Builds the projector");
    EXPECT_EQ(GetControlHelpText(b), "Builds the projector");
    WindowAttributes attrs = 0;
    // Adding the no-title-bar attribute removes the 22 pixels that separated structure from
    // content.
    ChangeWindowAttributes(window, kWindowNoTitleBarAttribute, 0);
    GetWindowAttributes(window, &attrs);
    Rect structure, content;
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    GetWindowBounds(window, kWindowContentRgn, &content);
    EXPECT_EQ(structure, content); // no title bar any more
}

TEST_F(ControlTest, UserResizeAndMoveSendBoundsChangedWithBothRectangles) {
    // Each entry pairs the bounds before and after one change.
    std::vector<std::pair<Rect, Rect>> changes;
    static constexpr EventTypeSpec kChanged{kEventClassWindow, kEventWindowBoundsChanged};
    InstallEventHandler(
        GetWindowEventTarget(window),
        [&](EventHandlerCallRef, EventRef e) {
            Rect before, after;
            GetEventParameter(e, kEventParamOriginalBounds, &before);
            GetEventParameter(e, kEventParamCurrentBounds, &after);
            changes.push_back({before, after});
            return noErr;
        },
        std::span(&kChanged, 1), nullptr);
    // The scripted move and resize each send exactly one bounds-changed event.
    harness.MoveTo(window, 120, 140).ResizeTo(window, 320, 210).QuitApplication();
    harness.Run();
    ASSERT_EQ(changes.size(), 2u);
    // The first change starts from the bounds set in SetUp.
    EXPECT_EQ(changes[0].first, MakeRect(100, 100, 300, 200));
    EXPECT_EQ(changes[0].second, MakeRect(120, 140, 300, 200));
    // The resize keeps the moved origin and changes only the size.
    EXPECT_EQ(changes[1].second, MakeRect(120, 140, 320, 210));
}

} // namespace
} // namespace zr::tb
