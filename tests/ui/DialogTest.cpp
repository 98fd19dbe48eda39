/*
 * Exercises CZR_Dialog's event dispatch through RecordingDialog, a subclass whose overridable
 * operations each append a line to a log and answer what the test put in its answers map. Tests
 * build dialogs from the shared nib or in code, script input on the harness, and then run a modal
 * loop (DoModal or RunModal) or the application loop. They then compare the log with the expected
 * sequence of operations. Other cases send events straight to the window's event target to check
 * which operation each event kind reaches, with which arguments, and which status comes back.
 * Sheets, panes, ending or deleting a dialog inside its own handler, the font panel command, file
 * drops and creation flags each get their own section.
 */
#include "DialogTestSupport.h"

#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Input.h"
#include "ui/ZR_CarbonFunctions.h"
#include "ui/ZR_Control.h"
#include "ui/ZR_Dialog.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zr::ui_test {
namespace {

using Log = std::vector<std::string>;

// Turns a four-character code into the text used in log entries.
std::string Str(tb::OSType code) {
    return tb::FourCCString(code);
}

// Records every operation the dispatcher calls, with its arguments, and answers what the test
// set for it (false by default).
class RecordingDialog : public CZR_Dialog {
public:
    // Entries in call order, one per operation reached; tests compare it whole.
    Log log;
    // Answer per operation name; a name never set answers false.
    std::map<std::string, bool> answers;
    // When set, decides OnCommand's answer in place of answers["OnCommand"].
    std::function<bool(tb::UInt32)> onCommand;
    // Runs inside OnInitDialog, while the window exists.
    std::function<void()> onInit;

    // count is checked first so looking up an unset name does not insert a false entry through
    // operator[].
    bool Answer(const std::string& name) { return answers.count(name) && answers[name]; }
    void Record(const std::string& entry) { log.push_back(entry); }

    bool PreTranslate(tb::EventRef*) override { return Answer("PreTranslate"); }
    bool OnInitDialog() override {
        Record("OnInitDialog");
        if (onInit)
            onInit();
        return true;
    }
    bool OnClose() override {
        Record("OnClose");
        // Only an explicit false under "OnClose" vetoes the close; with no entry the base OnClose
        // runs, unlike the other operations, whose default answer is false.
        return answers.count("OnClose") && !answers["OnClose"] ? false : CZR_Dialog::OnClose();
    }
    bool OnPaint() override {
        Record("OnPaint");
        return Answer("OnPaint");
    }
    bool OnCommand(tb::UInt32 command, tb::EventRef*) override {
        Record("OnCommand(" + Str(command) + ")");
        return onCommand ? onCommand(command) : Answer("OnCommand");
    }
    bool OnSize(int w, int h) override {
        Record("OnSize(" + std::to_string(w) + "," + std::to_string(h) + ")");
        return Answer("OnSize");
    }
    bool OnSizing(tb::Rect* r, int) override {
        // Logs the proposed size, e.g. OnSizing(420,310) for a proposed rect 420 wide and 310
        // high.
        Record("OnSizing(" + std::to_string(r->Width()) + "," + std::to_string(r->Height()) + ")");
        return Answer("OnSizing");
    }
    bool OnMove(int x, int y) override {
        Record("OnMove(" + std::to_string(x) + "," + std::to_string(y) + ")");
        return Answer("OnMove");
    }
    std::string Mouse(const char* name, int x, int y, tb::UInt32 m) {
        return std::string(name) + "(" + std::to_string(x) + "," + std::to_string(y) + "," +
               std::to_string(m) + ")";
    }
    bool OnLButtonDown(int x, int y, tb::UInt32 m) override {
        Record(Mouse("OnLButtonDown", x, y, m));
        return Answer("Mouse");
    }
    bool OnLButtonUp(int x, int y, tb::UInt32 m) override {
        Record(Mouse("OnLButtonUp", x, y, m));
        return Answer("Mouse");
    }
    bool OnRButtonDown(int x, int y, tb::UInt32 m) override {
        Record(Mouse("OnRButtonDown", x, y, m));
        return Answer("Mouse");
    }
    bool OnRButtonUp(int x, int y, tb::UInt32 m) override {
        Record(Mouse("OnRButtonUp", x, y, m));
        return Answer("Mouse");
    }
    bool OnMouseMove(int x, int y, tb::UInt32 m) override {
        Record(Mouse("OnMouseMove", x, y, m));
        return Answer("Mouse");
    }
    bool OnKeyDown(tb::EventRef* e) override {
        tb::UInt32 code = 0;
        // The key code is read from the event itself, so a key repeat dispatched here logs the
        // same way as a key down.
        tb::GetEventParameter(*e, tb::kEventParamKeyCode, &code);
        Record("OnKeyDown(" + std::to_string(code) + ")");
        return Answer("Key");
    }
    bool OnKeyUp(tb::EventRef* e) override {
        tb::UInt32 code = 0;
        tb::GetEventParameter(*e, tb::kEventParamKeyCode, &code);
        Record("OnKeyUp(" + std::to_string(code) + ")");
        return Answer("Key");
    }
    bool OnEvent(tb::UInt32 c, tb::UInt32 k, tb::EventRef*) override {
        Record("OnEvent(" + Str(c) + "," + std::to_string(k) + ")");
        return Answer("OnEvent");
    }
    bool OnControlChanged(tb::ControlRef now, tb::ControlRef before) override {
        // Name turns a null previous control into "null", as on the first change in a window.
        Record("OnControlChanged(" + Name(now) + "," + Name(before) + ")");
        return true;
    }
    bool OnDragEnter(DragRef drag) override {
        Record("OnDragEnter(" + std::to_string(drag->paths.size()) + ")");
        return true;
    }
    bool OnDragInWindow(DragRef) override {
        Record("OnDragInWindow");
        return true;
    }
    void OnDropFile(const CZR_Path* path, tb::Point* where) override {
        // Logs the file name without its directory and the drop point as h then v.
        Record("OnDropFile(" + ZR_PathGetFileName(*path, false) + "," + std::to_string(where->h) +
               "," + std::to_string(where->v) + ")");
    }

