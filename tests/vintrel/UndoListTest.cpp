// The undo history: steps in memory (whole-project copies and the steps that keep what one edit
// changed), the cursor, the saved state, and the edit protocol that makes one step per effective
// edit.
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
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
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

using ProjectEdit = std::function<void(CZR_VistrobeDataList&)>;
// An edit through the step it takes of its own; answers whether a step was pushed.
using OwnEdit = std::function<bool(FakeEditHost&)>;

CZR_VistrobeData* WindowAt(CZR_VistrobeDataList& project, size_t index) {
    return index == 0 ? project.main_data.get() : project.main_data->sub_data.at(index - 1).get();
}

// Two projects alike: one edited with steps that copy the whole project, the other with the
// steps each edit takes of its own (the outputs, one window, the sub-windows added or removed).
class OwnStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (FakeEditHost* host : {&whole, &own}) {
            CZR_VistrobeDataList& project = host->project;
            project.SetProjectName("Harbour");
            for (const char* name : {"Intro", "Credits", "Finale"})
                project.AddSubWindow()->SetWindowName(name);
            // What a removed window must bring back: its extra files and a window of its own.
            CZR_VistrobeData* credits = project.main_data->sub_data[1].get();
            ASSERT_TRUE(credits->AddMoreFile(CZR_Path("/tmp/credits.txt")));
            credits->AddSubWindow()->SetWindowName("Roll");
            ASSERT_TRUE(project.SetCurrentData(credits));
        }
    }
    // The edit done both ways, each step pushed on its own history; the own step copies no
    // project unless `copies`.
    void Edit(const ProjectEdit& edit, const OwnEdit& ownEdit, bool copies = false) {
        // The whole copy is taken before the edit, whether or not the model counts the change
        // (adding and removing windows count none).
        auto step = std::make_unique<CZR_UndoSnapshot>(&whole.project);
        edit(whole.project);
        wholeList.Push(std::move(step));
        const int64_t before = CZR_UndoSnapshot::CopiesTaken();
        ASSERT_TRUE(ownEdit(own));
        EXPECT_EQ(CZR_UndoSnapshot::CopiesTaken() != before, copies);
        for (auto& ownStep : own.steps)
            ownList.Push(std::move(ownStep));
        own.steps.clear();
    }
    // A change that makes no step, done to both.
    void Outside(const ProjectEdit& change) {
        change(whole.project);
        change(own.project);
    }
    void Undo() {
        wholeList.Undo();
        ownList.Undo();
    }
    void Redo() {
        wholeList.Redo();
        ownList.Redo();
    }
    void ExpectAlike(const std::string& expected) {
        const std::string text = ProjectText(own.project);
        EXPECT_EQ(text, ProjectText(whole.project));
        EXPECT_EQ(text, expected);
        ExpectTreeLinked();
    }
    // Every record of the own project below the record that holds it.
    void ExpectTreeLinked() {
        CZR_VistrobeData* main = own.project.main_data.get();
        for (const auto& sub : main->sub_data) {
            EXPECT_EQ(sub->parent, main);
            for (const auto& below : sub->sub_data)
                EXPECT_EQ(below->parent, sub.get());
        }
    }
    // The edit done both ways, undone and redone: each state alike on both sides, byte for byte
    // as saved. Answers the state before the edit.
    std::string ExpectUndoneAndRedone(const std::function<void()>& edit) {
        const std::string before = ProjectText(own.project);
        edit();
        const std::string after = ProjectText(own.project);
        EXPECT_NE(after, before);
        ExpectAlike(after);
        Undo();
        ExpectAlike(before);
        Redo();
        ExpectAlike(after);
        return before;
    }
    void ExpectHistoriesAlike() {
        EXPECT_EQ(ownList.CanUndo(), wholeList.CanUndo());
        EXPECT_EQ(ownList.CanRedo(), wholeList.CanRedo());
        EXPECT_EQ(ownList.IsModified(), wholeList.IsModified());
    }
    void Restart() {
        wholeList.Clear();
        ownList.Clear();
        whole.project.Reset();
        own.project.Reset();
        SetUp();
    }

    FakeEditHost whole;
    FakeEditHost own;
    CZR_UndoList wholeList;
    CZR_UndoList ownList;
};

