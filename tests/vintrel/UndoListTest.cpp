// The undo history: whole-project copies in memory, the cursor, the saved state, and the edit
// protocol that makes one step per effective edit.
#include "authoring/ZR_EditHost.h"
#include "authoring/ZR_MainDialog.h"
#include "authoring/ZR_UndoList.h"
#include "foundation/ZR_SpecialFolders.h"
#include "foundation/ZR_XmlWriter.h"
#include "tests/vintrel/FakeEditHost.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <vector>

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

// The project as its file holds it, current window included.
std::string ProjectText(CZR_VistrobeDataList& project) {
    const fs::path file = fs::temp_directory_path() / "undo-compare.vntl";
    CZR_XmlWriter writer;
    if (!writer.Open(CZR_Path(file.c_str()), CZR_XmlWriterOptions(), true) ||
        !ZR_WriteProjectRoot(writer, project) || !writer.Close())
        return "(not written)";
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Two projects alike: one edited with steps that copy the whole project, the other with the
// steps an edit of the outputs alone takes.
class OutputsUndoTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (FakeEditHost* host : {&whole, &outputs}) {
            CZR_VistrobeDataList& project = host->project;
            project.SetProjectName("Harbour");
            for (const char* name : {"Intro", "Credits"})
                project.AddSubWindow()->SetWindowName(name);
            ASSERT_TRUE(project.SetCurrentData(project.main_data->sub_data[1].get()));
        }
    }
    // The edit done both ways, each step pushed on its own history.
    void Edit(const std::function<void(CZR_VistrobeDataList&)>& edit, bool outputsAlone) {
        ASSERT_TRUE(ZR_RunEdit(whole, [&] { edit(whole.project); }));
        const int64_t copies = CZR_UndoSnapshot::CopiesTaken();
        if (outputsAlone)
            ASSERT_TRUE(ZR_RunOutputsEdit(outputs, [&] { edit(outputs.project); }));
        else
            ASSERT_TRUE(ZR_RunEdit(outputs, [&] { edit(outputs.project); }));
        // The windows are not copied for an edit of the outputs.
        EXPECT_EQ(CZR_UndoSnapshot::CopiesTaken() == copies, outputsAlone);
        for (FakeEditHost* host : {&whole, &outputs}) {
            for (auto& step : host->steps)
                (host == &whole ? wholeList : outputsList).Push(std::move(step));
            host->steps.clear();
        }
    }
    void Undo() {
        wholeList.Undo();
        outputsList.Undo();
    }
    void Redo() {
        wholeList.Redo();
        outputsList.Redo();
    }
    void ExpectAlike(const std::string& expected) {
        const std::string text = ProjectText(outputs.project);
        EXPECT_EQ(text, ProjectText(whole.project));
        EXPECT_EQ(text, expected);
    }

    FakeEditHost whole;
    FakeEditHost outputs;
    CZR_UndoList wholeList;
    CZR_UndoList outputsList;
};

using ProjectEdit = std::function<void(CZR_VistrobeDataList&)>;

TEST_F(OutputsUndoTest, EachOutputEditUndoneAndRedoneLeavesWhatTheWholeCopyLeaves) {
    struct Case {
        const char* name;
        bool defaultNames; // the names derived from the project's name before the edit
        ProjectEdit edit;
    };
    const Case cases[] = {
        {"a target's check box", true, [](auto& p) { p.SetOutputMacPpc(!p.output_macppc); }},
        {"every target and icon check box", false,
         [](auto& p) {
             p.SetOutputMacIntel(!p.output_macintel);
             p.SetOutputMacUniversal(!p.output_macuniversal);
             p.SetOutputMacAppIcon(!p.output_mac_appicon);
             p.SetOutputWin(!p.output_win);
             p.SetOutputWinAppIcon(!p.output_win_appicon);
             p.SetOutputLinux(!p.output_linux);
             p.SetOutputLinuxAppIcon(!p.output_linux_appicon);
         }},
        {"typed file names", false,
         [](auto& p) {
             p.SetOutputMacPpcFilename("Typed PPC.app");
             p.SetOutputMacUniversalFilename("Typed.app");
         }},
        {"default names turned on", false, [](auto& p) { p.SetOutputDefaultFilenames(true); }},
        {"default names turned off", true, [](auto& p) { p.SetOutputDefaultFilenames(false); }},
        {"the output folder", true, [](auto& p) { p.SetOutputFolder(CZR_Path("/tmp/elsewhere")); }},
        {"an icon", false,
         [](auto& p) { (void)p.SetMacAppIconPath(CZR_Path("/tmp/harbour.icns")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wholeList.Clear();
        outputsList.Clear();
        whole.project.Reset();
        outputs.project.Reset();
        SetUp();
        for (FakeEditHost* host : {&whole, &outputs}) {
            host->project.SetOutputDefaultFilenames(c.defaultNames);
            // A typed name, which the edits of the other outputs keep.
            if (!c.defaultNames)
                host->project.SetOutputMacIntelFilename("Kept Intel.app");
        }
        const std::string before = ProjectText(outputs.project);
        Edit(c.edit, true);
        const std::string after = ProjectText(outputs.project);
        ASSERT_NE(after, before);
        ExpectAlike(after);
        Undo();
        ExpectAlike(before);
        Redo();
        ExpectAlike(after);
    }
}

// Steps of the outputs alone between steps of the whole project: the history walked back and
// forth gives each state the whole copies give, windows, outputs and current window.
TEST_F(OutputsUndoTest, AHistoryMixingBothStepsWalksThroughTheSameStates) {
    struct Step {
        bool outputsAlone;
        ProjectEdit edit;
    };
    const Step steps[] = {
        {true, [](auto& p) { p.SetOutputMacPpc(!p.output_macppc); }},
        {false,
         [](auto& p) {
             p.main_data->sub_data[0]->SetWindowName("Opening");
             (void)p.SetCurrentData(p.main_data.get());
         }},
        {true, [](auto& p) { p.SetOutputDefaultFilenames(!p.output_default_filenames); }},
        {true, [](auto& p) { p.SetOutputMacPpcFilename("Typed.app"); }},
        {false, [](auto& p) { p.main_data->SetWindowTitle("Harbour Lights"); }},
    };
    std::vector<std::string> states{ProjectText(outputs.project)};
    for (const Step& step : steps) {
        Edit(step.edit, step.outputsAlone);
        states.push_back(ProjectText(outputs.project));
        ExpectAlike(states.back());
    }
    for (size_t i = states.size() - 1; i-- > 0;) {
        Undo();
        ExpectAlike(states[i]);
    }
    for (size_t i = 1; i < states.size(); ++i) {
        Redo();
        ExpectAlike(states[i]);
    }
}

TEST_F(UndoListTest, AnEditThatChangesNothingLeavesNoTrace) {
    Edit("same");
    const auto files = SnapshotFiles();
    EXPECT_FALSE(Retitle("same"));
    EXPECT_TRUE(host.steps.empty());
    EXPECT_EQ(SnapshotFiles(), files);
}

} // namespace
