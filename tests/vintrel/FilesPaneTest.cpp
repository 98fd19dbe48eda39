/*
 * Tests the pane that shows a window's movie information and its list of extra files and folders.
 * Each test drives the pane through its controls and through file panels answered in advance, and
 * reads the results back from the static texts, the list columns and the record. SetUp binds the
 * pane to the main-window record of the fixture's host. The host's undo steps, recent-movie list
 * and refresh counts show what the pane asked of the main window. Several tests run their cases in
 * sequence, so each case starts from the state the previous one left.
 */
#include "PaneHostFixture.h"

#include "authoring/ZR_FilesPane.h"
#include "projector_model/ZR_VistrobeDataList.h"
#include "tests/support/PlainMovie.h"
#include "tests/support/TestEnvironment.h"

#include <cstdint>
#include <filesystem>

namespace zr::vintrel_test {
namespace {

// The folder of sample movies whose headers the expected values below are read from.
const std::string kCorpus = ZR_SWF_CORPUS;
using zr::test::PlainMovie;

class FilesPaneTest : public PaneHostFixture {
protected:
    // The pane is loaded into the fixture's host before any record is bound. Afterwards it shows
    // the project's main-window record, the same object the tests then check.
    void SetUp() override {
        Host(pane, "IDD_SETTINGS_DIALOG", 2000, 2100);
        record = host.project.main_data.get();
        pane.SetData(record);
    }
    // The file goes into the test's temporary folder, and its path is returned so it can be bound
    // or offered in a panel. A failed write is reported, but the test goes on.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir.str() + "/" + name;
        EXPECT_TRUE(zr::test::writeFile(path, bytes));
        return path;
    }
    // The order is path, width, height, rate and version, which is how the expected vectors below
    // are laid out.
    std::vector<std::string> Info() {
        return {Text("sPth"), Text("sWid"), Text("sHei"), Text("sFps"), Text("sVer")};
    }
    std::vector<std::string> Names() { return Column(0); }
    // Adds the named files, chosen together in one panel.
    void AddFiles(const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(Write(name, name));
        AnswerPanel(paths);
        Click("bAfl");
    }

