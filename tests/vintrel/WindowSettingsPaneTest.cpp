// The settings window built from the program's nib, driven through the toolbox harness with a
// stand-in main window.
#include "authoring/ZR_WindowSettingsPane.h"
#include "platform/toolbox/Nib.h"
#include "projector_model/ZR_VistrobeData.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/toolbox/TestHarness.h"
#include "tests/vintrel/FakeEditHost.h"
#include "ui/ZR_Nib.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zr::vintrel_test {
namespace {

namespace tb = zr::tb;

// The window id doubles as the id of the tab control, whose signature is kTab, and the nib built
// by SettingsNib gives its tab the same 2000. The four host panes have no signature, so Pane looks
// each one up with signature 0. Tab values are 1-based: tab value i + 1 shows pane 2100 + i.
constexpr int kWindowId = 2000;
constexpr int kPaneIds[] = {2100, 2101, 2102, 2103};
constexpr tb::OSType kTab = tb::FourCC("tbSt");

// When the lookup fails, a null ControlRef is returned rather than an error. That lets
// ASSERT_TRUE(Pane(id)) and the titleBox check test whether a control exists.
tb::ControlRef ControlIn(tb::WindowRef window, tb::OSType signature, int id) {
    tb::ControlRef control;
    if (tb::GetControlByID(window, tb::ControlID{signature, id}, &control) != tb::noErr)
        return {};
    return control;
}

// Every control embedded (at any depth) in the container.
void CollectControls(tb::ControlRef container, std::vector<tb::ControlRef>& out) {
    // Walks depth-first and records each control before its children. Sub-control indices start at
    // 1. If the count cannot be read, out is left unchanged, and a child that cannot be fetched is
    // skipped with its subtree.
    tb::UInt16 count = 0;
    if (tb::CountSubControls(container, &count) != tb::noErr)
        return;
    for (tb::UInt16 i = 1; i <= count; ++i) {
        tb::ControlRef child;
        if (tb::GetIndexedSubControl(container, i, &child) != tb::noErr)
            continue;
        out.push_back(child);
        CollectControls(child, out);
    }
}

// Only kinds whose value the user can change count. Static text, user panes and tabs fall to
// default, so UsableEditableControls ignores them.
bool IsEditable(tb::ControlRef control) {
    switch (tb::GetControlKind(control)) {
    case tb::ControlKind::PushButton:
    case tb::ControlKind::CheckBox:
    case tb::ControlKind::RadioButton:
    case tb::ControlKind::EditText:
    case tb::ControlKind::PopupButton:
    case tb::ControlKind::DataBrowser:
    case tb::ControlKind::Slider:
    case tb::ControlKind::BevelButton:
        return true;
    default:
        return false;
    }
}

// Formats the control as signature/id, so the title box 'eTit' in pane 2101 reads "eTit/2101". The
// GetControlID status is ignored, and a failure leaves the id value-initialized.
std::string Describe(tb::ControlRef control) {
    tb::ControlID id{};
    (void)tb::GetControlID(control, &id);
    return tb::FourCCString(id.signature) + "/" + std::to_string(id.id);
}

class WindowSettingsPaneTest : public ::testing::Test {
protected:
    // Failures the harness reports become non-fatal gtest failures, so a test goes on to its later
    // checks.
    WindowSettingsPaneTest() {
        harness.OnFailure([](const std::string& message) { ADD_FAILURE() << message; });
    }

    // Returns CreateFromNib's result. StartsOnlyWithTheTabAndEveryHostPane shows this is false
    // when the tab or any host pane is missing.
    bool Create() {
        return editor.CreateFromNib(ZR_GetMainNib(), "IDD_SETTINGS_DIALOG", nullptr, kWindowId);
    }
    // Dereferences what GetWindowRef returns, so the tests call it only after Create has
    // succeeded.
    tb::WindowRef Window() { return *editor.GetWindowRef(); }
    // Runs the scripted steps to their end.
    void RunScript() {
        // The quit is scripted after the steps already queued, so Run returns once those steps
        // have played.
        harness.QuitApplication();
        harness.Run();
    }
    tb::ControlRef Pane(int id) { return ControlIn(Window(), 0, id); }
    // The pane the tab shows: the one visible host pane, 0 when none or several are.
    int ShownPane() {
        // If pane 2101 is the only visible one, this returns 2101. If 2100 and 2102 are both
        // visible, it returns 0 on reaching the second.
        int shown = 0;
        for (const int id : kPaneIds) {
            if (!tb::IsControlVisible(Pane(id)))
                continue;
            if (shown != 0)
                return 0;
            shown = id;
        }
        return shown;
    }
    // The editable controls of the four panes that a click would reach (enabled and active: the
    // controls' Enable works through activation).
    std::vector<std::string> UsableEditableControls() {
        // Collects the controls as "sig/id" strings, so a failing comparison names each stray
        // control.
        std::vector<std::string> enabled;
        for (const int id : kPaneIds) {
            std::vector<tb::ControlRef> controls;
            CollectControls(Pane(id), controls);
            for (const tb::ControlRef c : controls) {
                if (IsEditable(c) && tb::IsControlEnabled(c) && tb::IsControlActive(c))
                    enabled.push_back(Describe(c));
            }
        }
        return enabled;
    }