    // A control's ControlID signature, "null" for none.
    static std::string Name(tb::ControlRef c) {
        tb::ControlID id;
        // A null ref and a failed ID lookup both give "null", so a log line never reads an unset
        // id.
        if (!c || tb::GetControlID(c, &id) != tb::noErr)
            return "null";
        return Str(id.signature);
    }
};

class DialogTest : public UiTest {
protected:
    // Looks a control up by its four-character signature and ControlID number.
    tb::ControlRef ControlOf(tb::WindowRef w, const char* sig, tb::SInt32 number) {
        tb::ControlRef c;
        tb::GetControlByID(w, tb::ControlID{Code(sig), number}, &c);
        return c;
    }
    // Sets the window as the event's direct object and sends the event to the window's own target,
    // so the dialog's installed handler sees it without scripted input.
    tb::OSStatus Send(tb::Event e, tb::WindowRef w) {
        e.Set(tb::kEventParamDirectObject, w);
        return tb::SendEventToEventTarget(&e, tb::GetWindowEventTarget(w));
    }
};

// ---- Modal runs from the nib ----

TEST_F(DialogTest, DoModalAnswersTheResultOfTheButtonOrCloseBoxThatEndedIt) {
    // Return and Escape map to the codes of the OK and Cancel buttons; the close box, with no
    // stored result, gives -1.
    struct Case {
        const char* what;
        std::function<void(tb::TestHarness&)> script;
        int result;
    };
    const Case cases[] = {
        {"OK",
         [](tb::TestHarness& h) {
             h.Click({Code("ok  "), 60});
         },
         int(Code("ok  "))},
        {"Cancel",
         [](tb::TestHarness& h) {
             h.Click({Code("not!"), 60});
         },
         int(Code("not!"))},
        {"Return", [](tb::TestHarness& h) { h.Key(tb::input::kVK_Return, 13); }, int(Code("ok  "))},
        {"Escape", [](tb::TestHarness& h) { h.Key(tb::input::kVK_Escape, 27); }, int(Code("not!"))},
        {"close box", [](tb::TestHarness& h) { h.Close(); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDialog dialog;
        tb::WindowRef seen;
        // The window is captured during OnInitDialog because GetWindowRef is null once DoModal
        // returns; seen then shows the window was disposed.
        dialog.onInit = [&] { seen = *dialog.GetWindowRef(); };
        dialog.onCommand = [&](tb::UInt32 command) {
            if (command != Code("ok  ") && command != Code("not!"))
                return false;
            // Checks that the command arrives while the modal run is still in progress.
            EXPECT_TRUE(dialog.IsInModal());
            return dialog.EndDialog(int(command));
        };
        // Input is scripted before DoModal, which does not return until the run ends.
        c.script(harness);
        EXPECT_EQ(dialog.DoModal(&nib, "IDD_TEST_MODAL", nullptr, 60), c.result);
        EXPECT_EQ(dialog.log.front(), "OnInitDialog");
        // OnInitDialog must run exactly once per DoModal and before any other operation.
        EXPECT_EQ(std::count(dialog.log.begin(), dialog.log.end(), "OnInitDialog"), 1);
        EXPECT_FALSE(tb::IsValidWindowPtr(seen));
        EXPECT_FALSE(*dialog.GetWindowRef());
        EXPECT_FALSE(dialog.IsInModal());
    }
}

TEST_F(DialogTest, DoModalWithAnUnknownWindowFailsWithoutInitialising) {
    RecordingDialog dialog;
    // An unknown window name fails before OnInitDialog, so the log stays empty; an unopened
    // CZR_Nib fails the same way, and CreateFromNib with the missing name answers false.
    EXPECT_EQ(dialog.DoModal(&nib, "IDD_MISSING", nullptr, 60), -1);
    EXPECT_TRUE(dialog.log.empty());
    CZR_Nib unopened;
    EXPECT_EQ(dialog.DoModal(&unopened, "IDD_TEST_MODAL", nullptr, 60), -1);
    EXPECT_FALSE(dialog.CreateFromNib(&nib, "IDD_MISSING", nullptr, 60));
    EXPECT_TRUE(dialog.log.empty());
}

TEST_F(DialogTest, NibDialogStoresItselfOnItsWindowAndAttachesItsControls) {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.CreateFromNib(&nib, "IDD_TEST_MODAL", nullptr, 60));
    tb::WindowRef w = *dialog.GetWindowRef();
    // CreateFromNib stores the dialog's address on its window, which FromWindow reads back.
    EXPECT_EQ(CZR_Dialog::FromWindow(w), &dialog);
    EXPECT_FALSE(dialog.IsVisible()); // a nib dialog is not shown by CreateFromNib
    CZR_Control check;
    EXPECT_TRUE(dialog.AttachControl(Code("cChk"), &check));
    EXPECT_EQ(check.GetDialog(), &dialog);
    CZR_Control missing;
    // AttachControl answers false for a signature the window lacks.
    EXPECT_FALSE(dialog.AttachControl(Code("nope"), &missing));
    EXPECT_TRUE(dialog.Destroy());
    EXPECT_FALSE(tb::IsValidWindowPtr(w));
    // Unlike CZR_Control::Destroy, a second Destroy on a dialog answers false.
    EXPECT_FALSE(dialog.Destroy());
}

// ---- Sheets ----

TEST_F(DialogTest, SheetMadeInCodeRunsOnItsParentAndAnswersTheEndDialogResult) {
    RecordingDialog host;
    ASSERT_TRUE(host.CreateFromNib(&nib, "IDD_TEST_HOST", nullptr, 2000));
    tb::WindowRef parent = *host.GetWindowRef();
    host.Show(true);

    RecordingDialog sheet;
    // kZR_DialogSheet with a parent window makes a sheet on that window; the button made next is
    // numbered with this dialog's user value 20000.
    ASSERT_TRUE(sheet.Create(0, 0, 200, 100, kZR_DialogSheet, parent, 20000));
    tb::WindowRef w = *sheet.GetWindowRef();
    tb::ControlRef button;
    tb::CreatePushButtonControl(w, tb::MakeRect(10, 10, 80, 20), "Go", &button);
    tb::SetControlID(button, tb::ControlID{Code("goGo"), 20000});
    sheet.onCommand = [&](tb::UInt32 command) {
        return command == Code("goGo") && sheet.EndDialog(1234);
    };
    // A sheet from Create starts hidden, as the creation-flags test shows for this flag. This
    // check is scripted on the harness, so it runs after RunModal has shown the sheet on its
    // parent.
    harness.Do([&] {
        tb::WindowRef onParent;
        EXPECT_EQ(tb::GetSheetWindowParent(w, &onParent), tb::noErr);
        EXPECT_EQ(onParent, parent);
        EXPECT_TRUE(tb::IsWindowVisible(w));
    });
    // A sheet dialog hears control hits only: keys reach no operation.
    harness.Key(12, 'q').Click(button);
    // RunModal answers the value passed to EndDialog; the sheet window is disposed and its parent
    // left alone.
    EXPECT_EQ(sheet.RunModal(), 1234);
    EXPECT_FALSE(tb::IsValidWindowPtr(w));
    // OnClose follows the command that ended the run.
    EXPECT_EQ(sheet.log, (Log{"OnInitDialog", "OnCommand(goGo)", "OnClose"}));
    EXPECT_TRUE(tb::IsValidWindowPtr(parent));
}

TEST_F(DialogTest, SheetFromTheNibRunsModallyOnItsParent) {
    RecordingDialog host;
    ASSERT_TRUE(host.CreateFromNib(&nib, "IDD_TEST_HOST", nullptr, 2000));
    host.Show(true);
    RecordingDialog sheet;
    ASSERT_TRUE(sheet.CreateFromNib(&nib, "IDD_TEST_SHEET", *host.GetWindowRef(), 70));
    tb::EventTypeSpec types[kZR_MaxDialogEventTypes];
    // A nib sheet installs one event kind only, the control hit.
    EXPECT_EQ(sheet.GetEventTypes(types), 1);
    EXPECT_EQ(types[0], (tb::EventTypeSpec{tb::kEventClassControl, tb::kEventControlHit}));
    sheet.onCommand = [&](tb::UInt32 command) { return sheet.EndDialog(int(command)); };
    harness.Click({Code("not!"), 70});
    EXPECT_EQ(sheet.RunModal(), int(Code("not!")));
    EXPECT_TRUE(host.IsVisible());
}

// ---- Panes ----

TEST_F(DialogTest, PaneDialogHearsItsOwnControlsAndLeavesTheWindowWhenDestroyed) {
    RecordingDialog host;
    ASSERT_TRUE(host.CreateFromNib(&nib, "IDD_TEST_HOST", nullptr, 2000));
    tb::WindowRef w = *host.GetWindowRef();
    host.Show(true);
    RecordingDialog pane;
    // Pane 2200 is attached to the host window and takes 2200 as its user value.
    ASSERT_TRUE(pane.AttachToPane(&nib, 2200, w, 2200));
    EXPECT_TRUE(pane.IsEmbedded());
    EXPECT_EQ(*pane.GetWindowRef(), w);
    EXPECT_EQ(CZR_Dialog::FromWindow(w), &host); // the pane's address sits on its host pane
    tb::EventTypeSpec types[kZR_MaxDialogEventTypes];
    // A pane lists 16 event kinds, against the sheet's single one.
    EXPECT_EQ(pane.GetEventTypes(types), 16);

    // The pane answers OnCommand true, so its hit is not sent on; the host answers false.
    pane.answers["OnCommand"] = true;
    // pBtn belongs to the pane (number 2200) and hBtn to the host (number 2000); the application
    // loop quits after both clicks.
    harness.Click({Code("pBtn"), 2200}).Click({Code("hBtn"), 2000}).QuitApplication();
    harness.Run();
    EXPECT_EQ(pane.log, (Log{"OnInitDialog", "OnCommand(pBtn)", "OnControlChanged(pBtn,null)"}));
    // The host hears the hit on its own button, then the button's command, which the unhandled
    // hit sends on.
    EXPECT_EQ(host.log, (Log{"OnInitDialog", "OnCommand(hBtn)", "OnControlChanged(hBtn,null)",
                             "OnCommand(hBtn)"}));

    // Destroying a pane leaves the shared window and the host in place.
    EXPECT_TRUE(pane.Destroy());
    EXPECT_TRUE(tb::IsValidWindowPtr(w));
    EXPECT_TRUE(host.IsVisible());
    EXPECT_FALSE(pane.AttachToPane(&nib, 9999, w, 9999)); // no such pane
}

TEST_F(DialogTest, PaneDialogOutlivingItsWindowDestroysQuietly) {
    auto host = std::make_unique<RecordingDialog>();
    ASSERT_TRUE(host->CreateFromNib(&nib, "IDD_TEST_HOST", nullptr, 2000));
    RecordingDialog pane;
    ASSERT_TRUE(pane.AttachToPane(&nib, 2201, *host->GetWindowRef(), 2201));
    // The host goes first, taking the window and the pane's controls with it; the pane's Destroy
    // must still answer true.
    host.reset();
    EXPECT_TRUE(pane.Destroy());
}

// ---- Ending and disposing inside a handler ----

TEST_F(DialogTest, EndDialogTwiceAnswersFalseAndMinusOne) {
    RecordingDialog dialog;
    // The first EndDialog answers true and the second false, and the run then ends with -1 rather
    // than 7.
    dialog.onCommand = [&](tb::UInt32 command) {
        if (command != Code("ok  "))
            return false;
        EXPECT_TRUE(dialog.EndDialog(7));
        EXPECT_FALSE(dialog.EndDialog(8));
        return true;
    };
    harness.Click({Code("ok  "), 60});
    EXPECT_EQ(dialog.DoModal(&nib, "IDD_TEST_MODAL", nullptr, 60), -1);
}

TEST_F(DialogTest, DialogEndedByItsOwnCommandHearsNothingMoreOfThatHit) {
    RecordingDialog dialog;
    // Every command ends the run, so the checkbox cChk ends it with its own code.
    dialog.onCommand = [&](tb::UInt32 command) { return dialog.EndDialog(int(command)); };
    harness.Click({Code("cChk"), 60});
    EXPECT_EQ(dialog.DoModal(&nib, "IDD_TEST_MODAL", nullptr, 60), int(Code("cChk")));
    // No OnControlChanged for a control of the window that is already gone.
    EXPECT_EQ(dialog.log, (Log{"OnInitDialog", "OnCommand(cChk)", "OnClose"}));
}

// Deletes itself from inside its command handler, as a modeless window may do.
class SelfDeletingDialog : public CZR_Dialog {
public:
    explicit SelfDeletingDialog(bool* deleted) : deleted_(deleted) {}
    bool OnCommand(tb::UInt32, tb::EventRef*) override {
        // deleted_ is copied to a local before delete this, because no member may be read after
        // the object is gone.
        bool* deleted = deleted_;
        delete this;
        *deleted = true;
        // Answers false after the deletion; the dispatcher must then not call OnControlChanged on
        // this object.
        return false;
    }
    bool OnControlChanged(tb::ControlRef, tb::ControlRef) override {
        ADD_FAILURE() << "dispatched to a deleted dialog";
        return false;
    }

private:
    bool* deleted_;
};

TEST_F(DialogTest, DialogDeletedInsideItsOwnHandlerIsNotTouchedAgain) {
    bool deleted = false;
    // Allocated with new because it deletes itself; the test never deletes it.
    auto* dialog = new SelfDeletingDialog(&deleted);
    dialog->CreateFromNib(&nib, "IDD_TEST_MODAL", nullptr, 60);
    tb::WindowRef w = *dialog->GetWindowRef();
    ASSERT_TRUE(tb::IsValidWindowPtr(w));
    dialog->Show(true);
    harness.Click({Code("cChk"), 60}).QuitApplication();
    harness.Run(); // under the address sanitizer a late call would fail here
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(tb::IsValidWindowPtr(w));
}

TEST_F(DialogTest, CloseBoxOfAModalDialogEndsTheRunUnlessAResultWasStored) {
    RecordingDialog dialog;
    // With no EndDialog call, the close box alone ends the run and DoModal answers -1.
    harness.Close();
    EXPECT_EQ(dialog.DoModal(&nib, "IDD_TEST_MODAL", nullptr, 60), -1);
    EXPECT_EQ(dialog.log, (Log{"OnInitDialog", "OnClose"}));
}

// ---- Control hits, commands and control changes ----

TEST_F(DialogTest, ControlChangedFiresOnlyWhenTheHitControlDiffers) {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.CreateFromNib(&nib, "IDD_TEST_HOST", nullptr, 2000));
    dialog.Show(true);
    // OnCommand answers false: the hit still counts for the control change.
    harness.Click({Code("hBtn"), 2000})
        .Click({Code("hBtn"), 2000})
        .Click({Code("pBtn"), 2200})
        .QuitApplication();
    // Two hits on hBtn give one change, from null; the pBtn hit then gives (pBtn,hBtn).
    harness.Run();
    Log changes;
    for (const std::string& entry : dialog.log) {
        // rfind at position 0 keeps only entries that start with OnControlChanged.
        if (entry.rfind("OnControlChanged", 0) == 0)
            changes.push_back(entry);
    }
    EXPECT_EQ(changes, (Log{"OnControlChanged(hBtn,null)", "OnControlChanged(pBtn,hBtn)"}));
    // GetLastControl holds the most recent hit control.
    EXPECT_EQ(RecordingDialog::Name(dialog.GetLastControl()), "pBtn");
}

TEST_F(DialogTest, ControlDoesItsOwnWorkThenOnCommandThenOnControlChanged) {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.CreateFromNib(&nib, "IDD_TEST_MODAL", nullptr, 60));
    dialog.Show(true);
    tb::ControlRef check = ControlOf(*dialog.GetWindowRef(), "cChk", 60);
    // A control that handles its own hit: records, then passes the hit on.
    constexpr tb::EventTypeSpec hit[] = {{tb::kEventClassControl, tb::kEventControlHit}};
    // The handler on the control runs before the dialog and answers eventNotHandledErr so the hit
    // goes on. The logged value 1 shows the checkbox had already toggled when it ran.
    tb::InstallEventHandler(
        tb::GetControlEventTarget(check),
        [&](tb::EventHandlerCallRef, tb::EventRef) {
            dialog.log.push_back("control(" + std::to_string(tb::GetControl32BitValue(check)) +
                                 ")");
            return tb::eventNotHandledErr;
        },
        hit, nullptr);
    // With OnCommand handled, the command is not sent on again, so each step appears once.
    dialog.answers["OnCommand"] = true;
    harness.Click(check).QuitApplication();
    harness.Run();
    EXPECT_EQ(dialog.log, (Log{"OnInitDialog", "control(1)", "OnCommand(cChk)",
                               "OnControlChanged(cChk,null)"}));
}

