/*
 * Checks the folder listing and search layer against a small tree built in a temporary folder.
 * ZR_FindFirstFile opens one shared listing that ZR_FindNextFile steps through and ZR_FindClose
 * ends, so each test starts and finishes with ZR_FindClose. Folders come back with a trailing
 * slash and a true folder flag, while links, even to folders, come back as plain items.
 * ZR_FindFileInFolder searches the tree by name without ignoring case and without following links,
 * and leaves the shared listing as it was. CZR_PathList holds owned paths that can be sorted by
 * name and removed by pointer.
 */
#include "foundation/ZR_FolderEnum.h"

#include "platform/cf/CFBundle.h"
#include "tests/support/TestEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Folder paths are passed with a trailing slash.
std::string FolderText(const fs::path& folder) {
    return folder.string() + "/";
}

// A tree with hidden files, a folder named like a file, a link back to its own root (a loop)
// and a link to a folder outside the tree that holds the searched name.
class FolderTree : public testing::Test {
protected:
    void SetUp() override {
        root = top.path() / "tree";
        outside = top.path() / "outside";
        ASSERT_TRUE(zr::test::writeFile(root / "b.txt", "b"));
        ASSERT_TRUE(zr::test::writeFile(root / "A.txt", "a"));
        ASSERT_TRUE(zr::test::writeFile(root / ".hidden", "h"));
        ASSERT_TRUE(zr::test::writeFile(root / "sub/inner/deep.swf", "d"));
        ASSERT_TRUE(zr::test::writeFile(outside / "secret.txt", "s"));
        fs::create_directories(root / "Secret.TXT.d");
        fs::create_directory_symlink(root, root / "loop");
        fs::create_directory_symlink(outside, root / "away");
        fs::create_directories(root / "empty");
        // Ends any listing a previous test left open, since the listing state is shared.
        ZR_FindClose();
    }
    void TearDown() override { ZR_FindClose(); }

    // Every item of one listing: name -> folder flag.
    std::map<std::string, bool> ListAll(const fs::path& folder) {
        std::map<std::string, bool> items;
        CZR_Path item;
        bool isFolder = false;
        // Walks one listing from first to last; the item text ends in '/' exactly when the folder
        // flag is set, and the slash is dropped before taking the file name.
        for (bool more =
                 ZR_FindFirstFile(CZR_Path(FolderText(folder).c_str()), item, &isFolder, "*");
             more; more = ZR_FindNextFile(item, &isFolder)) {
            std::string text = item;
            const bool endsInSlash = !text.empty() && text.back() == '/';
            EXPECT_EQ(endsInSlash, isFolder) << text;
            if (endsInSlash)
                text.pop_back();
            items[fs::path(text).filename().string()] = isFolder;
        }
        return items;
    }

    zr::test::TempDir top;
    fs::path root;
    fs::path outside;
};

TEST_F(FolderTree, ListingGivesEveryItemOnceWithItsFolderFlag) {
    // Every entry appears once, hidden ones included; the links "away" and "loop" are not folders,
    // so the loop is never entered.
    const std::map<std::string, bool> expected = {
        {".hidden", false}, {"A.txt", false}, {"Secret.TXT.d", true}, {"away", false},
        {"b.txt", false},   {"empty", true},  {"loop", false},        {"sub", true},
    };
    EXPECT_EQ(ListAll(root), expected);
    EXPECT_TRUE(ZR_FindClose());
}

TEST_F(FolderTree, NextFailsWithoutAnOpenListing) {
    CZR_Path item;
    bool isFolder = false;
    // Next fails before any listing and after a close; closing twice still succeeds.
    EXPECT_FALSE(ZR_FindNextFile(item, &isFolder));
    EXPECT_TRUE(ZR_FindFirstFile(CZR_Path(FolderText(root).c_str()), item, &isFolder, "*"));
    EXPECT_TRUE(ZR_FindClose());
    EXPECT_FALSE(ZR_FindNextFile(item, &isFolder));
    EXPECT_TRUE(ZR_FindClose());
}

TEST_F(FolderTree, EmptyMissingOrFileFolderGivesNothing) {
    // A missing folder or a file must not list the parent folder in its place.
    for (const fs::path& folder : {root / "empty", root / "nope", root / "b.txt"}) {
        CZR_Path item("untouched");
        bool isFolder = false;
        EXPECT_FALSE(ZR_FindFirstFile(CZR_Path(FolderText(folder).c_str()), item, &isFolder, "*"))
            << folder;
        EXPECT_FALSE(ZR_FindNextFile(item, &isFolder)) << folder;
        EXPECT_EQ(item.text, "untouched") << folder;
        EXPECT_TRUE(ZR_FindClose());
    }
}

TEST_F(FolderTree, NewListingAbandonsTheOpenOne) {
    CZR_Path item;
    bool isFolder = false;
    ASSERT_TRUE(ZR_FindFirstFile(CZR_Path(FolderText(root).c_str()), item, &isFolder, "*"));
    // Opening a second listing replaces the first; with "*.txt" in sub, the only item is the
    // folder inner, and then the listing ends.
    ASSERT_TRUE(
        ZR_FindFirstFile(CZR_Path(FolderText(root / "sub").c_str()), item, &isFolder, "*.txt"));
    EXPECT_TRUE(isFolder);
    EXPECT_EQ(std::string(item), FolderText(root / "sub/inner"));
    EXPECT_FALSE(ZR_FindNextFile(item, &isFolder));
}

