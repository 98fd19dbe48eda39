// The main window: how it is built from the nib, the question before a project is dropped, the
// commands, the saves and the quit paths, and how it lays out when resized.
#include "MainWindowFixture.h"

#include "foundation/ZR_Path.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Input.h"

#include <filesystem>
#include <vector>

namespace zr::vintrel_test {
namespace {

using MainDialogTest = MainWindowTest;

// Every attached control is looked up by its signature and ID 2001. The toolbar's radio buttons
// must also carry an icon, read through the bevel-button content tag.
TEST_F(MainDialogTest, BuiltFromTheNibWithEveryControlItAttaches) {
    struct Expected {
        const char* sig;
        int id;
        tb::ControlKind kind;
    };
    const Expected controls[] = {
        {"new ", 2001, tb::ControlKind::RadioButton}, {"open", 2001, tb::ControlKind::RadioButton},
        {"save", 2001, tb::ControlKind::RadioButton}, {"mExp", 2001, tb::ControlKind::RadioButton},
        {"help", 2001, tb::ControlKind::RadioButton}, {"tbSt", 2001, tb::ControlKind::Tabs},
        {"sSta", 2001, tb::ControlKind::StaticText},
    };
    for (const Expected& c : controls) {
        tb::ControlRef control = Control(c.sig, c.id);
        ASSERT_TRUE(control) << c.sig;
        EXPECT_EQ(tb::GetControlKind(control), c.kind) << c.sig;
        // The toolbar's buttons show their icons.
        if (c.kind == tb::ControlKind::RadioButton) {
            tb::ControlButtonContentInfo content;
            ASSERT_EQ(tb::GetControlData(control, 0, tb::kControlBevelButtonContentTag, &content),
                      tb::noErr)
                << c.sig;
            EXPECT_EQ(content.contentType, tb::kControlContentIconRef) << c.sig;
            EXPECT_TRUE(content.iconRef) << c.sig;
        }
    }
    // The two user panes have no signature, so they are found by a zero OSType and their own IDs.
    for (int pane : {2200, 2201})
        EXPECT_EQ(tb::GetControlKind(Control(tb::OSType(0), pane)), tb::ControlKind::UserPane);
    // A freshly built window has no project file, no status text, no undo or redo history and no
    // changes.
    EXPECT_EQ(Title(), "Vintrel: Untitled");
    EXPECT_EQ(StatusText(), "");
    EXPECT_FALSE(MenuItemEnabled("undV"));
    EXPECT_FALSE(MenuItemEnabled("redV"));
    EXPECT_FALSE(main.IsModified());
    // The main window waits for the project selector; the settings window shows at once.
    EXPECT_FALSE(tb::IsWindowVisible(window));
    EXPECT_TRUE(main.GetSettingsWindow().IsVisible());
}

// A second dialog built after these preferences are set shows which stored values it takes. It
// takes the place of both windows, but not the main width of 900. It shows the settings window
// even though it was stored as hidden.
TEST_F(MainDialogTest, StartsWhereTheLastRunLeftItsWindowsButAlwaysShowsTheSettings) {
    CZR_AppPreferences& preferences = ZR_GetAppPreferences();
    preferences.main_window_x = 210;
    preferences.main_window_y = 130;
    preferences.main_window_width = 900;
    preferences.settings_window_x = 440;
    preferences.settings_window_y = 70;
    preferences.settings_window_placed = true;
    preferences.settings_window_visible = false;
    CZR_MainDialog second;
    ASSERT_TRUE(second.CreateFromNib(ZR_GetMainNib(), "IDD_MAIN_DIALOG", nullptr, 2001));
    tb::Rect frame;
    second.GetBounds(&frame);
    EXPECT_EQ(frame.left, 210);
    EXPECT_EQ(frame.top, 130);
    EXPECT_EQ(frame.Width(), 560) << "the stored size is not applied";
    second.GetSettingsWindow().GetBounds(&frame);
    EXPECT_EQ(frame.left, 440);
    EXPECT_EQ(frame.top, 70);
    EXPECT_TRUE(second.GetSettingsWindow().IsVisible());
}

// Places stored on a larger screen: a window whose title bar would be off this one comes onto it
// whole, frame and title bar included; one already on it stays where it was.
TEST_F(MainDialogTest, StoredPlacesOffTheScreenAreBroughtOntoIt) {
    struct Case {
        const char* name;
        int x, y;
        bool stays;
    } cases[] = {
        {"low and right", 1000, 520, false},
        {"a corner on the screen", 745, 520, false},
        {"title bar above the screen", 100, -40, false},
        {"left of the screen", -300, 100, false},
        {"on the screen", 30, 60, true},
    };
    // Rects are top, left, bottom, right, so this screen is 800 wide and 600 high. The case at
    // 1000, 520 starts wholly past its right edge.
    const tb::Rect screen{0, 0, 600, 800};
    // The member initializer captures the old screen bounds before the constructor body replaces
    // them. The destructor restores them when the test leaves, including after a failed ASSERT.
    const struct ScreenForTheTest {
        tb::Rect before = tb::GetMainScreenBounds();
        explicit ScreenForTheTest(const tb::Rect& bounds) {
            tb::SetMainScreenBoundsForTesting(bounds);
        }
        ~ScreenForTheTest() { tb::SetMainScreenBoundsForTesting(before); }
    } small(screen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZR_AppPreferences& preferences = ZR_GetAppPreferences();
        preferences.main_window_x = c.x;
        preferences.main_window_y = c.y;
        // The settings window is stored 20 to the right of and 10 below the main one. dx carries
        // the 20 and dx / 2 the 10.
        preferences.settings_window_x = c.x + 20;
        preferences.settings_window_y = c.y + 10;
        preferences.settings_window_placed = true;
        CZR_MainDialog second;
        ASSERT_TRUE(second.CreateFromNib(ZR_GetMainNib(), "IDD_MAIN_DIALOG", nullptr, 2001));
        const std::pair<tb::WindowRef, int> windows[] = {
            {*second.GetWindowRef(), 0}, {*second.GetSettingsWindow().GetWindowRef(), 20}};
        for (const auto& [window, dx] : windows) {
            tb::Rect content;
            tb::Rect structure;
            ASSERT_EQ(tb::GetWindowBounds(window, tb::kWindowContentRgn, &content), tb::noErr);
            ASSERT_EQ(tb::GetWindowBounds(window, tb::kWindowStructureRgn, &structure), tb::noErr);
            // A content top below the structure top proves there is a title bar, so the bounds
            // checks on the structure region include it.
            ASSERT_GT(content.top, structure.top) << "no title bar";
            if (c.stays) {
                EXPECT_EQ(content.left, c.x + dx);
                EXPECT_EQ(content.top, c.y + dx / 2);
            }
            EXPECT_GE(structure.left, screen.left);
            EXPECT_GE(structure.top, screen.top);
            EXPECT_LE(structure.right, screen.right);
            EXPECT_LE(structure.bottom, screen.bottom);
        }
        // Each dialog is destroyed before the next case builds another.
        second.Destroy();
    }
}

// Without a place of its own the settings window starts beside the main window, not over its list;
// on a narrow screen it stays on the screen.
TEST_F(MainDialogTest, TheFirstStartPutsTheSettingsWindowBesideTheMainWindow) {
    // At 1280 the settings window fits wholly to the right of the main window. At 1024 it is
    // bounded only by the screen's right edge and by the list's right edge.
    for (const int screenWidth : {1280, 1024}) {
        SCOPED_TRACE(screenWidth);
        // The second value of Rect is the left and the fourth the right, so screenWidth becomes
        // the screen's right edge.
        tb::SetMainScreenBoundsForTesting(tb::Rect{0, 0, 1024, int16_t(screenWidth)});
        CZR_MainDialog second;
        ASSERT_TRUE(second.CreateFromNib(ZR_GetMainNib(), "IDD_MAIN_DIALOG", nullptr, 2001));
        tb::Rect frame;
        second.GetBounds(&frame);
        tb::Rect settings;
        second.GetSettingsWindow().GetBounds(&settings);
        EXPECT_EQ(settings.top, frame.top);
        EXPECT_LE(settings.right, screenWidth);
        if (screenWidth == 1280) {
            EXPECT_GT(settings.left, frame.right);
        }
        // The list's right edge, added to the frame's left, is the leftmost place allowed, so the
        // settings window never covers the list.
        EXPECT_GE(settings.left, frame.left + Bounds(Control("lvFl", 2200)).right);
        second.Destroy();
    }
}

// How the project came to differ from its file, if it does.
enum class Change { None, EditUndone, Edit, Outside };

// Describes one AskSave case: how the project changed, the alert answers in the order they are
// used, how the save panel answers, whether AskSave lets the caller go on, and whether the file
// was written.
struct AskSaveCase {
    const char* name;
    Change change;
    std::vector<tb::DialogItemIndex> alertAnswers; // empty: no question is expected
    int panel;                                     // 0 none, 1 a path, 2 cancelled, 3 no path
    bool goOn;
    bool saved;
};

TEST_F(MainDialogTest, AskSaveAsksOnlyForAModifiedProjectAndSavesOnYes) {
    const AskSaveCase cases[] = {
        {"unchanged", Change::None, {}, 0, true, false},
        {"edit undone", Change::EditUndone, {}, 0, true, false},
        {"edit, yes", Change::Edit, {kAnswerYes}, 1, true, true},
        {"edit, yes, panel cancelled", Change::Edit, {kAnswerYes}, 2, false, false},
        {"edit, yes, panel without a path", Change::Edit, {kAnswerYes}, 3, false, false},
        {"edit, no", Change::Edit, {kAnswerNo}, 0, true, false},
        {"edit, cancel", Change::Edit, {kAnswerCancel}, 0, false, false},
        // The sheet fails, then the free-standing box shown instead.
        {"edit, box not shown", Change::Edit, {kAlertNotShown, kAlertNotShown}, 0, false, false},
        {"outside, yes", Change::Outside, {kAnswerYes}, 1, true, true},
        {"outside, no", Change::Outside, {kAnswerNo}, 0, true, false},
        {"outside, cancel", Change::Outside, {kAnswerCancel}, 0, false, false},
    };
    for (const AskSaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh project with no file, so a save from an earlier case
        // cannot satisfy the exists check.
        main.ResetProject();
        std::filesystem::remove(Path("asked.vntl"));
        if (c.change == Change::Edit || c.change == Change::EditUndone) {
            ASSERT_TRUE(EditTitle("Changed"));
        }
        if (c.change == Change::EditUndone)
            main.Undo();
        if (c.change == Change::Outside)
            main.MarkModified();
        // Answers are queued before AskSave, which uses them as its alerts appear.
        for (tb::DialogItemIndex answer : c.alertAnswers)
            harness.AnswerAlert(answer);
        if (c.panel == 1) {
            harness.AnswerFilePanel(SaveAnswer("asked.vntl"));
        } else if (c.panel == 2) {
            harness.CancelFilePanel();
        } else if (c.panel == 3) {
            // This panel answer carries an empty path, which must count as no save.
            harness.AnswerFilePanel(tb::FilePanelResult{true, {}, "", 0});
        }
        // Alerts accumulate across cases, so only those after this mark belong to this case.
        const size_t alertsBefore = harness.Alerts().size();

        EXPECT_EQ(main.AskSave(), c.goOn);
        ASSERT_EQ(harness.Alerts().size() - alertsBefore, c.alertAnswers.size());
        if (!c.alertAnswers.empty()) {
            // Only the first new alert's title, type and parent are checked, which covers the
            // sheet case that also shows a second box.
            const tb::AlertRequest& box = harness.Alerts()[alertsBefore];
            EXPECT_EQ(box.title, "Save changes?");
            EXPECT_EQ(box.type, tb::kAlertCautionAlert);
            EXPECT_EQ(box.parent, window);
        }
        EXPECT_EQ(std::filesystem::exists(Path("asked.vntl")), c.saved);
        // Change is ordered, so >= Edit selects Edit and Outside. Those stay modified unless the
        // save happened, while None and EditUndone never count as modified.
        EXPECT_EQ(main.IsModified(), c.change >= Change::Edit && !c.saved);
    }
}

TEST_F(MainDialogTest, EveryChangeCountsAsModifiedUntilSaved) {
    ASSERT_TRUE(EditTitle("One"));
    EXPECT_TRUE(main.IsModified());
    EXPECT_TRUE(MenuItemEnabled("undV"));
    main.Undo();
    EXPECT_FALSE(main.IsModified()) << "undone back to the state it started from";
    EXPECT_TRUE(MenuItemEnabled("redV"));
    // Redo returns to the edited state, which again differs from the file.
    main.Redo();
    EXPECT_TRUE(main.IsModified());

    harness.AnswerFilePanel(SaveAnswer("m.vntl"));
    ASSERT_TRUE(main.Save());
    EXPECT_FALSE(main.IsModified());
    // A change outside the protocol (a mask chosen) makes no undo step.
    main.MarkModified();
    EXPECT_TRUE(main.IsModified());
    EXPECT_FALSE(MenuItemEnabled("redV"));
    // The project now has a file, so this save needs no queued panel answer.
    ASSERT_TRUE(main.Save());
    EXPECT_FALSE(main.IsModified());
    // Undoing past the save differs from the file again.
    main.Undo();
    EXPECT_TRUE(main.IsModified());
}

// Adding a window is an undo step of its own: the project counts as modified, so Quit asks
// before the window is lost; Undo takes the window away and Redo brings it back selected.
TEST_F(MainDialogTest, AddingAWindowIsAnUndoStep) {
    const auto add = [this] {
        // A click on the add button of pane 2200, followed by event pumping, makes one new sub
        // record.
        tb::input::ClickControl(Control("bAfl", 2200));
        harness.Pump();
    };
    // A reference to the project's list of sub records, read after each step, shows the adds and
    // the Undo and Redo.
    const auto& subs = main.GetProject().main_data->sub_data;
    add();
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_TRUE(main.IsModified());
    EXPECT_TRUE(MenuItemEnabled("undV"));
    harness.AnswerFilePanel(SaveAnswer("w.vntl"));
    ASSERT_TRUE(main.Save());
    add();
    ASSERT_EQ(subs.size(), 2u);
    // The window added after the save counts as modified, so Quit would ask before it is lost.
    EXPECT_TRUE(main.IsModified()) << "a window added after the save";
    main.Undo();
    EXPECT_EQ(subs.size(), 1u);
    main.Redo();
    ASSERT_EQ(subs.size(), 2u);
    // After Redo the re-added window is the current record, and its name field shows it.
    EXPECT_EQ(main.GetProject().current_data, subs[1].get());
    EXPECT_EQ(tb::GetControlText(Control("eNam", 2200)), "SubWindow");
}

TEST_F(MainDialogTest, UndoAndRedoKeepTheNameTheProjectFileGave) {
    harness.AnswerFilePanel(SaveAnswer("Show.vntl"));
    ASSERT_TRUE(main.Save());
    // The project name is the saved file's name without its extension.
    ASSERT_EQ(main.GetProject().project_name, "Show");
    ASSERT_TRUE(EditTitle("Changed"));
    // Undo restores the title from before the edit, but the project name and the output name built
    // from it stay as the save set them.
    main.Undo();
    EXPECT_EQ(main.GetProject().project_name, "Show");
    EXPECT_EQ(main.GetProject().output_macuniversal_filename, "Show.app");
    main.Redo();
    EXPECT_EQ(main.GetProject().main_data->window_title, "Changed");
    EXPECT_EQ(main.GetProject().project_name, "Show");
}

TEST_F(MainDialogTest, SaveAsksForAFileOnlyWhenTheProjectHasNone) {
    // Never saved: the panel proposes the default name.
    harness.AnswerFilePanel(SaveAnswer("First.vntl"));
    ASSERT_TRUE(main.Save());
    ASSERT_EQ(harness.FilePanels().size(), 1u);
    EXPECT_EQ(harness.FilePanels()[0].mode, tb::FilePanelMode::Save);
    EXPECT_EQ(harness.FilePanels()[0].saveFileName, "Untitled.vntl");
    // The panel is attached to the main window.
    EXPECT_EQ(harness.FilePanels()[0].parent, window);
    EXPECT_EQ(main.GetProjectPath().text, Path("First.vntl"));
    // The title here shows the full path of the file.
    EXPECT_EQ(Title(), "Vintrel: " + Path("First.vntl"));
    EXPECT_EQ(main.GetProject().project_name, "First");

    // Saved: written in place.
    ASSERT_TRUE(EditTitle("Second"));
    ASSERT_TRUE(main.Save());
    EXPECT_EQ(harness.FilePanels().size(), 1u);
    EXPECT_NE(zr::test::readFile(Path("First.vntl")).find("Second"), std::string::npos);

    // The file was deleted meanwhile: asked again.
    std::filesystem::remove(Path("First.vntl"));
    harness.AnswerFilePanel(SaveAnswer("Again.vntl"));
    ASSERT_TRUE(main.Save());
    ASSERT_EQ(harness.FilePanels().size(), 2u);
    EXPECT_EQ(harness.FilePanels()[1].saveFileName, "Untitled.vntl");
    EXPECT_EQ(main.GetProjectPath().text, Path("Again.vntl"));
}

TEST_F(MainDialogTest, SaveThatDoesNotHappenIsNotSuccess) {
    const struct {
        const char* name;
        bool cancel;
    } cases[] = {{"cancelled", true}, {"closed without a path", false}};
    // Both ways of ending the panel without a path leave the project unsaved: still modified, with
    // no path and the untitled title.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        main.MarkModified();
        if (c.cancel)
            harness.CancelFilePanel();
        else
            harness.AnswerFilePanel(tb::FilePanelResult{true, {}, "", 0});
        EXPECT_FALSE(main.Save());
        EXPECT_TRUE(main.IsModified());
        EXPECT_TRUE(main.GetProjectPath().IsEmpty());
        EXPECT_EQ(Title(), "Vintrel: Untitled");
    }
}

TEST_F(MainDialogTest, SaveAsProposesTheCurrentFileNameAndMovesTheProjectThere) {
    harness.AnswerFilePanel(SaveAnswer("Old.vntl"));
    ASSERT_TRUE(main.SaveAs());
    // With no file yet the panel proposes the default name. Once there is a file it proposes that
    // file's name.
    EXPECT_EQ(harness.FilePanels().back().saveFileName, "Untitled.vntl");
    harness.AnswerFilePanel(SaveAnswer("New.vntl"));
    ASSERT_TRUE(main.SaveAs());
    EXPECT_EQ(harness.FilePanels().back().saveFileName, "Old.vntl");
    EXPECT_EQ(main.GetProjectPath().text, Path("New.vntl"));
    EXPECT_EQ(main.GetProject().project_name, "New");
    // Save As writes a new file and leaves the old one where it was.
    EXPECT_TRUE(std::filesystem::exists(Path("Old.vntl")));

    // A cancel or an empty path fails and keeps the project at New.vntl.
    harness.CancelFilePanel();
    EXPECT_FALSE(main.SaveAs());
    harness.AnswerFilePanel(tb::FilePanelResult{true, {}, "", 0});
    EXPECT_FALSE(main.SaveAs());
    EXPECT_EQ(main.GetProjectPath().text, Path("New.vntl"));
}

// The save panel asks for "vntl" as the default extension: a name typed without one gets it, a
// name with any extension keeps its own.
TEST_F(MainDialogTest, SaveAsAddsTheProjectExtensionToANameWithoutOne) {
    const struct {
        const char* typed;
        const char* written;
    } cases[] = {{"proj1", "proj1.vntl"}, {"proj2.vntl", "proj2.vntl"}, {"proj3.xml", "proj3.xml"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        harness.AnswerFilePanel(SaveAnswer(c.typed));
        ASSERT_TRUE(main.SaveAs());
        // The extension is passed to the panel, and the typed name is completed with it.
        EXPECT_EQ(harness.FilePanels().back().defaultExtension, "vntl");
        EXPECT_EQ(main.GetProjectPath().text, Path(c.written));
        EXPECT_TRUE(std::filesystem::is_regular_file(Path(c.written)));
    }
    // A name typed without an extension is never written as typed.
    EXPECT_FALSE(std::filesystem::exists(Path("proj1")));
}

TEST_F(MainDialogTest, TheTitleShowsTheFullPathOrTheFileNameAsThePreferenceSays) {
    // With the full-path preference off, the title shows only the file name.
    ZR_GetAppPreferences().display_full_settings_path = false;
    harness.AnswerFilePanel(SaveAnswer("Named.vntl"));
    ASSERT_TRUE(main.Save());
    EXPECT_EQ(Title(), "Vintrel: Named.vntl");
    // ResetProject drops the path, so the title returns to Untitled.
    main.ResetProject();
    EXPECT_EQ(Title(), "Vintrel: Untitled");
    EXPECT_TRUE(main.GetProjectPath().IsEmpty());
}

// Each quit path: whether the loop ended, and whether the frames and lists were stored.
struct QuitCase {
    const char* name;
    int path; // 0 the Quit command, 1 the menu item, 2 the close box
    bool modified;
    std::vector<tb::DialogItemIndex> answers;
    bool quits;
};

TEST_F(MainDialogTest, EveryQuitPathAsksFirstAndStoresNothingWhenCancelled) {
    const QuitCase cases[] = {
        {"command, unchanged", 0, false, {}, true},
        {"menu, unchanged", 1, false, {}, true},
        {"close box, unchanged", 2, false, {}, true},
        {"command, cancel", 0, true, {kAnswerCancel}, false},
        {"menu, cancel", 1, true, {kAnswerCancel}, false},
        {"close box, cancel", 2, true, {kAnswerCancel}, false},
        {"close box, no", 2, true, {kAnswerNo}, true},
        {"menu, yes but the save panel cancelled", 1, true, {kAnswerYes}, false},
    };
    // Menu commands go to the focus window; the application passes the rest to the main window.
    main.Show(true);
    tb::SelectWindow(window);
    // Move sets the place a completed quit must store: x 70 and y 90.
    main.Move(70, 90);
    for (const QuitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Preferences restart from their defaults in each case, with x set to -1 and the settings
        // window set as hidden as markers. A stored value can then only come from the quit under
        // test. The y of 50 and the width of 400 checked after a cancel are the defaults this
        // reset leaves.
        ZR_GetAppPreferences() = CZR_AppPreferences();
        ZR_GetAppPreferences().main_window_x = -1;
        ZR_GetAppPreferences().settings_window_visible = false;
        main.ResetProject();
        if (c.modified)
            main.MarkModified();
        for (tb::DialogItemIndex answer : c.answers)
            harness.AnswerAlert(answer);
        // After Yes the save panel is cancelled, which must abandon the quit.
        if (c.answers == std::vector<tb::DialogItemIndex>{kAnswerYes})
            harness.CancelFilePanel();
        const size_t alertsBefore = harness.Alerts().size();
        if (c.path == 0) {
            harness.Do([this] { main.Quit(); });
        } else if (c.path == 1) {
            harness.Menu(tb::FourCC("quit"));
        } else {
            harness.Close(window);
        }
        // The test's own quit step follows the action, so the loop ends even when the quit under
        // test is cancelled.
        harness.QuitApplication();
        harness.Run();

        EXPECT_EQ(harness.Alerts().size() - alertsBefore, c.answers.size());
        // A loop that ended with the quit leaves the test's own quit step unrun.
        EXPECT_EQ(harness.PendingSteps(), c.quits ? 1u : 0u);
        // Any steps left are run, so the next case starts with none queued.
        while (harness.PendingSteps() > 0)
            harness.Run();
        EXPECT_TRUE(tb::IsValidWindowPtr(window)) << "the window lives until the loop is over";
        const CZR_AppPreferences& stored = ZR_GetAppPreferences();
        EXPECT_EQ(stored.main_window_x, c.quits ? 70 : -1);
        EXPECT_EQ(stored.main_window_y, c.quits ? 90 : 50);
        // A completed quit stores the window's width as built, 560.
        EXPECT_EQ(stored.main_window_width, c.quits ? 560 : 400);
        EXPECT_EQ(stored.settings_window_visible, c.quits);
    }
}

// Commands that open a panel or a box show which way they went.
TEST_F(MainDialogTest, EachCommandRunsItsAction) {
    struct CommandCase {
        const char* code;
        tb::FilePanelMode panel; // the panel expected, when `panelShown`
        bool panelShown;
        const char* alertTitle; // the box expected, or null
    };
    const CommandCase cases[] = {
        {"open", tb::FilePanelMode::Open, true, nullptr},
        {"save", tb::FilePanelMode::Save, true, nullptr},
        {"svas", tb::FilePanelMode::Save, true, nullptr},
        {"mExp", tb::FilePanelMode::Open, false, "Vintrel"},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.code);
        const size_t panels = harness.FilePanels().size();
        const size_t alerts = harness.Alerts().size();
        // Answers are queued before the command: a cancelled panel, or OK for the box.
        if (c.panelShown)
            harness.CancelFilePanel();
        if (c.alertTitle)
            harness.AnswerAlert(tb::kAlertStdAlertOKButton);
        // OnCommand reports each of these codes as handled, even though the panel was cancelled.
        EXPECT_TRUE(main.OnCommand(Code(c.code), nullptr));
        ASSERT_EQ(harness.FilePanels().size() - panels, c.panelShown ? 1u : 0u);
        if (c.panelShown) {
            EXPECT_EQ(harness.FilePanels().back().mode, c.panel);
        }
        // The export code shows a box and no panel.
        ASSERT_EQ(harness.Alerts().size() - alerts, c.alertTitle ? 1u : 0u);
        if (c.alertTitle) {
            EXPECT_EQ(harness.Alerts().back().title, c.alertTitle);
        }
    }
}

TEST_F(MainDialogTest, UndoRedoAndNewCommandsChangeTheProject) {
    ASSERT_TRUE(EditTitle("Edited"));
    EXPECT_TRUE(main.OnCommand(Code("undV"), nullptr));
    EXPECT_NE(main.GetProject().main_data->window_title, "Edited");
    EXPECT_TRUE(main.OnCommand(Code("redV"), nullptr));
    EXPECT_EQ(main.GetProject().main_data->window_title, "Edited");

    // New asks first (No drops the edit), then starts over and shows the main window again,
    // whatever the project selector answered.
    harness.AnswerAlert(kAnswerNo);
    // The project selector opened by New is ended with Cancel, yet New still shows both windows
    // and clears the undo history.
    EndFrontDialog(kZR_ResultCancel);
    EXPECT_TRUE(main.OnCommand(Code("new "), nullptr));
    EXPECT_NE(main.GetProject().main_data->window_title, "Edited");
    EXPECT_FALSE(main.IsModified());
    EXPECT_FALSE(MenuItemEnabled("undV"));
    EXPECT_TRUE(tb::IsWindowVisible(window));
    EXPECT_TRUE(main.GetSettingsWindow().IsVisible());

    // Cancel keeps everything.
    ASSERT_TRUE(EditTitle("Kept"));
    harness.AnswerAlert(kAnswerCancel);
    // Cancel at the question leaves the project as it was and opens no panel for Open, while
    // OnCommand still reports the code as handled.
    EXPECT_TRUE(main.OnCommand(Code("new "), nullptr));
    EXPECT_EQ(main.GetProject().main_data->window_title, "Kept");
    harness.AnswerAlert(kAnswerCancel);
    EXPECT_TRUE(main.OnCommand(Code("open"), nullptr));
    EXPECT_TRUE(harness.FilePanels().empty()) << "no panel after Cancel";
}

TEST_F(MainDialogTest, CommandsOfOtherWindowsAndUnknownCodesAreNotHandled) {
    // Each of these codes is reported as handled. Any of them may open a dialog, so each gets an
    // EndFrontDialog queued before it runs.
    const char* handled[] = {"mSet", "mWnd", "mInp", "mFla", "pref", "abou", "help"};
    // Help without its document says so.
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    for (const char* code : handled) {
        EndFrontDialog(kZR_ResultCancel);
        EXPECT_TRUE(main.OnCommand(Code(code), nullptr)) << code;
    }
    // Unknown codes, the code of a pane's add button, a dialog button code and bare numbers,
    // including 0, are all left unhandled.
    for (tb::UInt32 code : {Code("zzzz"), Code("ok  "), Code("bAfl"), tb::UInt32(5000),
                            tb::UInt32(5500), tb::UInt32(0)})
        EXPECT_FALSE(main.OnCommand(code, nullptr)) << code;
}

// Project panels offer the project files first and start in Documents, then in the folder of the
// project last opened or saved; the movie panel starts where the last movie was.
TEST_F(MainDialogTest, FilePanelsOfferProjectFilesAndStartInTheLastFolder) {
    namespace fs = std::filesystem;
    const fs::path documents = ZR_GetDocumentsFolder().text;
    // create_directories returns false when the folder already exists, hence the is_directory
    // fallback.
    ASSERT_TRUE(fs::create_directories(documents) || fs::is_directory(documents));
    auto folderOf = [](const tb::FilePanelRequest& panel) {
        return fs::path(panel.startFolder).lexically_normal().string();
    };
    // weakly_canonical resolves links and dot parts, so one folder written two ways still compares
    // equal.
    auto same = [](const fs::path& a, const fs::path& b) {
        return fs::weakly_canonical(a) == fs::weakly_canonical(b);
    };
    // Open and Save As are both cancelled. This gives two panels that must share the two filters
    // and start in Documents.
    harness.CancelFilePanel();
    main.Open();
    harness.CancelFilePanel();
    EXPECT_FALSE(main.SaveAs());
    ASSERT_EQ(harness.FilePanels().size(), 2u);
    for (const tb::FilePanelRequest& panel : harness.FilePanels()) {
        ASSERT_EQ(panel.filters.size(), 2u);
        EXPECT_EQ(panel.filters[0].name, "Vintrel project");
        EXPECT_EQ(panel.filters[0].extensions, std::vector<std::string>{"vntl"});
        EXPECT_TRUE(panel.filters[1].extensions.empty()) << "All Files";
        EXPECT_TRUE(same(folderOf(panel), documents)) << panel.startFolder;
    }

    const fs::path projects = dir.path() / "projects";
    fs::create_directories(projects);
    // SaveProject writes without a panel, and its folder still becomes the start folder of the
    // next project panel.
    ASSERT_TRUE(main.SaveProject(CZR_Path((projects / "a.vntl").string())));
    main.ResetProject();
    harness.CancelFilePanel();
    main.Open();
    EXPECT_TRUE(same(folderOf(harness.FilePanels().back()), projects));

    const fs::path movies = dir.path() / "movies";
    fs::create_directories(movies);
    const fs::path movie = movies / "m.swf";
    // A sample movie is copied in, so AddRecentSwf is given an existing file.
    fs::copy_file(fs::path(ZR_SWF_CORPUS) / "DefineBitsLossless.swf", movie);
    ASSERT_TRUE(main.AddRecentSwf(CZR_Path(movie.string())));
    harness.CancelFilePanel();
    CZR_Path chosen;
    // ChooseSwf fails when its panel is cancelled, but the panel must have started in the movie's
    // folder.
    EXPECT_FALSE(main.ChooseSwf(chosen, window));
    EXPECT_TRUE(same(folderOf(harness.FilePanels().back()), movies));
}

// A settings window closed by its close box comes back with the tab of the command chosen.
TEST_F(MainDialogTest, SettingsCommandsBringTheClosedSettingsWindowBack) {
    CZR_WindowSettingsPane& settings = main.GetSettingsWindow();
    const tb::WindowRef settingsWindow = *settings.GetWindowRef();
    main.Show(true);
    const struct {
        const char* command;
        int tab;
    } cases[] = {{"mWnd", 2}, {"mFla", 4}, {"mSet", 1}, {"mInp", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Each round closes the settings window, checks that it is hidden, activates the main
        // window, sends the menu command and then ends the loop.
        harness.Close(settingsWindow)
            .Do([&] { EXPECT_FALSE(settings.IsVisible()); })
            .Activate(window)
            .Menu(Code(c.command))
            .QuitApplication();
        harness.Run();
        EXPECT_TRUE(settings.IsVisible());
        EXPECT_TRUE(tb::IsWindowVisible(window));
        tb::ControlRef tabs;
        // The tab control is looked up in the settings window under ID 2000.
        ASSERT_EQ(tb::GetControlByID(settingsWindow, tb::ControlID{Code("tbSt"), 2000}, &tabs),
                  tb::noErr);
        // Each command selects its own tab; the tab values here run from 1 to 4.
        EXPECT_EQ(tb::GetControl32BitValue(tabs), c.tab);
    }
}

// Help opens the document beside the program; without one it says which file is missing.
TEST_F(MainDialogTest, HelpWithoutItsDocumentSaysSo) {
    CZR_Path expected;
    // The help path is computed beside the application and must not exist, so the missing-file box
    // is what each round shows.
    ASSERT_TRUE(ZR_PathNextToApplication(expected, kZR_HelpFileName, false));
    ASSERT_FALSE(ZR_FileExists(expected));
    for (const bool fromToolbar : {false, true}) {
        SCOPED_TRACE(fromToolbar);
        main.Show(true);
        tb::SelectWindow(window);
        harness.AnswerAlert(tb::kAlertStdAlertOKButton);
        if (fromToolbar)
            harness.Click({Code("help"), 2001});
        else
            harness.Menu(Code("help"));
        harness.QuitApplication();
        harness.Run();
        // Alerts accumulate over both rounds, so the toolbar round, which runs second, ends with
        // two.
        ASSERT_EQ(harness.Alerts().size(), fromToolbar ? 2u : 1u);
        const tb::AlertRequest& box = harness.Alerts().back();
        // The box names the missing file by its absolute path.
        EXPECT_NE(box.text.find(ZR_PathGetAbsolute(expected, 0)), std::string::npos) << box.text;
        EXPECT_EQ(box.title, "Vintrel");
        EXPECT_EQ(box.parent, window);
    }
}

TEST_F(MainDialogTest, ToolbarButtonsAndMenuItemsReachTheWindow) {
    main.Show(true);
    tb::SelectWindow(window);
    // Two panels are cancelled in the order they open: first the toolbar's save, then the menu's
    // open.
    harness.CancelFilePanel();
    harness.CancelFilePanel();
    harness.Click({Code("save"), 2001}).Menu(Code("open")).QuitApplication();
    harness.Run();
    ASSERT_EQ(harness.FilePanels().size(), 2u);
    EXPECT_EQ(harness.FilePanels()[0].mode, tb::FilePanelMode::Save);
    EXPECT_EQ(harness.FilePanels()[1].mode, tb::FilePanelMode::Open);
}

struct SizeCase {
    int width, height;
    int dx, dy; // the growth the controls follow
};

TEST_F(MainDialogTest, ResizingGrowsTheTabButNeverShrinksItBelowItsBuiltSize) {
    main.Show(true);
    const tb::Rect tab = Bounds(Control("tbSt"));
    const tb::Rect status = Bounds(Control("sSta"));
    const tb::Rect pane = Bounds(Control(tb::OSType(0), 2200));
    // The window is built 560 by 440. At 660 by 500 the tab grows by 100 and 60, and any size at
    // or below the built one leaves it as built. Each axis is judged on its own, so 700 by 300
    // only widens the tab by 140.
    const SizeCase cases[] = {
        {660, 500, 100, 60}, {560, 440, 0, 0},  {400, 300, 0, 0},
        {700, 300, 140, 0},  {500, 480, 0, 40},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        harness.ResizeTo(window, c.width, c.height).QuitApplication();
        harness.Run();
        const tb::Rect nowTab = Bounds(Control("tbSt"));
        // The tab's top left corner stays where it was built.
        EXPECT_EQ(nowTab.left, tab.left);
        EXPECT_EQ(nowTab.top, tab.top);
        EXPECT_EQ(nowTab.Width(), tab.Width() + c.dx);
        EXPECT_EQ(nowTab.Height(), tab.Height() + c.dy);
        const tb::Rect nowStatus = Bounds(Control("sSta"));
        // The status text moves down with the growth but keeps its width.
        EXPECT_EQ(nowStatus.top, status.top + c.dy);
        EXPECT_EQ(nowStatus.Width(), status.Width());
        const tb::Rect nowPane = Bounds(Control(tb::OSType(0), 2200));
        // The pane grows by the same amounts as the tab.
        EXPECT_EQ(nowPane.Width(), pane.Width() + c.dx);
        EXPECT_EQ(nowPane.Height(), pane.Height() + c.dy);
    }
}

// The name row follows the bottom of the growing list, and the user cannot make the window
// smaller than it was built.
TEST_F(MainDialogTest, TheNameRowStaysBelowTheListAndTheWindowHasAMinimumSize) {
    main.Show(true);
    const tb::Rect list = Bounds(Control("lvFl", 2200));
    const tb::Rect name = Bounds(Control("eNam", 2200));
    const tb::Rect label = Bounds(Control("tNam", 2200));
    // 700 by 600 grows the list by 140 and 160, while 300 by 200 is held at the minimum size of
    // 560 by 440.
    const SizeCase cases[] = {{700, 600, 140, 160}, {560, 440, 0, 0}, {300, 200, 0, 0}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        harness.ResizeTo(window, c.width, c.height).QuitApplication();
        harness.Run();
        tb::Rect frame;
        tb::GetWindowBounds(window, tb::kWindowContentRgn, &frame);
        // The window's content never becomes smaller than its built size.
        EXPECT_EQ(frame.Width(), std::max(c.width, 560));
        EXPECT_EQ(frame.Height(), std::max(c.height, 440));
        const tb::Rect nowList = Bounds(Control("lvFl", 2200));
        const tb::Rect nowName = Bounds(Control("eNam", 2200));
        EXPECT_EQ(nowList.bottom, list.bottom + c.dy);
        EXPECT_EQ(nowName.top, name.top + c.dy);
        EXPECT_EQ(nowName.Width(), name.Width() + c.dx);
        // The name row stays below the list at every size.
        EXPECT_GT(nowName.top, nowList.bottom);
        // The name label moves down together with its field.
        EXPECT_EQ(Bounds(Control("tNam", 2200)).top, label.top + c.dy);
    }
}

} // namespace
} // namespace zr::vintrel_test