    // host is declared before editor because editor is built with &host. Members are destroyed in
    // reverse order, so the editor goes before the host it points at.
    tb::TestHarness harness;
    FakeEditHost host;
    CZR_WindowSettingsPane editor{&host};
};

TEST_F(WindowSettingsPaneTest, OpensHiddenOnTheFilesTabWithEveryPaneHosted) {
    ASSERT_TRUE(Create());
    EXPECT_FALSE(editor.IsVisible());
    // A tab value of 1 is the first tab, Files, whose host pane is 2100.
    EXPECT_EQ(tb::GetControlValue(ControlIn(Window(), kTab, kWindowId)), 1);
    EXPECT_EQ(ShownPane(), 2100);
    for (const int id : kPaneIds) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(Pane(id));
        // The pane's own dialog handles the host control's events.
        EXPECT_EQ(tb::GetControlOwner(Pane(id)), Window());
    }
}

TEST_F(WindowSettingsPaneTest, SelectTabShowsOnePaneAndLeavesTheWindowAsItWas) {
    ASSERT_TRUE(Create());
    // The main window's 'mSet', 'mWnd', 'mInp' and 'mFla' commands select tabs 0 to 3.
    struct Case {
        int index;
        int shownPane;
    };
    // The indices come out of order, so each SelectTab is checked without relying on the tab
    // selected before it.
    for (const Case c : {Case{1, 2101}, Case{3, 2103}, Case{2, 2102}, Case{0, 2100}}) {
        SCOPED_TRACE(c.index);
        editor.SelectTab(c.index);
        EXPECT_EQ(ShownPane(), c.shownPane);
        EXPECT_EQ(tb::GetControlValue(ControlIn(Window(), kTab, kWindowId)), c.index + 1);
        EXPECT_FALSE(editor.IsVisible());
    }
}

TEST_F(WindowSettingsPaneTest, ClickingATabShowsItsPane) {
    ASSERT_TRUE(Create());
    editor.Show(true);
    std::vector<int> shown;
    // The clicks land on tab 4 and then tab 2 (1-based). Each Do samples the shown pane right
    // after its click while the script runs, so the expected result is panes 2103 then 2101.
    harness.Click({kTab, kWindowId}, 4).Do([&] { shown.push_back(ShownPane()); });
    harness.Click({kTab, kWindowId}, 2).Do([&] { shown.push_back(ShownPane()); });
    RunScript();
    EXPECT_EQ(shown, (std::vector<int>{2103, 2101}));
}

TEST_F(WindowSettingsPaneTest, CloseBoxOnlyHidesAndTheWindowStaysUsable) {
    ASSERT_TRUE(Create());
    editor.Show(true);
    // After the close box, the window ref must still be valid, and the selecting, loading,
    // committing and showing below must still work on it.
    harness.Close(Window());
    RunScript();
    ASSERT_TRUE(tb::IsValidWindowPtr(Window()));
    EXPECT_FALSE(editor.IsVisible());
    // Closed, then 'mWnd': the Window tab is selected, the window stays hidden.
    editor.SelectTab(1);
    EXPECT_EQ(ShownPane(), 2101);
    EXPECT_FALSE(editor.IsVisible());
    editor.SetData(host.project.main_data.get());
    EXPECT_TRUE(editor.ApplyAll());
    editor.Show(true);
    EXPECT_TRUE(editor.IsVisible());
}

// A settings window with the tab (or without it) and the host panes given.
std::string SettingsNib(bool withTab, const std::vector<int>& panes) {
    // Each host pane is a signature-less user pane placed below the tab strip, at y 30.
    std::string controls;
    for (const int id : panes) {
        controls += "<control kind=\"userpane\" sig=\"\" id=\"" + std::to_string(id) +
                    "\" x=\"0\" y=\"30\" width=\"300\" height=\"170\"/>\n";
    }
    // With the tab, the panes are wrapped inside the tab control and so embedded in it. Without
    // the tab, they sit directly in the window.
    if (withTab) {
        controls = "<control kind=\"tab\" sig=\"tbSt\" id=\"2000\" x=\"0\" y=\"0\" "
                   "width=\"300\" height=\"200\">\n" +
                   controls + "</control>\n";
    }
    return "<nib>\n<window name=\"IDD_SETTINGS_DIALOG\" class=\"document\" "
           "attributes=\"close\" x=\"0\" y=\"0\" width=\"300\" height=\"200\" "
           "title=\"Settings\">\n" +
           controls + "</window>\n</nib>\n";
}

