// The undo history: whole-project snapshots in the work folder, the cursor, the saved state,
// and the edit protocol that makes one step per effective edit.
#include "authoring/ZR_EditHost.h"
#include "authoring/ZR_UndoList.h"
#include "foundation/ZR_SpecialFolders.h"
#include "tests/vintrel/FakeEditHost.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using zr::vintrel_test::FakeEditHost;

fs::path WorkFolder() {
    CZR_Path folder;
    ZR_PathInTempFolder(folder, "", true);
    return folder.c_str();
}

std::set<std::string> SnapshotFiles() {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(WorkFolder(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("_undo", 0) == 0 || name.rfind("_redo", 0) == 0)
            names.insert(name);
    }
    return names;
}

class UndoListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ZR_CreateWorkFolder("_vintrel"));
        DeleteUndoFiles();
    }
    void TearDown() override { DeleteUndoFiles(); }

    std::string Title() { return host.project.main_data->window_title; }
    // One edit through the protocol: the main window's title.
    bool Retitle(const std::string& title) {
        return ZR_RunEdit(host, [&] { host.project.main_data->SetWindowTitle(title.c_str()); });
    }
    // The steps the fake host collected, moved into a real history.
    void Drain() {
        for (auto& step : host.steps)
            list.Push(std::move(step));
        host.steps.clear();
    }
    void Edit(const std::string& title) {
        ASSERT_TRUE(Retitle(title));
        Drain();
    }

    FakeEditHost host;
    CZR_UndoList list;
};

TEST_F(UndoListTest, SixEditsKeepFiveStepsAndUndoWalksBackToTheFirstEdit) {
    for (int i = 1; i <= 6; ++i)
        Edit("t" + std::to_string(i));
    EXPECT_FALSE(list.CanRedo());
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(list.CanUndo());
        list.Undo();
    }
    EXPECT_EQ(Title(), "t1");
    EXPECT_FALSE(list.CanUndo());
    list.Undo();
    EXPECT_EQ(Title(), "t1");
    EXPECT_EQ(SnapshotFiles().size(), 10u);
    for (int i = 0; i < 5; ++i)
        list.Redo();
    EXPECT_EQ(Title(), "t6");
    EXPECT_FALSE(list.CanRedo());
}

TEST_F(UndoListTest, ANewEditDropsTheUndoneSteps) {
    Edit("a");
    Edit("b");
    Edit("c");
    list.Undo();
    list.Undo();
    ASSERT_EQ(Title(), "a");
    Edit("d");
    EXPECT_FALSE(list.CanRedo());
    // Only the step to "a" and the new one are left: their four files, no trace of "b" or "c".
    EXPECT_EQ(SnapshotFiles().size(), 4u);
    list.Undo();
    EXPECT_EQ(Title(), "a");
    list.Undo();
    EXPECT_NE(Title(), "a");
    EXPECT_FALSE(list.CanUndo());
    list.Redo();
    list.Redo();
    EXPECT_EQ(Title(), "d");
}

TEST_F(UndoListTest, ModifiedFollowsTheSavedState) {
    struct Case {
        const char* script; // e: edit, u: undo, r: redo, s: save, c: clear
        bool modified;
    };
    const Case cases[] = {
        {"", false},     {"e", true},      {"es", false},      {"esu", true},
        {"esur", false}, {"eeseu", false}, {"eu", false},      {"eur", true},
        {"eusr", true},  {"esue", true},   {"eeeeees", false}, {"seeeeeeuuuuu", true},
        {"eec", false},
    };
    int n = 0; // titles never repeat, so every edit changes the project
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        list.Clear();
        for (const char* p = c.script; *p; ++p) {
            switch (*p) {
            case 'e':
                Edit("x" + std::to_string(++n));
                break;
            case 'u':
                list.Undo();
                break;
            case 'r':
                list.Redo();
                break;
            case 's':
                list.MarkSaved();
                break;
            case 'c':
                list.Clear();
                break;
            }
        }
        EXPECT_EQ(list.IsModified(), c.modified);
    }
}

TEST_F(UndoListTest, ClearDeletesEveryFile) {
    for (int i = 0; i < 5; ++i)
        Edit("t" + std::to_string(i));
    ASSERT_EQ(SnapshotFiles().size(), 10u);
    list.Clear();
    EXPECT_TRUE(SnapshotFiles().empty());
    EXPECT_FALSE(list.CanUndo());
    EXPECT_FALSE(list.CanRedo());
}

TEST_F(UndoListTest, AMissingSnapshotLeavesTheProjectAndMovesTheCursor) {
    Edit("a");
    Edit("b");
    for (const std::string& name : SnapshotFiles())
        fs::remove(WorkFolder() / name);
    list.Undo();
    EXPECT_EQ(Title(), "b");
    EXPECT_TRUE(list.CanUndo());
    EXPECT_TRUE(list.CanRedo());
}

TEST_F(UndoListTest, BackToBackSnapshotsHaveTheirOwnFiles) {
    for (int i = 0; i < 5; ++i)
        Edit("t" + std::to_string(i));
    EXPECT_EQ(SnapshotFiles().size(), 10u);
}

TEST_F(UndoListTest, TheProjectNameSurvivesUndoAndRedo) {
    host.project.output_default_filenames = true;
    host.project.SetProjectName("Journey");
    const std::string derived = host.project.output_macppc_filename;
    Edit("a");
    list.Undo();
    EXPECT_EQ(host.project.project_name, "Journey");
    list.Redo();
    EXPECT_EQ(host.project.project_name, "Journey");
    EXPECT_EQ(host.project.output_macppc_filename, derived);
}

TEST_F(UndoListTest, AnEditThatChangesNothingLeavesNoTrace) {
    Edit("same");
    const auto files = SnapshotFiles();
    EXPECT_FALSE(Retitle("same"));
    EXPECT_TRUE(host.steps.empty());
    EXPECT_EQ(SnapshotFiles(), files);
}

TEST_F(UndoListTest, ASnapshotThatCannotBeWrittenIsNotPushedButTheEditIsKept) {
    fs::remove_all(WorkFolder());
    EXPECT_FALSE(Retitle("lost copy"));
    EXPECT_TRUE(host.steps.empty());
    EXPECT_EQ(host.modifiedMarks, 1);
    EXPECT_EQ(Title(), "lost copy");
    fs::create_directories(WorkFolder());
}

} // namespace
