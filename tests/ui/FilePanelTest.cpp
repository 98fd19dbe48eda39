/*
 * Tests the filter list that fills a file panel's pop-up, and the open, save and choose-folder
 * dialogs run against the test harness. A CZR_FileFilterList built from presets or single types
 * reaches a dialog through CZR_FileDialogOptions. Run sends the harness a request carrying the
 * mode, title, message and each filter's name and extensions, and takes the answer queued with
 * AnswerFilePanel or CancelFilePanel. It fills a CZR_FileDialogResult with the first path, the
 * others, the count and the chosen filter index, and the request's object filter follows whatever
 * filter was last passed to OnFilterChanged.
 */
#include "DialogTestSupport.h"

#include "foundation/ZR_FSRef.h"
#include "tests/support/TestEnvironment.h"
#include "ui/ZR_FileDialog.h"

#include <fstream>
#include <string>
#include <vector>

namespace zr::ui_test {
namespace {

namespace fs = std::filesystem;

// Builds a four-character code from a literal; the array size of 5 counts the terminator.
constexpr OSType Type(const char (&s)[5]) {
    return ZR_FourCC(s[0], s[1], s[2], s[3]);
}

// Returns the pop-up names in list order, as FillPopup writes them.
std::vector<std::string> Names(const CZR_FileFilterList& list) {
    std::vector<std::string> names;
    list.FillPopup(&names);
    return names;
}

std::vector<std::string> Texts(const std::vector<CZR_Path>& paths) {
    std::vector<std::string> texts;
    for (const CZR_Path& path : paths)
        texts.push_back(path.text);
    return texts;
}

// Each preset ends with All Files, and none sets a default extension for its first filter.
TEST(FileFilters, PresetsFillThePopupInOrder) {
    struct Case {
        bool (CZR_FileFilterList::*adder)();
        std::vector<std::string> names;
    } cases[] = {
        {&CZR_FileFilterList::AddTextTypes, {"Text", "All Files"}},
        {&CZR_FileFilterList::AddFlaTypes, {"Flash Movie", "All Files"}},
        {&CZR_FileFilterList::AddSwfTypes, {"Flash Animation", "All Files"}},
        {&CZR_FileFilterList::AddVideoTypes,
         {"All Videos", "AVI", "MOV", "MPEG", "MPEG-4", "Windows Media Video", "All Files"}},
        {&CZR_FileFilterList::AddSoundTypes, {"All Sounds", "AIFF", "MP3", "Wave", "All Files"}},
        {&CZR_FileFilterList::AddImageTypes,
         {"All Images", "Bitmap", "GIF", "JPEG", "PICT", "PNG", "Photoshop", "TIFF", "Targa",
          "All Files"}},
    };
    for (const Case& c : cases) {
        CZR_FileFilterList list;
        EXPECT_TRUE((list.*c.adder)());
        EXPECT_EQ(Names(list), c.names);
        EXPECT_EQ(list.GetCount(), int(c.names.size()));
        EXPECT_EQ(list.GetDefaultExtension(0), nullptr);
    }
}

TEST(FileFilters, AddersInsertByTheIndexRule) {
    CZR_FileFilterList list;
    list.AddAllFiles(kZR_FilterAppend);
    list.AddType(Type("SWFL"), nullptr, 0, -1);   // the front
    list.AddType(Type("pVtl"), "Projects", 0, 1); // before "All Files"
    list.AddType(Type("TEXT"), nullptr, 0, 3);    // equal to the count: appended
    OSType pair[] = {Type("ICO "), Type("ICNS")};
    list.AddGroup("Icons", 2, pair, 0);
    list.AddType(Type("zzzz"), "Odd", 0, kZR_FilterAppend);
    list.AddType(Type("qqqq"), nullptr, 0, kZR_FilterAppend); // no description: named by its code
    // Trace: the list starts as [All Files]; SWFL at -1 goes first; Projects at 1 goes before All
    // Files; TEXT at 3 equals the count and is appended; the Icons group at 0 goes first; then Odd
    // and qqqq are appended. SWFL has no description and takes the name Flash Animation.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Icons", "Flash Animation", "Projects",
                                                     "All Files", "Text", "Odd", "qqqq"}));
    // Indexes below 0, or at or past the count, give null.
    EXPECT_EQ(list.GetFilter(-1), nullptr);
    EXPECT_EQ(list.GetFilter(7), nullptr);
    ASSERT_NE(list.GetFilter(0), nullptr);
    // A group holds one entry per code given.
    EXPECT_EQ(list.GetFilter(0)->GetEntryCount(), 2u);
}