TEST_F(DialogTest, NotifyControlChangedAppliesTheSameRule) {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.CreateFromNib(&nib, "IDD_TEST_MODAL", nullptr, 60));
    tb::ControlRef a = ControlOf(*dialog.GetWindowRef(), "cChk", 60);
    tb::ControlRef b = ControlOf(*dialog.GetWindowRef(), "eTxt", 60);
    // NotifyControlChanged follows the hit rule: repeating a gives nothing, and switching to b
    // gives (eTxt,cChk).
    dialog.NotifyControlChanged(a);
    dialog.NotifyControlChanged(a);
    dialog.NotifyControlChanged(b);
    EXPECT_EQ(dialog.log,
              (Log{"OnInitDialog", "OnControlChanged(cChk,null)", "OnControlChanged(eTxt,cChk)"}));
}

// A font panel registered for the late-bound lookups.
struct FontPanel {
    // Number of FakeShowHide calls.
    int toggles = 0;
    // Flipped by each toggle and read back by FakeVisible.
    bool visible = false;
    // Number of FakeSetInfo calls; styleType, size and target keep the last call's arguments.
    int told = 0;
    tb::OSType styleType = 0;
    uint32_t size = 0;
    tb::EventTargetRef target;
};
FontPanel g_panel;
tb::OSStatus FakeShowHide() {
    ++g_panel.toggles;
    g_panel.visible = !g_panel.visible;
    // Status 77 is what the show-font-panel command is expected to hand back.
    return 77;
}
bool FakeVisible() {
    return g_panel.visible;
}
tb::OSStatus FakeSetInfo(tb::OSType type, tb::UInt32 count, void* styles,
                         tb::EventTargetRef target) {
    ++g_panel.told;
    g_panel.styleType = type;
    // The size is read only when exactly one style is passed.
    if (count == 1)
        g_panel.size = static_cast<ZR_FontPanelStyle*>(styles)->size;
    g_panel.target = target;
    return 0;
}

