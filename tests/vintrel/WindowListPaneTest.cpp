#include "PaneHostFixture.h"

#include "authoring/ZR_UndoList.h"
#include "authoring/ZR_WindowListPane.h"
#include "platform/toolbox/DataBrowser.h"
#include "projector_model/ZR_VistrobeDataList.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zr::vintrel_test {
namespace {

class WindowListPaneTest : public PaneHostFixture {
protected:
    void SetUp() override {
        Host(pane, "IDD_MAIN_DIALOG", 2001, 2200);
        pane.Refresh();
    }
    CZR_VistrobeDataList& Project() { return host.project; }
    CZR_VistrobeData* Sub(size_t i) { return Project().main_data->sub_data.at(i).get(); }
    std::vector<std::string> Names() { return Column(0); }
    void Undo() {
        ASSERT_FALSE(host.steps.empty());
        host.steps.back()->Undo();
        host.steps.pop_back();
        pane.Refresh();
    }

    CZR_WindowListPane pane{&host};
};

TEST_F(WindowListPaneTest, NibHoldsThePaneControls) {
    ExpectKinds({{"lvFl", "databrowser"},
                 {"bAfl", "push"},
                 {"bRem", "push"},
                 {"bRma", "push"},
                 {"eNam", "edit"}});
}

TEST_F(WindowListPaneTest, NewProjectListsTheMainWindowWhichCannotBeRemoved) {
    EXPECT_EQ(Names(), (std::vector<std::string>{"MainWindow"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{""}));
    EXPECT_FALSE(Enabled("bRem"));
    EXPECT_FALSE(Enabled("eNam"));

    ClickRow(0);
    EXPECT_EQ(host.commits, 1); // pending edits are written before the selection moves
    EXPECT_EQ(Project().current_data, Project().main_data.get());
    EXPECT_EQ(host.selected.back(), Project().main_data.get());
    EXPECT_TRUE(Enabled("bRem"));
    EXPECT_TRUE(Enabled("eNam"));
    EXPECT_EQ(Text("eNam"), "MainWindow");

    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    Click("bRem");
    ASSERT_EQ(harness.Alerts().size(), 1u);
    // The box says why in words, not in the codes "err" and "main".
    EXPECT_EQ(harness.Alerts()[0].title, "Vintrel");
    EXPECT_EQ(harness.Alerts()[0].text.rfind("The main window cannot be removed", 0), 0u)
        << harness.Alerts()[0].text;
    EXPECT_EQ(Names(), (std::vector<std::string>{"MainWindow"}));
    EXPECT_TRUE(host.steps.empty());
    EXPECT_EQ(host.modifiedMarks, 0);
}

// Adding and removing windows: each change of the list is one undo step; the selection follows
// the rules of each button.
TEST_F(WindowListPaneTest, AddAndRemoveFollowTheirSelectionRules) {
    enum Op { Add, Remove, RemoveAll, Row0, Row1, Row2, Row3 };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        std::vector<std::string> names;
        int selectedRow;
        size_t steps;
    };
    const Case cases[] = {
        {"two adds select the second", {Add, Add}, {"MainWindow", "SubWindow", "SubWindow"}, 2, 2},
        {"removing the second of three selects the first",
         {Add, Add, Add, Row2, Remove},
         {"MainWindow", "SubWindow", "SubWindow"},
         1,
         4},
        {"removing the first sub-window selects the main window",
         {Add, Row1, Remove},
         {"MainWindow"},
         0,
         2},
        {"remove all selects the main window", {Add, Add, RemoveAll}, {"MainWindow"}, 0, 3},
        {"remove all without sub-windows changes nothing", {RemoveAll}, {"MainWindow"}, 0, 0},
        {"remove without a selection does nothing", {Remove}, {"MainWindow"}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project().Reset();
        host.steps.clear();
        pane.Refresh();
        const int64_t copies = CZR_UndoSnapshot::CopiesTaken();
        for (Op op : c.ops) {
            switch (op) {
            case Add:
                Click("bAfl");
                break;
            case Remove:
                Click("bRem");
                break;
            case RemoveAll:
                Click("bRma");
                break;
            default:
                ClickRow(op - Row0);
                break;
            }
        }
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(List().GetSelectedItem(), c.selectedRow);
        EXPECT_EQ(host.steps.size(), c.steps);
        // Each step keeps the windows it added or removed, not a copy of the project.
        EXPECT_EQ(CZR_UndoSnapshot::CopiesTaken(), copies);
        EXPECT_EQ(Project().IndexOfData(Project().current_data), c.selectedRow);
        EXPECT_EQ(Enabled("bRem"), c.selectedRow >= 0);
        EXPECT_TRUE(harness.Alerts().empty());
    }
}

TEST_F(WindowListPaneTest, RowsCarryTheRecordAndTheMovieName) {
    Click("bAfl");
    Sub(0)->swf.Assign("/movies/intro.swf");
    pane.RefillKeepSelection();
    EXPECT_EQ(Column(1), (std::vector<std::string>{"", "intro.swf"}));
    EXPECT_EQ(List().GetSelectedItem(), 1);
    void* param = nullptr;
    ASSERT_TRUE(List().GetItemParam(1, 0, &param));
    EXPECT_EQ(param, Sub(0));

    ClickRow(0);
    EXPECT_EQ(host.selected.back(), Project().main_data.get());
    ClickRow(1);
    EXPECT_EQ(host.selected.back(), Sub(0));
    EXPECT_EQ(Text("eNam"), "SubWindow");
}

// A typed name reaches the record when the box is left by Return or Tab, or at CommitName; an
// empty box or the stored name makes no step, and the box shows the name the window has.
TEST_F(WindowListPaneTest, RenameCommitsOnceOnReturnTabOrCommit) {
    enum Commit { Tab, Return, CommitName };
    struct Case {
        const char* typed;
        Commit commit;
        const char* stored;
        size_t steps;
    };
    const Case cases[] = {
        {"Intro", Tab, "Intro", 1},
        {"Intro_2", Return, "Intro_2", 1},
        {"Later", CommitName, "Later", 1},
        {"9lives", Tab, "lives", 1}, // a digit cannot start a name
        {"a-b c", Tab, "abc", 1},    // only letters, digits and underscores
        {"SubWindow", Tab, "SubWindow", 0},
        {"", Tab, "SubWindow", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Project().Reset();
        pane.Refresh();
        Click("bAfl");
        host.steps.clear();
        Type("eNam", c.typed);
        switch (c.commit) {
        case Tab:
            Key(tb::input::kVK_Tab, 9);
            break;
        case Return:
            Key(tb::input::kVK_Return, 13);
            break;
        case CommitName:
            EXPECT_TRUE(pane.CommitName());
            break;
        }
        EXPECT_EQ(Sub(0)->window_name, c.stored);
        EXPECT_EQ(Names().at(1), c.stored);
        EXPECT_EQ(Text("eNam"), c.stored); // an emptied box shows the name kept
        EXPECT_EQ(host.steps.size(), c.steps);
    }
}

// A name typed and then left by a click on a button goes to the window it was typed for. (A click
// in the list asks the main window to commit, tested above.)
TEST_F(WindowListPaneTest, ClickingAButtonCommitsTheTypedNameFirst) {
    const char* buttons[] = {"bAfl", "bRem", "bRma"};
    for (const char* button : buttons) {
        SCOPED_TRACE(button);
        Project().Reset();
        pane.Refresh();
        Click("bAfl");
        Type("eNam", "Typed");
        Click(button);
        if (Names().size() < 2)
            Undo(); // the step before the removal holds the name
        EXPECT_EQ(Names().at(1), "Typed");
    }
}

// A rename among other windows shows in its own row; the others and the selection stay.
TEST_F(WindowListPaneTest, ARenameShowsInTheRenamedWindowsRow) {
    for (int i = 0; i < 3; ++i)
        Click("bAfl");
    ClickRow(2);
    Type("eNam", "Middle");
    Key(tb::input::kVK_Tab, 9);
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"MainWindow", "SubWindow", "Middle", "SubWindow"}));
    EXPECT_EQ(List().GetSelectedItem(), 2);
    EXPECT_EQ(Sub(1)->window_name, "Middle");
    Undo();
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"MainWindow", "SubWindow", "SubWindow", "SubWindow"}));
}

