/*
 * Tests for the project object that owns a main window record, its direct sub-windows and the
 * build output settings. They check how a new project starts and what Reset and each setter add to
 * the change counter. That counter is static on CZR_VistrobeData and shared by every record, so
 * each counting test zeroes it right before the step it measures. The tests also cover default
 * output file names derived from the project name, joining the folder with those names, selection
 * by index or record, lookup by name, and deleting or exchanging sub-windows.
 */
#include "projector_model/ZR_VistrobeDataList.h"

#include "foundation/ZR_SpecialFolders.h"
#include <functional>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using D = CZR_VistrobeData;
using L = CZR_VistrobeDataList;

// The five output file names gathered in one value, so ExpectNames can check them all against a
// single base name.
struct Names {
    std::string ppc, intel, universal, win, linux;
};

Names NamesOf(const L& project) {
    return {project.output_macppc_filename, project.output_macintel_filename,
            project.output_macuniversal_filename, project.output_win_filename,
            project.output_linux_filename};
}

// Checks the default naming pattern: with base "Demo" the names must be DemoPPC.app,
// DemoIntel.app, Demo.app, Demo.exe and Demorh.
void ExpectNames(const L& project, const std::string& base) {
    const Names names = NamesOf(project);
    EXPECT_EQ(names.ppc, base + "PPC.app");
    EXPECT_EQ(names.intel, base + "Intel.app");
    EXPECT_EQ(names.universal, base + ".app");
    EXPECT_EQ(names.win, base + ".exe");
    EXPECT_EQ(names.linux, base + "rh");
}

// A new project has a visible main window named MainWindow with no parent and no sub-windows, and
// nothing selected. Only the universal Mac output is on, the folder is the desktop, and the
// default names come from "Untitled".
TEST(VistrobeDataList, NewProjectState) {
    L project;
    ASSERT_NE(project.main_data, nullptr);
    const D& main = *project.main_data;
    EXPECT_EQ(main.parent, nullptr);
    EXPECT_EQ(main.window_name, "MainWindow");
    EXPECT_TRUE(main.window_is_visible);
    EXPECT_EQ(main.window_title, "Window");
    EXPECT_TRUE(main.sub_data.empty());
    EXPECT_EQ(project.current_data, nullptr);
    EXPECT_TRUE(project.output_macuniversal);
    EXPECT_FALSE(project.output_macppc);
    EXPECT_FALSE(project.output_macintel);
    EXPECT_FALSE(project.output_mac_appicon);
    EXPECT_FALSE(project.output_win);
    EXPECT_FALSE(project.output_win_appicon);
    EXPECT_FALSE(project.output_linux);
    EXPECT_FALSE(project.output_linux_appicon);
    EXPECT_TRUE(project.output_mac_appicon_path.IsEmpty());
    EXPECT_TRUE(project.output_win_appicon_path.IsEmpty());
    EXPECT_TRUE(project.output_linux_appicon_path.IsEmpty());
    // The folder is compared by text with the desktop folder. The next check makes sure this is
    // not a match between two empty paths.
    EXPECT_EQ(project.output_folder.text, ZR_GetDesktopFolder().text);
    EXPECT_FALSE(project.output_folder.IsEmpty());
    EXPECT_TRUE(project.output_default_filenames);
    EXPECT_EQ(project.project_name, "Untitled");
    EXPECT_EQ(project.element_name, "vistrobe_datalist");
    EXPECT_EQ(project.load_error, 0);
    ExpectNames(project, "Untitled");
}

// The counter is zeroed only after the setup edits, so the expected 2 comes from Reset alone. By
// the test name, those two counts are for restoring the main window's name and visibility.
TEST(VistrobeDataList, ResetCountsTheMainWindowNameAndVisibility) {
    L project;
    project.main_data->window_name = "Other";
    project.main_data->window_is_visible = false;
    project.AddSubWindow();
    // Index 1 selects the sub-window just added. Reset deletes that record, so it must also clear
    // the selection that points at it.
    project.SetCurrentDataIndex(1);
    project.replace_win = true;
    D::ResetChangeCount();
    project.Reset();
    EXPECT_EQ(D::GetChangeCount(false), 2);
    EXPECT_TRUE(project.main_data->sub_data.empty());
    EXPECT_EQ(project.current_data, nullptr);
    EXPECT_TRUE(project.replace_win); // transient: not touched by Reset
}