TEST_F(DialogTest, CommandEventsReachOnCommandAndHandledCommandsStop) {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.CreateFromNib(&nib, "IDD_TEST_MODAL", nullptr, 60));
    tb::WindowRef w = *dialog.GetWindowRef();
    auto command = [&](tb::UInt32 id) {
        tb::HICommand cmd;
        cmd.commandID = id;
        cmd.window = w;
        tb::Event e = tb::CreateEvent(tb::kEventClassCommand, tb::kEventCommandProcess);
        e.Set(tb::kEventParamDirectObject, cmd);
        return tb::SendEventToEventTarget(&e, tb::GetWindowEventTarget(w));
    };
    // A command nobody handles comes back as eventNotHandledErr.
    EXPECT_EQ(command(Code("abcd")), tb::eventNotHandledErr);
    // The font panel command: with no font panel the toggle answers 0.
    EXPECT_EQ(command(kZR_CommandShowFontPanel), tb::noErr);
    // With one, the toggle's status comes back and a visible panel is told the style.
    g_panel = FontPanel{};
    // These registrations are global and stay in force until this test registers null for the same
    // three names at its end.
    ZR_RegisterCarbonFunction("FPShowHideFontPanel", reinterpret_cast<void*>(&FakeShowHide));
    ZR_RegisterCarbonFunction("FPIsFontPanelVisible", reinterpret_cast<void*>(&FakeVisible));
    ZR_RegisterCarbonFunction("SetFontInfoForSelection", reinterpret_cast<void*>(&FakeSetInfo));
    // ZR_ForgetCarbonFunctions follows each change to the registrations, both here and at the end
    // of the test.
    ZR_ForgetCarbonFunctions();
    // The first command shows the panel (visible turns true) and FakeSetInfo is called once; the
    // second hides it and calls nothing, so toggles is 2 and told is 1.
    EXPECT_EQ(command(kZR_CommandShowFontPanel), 77);
    EXPECT_EQ(command(kZR_CommandShowFontPanel), 77);
    EXPECT_EQ(g_panel.toggles, 2);
    EXPECT_EQ(g_panel.told, 1); // only when it was shown
    EXPECT_EQ(g_panel.styleType, Code("astl"));
    EXPECT_EQ(g_panel.size, 4u);
    EXPECT_EQ(g_panel.target, tb::GetWindowEventTarget(w));
    // A dialog that handles the command itself: no toggle.
    dialog.answers["OnCommand"] = true;
    // With OnCommand answering true, both commands give status 1 and toggles stays 2.
    EXPECT_EQ(command(Code("abcd")), 1);
    EXPECT_EQ(command(kZR_CommandShowFontPanel), 1);
    EXPECT_EQ(g_panel.toggles, 2);
    // Null registrations restore the no-font-panel state for later tests, which share g_panel and
    // the registrations.
    for (const char* name :
         {"FPShowHideFontPanel", "FPIsFontPanelVisible", "SetFontInfoForSelection"})
        ZR_RegisterCarbonFunction(name, nullptr);
    ZR_ForgetCarbonFunctions();
}