// Clicks in a long list move the selection, the name box and the panes' window, and fill no rows
// again: a name typed before a click shows in its own row alone.
TEST_F(WindowListPaneTest, ClicksInALongListSelectWithoutARefill) {
    constexpr int kRows = 500;
    struct Case {
        const char* name;
        std::vector<int> rows; // clicked in turn
        const char* typed;     // into the name box after the first click; null for none
        std::vector<std::pair<int, std::string>> renamedRows;
    };
    const Case cases[] = {
        {"the main window's row", {0}, nullptr, {}},
        {"a middle row", {250}, nullptr, {}},
        {"the last row", {kRows - 1}, nullptr, {}},
        {"the same row twice", {7, 7}, nullptr, {}},
        {"from the last row to the first", {kRows - 1, 0}, nullptr, {}},
        {"a name typed, then another row", {3, 420}, "Typed", {{3, "Typed"}}},
        {"a name typed, then its own row", {3, 3}, "Again", {{3, "Again"}}},
    };
    host.commitEdits = [this] { return pane.CommitName(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project().Reset();
        for (int i = 1; i < kRows; ++i) {
            CZR_VistrobeData* window = Project().main_data->AddSubWindow();
            window->SetWindowName(("W" + std::to_string(i)).c_str());
            window->swf.Assign(("/movies/m" + std::to_string(i) + ".swf").c_str());
        }
        pane.Refresh();
        std::vector<std::string> names = Names();
        const std::vector<std::string> movies = Column(1);
        ASSERT_EQ(names.size(), size_t(kRows));
        host.steps.clear();
        const int commits = host.commits;
        const int64_t refills = CZR_WindowListPane::RefillsDone();

        for (size_t i = 0; i < c.rows.size(); ++i) {
            ClickRow(c.rows[i]);
            if (i == 0 && c.typed)
                Type("eNam", c.typed);
        }
        for (const auto& [row, name] : c.renamedRows)
            names[size_t(row)] = name;
        const int row = c.rows.back();
        EXPECT_EQ(CZR_WindowListPane::RefillsDone(), refills);
        EXPECT_EQ(Names(), names);
        EXPECT_EQ(Column(1), movies);
        EXPECT_EQ(List().GetSelectedItem(), row);
        std::vector<tb::DataBrowserItemID> selected;
        tb::GetDataBrowserItems(Control("lvFl"), 0, false, tb::kDataBrowserItemIsSelected,
                                &selected);
        EXPECT_EQ(selected.size(), 1u);
        EXPECT_EQ(Text("eNam"), names[size_t(row)]);
        EXPECT_TRUE(Enabled("eNam"));
        EXPECT_TRUE(Enabled("bRem"));
        CZR_VistrobeData* shown = row == 0 ? Project().main_data.get() : Sub(size_t(row - 1));
        EXPECT_EQ(Project().current_data, shown);
        EXPECT_EQ(host.selected.back(), shown);
        EXPECT_EQ(host.commits - commits, int(c.rows.size()));
        EXPECT_EQ(host.steps.size(), c.renamedRows.size());
    }
}

TEST_F(WindowListPaneTest, UndoOfARenameShowsTheOldName) {
    ClickRow(0);
    Type("eNam", "Stage");
    Key(tb::input::kVK_Tab, 9);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Stage"}));
    Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"MainWindow"}));
    EXPECT_EQ(Project().main_data->window_name, "MainWindow");
}