TEST_F(FolderTree, SearchFindsFilesIgnoringCaseAndNeverLeavesTheTree) {
    struct Case {
        const char* name;
        bool found;
        fs::path where;
    };
    // Names match without regard to case; only files match, and links out of the tree are not
    // followed, while a link itself can match by its own name.
    const Case cases[] = {
        {"DEEP.SWF", true, root / "sub/inner/deep.swf"},
        {"a.TXT", true, root / "A.txt"},
        {"inner", false, {}},          // folders never match
        {"secret.txt", false, {}},     // only reachable through the link out of the tree
        {"Secret.TXT.d", false, {}},   // a folder named like the file
        {"away", true, root / "away"}, // a link is an ordinary file
        {"missing.txt", false, {}},
    };
    for (const Case& c : cases) {
        CZR_Path found("untouched");
        EXPECT_EQ(ZR_FindFileInFolder(c.name, CZR_Path(FolderText(root).c_str()), found), c.found)
            << c.name;
        EXPECT_EQ(std::string(found), c.found ? c.where.string() : "untouched") << c.name;
    }
}

TEST_F(FolderTree, SearchOfAMissingFolderDoesNotSearchItsParent) {
    CZR_Path found;
    // A missing folder fails whether or not its path ends in a slash; the real tree without the
    // slash is found.
    EXPECT_FALSE(ZR_FindFileInFolder("a.txt", CZR_Path(FolderText(root / "nope").c_str()), found));
    EXPECT_FALSE(ZR_FindFileInFolder("a.txt", CZR_Path((root / "nope").c_str()), found));
    EXPECT_TRUE(ZR_FindFileInFolder("a.txt", CZR_Path(root.c_str()), found));
}

TEST_F(FolderTree, SearchDoesNotDisturbTheSharedListing) {
    CZR_Path item;
    CZR_Path found;
    bool isFolder = false;
    ASSERT_TRUE(ZR_FindFirstFile(CZR_Path(FolderText(root).c_str()), item, &isFolder, "*"));
    ASSERT_TRUE(ZR_FindFileInFolder("deep.swf", CZR_Path(FolderText(root).c_str()), found));
    // The open listing still gives its next item after a search.
    EXPECT_TRUE(ZR_FindNextFile(item, &isFolder));
}

std::vector<std::string> Names(const CZR_PathList& list) {
    std::vector<std::string> names;
    for (const auto& path : list.paths)
        names.push_back(fs::path(std::string(*path)).filename().string());
    return names;
}

// Compares names without regard to case and without numeric order, so "a10" sorts before "a2";
// descending is the exact reverse, and an empty list stays empty.
TEST(PathList, SortsByNameIgnoringCase) {
    struct Case {
        std::vector<std::string> input;
        std::vector<std::string> ascending;
    };
    const Case cases[] = {
        {{"b.txt", "A.txt"}, {"A.txt", "b.txt"}},
        {{"zeta", "Alpha", "beta", "GAMMA"}, {"Alpha", "beta", "GAMMA", "zeta"}},
        {{"a10", "a2", "A1"}, {"A1", "a10", "a2"}},
        {{"a", "Z", "_x"}, {"_x", "a", "Z"}}, // "_" sorts before letters, as with strcasecmp
        {{}, {}},
    };
    for (const Case& c : cases) {
        CZR_PathList list;
        for (const std::string& name : c.input)
            list.Append(CZR_Path(("/nowhere/" + name).c_str()));
        list.SortByName();
        EXPECT_EQ(Names(list), c.ascending);
        list.SortByNameDescending();
        EXPECT_EQ(Names(list), std::vector<std::string>(c.ascending.rbegin(), c.ascending.rend()));
    }
}

TEST(PathList, AppendKeepsAbsolutePathsAndRemoveDeletesByIdentity) {
    zr::test::TempDir top;
    const std::string bundle = top.str() + "/Tool.app/";
    fs::create_directories(bundle);
    zr::cf::setMainBundleFolder(bundle);

    CZR_PathList list;
    list.Append(CZR_Path("/a/one.txt"));
    list.Append(CZR_Path("/a/two.txt"));
    list.Append(CZR_Path("/a/one.txt"));
    // A relative path is made absolute against the main bundle folder; duplicates are kept.
    list.Append(CZR_Path("rel/three.txt"));
    ASSERT_EQ(list.paths.size(), 4u);
    EXPECT_EQ(std::string(*list.paths[0]), "/a/one.txt");
    EXPECT_EQ(list.paths[3]->text, bundle + "rel/three.txt");
    zr::cf::setMainBundleFolder("");

    // Removal goes by pointer: an equal path that is not in the list, or null, removes nothing.
    CZR_Path stranger("/a/one.txt");
    EXPECT_FALSE(list.Remove(&stranger));
    EXPECT_FALSE(list.Remove(nullptr));
    EXPECT_TRUE(list.Remove(list.paths[2].get()));
    ASSERT_EQ(list.paths.size(), 3u);

    // Out-of-range indices fail and leave the list as it was.
    EXPECT_FALSE(list.RemoveAt(-1));
    EXPECT_FALSE(list.RemoveAt(3));
    EXPECT_EQ(list.paths.size(), 3u);
    EXPECT_TRUE(list.RemoveAt(0));
    EXPECT_EQ(std::string(*list.paths[0]), "/a/two.txt");
    list.Clear();
    EXPECT_TRUE(list.paths.empty());
    // Left in the list so the destructor has a path to free.
    list.Append(CZR_Path("/left/for/the/destructor"));
}

} // namespace