// ---- Keys, mouse, window events ----

TEST_F(DialogTest, EventsReachTheirOperationsWithTheirArguments) {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.CreateFromNib(&nib, "IDD_TEST_HOST", nullptr, 2000));
    tb::WindowRef w = *dialog.GetWindowRef();

    // Every key event carries key code 36, so both key entries show 36.
    auto key = [](tb::EventKind kind) {
        tb::Event e = tb::CreateEvent(tb::kEventClassKeyboard, kind);
        e.Set(tb::kEventParamKeyCode, tb::UInt32(36));
        return e;
    };
    auto mouse = [](tb::EventKind kind, tb::UInt16 button, tb::UInt32 modifiers) {
        tb::Event e = tb::CreateEvent(tb::kEventClassMouse, kind);
        // Point lists v first: {200, 100} is v 200, h 100, and the mouse operations receive x 100,
        // y 200.
        e.Set(tb::kEventParamMouseLocation, tb::Point{200, 100});
        e.Set(tb::kEventParamKeyModifiers, modifiers);
        e.Set(tb::kEventParamMouseButton, button);
        return e;
    };
    auto bounds = [](tb::EventKind kind, tb::Rect before, tb::Rect after) {
        tb::Event e = tb::CreateEvent(tb::kEventClassWindow, kind);
        e.Set(tb::kEventParamOriginalBounds, before);
        e.Set(tb::kEventParamCurrentBounds, after);
        return e;
    };
    auto plain = [](tb::EventClass c, tb::EventKind k) { return tb::CreateEvent(c, k); };
    // at is the original bounds (50, 60, 400, 300); whether the new rect changes only the origin
    // or also the size decides which operation runs.
    const tb::Rect at = tb::MakeRect(50, 60, 400, 300);
    struct Case {
        tb::Event event;
        const char* expected; // nullptr: no operation
    };
    // A control-click with button 1 counts as a right button down, and button 3 reaches no
    // operation. A bounds change with the same size logs OnMove, while one that changes size logs
    // OnSize only, even though the origin moved too. Modifiers print as numbers: shiftKey 512,
    // controlKey 4096.
    const Case cases[] = {
        {key(tb::kEventRawKeyDown), "OnKeyDown(36)"},
        {key(tb::kEventRawKeyUp), "OnKeyUp(36)"},
        {mouse(tb::kEventMouseDown, 1, 0), "OnLButtonDown(100,200,0)"},
        {mouse(tb::kEventMouseUp, 1, tb::shiftKey), "OnLButtonUp(100,200,512)"},
        {mouse(tb::kEventMouseDown, 2, 0), "OnRButtonDown(100,200,0)"},
        {mouse(tb::kEventMouseUp, 2, 0), "OnRButtonUp(100,200,0)"},
        {mouse(tb::kEventMouseDown, 1, tb::controlKey), "OnRButtonDown(100,200,4096)"},
        {mouse(tb::kEventMouseDown, 3, 0), nullptr},
        {mouse(tb::kEventMouseMoved, 0, 0), "OnMouseMove(100,200,0)"},
        {bounds(tb::kEventWindowBoundsChanged, at, tb::MakeRect(80, 90, 400, 300)),
         "OnMove(80,90)"},
        {bounds(tb::kEventWindowBoundsChanged, at, tb::MakeRect(80, 90, 500, 300)),
         "OnSize(500,300)"},
        {bounds(tb::kEventWindowBoundsChanging, at, tb::MakeRect(50, 60, 420, 310)),
         "OnSizing(420,310)"},
        {plain(tb::kEventClassWindow, tb::kEventWindowDrawContent), "OnPaint"},
        {plain(tb::kEventClassWindow, tb::kEventWindowActivated), nullptr},
        {plain(tb::kEventClassWindow, tb::kEventWindowInit), nullptr},
        {plain(tb::kEventClassTextInput, 1), "OnEvent(text,1)"},
        {plain(tb::kEventClassFont, 2), nullptr},
    };
    // Each case runs twice: with every answer false the status is eventNotHandledErr, and with
    // every answer true it is noErr. Kinds with no operation stay eventNotHandledErr either way.
    for (bool handled : {false, true}) {
        for (const char* name :
             {"Key", "Mouse", "OnMove", "OnSize", "OnSizing", "OnPaint", "OnEvent"})
            dialog.answers[name] = handled;
        for (const Case& c : cases) {
            // The log is cleared per case so only that event's entries are compared.
            dialog.log.clear();
            tb::OSStatus status = Send(c.event, w);
            if (!c.expected) {
                EXPECT_TRUE(dialog.log.empty()) << dialog.log.front();
                EXPECT_EQ(status, tb::eventNotHandledErr);
                continue;
            }
            EXPECT_EQ(dialog.log, Log{c.expected});
            EXPECT_EQ(status, handled ? tb::noErr : tb::eventNotHandledErr) << c.expected;
        }
    }
}