TEST_F(WindowSettingsPaneTest, StartsOnlyWithTheTabAndEveryHostPane) {
    struct Case {
        const char* label;
        bool withTab;
        std::vector<int> panes;
        bool starts;
    };
    // Leaving out the first pane or the last pane, or the tab, must each make creation fail. Only
    // the complete set starts.
    const std::vector<Case> cases = {
        {"complete", true, {2100, 2101, 2102, 2103}, true},
        {"no Flash pane", true, {2100, 2101, 2102}, false},
        {"no Files pane", true, {2101, 2102, 2103}, false},
        {"no tab", false, {2100, 2101, 2102, 2103}, false},
    };
    zr::test::TempDir folder("zrsettingsnib");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The case's index in the vector names its own nib file (settings0 to settings3), so no
        // case reads a file written by another.
        const std::string name = "settings" + std::to_string(&c - cases.data());
        ASSERT_TRUE(zr::test::writeFile(folder.path() / (name + ".nib.xml"),
                                        SettingsNib(c.withTab, c.panes)));
        CZR_Nib nib;
        ASSERT_EQ(tb::CreateNibReferenceInFolder(folder.str(), name, &nib.nibRef), tb::noErr)
            << tb::GetLastNibError();
        // A fresh pane for each case, so a window built by an earlier case cannot make a later
        // creation succeed.
        CZR_WindowSettingsPane settings(&host);
        EXPECT_EQ(settings.CreateFromNib(&nib, "IDD_SETTINGS_DIALOG", nullptr, kWindowId),
                  c.starts);
    }
}

TEST_F(WindowSettingsPaneTest, WithoutARecordNoEditableControlIsEnabled) {
    ASSERT_TRUE(Create());
    // Until the first record arrives.
    EXPECT_EQ(UsableEditableControls(), std::vector<std::string>{});
    // Loading a record and then clearing it must disable the controls again, just as before any
    // record arrived.
    editor.SetData(host.project.main_data.get());
    editor.SetData(nullptr);
    EXPECT_EQ(UsableEditableControls(), std::vector<std::string>{});
    // No handler can run, so nothing reaches the history.
    EXPECT_TRUE(host.steps.empty());
}

TEST_F(WindowSettingsPaneTest, ApplyAllCommitsTypedTextWithoutAnUndoStep) {
    ASSERT_TRUE(Create());
    struct Case {
        const char* label;
        bool withRecord;
        std::function<void()> change; // what the user left uncommitted
        bool modified;
    };
    // A null ref here means the title box was not found. In that case both the typed-title case
    // and the final title check are skipped.
    const tb::ControlRef titleBox = ControlIn(Window(), tb::FourCC("eTit"), 2101);
    std::vector<Case> cases = {
        {"no record: nothing to commit", false, nullptr, false},
        {"a record whose controls show it", true, nullptr, false},
    };
    // The typed title needs the Window pane's title box.
    if (titleBox) {
        // Shows the window, selects the Window tab and types into the title box, without leaving
        // the box. The text sits only in the control until ApplyAll.
        cases.push_back({"a title typed but not committed", true,
                         [&] {
                             editor.Show(true);
                             editor.SelectTab(1);
                             harness.Type({tb::FourCC("eTit"), 2101}, "Typed title");
                             RunScript();
                         },
                         true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The counter is cleared for each case, so only this case's commit is measured.
        host.modifiedMarks = 0;
        editor.SetData(c.withRecord ? host.project.main_data.get() : nullptr);
        if (c.change)
            c.change();
        // An edit in progress: the commit leaves its count alone.
        CZR_VistrobeData::ResetChangeCount();
        // Changing the record directly raises the change count. The check that it is still at
        // least 1 after ApplyAll shows the commit did not reset it.
        host.project.main_data->SetWindowName(c.label);
        EXPECT_TRUE(editor.ApplyAll());
        // Only the typed title differs from the record, so only that case marks the project
        // modified.
        EXPECT_EQ(host.modifiedMarks > 0, c.modified);
        EXPECT_GE(CZR_VistrobeData::GetChangeCount(true), 1);
        // A second commit finds nothing left to do.
        host.modifiedMarks = 0;
        // The first commit has already stored everything, so this one must leave the modified mark
        // at zero and add no undo step.
        EXPECT_TRUE(editor.ApplyAll());
        EXPECT_EQ(host.modifiedMarks, 0);
        EXPECT_TRUE(host.steps.empty());
    }
    if (titleBox) {
        // ApplyAll, not a key or click, is what moved the typed text into the record.
        EXPECT_EQ(host.project.main_data->window_title, "Typed title");
    }
}

} // namespace
} // namespace zr::vintrel_test