TEST(FileFilters, MatchingByTypeAndByExtension) {
    CZR_FileFilterList list;
    list.AddVideoTypes();
    list.AddType(Type("zzzz"), "Unknown", 0, kZR_FilterAppend);
    // Indexes follow the video preset order, with the appended Unknown filter at 7.
    const CZR_FileFilter* videos = list.GetFilter(0);
    const CZR_FileFilter* mpeg = list.GetFilter(3);
    const CZR_FileFilter* all = list.GetFilter(6);
    const CZR_FileFilter* unknown = list.GetFilter(7);
    struct Case {
        const CZR_FileFilter* filter;
        OSType type;
        const char* extension;
        bool byType;
        bool byExtension;
    } cases[] = {
        {videos, Type("MooV"), "txt", true, false},
        {videos, Type("????"), "MPE", false, true},
        {videos, Type("????"), "wmv", false, true},
        {videos, Type("????"), "swf", false, false},
        {videos, Type("????"), "", false, false},
        {mpeg, Type("MPG "), "mov", true, false},
        {mpeg, Type("????"), "Mpeg", false, true},
        {all, Type("????"), "", true, false},
        {all, Type("abcd"), "anything", true, false},
        {unknown, Type("zzzz"), "", true, false}, // no extensions, still matches its type
        {unknown, Type("????"), "zzzz", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter->GetName() + " " + c.extension);
        EXPECT_EQ(c.filter->MatchesType(c.type), c.byType);
        EXPECT_EQ(c.filter->MatchesExtension(c.extension), c.byExtension);
    }
    EXPECT_FALSE(videos->MatchesExtension(nullptr));
}

TEST(FileFilters, EntriesSplitOnSemicolonsOnly) {
    struct Case {
        const char* list;
        std::vector<std::string> extensions;
    } cases[] = {
        {"a;b", {"a", "b"}}, {";;a;;b;", {"a", "b"}}, {"", {}},
        {nullptr, {}},       {"a b,c", {"a b,c"}},    {";", {}},
    };
    // Only semicolons separate: empty pieces are dropped, and spaces and commas stay inside an
    // extension.
    for (const Case& c : cases) {
        CZR_FileFilterEntry entry(c.list, 0);
        EXPECT_EQ(entry.GetExtensions(), c.extensions) << (c.list ? c.list : "null");
    }
    std::string longList(300, 'x');
    CZR_FileFilterEntry cut(longList.c_str(), 0);
    ASSERT_EQ(cut.GetExtensions().size(), 1u);
    // Each extension is cut to 255 characters.
    EXPECT_EQ(cut.GetExtensions()[0].size(), 255u);
}

class FilePanelTest : public UiTest {
protected:
    // Each test gets a panels folder under the isolated root, with a sub folder and one file.
    void SetUp() override {
        folder = zr::test::isolatedRoot() / "panels";
        fs::create_directories(folder / "sub");
        std::ofstream(folder / "a.swf") << "x";
    }
    // Builds an accepted panel answer from the chosen paths, the name typed in a save panel and
    // the index of the chosen filter.
    tb::FilePanelResult Answer(std::vector<std::string> paths, std::string name = "",
                               int filter = 0) {
        tb::FilePanelResult r;
        r.accepted = true;
        r.paths = std::move(paths);
        r.saveFileName = std::move(name);
        r.selectedFilter = filter;
        return r;
    }
    fs::path folder;
};