// Key repeats and update events are dispatched too, when a subclass lists them.
class ListingDialog : public RecordingDialog {
public:
    // The base list is filled first and two kinds are appended after its count; out must have room
    // for kZR_MaxDialogEventTypes entries.
    int GetEventTypes(tb::EventTypeSpec* out) override {
        int count = CZR_Dialog::GetEventTypes(out);
        out[count++] = {tb::kEventClassKeyboard, tb::kEventRawKeyRepeat};
        out[count++] = {tb::kEventClassWindow, tb::kEventWindowUpdate};
        return count;
    }
};

TEST_F(DialogTest, KindsASubclassListsReachTheirOperations) {
    ListingDialog dialog;
    ASSERT_TRUE(dialog.CreateFromNib(&nib, "IDD_TEST_HOST", nullptr, 2000));
    tb::WindowRef w = *dialog.GetWindowRef();
    tb::Event repeat = tb::CreateEvent(tb::kEventClassKeyboard, tb::kEventRawKeyRepeat);
    repeat.Set(tb::kEventParamKeyCode, tb::UInt32(51));
    Send(repeat, w);
    Send(tb::CreateEvent(tb::kEventClassWindow, tb::kEventWindowUpdate), w);
    // The key repeat reaches OnKeyDown and the window update reaches OnPaint.
    EXPECT_EQ(dialog.log, (Log{"OnInitDialog", "OnKeyDown(51)", "OnPaint"}));
}