// Renaming rewrites the default file names without counting a change. An empty name falls back to
// the Untitled names. Once default names are off, renaming leaves the file names as they are.
TEST(VistrobeDataList, ProjectNameDerivesDefaultFileNamesWithoutCounting) {
    L project;
    D::ResetChangeCount();
    project.SetProjectName("Demo");
    ExpectNames(project, "Demo");
    EXPECT_EQ(D::GetChangeCount(false), 0);

    project.SetProjectName("");
    ExpectNames(project, "Untitled");

    project.SetOutputDefaultFilenames(false);
    project.SetProjectName("Other");
    EXPECT_EQ(project.project_name, "Other");
    ExpectNames(project, "Untitled");
    project.SetDefaultFilenames(); // off: the Untitled names
    ExpectNames(project, "Untitled");
}

// Setting default names on when they are already on counts nothing, yet it still rewrites the
// hand-edited Mine.exe as Demo.exe. Each real flip of the flag counts one: off makes it 1 and on
// again makes it 2.
TEST(VistrobeDataList, DefaultFileNamesOnAgainReplacesHandEditedNames) {
    L project;
    project.SetProjectName("Demo");
    project.SetOutputWinFilename("Mine.exe");
    D::ResetChangeCount();
    project.SetOutputDefaultFilenames(true);
    EXPECT_EQ(D::GetChangeCount(false), 0);
    ExpectNames(project, "Demo");
    project.SetOutputDefaultFilenames(false);
    EXPECT_EQ(D::GetChangeCount(false), 1);
    ExpectNames(project, "Demo");
    project.SetOutputDefaultFilenames(true);
    EXPECT_EQ(D::GetChangeCount(false), 2);
}

// One counting case: a named action run on a fresh project, and the number of counted changes it
// must leave behind.
struct ListCountCase {
    const char* name;
    std::function<void(L&)> act;
    int32_t delta;
};

// Taken together, the cases show the comparison rules. The folder and icon paths compare without
// regard to case. Output file names compare with case. A setter given the value already held
// counts nothing. Replace flags, project names and sub-window edits never count.
TEST(VistrobeDataList, SettersCountOnlyEffectiveChanges) {
    const std::vector<ListCountCase> cases = {
        {"folder same in another case",
         [](L& p) {
             // The direct assignment bypasses the setter and is not counted. The setter then gets
             // the same folder in other letter case and counts 0.
             p.output_folder = CZR_Path("/a/Out/"), p.SetOutputFolder(CZR_Path("/A/out/"));
         },
         0},
        {"folder other", [](L& p) { p.SetOutputFolder(CZR_Path("/elsewhere/")); }, 1},
        {"mac icon",
         [](L& p) { p.SetMacAppIconPath(CZR_Path("")), p.SetMacAppIconPath(CZR_Path("/i.icns")); },
         1},
        {"win icon",
         [](L& p) {
             // The first call counts because the icon path starts empty. "/I.ICO" then matches
             // "/i.ico" ignoring case and adds nothing.
             p.SetWinAppIconPath(CZR_Path("/i.ico")), p.SetWinAppIconPath(CZR_Path("/I.ICO"));
         },
         1},
        {"linux icon", [](L& p) { p.SetLinuxAppIconPath(CZR_Path("/i.png")); }, 1},
        {"mac icon flag", [](L& p) { p.SetOutputMacAppIcon(false), p.SetOutputMacAppIcon(true); },
         1},
        {"ppc", [](L& p) { p.SetOutputMacPpc(false), p.SetOutputMacPpc(true); }, 1},
        {"intel", [](L& p) { p.SetOutputMacIntel(false), p.SetOutputMacIntel(true); }, 1},
        {"universal", [](L& p) { p.SetOutputMacUniversal(true), p.SetOutputMacUniversal(false); },
         1},
        {"win icon flag", [](L& p) { p.SetOutputWinAppIcon(false), p.SetOutputWinAppIcon(true); },
         1},
        {"win", [](L& p) { p.SetOutputWin(false), p.SetOutputWin(true); }, 1},
        {"linux icon flag",
         [](L& p) { p.SetOutputLinuxAppIcon(false), p.SetOutputLinuxAppIcon(true); }, 1},
        {"linux", [](L& p) { p.SetOutputLinux(false), p.SetOutputLinux(true); }, 1},
        {"ppc name",
         [](L& p) {
             // The first call repeats the current default name and counts nothing, so the expected
             // 1 is the change to X.app.
             p.SetOutputMacPpcFilename("UntitledPPC.app"), p.SetOutputMacPpcFilename("X.app");
         },
         1},
        {"intel name",
         [](L& p) {
             // Only the case of the first letter differs here, and it still counts, unlike the
             // case-insensitive folder.
             p.SetOutputMacIntelFilename("UntitledIntel.app"),
                 p.SetOutputMacIntelFilename("untitledIntel.app");
         },
         1},
        {"universal name", [](L& p) { p.SetOutputMacUniversalFilename("Untitled.app"); }, 0},
        {"win name", [](L& p) { p.SetOutputWinFilename("W.exe"), p.SetOutputWinFilename("W.exe"); },
         1},
        {"linux name",
         [](L& p) { p.SetOutputLinuxFilename("Untitledrh"), p.SetOutputLinuxFilename(""); }, 1},
        {"project name", [](L& p) { p.SetProjectName("Demo"); }, 0},
        {"replace flags",
         [](L& p) {
             // Replace flags are not counted, whatever values they are given.
             p.SetReplaceMacPpc(true), p.SetReplaceMacIntel(true), p.SetReplaceMacUniversal(true);
             p.SetReplaceWin(true), p.SetReplaceLinux(true);
         },
         0},
        {"windows",
         [](L& p) {
             // Adding, selecting and deleting sub-windows all leave the counter at 0.
             D* sub = p.AddSubWindow();
             p.AddSubWindow();
             p.SetCurrentData(sub);
             p.DeleteSubWindow(sub);
             p.DeleteAllSubWindows();
         },
         0},
        {"default file names off", [](L& p) { p.SetOutputDefaultFilenames(false); }, 1},
    };
    // Each case gets its own project, and the counter is zeroed after the constructor runs, so
    // default setup is never counted and no case carries state into the next.
    for (const ListCountCase& c : cases) {
        SCOPED_TRACE(c.name);
        L project;
        D::ResetChangeCount();
        c.act(project);
        EXPECT_EQ(D::GetChangeCount(false), c.delta);
    }
}