    zr::test::TempDir dir;
    CZR_FilesPane pane{&host};
    CZR_VistrobeData* record = nullptr;
};

// One "none" for each of the five Info fields. This is what the pane shows when no movie header
// can be read.
const std::vector<std::string> kNone(5, "none");

TEST_F(FilesPaneTest, NibHoldsThePaneControls) {
    ExpectKinds({{"sPth", "static"},
                 {"bBrw", "push"},
                 {"sWid", "static"},
                 {"sHei", "static"},
                 {"sFps", "static"},
                 {"sVer", "static"},
                 {"lvFl", "databrowser"},
                 {"bAfl", "push"},
                 {"bAfd", "push"},
                 {"bRem", "push"},
                 {"bRma", "push"}});
    // One column holds the entry's name and the other its kind ("File" or "Folder").
    EXPECT_EQ(List().GetColumnCount(), 2);
}

TEST_F(FilesPaneTest, MovieInformationComesFromTheHeader) {
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> shown; // width, height, rate, version; empty: "none" everywhere
    };
    // The numbers in the generated movies follow the SWF header's units. For example, 11000 and
    // 8000 twips divided by 20 give 550 x 400, and a rate of 0x0C00 read as 8.8 fixed point is
    // 12.0. Likewise 11019 and 39 twips give 550.95 and 1.95, which are cut to 550 and 1, and
    // 0x0C80 is 12.5.
    const Case cases[] = {
        {"plain corpus movie", kCorpus + "/DoAction-CS6.swf", {"550", "400", "24.0 fps", "5"}},
        {"compressed corpus movie", kCorpus + "/zlib.swf", {"400", "400", "60.0 fps", "32"}},
        {"its plain form", kCorpus + "/uncompressed.swf", {"400", "400", "60.0 fps", "32"}},
        {"550 x 400 at 12 fps",
         Write("a.swf", PlainMovie(6, 0, 11000, 0, 8000, 0x0C00)),
         {"550", "400", "12.0 fps", "6"}},
        {"part pixels are cut off, half frames shown",
         Write("b.swf", PlainMovie(8, 0, 11019, 0, 39, 0x0C80)),
         {"550", "1", "12.5 fps", "8"}},
        {"text file", Write("c.swf", "not a movie at all"), {}},
        {"truncated header",
         Write("d.swf", PlainMovie(6, 0, 11000, 0, 8000, 0x0C00).substr(0, 10)),
         {}},
        {"missing file", dir.str() + "/missing.swf", {}},
        {"folder", dir.str(true), {}},
        {"no movie", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is set on the record directly, not through the pane, so SetData must reread the
        // header itself.
        record->swf.Assign(c.path.c_str());
        pane.SetData(record);
        if (c.shown.empty()) {
            EXPECT_EQ(Info(), kNone);
            continue;
        }
        // A readable movie shows its path first, followed by the four header values.
        std::vector<std::string> expected{c.path};
        expected.insert(expected.end(), c.shown.begin(), c.shown.end());
        EXPECT_EQ(Info(), expected);
    }
}

TEST_F(FilesPaneTest, WithoutARecordNothingCanBeEdited) {
    const char* editable[] = {"bBrw", "lvFl", "bAfl", "bAfd"};
    for (const char* sig : editable)
        EXPECT_TRUE(Enabled(sig)) << sig;
    EXPECT_FALSE(Enabled("bRem")); // nothing selected
    EXPECT_FALSE(Enabled("bRma")); // nothing listed

    // The pane is given a listed, selected entry and a bound movie before it loses its record.
    // This shows that clearing it empties all of that, not just an idle pane.
    AddFiles({"x.txt"});
    ClickRow(0);
    record->swf.Assign((kCorpus + "/DoAction-CS6.swf").c_str());
    pane.SetData(nullptr);
    for (const char* sig : editable)
        EXPECT_FALSE(Enabled(sig)) << sig;
    EXPECT_FALSE(Enabled("bRem"));
    EXPECT_FALSE(Enabled("bRma"));
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(Info(), kNone);
}

// Choosing the movie: one step when the window gets another movie, and the main window hears of
// it; a cancelled panel or a file that is no movie changes nothing.
TEST_F(FilesPaneTest, ChoosingAMovieBindsItOnce) {
    const std::string movie = kCorpus + "/DoAction-CS6.swf";
    const std::string text = Write("notes.swf", "no movie");
    struct Case {
        const char* name;
        std::string chosen;
        size_t steps;
        size_t recent;
        std::string bound;
    };
    // The cases build on each other. Binding the same movie again adds no undo step but still
    // counts as a recent movie and refreshes the window panes. A file that is not a movie leaves
    // the earlier binding in place.
    const Case cases[] = {
        {"cancelled", "", 0, 0, ""},
        {"not a movie", text, 0, 0, ""},
        {"a movie", movie, 1, 1, movie},
        {"the same movie again", movie, 1, 2, movie},
        {"not a movie after one", text, 1, 2, movie},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.chosenSwf = c.chosen;
        Click("bBrw");
        EXPECT_EQ(host.steps.size(), c.steps);
        EXPECT_EQ(host.recentSwf.size(), c.recent);
        // Each movie that is accepted refreshes the window panes once, so this count follows the
        // recent list.
        EXPECT_EQ(host.windowPaneRefreshes, int(c.recent));
        EXPECT_EQ(record->swf.text, c.bound);
        if (c.bound.empty())
            EXPECT_EQ(Info(), kNone);
        else
            EXPECT_EQ(Info(), (std::vector<std::string>{movie, "550", "400", "24.0 fps", "5"}));
    }
    EXPECT_EQ(record->window_width, 550); // the window took the movie's size
}

TEST_F(FilesPaneTest, FilesChosenTogetherAreAddedInNameOrderAsOneStep) {
    AddFiles({"b.txt", "A.txt", "c.txt"});
    EXPECT_EQ(Names(), (std::vector<std::string>{"A.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"File", "File", "File"}));
    // The record keeps the entries in the same name order as the list, not in the order they were
    // chosen.
    ASSERT_EQ(record->more_files.paths.size(), 3u);
    EXPECT_EQ(record->more_files.paths[0]->text, dir.str() + "/A.txt");
    EXPECT_EQ(host.steps.size(), 1u);
    EXPECT_TRUE(Enabled("bRma"));
    const tb::FilePanelRequest& request = harness.FilePanels().back();
    EXPECT_EQ(request.mode, tb::FilePanelMode::Open);
    EXPECT_TRUE(request.allowMultiple);

    // The selection stays on its row; the same file again is a new entry.
    ClickRow(1);
    AddFiles({"A.txt"});
    EXPECT_EQ(Names().size(), 4u);
    EXPECT_EQ(List().GetSelectedItem(), 1);
    EXPECT_TRUE(Enabled("bRem"));
    EXPECT_EQ(host.steps.size(), 2u);

    // A cancelled panel on either add button leaves both the list and the undo steps as they were.
    harness.CancelFilePanel();
    Click("bAfl");
    harness.CancelFilePanel();
    Click("bAfd");
    EXPECT_EQ(host.steps.size(), 2u);
    EXPECT_EQ(Names().size(), 4u);
}

TEST_F(FilesPaneTest, FoldersAreListedAsFoldersWhileTheyExist) {
    const std::string folder = dir.str() + "/assets/";
    std::filesystem::create_directories(folder);
    AnswerPanel({folder});
    Click("bAfd");
    // The trailing separator in the chosen path does not reach the list, which shows just
    // "assets".
    EXPECT_EQ(harness.FilePanels().back().mode, tb::FilePanelMode::ChooseFolder);
    EXPECT_EQ(Names(), (std::vector<std::string>{"assets"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Folder"}));
    EXPECT_EQ(host.steps.size(), 1u);

    // The kind comes from the disk each time the pane is filled. Once the folder is gone, the same
    // entry shows as "File".
    std::filesystem::remove(folder);
    pane.SetData(record);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"File"}));
}

// Removing the selected entry selects the one before it; removing the first leaves none.
TEST_F(FilesPaneTest, RemovingSelectsThePreviousEntry) {
    struct Case {
        int selected;
        std::vector<std::string> left;
        int selectedAfter;
    };
    const Case cases[] = {
        {0, {"b.txt", "c.txt"}, -1},
        {1, {"a.txt", "c.txt"}, 0},
        {2, {"a.txt", "b.txt"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        (void)record->ClearMoreFiles();
        pane.SetData(record);
        AddFiles({"a.txt", "b.txt", "c.txt"});
        // Only the removal's step should be counted, not the step from adding the entries.
        host.steps.clear();
        ClickRow(c.selected);
        EXPECT_TRUE(Enabled("bRem"));
        Click("bRem");
        EXPECT_EQ(Names(), c.left);
        EXPECT_EQ(List().GetSelectedItem(), c.selectedAfter);
        EXPECT_EQ(Enabled("bRem"), c.selectedAfter >= 0);
        EXPECT_EQ(host.steps.size(), 1u);
    }

    // The count of two is the removal from the last case (the steps were cleared at its start)
    // plus this one "remove all" step.
    Click("bRma");
    EXPECT_TRUE(Names().empty());
    EXPECT_TRUE(record->more_files.paths.empty());
    EXPECT_FALSE(Enabled("bRem"));
    EXPECT_FALSE(Enabled("bRma"));
    EXPECT_EQ(host.steps.size(), 2u);
}

} // namespace
} // namespace zr::vintrel_test