TEST_F(DialogTest, ScriptedInputReachesTheHandlers) {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.CreateFromNib(&nib, "IDD_TEST_HOST", nullptr, 2000));
    tb::WindowRef w = *dialog.GetWindowRef();
    dialog.Show(true);
    // MoveTo raises OnSizing at the unchanged 400 by 300 before OnMove, and ResizeTo raises
    // OnSizing then OnSize. Points are {v, h}, so {100, 120} logs x 120, y 100, and button 1 with
    // controlKey logs a right button up.
    harness.MoveTo(w, 70, 90).ResizeTo(w, 420, 320).Key(0, 'a').Do([w] {
        tb::input::MouseDown(w, tb::Point{100, 120});
        tb::input::MouseUp(w, tb::Point{101, 121}, 1, tb::controlKey);
    });
    harness.QuitApplication();
    harness.Run();
    EXPECT_EQ(dialog.log, (Log{"OnInitDialog", "OnSizing(400,300)", "OnMove(70,90)",
                               "OnSizing(420,320)", "OnSize(420,320)", "OnKeyDown(0)", "OnKeyUp(0)",
                               "OnLButtonDown(120,100,0)", "OnRButtonUp(121,101,4096)"}));
}

TEST_F(DialogTest, PreTranslateSwallowsEveryEventTheCloseBoxIncluded) {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.CreateFromNib(&nib, "IDD_TEST_MODAL", nullptr, 60));
    tb::WindowRef w = *dialog.GetWindowRef();
    dialog.answers["PreTranslate"] = true;
    // With PreTranslate answering true even the close event is consumed: noErr, no OnClose, and
    // the window stays valid.
    EXPECT_EQ(Send(tb::CreateEvent(tb::kEventClassWindow, tb::kEventWindowClose), w), tb::noErr);
    EXPECT_EQ(Send(tb::CreateEvent(tb::kEventClassFont, 1), w), tb::noErr);
    EXPECT_EQ(dialog.log, Log{"OnInitDialog"});
    EXPECT_TRUE(tb::IsValidWindowPtr(w));
}

// ---- File drops ----

TEST_F(DialogTest, DroppedFilesArriveSortedByNameWithTheDropPointOnTheFirstOnly) {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.CreateFromNib(&nib, "IDD_TEST_HOST", nullptr, 2000));
    tb::WindowRef w = *dialog.GetWindowRef();
    // Each drag event carries four paths out of name order, one of them a folder with a trailing
    // slash, and the drop point {150, 250}.
    auto drag = [&](tb::EventKind kind) {
        tb::Event e = tb::CreateEvent(kZR_EventClassDrag, kind);
        e.Set(kZR_DragParamPaths,
              std::vector<std::string>{"/m/b.swf", "/n/A.swf", "/m/c.swf", "/x/folder/"});
        e.Set(tb::kEventParamMouseLocation, tb::Point{150, 250});
        return Send(e, w);
    };
    // Drops are off until enabled.
    EXPECT_EQ(drag(kZR_EventDragReceive), tb::eventNotHandledErr);
    EXPECT_TRUE(dialog.EnableFileDrop(true));
    EXPECT_TRUE(dialog.EnableFileDrop(true)); // once only
    dialog.log.clear();
    // Files are sorted by file name, not path, so A.swf from /n comes before b.swf from /m. Only
    // the first gets the drop point, logged h 250, v 150; the rest get 32767 for both, and the
    // folder is named without its slash.
    EXPECT_EQ(drag(kZR_EventDragEnter), tb::noErr);
    EXPECT_EQ(drag(kZR_EventDragInWindow), tb::noErr);
    EXPECT_EQ(drag(kZR_EventDragReceive), tb::noErr);
    EXPECT_EQ(dialog.log, (Log{"OnDragEnter(4)", "OnDragInWindow", "OnDropFile(A.swf,250,150)",
                               "OnDropFile(b.swf,32767,32767)", "OnDropFile(c.swf,32767,32767)",
                               "OnDropFile(folder,32767,32767)"}));
    // Disabling turns drop receipt back to eventNotHandledErr.
    EXPECT_TRUE(dialog.EnableFileDrop(false));
    EXPECT_EQ(drag(kZR_EventDragReceive), tb::eventNotHandledErr);
}