// The outputs' steps beside whole copies: an edit of the outputs alone takes the outputs' step,
// any other the whole copy on both sides.
class OutputsUndoTest : public OwnStepTest {
protected:
    void Edit(const ProjectEdit& edit, bool outputsAlone) {
        OwnStepTest::Edit(
            edit,
            [&](FakeEditHost& host) {
                const auto apply = [&] { edit(host.project); };
                return outputsAlone ? ZR_RunOutputsEdit(host, apply) : ZR_RunEdit(host, apply);
            },
            !outputsAlone);
    }
};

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
        Restart();
        for (FakeEditHost* host : {&whole, &own}) {
            host->project.SetOutputDefaultFilenames(c.defaultNames);
            // A typed name, which the edits of the other outputs keep.
            if (!c.defaultNames)
                host->project.SetOutputMacIntelFilename("Kept Intel.app");
        }
        ExpectUndoneAndRedone([&] { Edit(c.edit, true); });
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
    std::vector<std::string> states{ProjectText(own.project)};
    for (const Step& step : steps) {
        Edit(step.edit, step.outputsAlone);
        states.push_back(ProjectText(own.project));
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

// An edit of one window's settings through its own step.
OwnEdit InWindow(size_t index, const std::function<void(CZR_VistrobeData&)>& change) {
    return [=](FakeEditHost& host) {
        CZR_VistrobeData* window = WindowAt(host.project, index);
        return ZR_RunWindowEdit(host, window, [&] { change(*window); });
    };
}
ProjectEdit OfWindow(size_t index, const std::function<void(CZR_VistrobeData&)>& change) {
    return [=](CZR_VistrobeDataList& project) { change(*WindowAt(project, index)); };
}

// Each edit kind through its own step beside the whole copy: the project after the edit, after
// Undo, after Redo and after Undo again is the same, byte for byte as saved, current window
// included; then the panes' selection after the step (as Add selects the new window) is what
// Undo and Redo give back.
TEST_F(OwnStepTest, EachEditKindUndoneAndRedoneLeavesWhatTheWholeCopyLeaves) {
    using Window = CZR_VistrobeData;
    struct Case {
        const char* name;
        ProjectEdit edit;
        OwnEdit own;
        ProjectEdit select; // the selection the pane makes after the step, outside it
        bool copies = false;
    };
    const auto renameCredits = [](Window& w) { w.SetWindowName("Rolling"); };
    const auto moveIntro = [](Window& w) {
        w.SetWindowX(w.window_x + 7);
        w.SetFlashQuality(Window::kQualityLow);
        w.SetWindowSize(Window::kSizeCustom);
    };
    const auto retitleMain = [](Window& w) { w.SetWindowTitle("Harbour Lights"); };
    const auto filesOfFinale = [](Window& w) {
        ASSERT_TRUE(w.AddMoreFile(CZR_Path("/tmp/finale-a.txt")));
        ASSERT_TRUE(w.AddMoreFile(CZR_Path("/tmp/finale-b.txt")));
    };
    const auto clearCredits = [](Window& w) { ASSERT_TRUE(w.ClearMoreFiles()); };
    const auto maskCredits = [](Window& w) {
        ASSERT_TRUE(w.SetWindowMask(CZR_Path("/tmp/mask.png")));
        w.SetWindowType(Window::kTypeMask);
    };
    const auto selectLast = [](CZR_VistrobeDataList& p) {
        ASSERT_TRUE(p.SetCurrentData(p.main_data->sub_data.back().get()));
    };
    const auto selectMain = [](CZR_VistrobeDataList& p) {
        ASSERT_TRUE(p.SetCurrentData(p.main_data.get()));
    };
    const auto removeAt = [](size_t index) {
        return std::make_pair(
            ProjectEdit([index](auto& p) { ASSERT_TRUE(p.DeleteSubWindow(WindowAt(p, index))); }),
            OwnEdit([index](FakeEditHost& h) {
                return ZR_RemoveSubWindow(h, WindowAt(h.project, index));
            }));
    };
    const auto [removeFirst, ownRemoveFirst] = removeAt(1);
    const auto [removeCurrent, ownRemoveCurrent] = removeAt(2);
    const auto [removeLast, ownRemoveLast] = removeAt(3);
    const Case cases[] = {
        {"a target's check box",
         [](auto& p) { p.SetOutputMacPpc(true); },
         [](FakeEditHost& h) {
             return ZR_RunOutputsEdit(h, [&] { h.project.SetOutputMacPpc(true); });
         },
         {}},
        {"the current window renamed", OfWindow(2, renameCredits), InWindow(2, renameCredits), {}},
        {"another window's place, quality and size",
         OfWindow(1, moveIntro),
         InWindow(1, moveIntro),
         {}},
        {"the main window's title", OfWindow(0, retitleMain), InWindow(0, retitleMain), {}},
        {"extra files added", OfWindow(3, filesOfFinale), InWindow(3, filesOfFinale), {}},
        {"extra files cleared", OfWindow(2, clearCredits), InWindow(2, clearCredits), {}},
        {"a mask chosen", OfWindow(2, maskCredits), InWindow(2, maskCredits), {}},
        {"a window below a sub-window, kept with the whole project",
         [](auto& p) { p.main_data->sub_data[1]->sub_data[0]->SetWindowName("Scroll"); },
         [](FakeEditHost& h) {
             CZR_VistrobeData* below = h.project.main_data->sub_data[1]->sub_data[0].get();
             return ZR_RunWindowEdit(h, below, [&] { below->SetWindowName("Scroll"); });
         },
         {},
         true},
        {"a window added and selected",
         [](auto& p) { p.AddSubWindow()->SetWindowName("SubWindow"); },
         [](FakeEditHost& h) { return ZR_AddSubWindow(h, "SubWindow") != nullptr; }, selectLast},
        {"the first sub-window removed", removeFirst, ownRemoveFirst, selectMain},
        {"the current window removed", removeCurrent, ownRemoveCurrent,
         [](auto& p) { ASSERT_TRUE(p.SetCurrentData(WindowAt(p, 1))); }},
        {"the last sub-window removed", removeLast, ownRemoveLast, selectLast},
        {"every sub-window removed", [](auto& p) { ASSERT_TRUE(p.DeleteAllSubWindows()); },
         [](FakeEditHost& h) { return ZR_RemoveAllSubWindows(h); }, selectMain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        const std::string before = ExpectUndoneAndRedone([&] { Edit(c.edit, c.own, c.copies); });
        const std::string after = ProjectText(own.project);
        Undo();
        ExpectAlike(before);
        if (!c.select)
            continue;
        Redo();
        Outside(c.select);
        const std::string selected = ProjectText(own.project);
        ASSERT_NE(selected, after);
        Undo();
        ExpectAlike(before);
        Redo();
        ExpectAlike(selected);
    }
}

// Edits that would change nothing make no step and take no copy; nor does a removal of a window
// that is not a sub-window of the project.
TEST_F(OwnStepTest, EditsThatChangeNothingLeaveNoTrace) {
    const int64_t copies = CZR_UndoSnapshot::CopiesTaken();
    CZR_VistrobeDataList& project = own.project;
    CZR_VistrobeData* intro = WindowAt(project, 1);
    EXPECT_FALSE(ZR_RunWindowEdit(own, intro, [&] { intro->SetWindowName("Intro"); }));
    EXPECT_FALSE(ZR_RemoveSubWindow(own, project.main_data.get()));
    EXPECT_FALSE(ZR_RemoveSubWindow(own, project.main_data->sub_data[1]->sub_data[0].get()));
    EXPECT_FALSE(ZR_RemoveSubWindow(own, nullptr));
    EXPECT_TRUE(own.steps.empty());
    EXPECT_EQ(CZR_UndoSnapshot::CopiesTaken(), copies);
    EXPECT_EQ(project.main_data->sub_data.size(), 3u);
    ASSERT_TRUE(ZR_RemoveAllSubWindows(own));
    EXPECT_FALSE(ZR_RemoveAllSubWindows(own));
    EXPECT_EQ(own.steps.size(), 1u);
}

// What the random edits below change, read from the model: each window's name, title, place,
// size and extra files, the current window and a target's file name.
std::string Summary(CZR_VistrobeDataList& project) {
    std::ostringstream out;
    out << project.IndexOfData(project.current_data) << ' ' << project.output_macppc_filename;
    const auto window = [&out](const CZR_VistrobeData& w) {
        out << '\n'
            << w.window_name << ' ' << w.window_title << ' ' << w.window_y << ' ' << w.window_size
            << ' ' << w.window_width << ' ' << w.more_files.paths.size() << ' '
            << w.sub_data.size();
    };
    window(*project.main_data);
    for (const auto& sub : project.main_data->sub_data)
        window(*sub);
    return out.str();
}

// Seeded histories of every edit kind, undos, redos, saves and selections, on a short history
// whose oldest steps fall off: after each action the project with its own steps is the project
// with whole copies for the window edits (and the outputs' step for the outputs, as before), and
// the two histories answer alike.
TEST_F(OwnStepTest, RandomHistoriesWalkThroughTheStatesOfWholeCopies) {
    enum Action { Settings, Rename, Add, Remove, RemoveAll, Outputs, Undo_, Redo_, Save, Select };
    // Weights of the actions, in the order above.
    const std::vector<int> weights{6, 3, 3, 2, 1, 2, 6, 4, 1, 2};
    for (const uint32_t seed : {1u, 7u, 42u, 2026u}) {
        SCOPED_TRACE(seed);
        Restart();
        Outside([](auto& p) { p.SetOutputDefaultFilenames(false); });
        wholeList.SetCapacity(4);
        ownList.SetCapacity(4);
        std::mt19937 random(seed);
        std::discrete_distribution<int> pick(weights.begin(), weights.end());
        const auto any = [&](size_t count) {
            return std::uniform_int_distribution<size_t>(0, count - 1)(random);
        };
        int n = 0; // values never repeat, so each edit changes the project
        for (int turn = 0; turn < 250; ++turn) {
            const size_t windows = own.project.main_data->sub_data.size() + 1;
            const size_t window = any(windows);
            const std::string text = std::to_string(++n);
            switch (Action(pick(random))) {
            case Settings: {
                const auto change = [n, kind = any(4), text](CZR_VistrobeData& w) {
                    if (kind == 0)
                        w.SetWindowTitle(("T" + text).c_str());
                    else if (kind == 1)
                        w.SetWindowY(100000 + n);
                    else if (kind == 2)
                        w.SetWindowSize((w.window_size + 1) % 3);
                    else
                        ASSERT_TRUE(w.AddMoreFile(CZR_Path(("/tmp/f" + text).c_str())));
                };
                Edit(OfWindow(window, change), InWindow(window, change));
                break;
            }
            case Rename: {
                const auto change = [text](CZR_VistrobeData& w) {
                    w.SetWindowName(("W" + text).c_str());
                };
                Edit(OfWindow(window, change), InWindow(window, change));
                break;
            }
            case Add:
                Edit([](auto& p) { p.AddSubWindow()->SetWindowName("SubWindow"); },
                     [](FakeEditHost& h) { return ZR_AddSubWindow(h, "SubWindow") != nullptr; });
                break;
            case Remove:
                if (window == 0)
                    continue;
                Edit([window](auto& p) { ASSERT_TRUE(p.DeleteSubWindow(WindowAt(p, window))); },
                     [window](FakeEditHost& h) {
                         return ZR_RemoveSubWindow(h, WindowAt(h.project, window));
                     });
                break;
            case RemoveAll:
                if (windows == 1)
                    continue;
                Edit([](auto& p) { ASSERT_TRUE(p.DeleteAllSubWindows()); },
                     [](FakeEditHost& h) { return ZR_RemoveAllSubWindows(h); });
                break;
            case Outputs:
                // The outputs' step on both sides: it keeps the selection, as it did before.
                for (FakeEditHost* host : {&whole, &own}) {
                    ASSERT_TRUE(ZR_RunOutputsEdit(*host, [&] {
                        host->project.SetOutputMacPpcFilename(("P" + text + ".app").c_str());
                    }));
                    (host == &whole ? wholeList : ownList).Push(std::move(host->steps.back()));
                    host->steps.clear();
                }
                break;
            case Undo_:
                Undo();
                break;
            case Redo_:
                Redo();
                break;
            case Save:
                wholeList.MarkSaved();
                ownList.MarkSaved();
                break;
            case Select:
                Outside([window](auto& p) { ASSERT_TRUE(p.SetCurrentData(WindowAt(p, window))); });
                break;
            }
            SCOPED_TRACE(turn);
            EXPECT_EQ(Summary(own.project), Summary(whole.project));
            ExpectTreeLinked();
            ExpectHistoriesAlike();
            // Byte for byte as saved now and then: each save syncs a file.
            if (turn % 50 == 0)
                ExpectAlike(ProjectText(whole.project));
            if (HasFailure())
                return;
        }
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