TEST(VistrobeDataList, ReplaceFlagsAreStored) {
    L project;
    project.SetReplaceMacPpc(true);
    project.SetReplaceMacIntel(false);
    project.SetReplaceMacUniversal(true);
    project.SetReplaceWin(true);
    project.SetReplaceLinux(true);
    EXPECT_TRUE(project.replace_macppc);
    EXPECT_FALSE(project.replace_macintel);
    EXPECT_TRUE(project.replace_macuniversal);
    EXPECT_TRUE(project.replace_win);
    EXPECT_TRUE(project.replace_linux);
}

// One or two trailing slashes on the folder still give one separator: "/Users/a/Desktop//" plus
// Demo.exe gives "/Users/a/Desktop/Demo.exe".
TEST(VistrobeDataList, OutputPathsJoinTheFolderAndTheFileNames) {
    L project;
    project.SetProjectName("Demo");
    for (const char* folder : {"/Users/a/Desktop", "/Users/a/Desktop/", "/Users/a/Desktop//"}) {
        SCOPED_TRACE(folder);
        // Assigned directly, so the folder keeps its trailing slashes as written and the join must
        // handle them.
        project.output_folder = CZR_Path(folder);
        CZR_Path out;
        EXPECT_TRUE(project.GetWinOutputPath(out));
        EXPECT_EQ(out.text, "/Users/a/Desktop/Demo.exe");
        EXPECT_TRUE(project.GetMacPpcOutputPath(out));
        EXPECT_EQ(out.text, "/Users/a/Desktop/DemoPPC.app");
        EXPECT_TRUE(project.GetMacIntelOutputPath(out));
        EXPECT_EQ(out.text, "/Users/a/Desktop/DemoIntel.app");
        EXPECT_TRUE(project.GetMacUniversalOutputPath(out));
        EXPECT_EQ(out.text, "/Users/a/Desktop/Demo.app");
        EXPECT_TRUE(project.GetLinuxOutputPath(out));
        EXPECT_EQ(out.text, "/Users/a/Desktop/Demorh");
    }
}