// Adding and removing windows change the project: each is an undo step of its own, so Undo
// brings the list back.
TEST_F(WindowListPaneTest, UndoBringsBackAddedAndRemovedWindows) {
    Click("bAfl");
    ASSERT_EQ(Names().size(), 2u);
    Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"MainWindow"}));

    Click("bAfl");
    Click("bAfl");
    Click("bRma");
    ASSERT_EQ(Names().size(), 1u);
    Undo();
    EXPECT_EQ(Names().size(), 3u);

    ClickRow(1);
    Click("bRem");
    ASSERT_EQ(Names().size(), 2u);
    Undo();
    EXPECT_EQ(Names().size(), 3u);
    EXPECT_EQ(host.modifiedMarks, 0);
}

TEST_F(WindowListPaneTest, ResizeGrowsTheListAndTheNameAndMovesTheButtons) {
    tb::Rect list, add, name;
    tb::GetControlBounds(Control("lvFl"), &list);
    tb::GetControlBounds(Control("bAfl"), &add);
    tb::GetControlBounds(Control("eNam"), &name);
    pane.Resize(40, 30);
    tb::Rect list2, add2, name2;
    tb::GetControlBounds(Control("lvFl"), &list2);
    tb::GetControlBounds(Control("bAfl"), &add2);
    tb::GetControlBounds(Control("eNam"), &name2);
    EXPECT_EQ(list2.Width(), list.Width() + 40);
    EXPECT_EQ(list2.Height(), list.Height() + 30);
    EXPECT_EQ(add2.left, add.left + 40);
    EXPECT_EQ(add2.top, add.top);
    EXPECT_EQ(name2.Width(), name.Width() + 40);
    EXPECT_EQ(name2.left, name.left);
}

} // namespace
} // namespace zr::vintrel_test
