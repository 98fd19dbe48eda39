// The undo history: whole-project copies in memory, the cursor, the saved state, and the edit
// protocol that makes one step per effective edit.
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

// Files an undo step would have left in the work folder.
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
    void SetUp() override { ASSERT_TRUE(ZR_CreateWorkFolder("_vintrel")); }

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
    // Only the step to "a" and the new one are left: no trace of "b" or "c".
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

TEST_F(UndoListTest, ClearForgetsEveryStep) {
    for (int i = 0; i < 5; ++i)
        Edit("t" + std::to_string(i));
    list.Clear();
    EXPECT_FALSE(list.CanUndo());
    EXPECT_FALSE(list.CanRedo());
    EXPECT_EQ(Title(), "t4");
}

// A step holds the whole project as it was, settings the project file does not keep included,
// and gives it back into the same main record, the sub-windows at their places.
TEST_F(UndoListTest, UndoAndRedoGiveBackEverySettingExactly) {
    CZR_VistrobeDataList& project = host.project;
    CZR_VistrobeData* main = project.main_data.get();
    CZR_VistrobeData* first = project.AddSubWindow();
    project.AddSubWindow()->SetWindowName("second");
    first->SetWindowName("first");
    first->native_width = 77;
    ASSERT_TRUE(first->AddMoreFile(CZR_Path("/tmp/kept.txt")));
    ASSERT_TRUE(project.SetCurrentData(first));

    ASSERT_TRUE(ZR_RunEdit(host, [&] {
        first->SetWindowName("renamed");
        first->SetWindowX(first->window_x + 5);
        first->native_width = 88; // not counted, but the copy holds it
        ASSERT_TRUE(first->ClearMoreFiles());
        project.SetOutputMacPpc(!project.output_macppc);
        project.SetOutputFolder(CZR_Path("/tmp/elsewhere"));
        project.main_data->SetWindowTitle("retitled");
        ASSERT_TRUE(project.SetCurrentData(main));
    }));
    Drain();
    const bool ppc = project.output_macppc;
    list.Undo();
    ASSERT_EQ(project.main_data.get(), main);
    ASSERT_EQ(main->sub_data.size(), 2u);
    CZR_VistrobeData* back = main->sub_data[0].get();
    EXPECT_EQ(back->parent, main);
    EXPECT_EQ(back->window_name, "first");
    EXPECT_EQ(back->native_width, 77);
    ASSERT_EQ(back->more_files.paths.size(), 1u);
    EXPECT_EQ(back->more_files.paths[0]->text, "/tmp/kept.txt");
    EXPECT_EQ(main->sub_data[1]->window_name, "second");
    EXPECT_EQ(project.output_macppc, !ppc);
    EXPECT_NE(project.output_folder.text, "/tmp/elsewhere");
    EXPECT_EQ(main->window_title, "Window");
    EXPECT_EQ(project.current_data, back);

    list.Redo();
    CZR_VistrobeData* again = main->sub_data[0].get();
    EXPECT_EQ(again->parent, main);
    EXPECT_EQ(again->window_name, "renamed");
    EXPECT_EQ(again->native_width, 88);
    EXPECT_TRUE(again->more_files.paths.empty());
    EXPECT_EQ(project.output_macppc, ppc);
    EXPECT_EQ(project.output_folder.text, "/tmp/elsewhere");
    EXPECT_EQ(main->window_title, "retitled");
    EXPECT_EQ(project.current_data, main);
}

// The copy is kept in memory: an edit writes nothing and needs no work folder.
TEST_F(UndoListTest, AnEditWritesNoFileAndNeedsNoWorkFolder) {
    Edit("a");
    EXPECT_TRUE(SnapshotFiles().empty());
    fs::remove_all(WorkFolder());
    Edit("b");
    EXPECT_EQ(host.modifiedMarks, 0);
    list.Undo();
    EXPECT_EQ(Title(), "a");
    list.Redo();
    EXPECT_EQ(Title(), "b");
    fs::create_directories(WorkFolder());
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

} // namespace