TEST_F(FilePanelTest, OpenAnswersTheChosenPathsInOrder) {
    struct Case {
        bool multiple;
        std::vector<std::string> chosen;
        std::string path;
        std::vector<std::string> others;
    } cases[] = {
        {false, {"/m/one.swf"}, "/m/one.swf", {}},
        {true,
         {"/m/one.swf", "/m/two.swf", "/m/three.swf"},
         "/m/one.swf",
         {"/m/two.swf", "/m/three.swf"}},
    };
    for (const Case& c : cases) {
        CZR_FileFilterList filters;
        filters.AddSwfTypes();
        CZR_FileDialogOptions options;
        options.filters = &filters;
        options.allowMultiple = c.multiple;
        options.windowTitle = "Open Movie";
        // The answer picks filter 1, which comes back as filterIndex even though the request
        // opened on filter 0.
        harness.AnswerFilePanel(Answer(c.chosen, "", 1));
        CZR_OpenFileDialog panel;
        CZR_FileDialogResult result;
        EXPECT_TRUE(panel.Run(&result, nullptr, &options));
        EXPECT_TRUE(result.hasPath);
        EXPECT_EQ(result.count, int(c.chosen.size()));
        // The first chosen path becomes path, and the rest go to others in the order answered.
        EXPECT_EQ(result.path.text, c.path);
        EXPECT_EQ(Texts(result.others), c.others);
        EXPECT_EQ(result.filterIndex, 1);
        const tb::FilePanelRequest& request = harness.FilePanels().back();
        EXPECT_EQ(request.mode, tb::FilePanelMode::Open);
        EXPECT_EQ(request.allowMultiple, c.multiple);
        EXPECT_EQ(request.windowTitle, "Open Movie");
        ASSERT_EQ(request.filters.size(), 2u);
        EXPECT_EQ(request.filters[0].name, "Flash Animation");
        EXPECT_EQ(request.filters[0].extensions, (std::vector<std::string>{"swf"}));
        EXPECT_TRUE(request.filters[1].extensions.empty()); // every file
        EXPECT_EQ(request.selectedFilter, 0);
    }
}

TEST_F(FilePanelTest, SaveJoinsTheFolderAndTheTypedName) {
    CZR_FileFilterList filters;
    filters.AddAllFiles(kZR_FilterAppend);
    CZR_FileDialogOptions options;
    options.filters = &filters;
    options.defaultExtension = "vntl";
    options.fileName = "Untitled.vntl";
    harness.AnswerFilePanel(Answer({folder.string()}, "Show.vntl"));
    CZR_SaveFileDialog panel;
    CZR_FileDialogResult result;
    ASSERT_TRUE(panel.Run(&result, nullptr, &options));
    // The answered folder and the typed name are joined into one path.
    EXPECT_EQ(result.path.text, (folder / "Show.vntl").string());
    EXPECT_EQ(result.count, 1);
    const tb::FilePanelRequest& request = harness.FilePanels().back();
    EXPECT_EQ(request.mode, tb::FilePanelMode::Save);
    EXPECT_EQ(request.saveFileName, "Untitled.vntl");
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].name, "All Files");
    EXPECT_FALSE(request.objectFilter); // a save panel hides nothing
}

TEST_F(FilePanelTest, AnswersThatGiveNoUsablePathAreNotSuccess) {
    struct Case {
        int mode;
        tb::FilePanelResult answer;
        bool hasPath;
        int count;
    } cases[] = {
        {kZR_FileDialogSave, Answer({"/out/"}, "a/b.vntl"), false, 0},
        {kZR_FileDialogSave, Answer({"/out/"}, ".."), false, 0},
        {kZR_FileDialogSave, Answer({"/out/"}, ""), false, 0},
        {kZR_FileDialogOpen, Answer({}), false, 0},
        {kZR_FileDialogOpen, Answer({"relative.swf", "/m/b.swf"}), true, 1},
        {kZR_FileDialogOpen, Answer({"/m/a.swf", ""}), true, 1},
    };
    // Save refuses a typed name that holds a slash, is "..", or is empty; Open fails when no path
    // is answered. When an answered path is relative or empty, Run returns false, yet the usable
    // path still fills the result with a count of 1.
    for (const Case& c : cases) {
        harness.AnswerFilePanel(c.answer);
        CZR_FileDialog panel(c.mode);
        CZR_FileDialogResult result;
        EXPECT_FALSE(panel.Run(&result, nullptr, nullptr));
        EXPECT_EQ(result.hasPath, c.hasPath);
        EXPECT_EQ(result.count, c.count);
    }
}

TEST_F(FilePanelTest, CancelIsNotSuccess) {
    harness.AnswerFilePanel(Answer({"/m/a.swf", "/m/b.swf"}));
    harness.CancelFilePanel();
    CZR_OpenFileDialog panel;
    CZR_FileDialogResult result;
    ASSERT_TRUE(panel.Run(&result, nullptr, nullptr));
    EXPECT_EQ(result.count, 2);
    // The harness gives the queued answer to the first Run and the cancel to the second, and the
    // result kept from the first run is cleared.
    EXPECT_FALSE(panel.Run(&result, nullptr, nullptr)); // the same record again, cancelled
    EXPECT_FALSE(result.hasPath);
    EXPECT_EQ(result.count, 0);
    EXPECT_TRUE(result.others.empty());
}