// ---- Creation in code ----

TEST_F(DialogTest, CreationFlagsChooseClassAttributesAndVisibility) {
    struct Case {
        tb::UInt32 flags;
        tb::WindowClass windowClass;
        tb::WindowAttributes attributes;
        bool visible;
    };
    // std names the attribute every case expects.
    constexpr tb::WindowAttributes std = tb::kWindowStandardHandlerAttribute;
    // 0x11 adds resizability to the movable modal class, and 0x6 adds the close box and shows the
    // window. With 0x200001 the movable modal class wins over the sheet class, and with 0xC00000
    // floating wins over utility.
    const Case cases[] = {
        {0x0, tb::kDocumentWindowClass, std, false},
        {0x1, tb::kMovableModalWindowClass, std, false},
        {0x11, tb::kMovableModalWindowClass, std | tb::kWindowResizableAttribute, false},
        {0x6, tb::kDocumentWindowClass, std | tb::kWindowCloseBoxAttribute, true},
        {0x200000, tb::kSheetWindowClass, std, false},
        {0x200001, tb::kMovableModalWindowClass, std, false},
        {0x800000, tb::kFloatingWindowClass, std, false},
        {0xC00000, tb::kFloatingWindowClass, std, false},
        {0x400000, tb::kUtilityWindowClass, std, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        RecordingDialog dialog;
        ASSERT_TRUE(dialog.Create(10, 20, 300, 200, c.flags, nullptr, 20000));
        tb::WindowRef w = *dialog.GetWindowRef();
        tb::WindowClass cls = 0;
        tb::WindowAttributes attrs = 0;
        tb::GetWindowClass(w, &cls);
        tb::GetWindowAttributes(w, &attrs);
        EXPECT_EQ(cls, c.windowClass);
        EXPECT_EQ(attrs, c.attributes);
        EXPECT_EQ(dialog.IsVisible(), c.visible);
        // Create runs OnInitDialog once, whatever the flags.
        EXPECT_EQ(dialog.log, Log{"OnInitDialog"});
        tb::Rect r;
        // GetBounds reports the content rect given to Create.
        EXPECT_EQ(dialog.GetBounds(&r), tb::noErr);
        EXPECT_EQ(r, tb::MakeRect(10, 20, 300, 200));
        EXPECT_EQ(CZR_Dialog::FromWindow(w), nullptr); // Create leaves no property
    }
}

TEST_F(DialogTest, WindowOperationsWorkOnTheContent) {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.Create(100, 122, 300, 200, kZR_DialogCloseBox, nullptr, 0));
    EXPECT_EQ(dialog.GetX(), 100);
    EXPECT_EQ(dialog.GetY(), 122);
    // Each setter keeps the other coordinate: SetX leaves Y at 122, and SetWidth leaves the height
    // at 200.
    EXPECT_TRUE(dialog.SetX(300));
    EXPECT_EQ(dialog.GetY(), 122);
    EXPECT_TRUE(dialog.SetWidth(400));
    EXPECT_EQ(dialog.GetHeight(), 200);
    EXPECT_EQ(dialog.GetFrameHeight(), 222); // the 22-pixel title bar
    // Frame width equals the content width of 400, with no side border added.
    EXPECT_EQ(dialog.GetFrameWidth(), 400);
    // A title with non-ASCII characters must come back unchanged.
    EXPECT_TRUE(dialog.SetTitle("Réglages"));
    std::string title;
    tb::CopyWindowTitle(*dialog.GetWindowRef(), &title);
    EXPECT_EQ(title, "Réglages");
    // The colour is read as 0x00BBGGRR: 0x00336699 gives red 0x99, green 0x66 and blue 0x33. Each
    // is widened to 16 bits by multiplying by 257, so 0x99 becomes 0x9999.
    EXPECT_EQ(dialog.SetBackgroundColor(0x00336699), tb::noErr);
    tb::RGBColor colour;
    tb::GetWindowContentColor(*dialog.GetWindowRef(), &colour);
    EXPECT_EQ(colour, (tb::RGBColor{0x99 * 257, 0x66 * 257, 0x33 * 257}));
    EXPECT_TRUE(dialog.Maximize());
    EXPECT_TRUE(dialog.IsMaximized());
    // Restore returns the window to its size from before Maximize, width 400.
    EXPECT_TRUE(dialog.Restore());
    EXPECT_FALSE(dialog.IsMaximized());
    EXPECT_EQ(dialog.GetWidth(), 400);
    EXPECT_TRUE(dialog.Minimize());
    EXPECT_TRUE(dialog.IsMinimized());
}

} // namespace
} // namespace zr::ui_test
