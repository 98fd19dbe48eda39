// A click in the window list and a save first commit what the panes' boxes hold. A commit that
// changes nothing must neither copy the project nor leave a step; a real change still makes one
// step that undoes and redoes, and a rename's step keeps the one window, not a copy of all.
#include "MainWindowFixture.h"

#include "authoring/ZR_UndoList.h"
#include "platform/toolbox/Input.h"

#include <vector>

namespace zr::vintrel_test {
namespace {

constexpr int kWindowsPane = 2200;
constexpr int kOutputPane = 2201;
constexpr tb::UInt32 kKeyS = 0x01;

class PaneCommitTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(main.Show(true));
        CZR_VistrobeDataList& project = main.GetProject();
        for (const char* name : {"Intro", "Credits"})
            project.main_data->AddSubWindow()->SetWindowName(name);
        main.RefreshPanes();
        harness.AnswerFilePanel(SaveAnswer("show.vntl"));
        ASSERT_TRUE(main.Save());
    }

    // Counts the project copies taken from now on.
    void StartCountingCopies() { copies = CZR_UndoSnapshot::CopiesTaken(); }
    bool ProjectCopied() const { return CZR_UndoSnapshot::CopiesTaken() != copies; }

    void ClickRow(int row) {
        tb::input::ClickDataBrowserItem(Control("lvFl", kWindowsPane), tb::UInt32(row + 1));
        harness.Pump();
    }
    void SaveByKey() {
        tb::input::KeyPress(kKeyS, u's', tb::cmdKey);
        harness.Pump();
    }
    // Typing reaches the main window once it is the active one (the settings window opens in
    // front of it).
    void TypeInto(const char* signature, int pane, const std::string& text) {
        tb::input::ActivateWindow(window);
        harness.Pump();
        tb::input::FocusField(Control(signature, pane));
        harness.Pump();
        tb::input::TypeText(text);
        harness.Pump();
    }
    int64_t copies = 0;

    std::vector<std::string> Names() {
        std::vector<std::string> names{main.GetProject().main_data->window_name};
        for (const auto& sub : main.GetProject().main_data->sub_data)
            names.push_back(sub->window_name);
        return names;
    }
};

TEST_F(PaneCommitTest, ClicksAndSavesOfAnUnchangedProjectTakeNoUndoCopy) {
    StartCountingCopies();
    for (const int row : {1, 2, 0, 2})
        ClickRow(row);
    EXPECT_EQ(main.GetProject().current_data, main.GetProject().main_data->sub_data[1].get());
    SaveByKey();
    ASSERT_TRUE(harness.Failures().empty());
    EXPECT_FALSE(ProjectCopied());
    EXPECT_FALSE(MenuItemEnabled("undV"));
    EXPECT_FALSE(main.IsModified());
}

// A name typed and left by a click on another row, and an output name typed before Ctrl+S, each
// reach the project as one step that Undo and Redo take back and forth.
TEST_F(PaneCommitTest, RealChangesCommittedByAClickOrASaveAreOneStepEach) {
    main.GetProject().SetOutputDefaultFilenames(false);
    main.GetProject().SetOutputMacUniversal(true);
    main.RefreshPanes();
    ClickRow(1);
    TypeInto("eNam", kWindowsPane, "Opening");
    StartCountingCopies();
    ClickRow(2);
    EXPECT_FALSE(ProjectCopied());
    EXPECT_TRUE(MenuItemEnabled("undV"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"MainWindow", "Opening", "Credits"}));
    EXPECT_TRUE(main.IsModified());

    tb::input::ClickControl(Control("tbSt"), 2);
    harness.Pump();
    TypeInto("eUni", kOutputPane, "Typed.app");
    SaveByKey();
    EXPECT_EQ(main.GetProject().output_macuniversal_filename, "Typed.app");
    EXPECT_FALSE(main.IsModified());

    main.Undo();
    EXPECT_NE(main.GetProject().output_macuniversal_filename, "Typed.app");
    EXPECT_EQ(Names()[1], "Opening");
    main.Undo();
    EXPECT_EQ(Names()[1], "Intro");
    EXPECT_FALSE(MenuItemEnabled("undV"));
    main.Redo();
    EXPECT_EQ(Names()[1], "Opening");
    main.Redo();
    EXPECT_EQ(main.GetProject().output_macuniversal_filename, "Typed.app");
    EXPECT_FALSE(main.IsModified());
}

} // namespace
} // namespace zr::vintrel_test