TEST_F(FilePanelTest, ChooseFolderAnswersAFolderPath) {
    CZR_FileFilterList filters;
    filters.AddSwfTypes();
    CZR_FileDialogOptions options;
    options.filters = &filters;
    options.message = "Choose the output folder";
    harness.AnswerFilePanel(Answer({(folder / "sub").string()}));
    CZR_ChooseFolderDialog panel;
    CZR_FileDialogResult result;
    ASSERT_TRUE(panel.Run(&result, nullptr, &options));
    // The chosen folder comes back with a trailing slash.
    EXPECT_EQ(result.path.text, (folder / "sub").string() + "/");
    const tb::FilePanelRequest& request = harness.FilePanels().back();
    EXPECT_EQ(request.mode, tb::FilePanelMode::ChooseFolder);
    EXPECT_EQ(request.message, "Choose the output folder");
    EXPECT_TRUE(request.filters.empty()); // no pop-up for choosing
    EXPECT_FALSE(request.objectFilter);
}

TEST_F(FilePanelTest, ObjectFilterFollowsTheSelectedFilter) {
    CZR_FileFilterList filters;
    filters.AddVideoTypes(); // All Videos, AVI, MOV, MPEG, MPEG-4, WMV, All Files
    CZR_FileDialogOptions options;
    options.filters = &filters;
    harness.AnswerFilePanel(Answer({"/m/a.mov"}));
    CZR_OpenFileDialog panel;
    CZR_FileDialogResult result;
    ASSERT_TRUE(panel.Run(&result, nullptr, &options));
    // The object filter the dialog gave the harness; each call reads the filter chosen through
    // OnFilterChanged.
    auto show = harness.FilePanels().back().objectFilter;
    ASSERT_TRUE(show);
    struct Case {
        int filter;
        const char* path;
        bool folder;
        bool shown;
    } cases[] = {
        {0, "/m/clip.MOV", false, true},  {0, "/m/clip.avi", false, true},
        {0, "/m/clip.txt", false, false}, {0, "/m/noextension", false, false},
        {0, "/m/folder.txt", true, true}, {2, "/m/clip.mov", false, true},
        {2, "/m/clip.avi", false, false}, {6, "/m/noextension", false, true},
        {7, "/m/clip.mov", false, false}, // outside the list: nothing but folders
        {7, "/m/folder", true, true},
    };
    // Folders always show; a file shows when its extension, in any case, belongs to the current
    // filter, and All Files at 6 shows even a file with no extension.
    for (const Case& c : cases) {
        panel.OnFilterChanged(c.filter);
        EXPECT_EQ(show(c.path, c.folder), c.shown) << c.filter << " " << c.path;
    }
}

TEST_F(FilePanelTest, AnEmptyFilterListShowsFoldersOnly) {
    CZR_FileFilterList filters;
    CZR_FileDialogOptions options;
    options.filters = &filters;
    harness.AnswerFilePanel(Answer({"/m/a"}));
    CZR_OpenFileDialog panel;
    CZR_FileDialogResult result;
    ASSERT_TRUE(panel.Run(&result, nullptr, &options));
    EXPECT_TRUE(harness.FilePanels().back().filters.empty());
    // With an empty list the pop-up gets no filters and only folders show.
    EXPECT_FALSE(panel.FilterItem("/m/a.swf", false));
    EXPECT_TRUE(panel.FilterItem("/m/sub", true));
    CZR_OpenFileDialog unfiltered; // no list at all: everything shows
    EXPECT_TRUE(unfiltered.FilterItem("/m/a.swf", false));
}

TEST_F(FilePanelTest, AFileKeepsItsTypeCodeWhereTheFileSystemDoes) {
    fs::path movie = folder / "clip";
    std::ofstream(movie) << "x";
    FSRef ref;
    ASSERT_TRUE(ZR_PathGetFSRef(CZR_Path(movie.string()), &ref));
    // The type code set here is what lets All Videos match a file that has no extension.
    if (!ZR_FSRefSetCreatorAndType(&ref, Type("TVOD"), Type("MooV")))
        GTEST_SKIP() << "this file system keeps no type codes";
    CZR_FileFilterList filters;
    filters.AddVideoTypes();
    filters.AddSwfTypes();
    CZR_FileDialogOptions options;
    options.filters = &filters;
    CZR_OpenFileDialog panel;
    panel.SetOptions(&options);
    panel.OnFilterChanged(0);
    EXPECT_TRUE(panel.FilterItem(movie.string(), false)); // All Videos, by its type
    panel.OnFilterChanged(7);
    EXPECT_FALSE(panel.FilterItem(movie.string(), false)); // Flash Animation
}

} // namespace
} // namespace zr::ui_test