// Fixture: Help and Tools hang directly below the main window, and Nested hangs below Help. Only
// Help and Tools count as the main window's sub-windows.
class ProjectWithTwoSubWindows : public testing::Test {
protected:
    // ExchangingSubWindowsAtAPlace calls this again after deleting all sub-windows, to rebuild the
    // tree and its pointers.
    void SetUp() override {
        first = project.AddSubWindow();
        second = project.AddSubWindow();
        nested = first->AddSubWindow();
        first->window_name = "Help";
        second->window_name = "Tools";
        nested->window_name = "Nested";
    }
    L project;
    D* first = nullptr;
    D* second = nullptr;
    D* nested = nullptr;
};

// Index 0 is the main window, and 1 to n are its direct sub-windows in the order added. Nested and
// null are not listed and give -1.
TEST_F(ProjectWithTwoSubWindows, IndicesCoverTheMainWindowAndItsDirectSubWindows) {
    EXPECT_EQ(project.IndexOfData(project.main_data.get()), 0);
    EXPECT_EQ(project.IndexOfData(first), 1);
    EXPECT_EQ(project.IndexOfData(second), 2);
    EXPECT_EQ(project.IndexOfData(nested), -1);
    EXPECT_EQ(project.IndexOfData(nullptr), -1);
    EXPECT_TRUE(project.IsMainWindow(project.main_data.get()));
    EXPECT_FALSE(project.IsMainWindow(first));
}

// Each case starts with index 1 selected. A valid index selects that window and returns true.
// Index 3, -1 or INT32_MIN returns false and clears the selection instead of keeping the old one.
TEST_F(ProjectWithTwoSubWindows, SelectionByIndex) {
    struct Case {
        int32_t index;
        bool ok;
        int32_t selected; // index of the selected window, -1 for none
    };
    for (const Case c : {Case{2, true, 2}, Case{0, true, 0}, Case{1, true, 1}, Case{3, false, -1},
                         Case{-1, false, -1}, Case{INT32_MIN, false, -1}}) {
        SCOPED_TRACE(c.index);
        project.SetCurrentDataIndex(1);
        EXPECT_EQ(project.SetCurrentDataIndex(c.index), c.ok);
        EXPECT_EQ(project.IndexOfData(project.current_data), c.selected);
        if (c.selected < 0) {
            EXPECT_EQ(project.current_data, nullptr);
        }
    }
}

// Only the main window or a direct sub-window can be selected. A nested record or null returns
// false and leaves nothing selected, even when something was selected before.
TEST_F(ProjectWithTwoSubWindows, SelectionByRecord) {
    EXPECT_TRUE(project.SetCurrentData(second));
    EXPECT_EQ(project.current_data, second);
    EXPECT_TRUE(project.SetCurrentData(project.main_data.get()));
    EXPECT_EQ(project.current_data, project.main_data.get());
    EXPECT_FALSE(project.SetCurrentData(nested));
    EXPECT_EQ(project.current_data, nullptr);
    project.SetCurrentData(first);
    EXPECT_FALSE(project.SetCurrentData(nullptr));
    EXPECT_EQ(project.current_data, nullptr);
}

// Names must match exactly, case included. The main window is searched first, then the direct
// sub-windows in order, and the first match wins. Nested windows are never searched.
TEST_F(ProjectWithTwoSubWindows, FindWindowByNameSearchesMainThenDirectSubWindows) {
    EXPECT_EQ(project.FindWindowByName("MainWindow"), project.main_data.get());
    EXPECT_EQ(project.FindWindowByName("Tools"), second);
    EXPECT_EQ(project.FindWindowByName("Nested"), nullptr);
    EXPECT_EQ(project.FindWindowByName("tools"), nullptr);
    EXPECT_EQ(project.FindWindowByName("Tool"), nullptr);
    second->window_name = "Help";
    EXPECT_EQ(project.FindWindowByName("Help"), first);
    // A sub-window renamed MainWindow is still not found, because the main window is checked
    // first.
    first->window_name = "MainWindow";
    EXPECT_EQ(project.FindWindowByName("MainWindow"), project.main_data.get());
}

// The main window and null cannot be deleted, and trying keeps the selection. A nested record
// returns true but changes nothing. Deleting a direct sub-window clears the selection even when
// another window was selected, and the later windows move down one index.
TEST_F(ProjectWithTwoSubWindows, DeletingSubWindows) {
    project.SetCurrentData(second);
    EXPECT_FALSE(project.DeleteSubWindow(project.main_data.get()));
    EXPECT_FALSE(project.DeleteSubWindow(nullptr));
    EXPECT_EQ(project.current_data, second);

    EXPECT_TRUE(project.DeleteSubWindow(nested)); // not a direct sub-window: nothing happens
    EXPECT_EQ(first->sub_data.size(), 1u);
    EXPECT_EQ(project.current_data, second);

    EXPECT_TRUE(project.DeleteSubWindow(first));
    ASSERT_EQ(project.main_data->sub_data.size(), 1u);
    EXPECT_EQ(project.main_data->sub_data[0].get(), second);
    EXPECT_EQ(project.current_data, nullptr);
    EXPECT_EQ(project.IndexOfData(second), 1);

    // Deleting all sub-windows clears the selection even when the main window, which stays, was
    // the one selected.
    project.SetCurrentData(project.main_data.get());
    EXPECT_TRUE(project.DeleteAllSubWindows());
    EXPECT_TRUE(project.main_data->sub_data.empty());
    EXPECT_EQ(project.current_data, nullptr);
}

// Sub-windows taken out and put in at a place, as undo steps of adding and removing windows do:
// the records themselves move, the ones put in hang below the main window, and taking any out
// leaves no window current. A place or count past the end is cut to the sub-windows there are.
TEST_F(ProjectWithTwoSubWindows, ExchangingSubWindowsAtAPlace) {
    // at is the place and count is how many to take out. putIn is how many new records, named New0
    // and up, to put in there. names and taken are the expected results, and currentKept says
    // whether Tools stays selected.
    struct Case {
        const char* name;
        size_t at;
        size_t count;
        size_t putIn;
        std::vector<std::string> names; // the main window's sub-windows after the exchange
        std::vector<std::string> taken;
        bool currentKept;
    };
    // The place and count are clamped. From place 1, a count of 9 takes out only Tools. Place 7
    // acts as 2 and appends. The selection survives only in cases that take nothing out.
    const Case cases[] = {
        {"one put in at the end", 2, 0, 1, {"Help", "Tools", "New0"}, {}, true},
        {"two put in first", 0, 0, 2, {"New0", "New1", "Help", "Tools"}, {}, true},
        {"the first taken out", 0, 1, 0, {"Tools"}, {"Help"}, false},
        {"the last taken out, one put in", 1, 1, 1, {"Help", "New0"}, {"Tools"}, false},
        {"all taken out", 0, 2, 0, {}, {"Help", "Tools"}, false},
        {"a count past the end", 1, 9, 0, {"Help"}, {"Tools"}, false},
        {"a place past the end", 7, 1, 1, {"Help", "Tools", "New0"}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the fixture rebuilt afresh, with Tools selected.
        ASSERT_TRUE(project.DeleteAllSubWindows());
        SetUp();
        ASSERT_TRUE(project.SetCurrentData(second));
        CZR_WindowRecords records;
        for (size_t i = 0; i < c.putIn; ++i) {
            // New records start with a null parent. The parent check below shows that the exchange
            // links them to the main window.
            records.push_back(std::make_unique<D>(nullptr));
            records.back()->window_name = "New" + std::to_string(i);
        }
        // The records taken out come back to the caller in their old order.
        const CZR_WindowRecords taken =
            project.ExchangeSubWindows(c.at, c.count, std::move(records));
        std::vector<std::string> names;
        for (const auto& sub : project.main_data->sub_data) {
            names.push_back(sub->window_name);
            EXPECT_EQ(sub->parent, project.main_data.get());
        }
        EXPECT_EQ(names, c.names);
        std::vector<std::string> takenNames;
        for (const auto& record : taken)
            takenNames.push_back(record->window_name);
        EXPECT_EQ(takenNames, c.taken);
        EXPECT_EQ(project.current_data, c.currentKept ? second : nullptr);
        for (const auto& record : taken) {
            if (record->window_name == "Help")
                EXPECT_EQ(record->sub_data.size(), 1u); // its own sub-window goes with it
        }
    }
}

} // namespace
