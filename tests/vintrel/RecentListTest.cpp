// The recent lists: order, limit, duplicates, copies, their keys in the preferences store and the
// File submenus they fill.
#include "authoring/ZR_RecentList.h"
#include "platform/toolbox/Menus.h"
#include "tests/support/toolbox/TestHarness.h"
#include "tests/vintrel/PrefsStoreFixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zr::vintrel_test {
namespace {

namespace tb = zr::tb;
using Paths = std::vector<std::string>;

// Every entry, hidden ones too.
Paths Entries(const CZR_RecentList& list) {
    // Walks indices from 0 until GetAt answers null, so it reads past GetCount into the entries
    // the limit hides; every case expects the first null to mark the end of all entries.
    Paths out;
    for (int i = 0; list.GetAt(i); ++i)
        out.push_back(list.GetAt(i)->text);
    return out;
}

// Only the first GetCount entries; with the limit below the number kept, this is a prefix of
// Entries.
Paths Visible(const CZR_RecentList& list) {
    Paths out;
    for (int i = 0; i < int(list.GetCount()); ++i)
        out.push_back(list.GetAt(i)->text);
    return out;
}

// ---- The list in memory ----

struct AddCase {
    // Shown by SCOPED_TRACE so a failing case names itself.
    const char* name;
    // Passed to SetLimit before any Add, so it bounds what is visible from the first add on.
    unsigned limit;
    // Added one by one in this order, oldest first.
    Paths added;
    Paths visible; // most recent first
    // Every kept entry, most recent first, including those past the limit.
    Paths all;
};

// Example, second case: six adds under limit 5 give visible /p/6../p/2, while /p/1 stays at index
// 5 and only Entries sees it.
const AddCase kAddCases[] = {
    {"most recent first",
     5,
     {"/p/a", "/p/b", "/p/c"},
     {"/p/c", "/p/b", "/p/a"},
     {"/p/c", "/p/b", "/p/a"}},
    {"six adds with limit 5 keep the oldest hidden",
     5,
     {"/p/1", "/p/2", "/p/3", "/p/4", "/p/5", "/p/6"},
     {"/p/6", "/p/5", "/p/4", "/p/3", "/p/2"},
     {"/p/6", "/p/5", "/p/4", "/p/3", "/p/2", "/p/1"}},
    {"limit 0 shows nothing but keeps everything", 0, {"/p/a", "/p/b"}, {}, {"/p/b", "/p/a"}},
    {"a repeated path moves to the front",
     5,
     {"/p/a", "/p/b", "/p/c", "/p/a"},
     {"/p/a", "/p/c", "/p/b"},
     {"/p/a", "/p/c", "/p/b"}},
    {"the same path twice in a row", 5, {"/p/a", "/p/a"}, {"/p/a"}, {"/p/a"}},
    {"a case-only difference takes the new spelling",
     5,
     {"/p/Movie.swf", "/p/other.swf", "/p/MOVIE.SWF"},
     {"/p/MOVIE.SWF", "/p/other.swf"},
     {"/p/MOVIE.SWF", "/p/other.swf"}},
    {"a hidden entry added again is not kept twice",
     1,
     {"/p/a", "/p/b", "/p/a"},
     {"/p/a"},
     {"/p/a", "/p/b"}},
    {"paths differing in more than case stay apart",
     5,
     {"/p/a", "/p/a/", "/q/a"},
     {"/q/a", "/p/a/", "/p/a"},
     {"/q/a", "/p/a/", "/p/a"}},
};

// Each case starts from a fresh list, so no entry or limit leaks between cases.
TEST(RecentListTest, AddKeepsTheMostRecentInFrontWithoutDuplicates) {
    for (const AddCase& c : kAddCases) {
        SCOPED_TRACE(c.name);
        CZR_RecentList list;
        list.SetLimit(c.limit);
        for (const std::string& path : c.added)
            EXPECT_TRUE(list.Add(CZR_Path(path)));
        EXPECT_EQ(Visible(list), c.visible);
        // GetCount equals the visible size, never the number kept.
        EXPECT_EQ(list.GetCount(), c.visible.size());
        EXPECT_EQ(Entries(list), c.all);
        // A negative index finds no entry rather than wrapping.
        EXPECT_EQ(list.GetAt(-1), nullptr);
    }
}

TEST(RecentListTest, AddingAnEntryOfTheListItselfMovesIt) {
    CZR_RecentList list;
    for (const char* path : {"/p/a", "/p/b", "/p/c"})
        list.Add(CZR_Path(path));
    // The argument is an element of the list being changed: GetAt(2) is /p/a, the oldest of c, b,
    // a. The expected a, c, b shows it is moved to the front once, not duplicated or lost.
    list.Add(*list.GetAt(2));
    EXPECT_EQ(Entries(list), (Paths{"/p/a", "/p/c", "/p/b"}));
}

TEST(RecentListTest, RelativePathsAreKeptAbsolute) {
    CZR_RecentList list;
    // A path with no leading slash; the list is expected to store it absolute, ending with the
    // relative text.
    list.Add(CZR_Path("projects/show.vntl"));
    ASSERT_NE(list.GetAt(0), nullptr);
    const std::string& entry = list.GetAt(0)->text;
    EXPECT_EQ(entry.front(), '/');
    EXPECT_TRUE(entry.ends_with("/projects/show.vntl")) << entry;
}

TEST(RecentListTest, RaisingTheLimitShowsTheKeptEntriesAgain) {
    CZR_RecentList list;
    list.SetLimit(0);
    list.Add(CZR_Path("/p/a"));
    list.Add(CZR_Path("/p/b"));
    EXPECT_EQ(list.GetCount(), 0u);
    // Entries hidden under limit 0 were kept, so raising the limit brings them back in their
    // order.
    list.SetLimit(5);
    EXPECT_EQ(Visible(list), (Paths{"/p/b", "/p/a"}));
}

TEST(RecentListTest, ClearDropsEverythingAndRestoresTheLimit) {
    CZR_RecentList list;
    list.SetLimit(2);
    list.Add(CZR_Path("/p/a"));
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetAt(0), nullptr);
    // Clear also puts the limit back to 5, the value the unlimited cases above rely on.
    EXPECT_EQ(list.GetLimit(), 5u);
}

TEST(RecentListTest, CopyReversesEveryEntryAndTakesTheLimit) {
    CZR_RecentList source;
    source.SetLimit(2);
    for (const char* path : {"/p/a", "/p/b", "/p/c"})
        source.Add(CZR_Path(path));
    CZR_RecentList copy;
    copy.Add(CZR_Path("/p/old"));
    // The copy reverses the source: c, b, a becomes a, b, c, the hidden third entry included.
    // /p/old, which was in the copy before, is gone, and the limit of 2 comes along.
    copy.CopyFrom(source);
    EXPECT_EQ(Entries(copy), (Paths{"/p/a", "/p/b", "/p/c"}));
    EXPECT_EQ(copy.GetLimit(), 2u);
    // Copying a list onto itself leaves its order as it was instead of reversing it a second time.
    copy.CopyFrom(copy);
    EXPECT_EQ(Entries(copy), (Paths{"/p/a", "/p/b", "/p/c"}));
}

// A record's list (most recent last) holding the paths in that order.
CZR_RecentList RecordOf(const Paths& paths) {
    // Adds from the last path to the first, so the list, most recent first, reads in the given
    // order. Example: {"/p/1", "/p/2"} adds /p/2, then /p/1, and Entries gives /p/1, /p/2.
    CZR_RecentList list;
    for (auto it = paths.rbegin(); it != paths.rend(); ++it)
        list.Add(CZR_Path(it->c_str()));
    return list;
}

// What the main window does when a path is opened: it goes in front of its list (most recent
// first), which the record keeps reversed.
void Open(CZR_RecentList& record, const std::string& path) {
    // The record is reversed into a most-recent-first list, the path goes in front, and the copy
    // back reverses again. Example: record [/p/1], shown [/p/1], then [/p/3, /p/1], and the record
    // becomes [/p/1, /p/3].
    CZR_RecentList shown;
    shown.CopyFrom(record);
    shown.Add(CZR_Path(path.c_str()));
    record.CopyFrom(shown);
}

// Lists of a record, most recent last.
struct MergeCase {
    const char* name;
    Paths synced; // this list when it last read or wrote the store
    Paths opened; // what this run opened since, in that order
    Paths stored; // what another run stored meanwhile
    // The expected Entries after MergeStored, most recent last.
    Paths merged;
};

// Example, fourth case: synced [1, 2], and opening /p/1 gives [2, 1]. Stored [2, 1, 4] merges to
// [2, 4, 1], because this run's reopening of /p/1 outranks the other run's /p/4.
const MergeCase kMergeCases[] = {
    {"the other run's entry stays behind this run's new one",
     {"/p/1"},
     {"/p/3"},
     {"/p/1", "/p/2"},
     {"/p/1", "/p/2", "/p/3"}},
    {"nothing new here takes the stored list", {"/p/1"}, {}, {"/p/1", "/p/2"}, {"/p/1", "/p/2"}},
    {"nothing stored keeps this list", {"/p/1"}, {"/p/3"}, {}, {"/p/1", "/p/3"}},
    {"a path opened again here is the most recent",
     {"/p/1", "/p/2"},
     {"/p/1"},
     {"/p/2", "/p/1", "/p/4"},
     {"/p/2", "/p/4", "/p/1"}},
    {"both added the same path: once, this run's place",
     {"/p/1"},
     {"/p/2"},
     {"/p/1", "/p/2", "/p/3"},
     {"/p/1", "/p/3", "/p/2"}},
    {"one path in two spellings: this run's", {}, {"/p/A"}, {"/p/a"}, {"/p/A"}},
    {"first save of a run that found nothing", {}, {"/p/2"}, {"/p/1"}, {"/p/1", "/p/2"}},
    // Opened again in an order that gives back the list as it was: the list looks unchanged,
    // but what was opened here is still the most recent.
    {"b then a gives back a b c",
     {"/p/c", "/p/b", "/p/a"},
     {"/p/b", "/p/a"},
     {"/p/c", "/p/b", "/p/a", "/p/q"},
     {"/p/c", "/p/q", "/p/b", "/p/a"}},
    {"the most recent opened again",
     {"/p/b", "/p/a"},
     {"/p/a"},
     {"/p/b", "/p/a", "/p/q"},
     {"/p/b", "/p/q", "/p/a"}},
    {"every entry opened again in its old order",
     {"/p/c", "/p/b", "/p/a"},
     {"/p/c", "/p/b", "/p/a"},
     {"/p/c", "/p/b", "/p/a", "/p/q"},
     {"/p/q", "/p/c", "/p/b", "/p/a"}},
    {"opened again in a new spelling",
     {"/p/B", "/p/a"},
     {"/p/b", "/p/a"},
     {"/p/a", "/p/B", "/p/q"},
     {"/p/q", "/p/b", "/p/a"}},
    {"the other run opened an old one again",
     {"/p/a", "/p/b", "/p/c"},
     {},
     {"/p/b", "/p/c", "/p/a"},
     {"/p/b", "/p/c", "/p/a"}},
    {"an entry opened here and dropped there",
     {"/p/a", "/p/b"},
     {"/p/a"},
     {"/p/q"},
     {"/p/b", "/p/q", "/p/a"}},
};

TEST(RecentListTest, MergeKeepsTheEntriesOfBothRunsNewestHereFirst) {
    for (const MergeCase& c : kMergeCases) {
        SCOPED_TRACE(c.name);
        CZR_RecentList list = RecordOf(c.synced);
        // The limit is set before the merge, and the check below expects the merge to keep 3
        // rather than take anything from the stored list.
        list.SetLimit(3);
        // Marks the point of the last sync, so only the paths Open adds after it count as this
        // run's in the merge.
        list.ForgetAdded();
        for (const std::string& path : c.opened)
            Open(list, path);
        list.MergeStored(RecordOf(c.stored));
        EXPECT_EQ(Entries(list), c.merged);
        EXPECT_EQ(list.GetLimit(), 3u);
    }
}

// Once the store holds them, the entries opened here count as this run's no longer: a later merge
// takes the stored order. Copies carry what was opened.
TEST(RecentListTest, WhatWasOpenedHereCountsUntilForgotten) {
    CZR_RecentList list = RecordOf({"/p/b", "/p/a"});
    // The synced state is [/p/b, /p/a], and the Open below reopens /p/a.
    list.ForgetAdded();
    Open(list, "/p/a");
    CZR_RecentList copy;
    // Copied while the reopening of /p/a still counts; the ForgetAdded that follows applies to
    // list alone.
    copy.CopyFrom(list);
    list.ForgetAdded();
    list.MergeStored(RecordOf({"/p/b", "/p/a", "/p/q"}));
    // Nothing counts as opened here, so the stored order wins and /p/q stays last.
    EXPECT_EQ(Entries(list), (Paths{"/p/b", "/p/a", "/p/q"}));
    copy.CopyFrom(copy); // a list copied from itself keeps what it holds
    CZR_RecentList record;
    record.CopyFrom(copy);
    record.MergeStored(RecordOf({"/p/b", "/p/a", "/p/q"}));
    // The copy carried the opened mark through two CopyFrom calls, so /p/a is placed after the
    // stored /p/q.
    EXPECT_EQ(Entries(record), (Paths{"/p/b", "/p/q", "/p/a"}));
}

// ---- The stored keys ----

using RecentListStoreTest = PrefsStoreFixture;

TEST_F(RecentListStoreTest, SavedListComesBackInTheSameOrder) {
    // The main window's list (most recent first) goes through the record and back.
    const std::string a = MakeFile("a.vntl"), b = MakeFile("b.vntl"), c = MakeFile("c.vntl");
    // Added c, b, a, so the menu shows a first; SaveTo then gives the record the reversed order.
    CZR_RecentMenu menu;
    for (const std::string& path : {c, b, a})
        menu.Add(CZR_Path(path), false);
    CZR_RecentList record;
    menu.SaveTo(record);
    Store([&](CZR_Preferences& s) { EXPECT_TRUE(record.Save(s, "recent_projects")); });
    // The first key holds the most recent entry and the last key the oldest.
    EXPECT_EQ(StoredString("recent_projects_1"), a);
    EXPECT_EQ(StoredString("recent_projects_3"), c);

    CZR_RecentList loaded;
    Read([&](const CZR_Preferences& s) { EXPECT_TRUE(loaded.Load(s, "recent_projects")); });
    EXPECT_EQ(Entries(loaded), Entries(record));
    CZR_RecentMenu shown;
    // LoadFrom reverses the record back, so the menu again shows a, b, c, with nothing at index 3.
    shown.LoadFrom(loaded);
    EXPECT_EQ(shown.GetAt(0)->text, a);
    EXPECT_EQ(shown.GetAt(1)->text, b);
    EXPECT_EQ(shown.GetAt(2)->text, c);
    EXPECT_EQ(shown.GetAt(3), nullptr);
}

// Each case names keys that must be present or absent under the prefix "p", with the limit and the
// number of files added.
TEST_F(RecentListStoreTest, OnlyTheVisibleEntriesAreSaved) {
    const struct {
        const char* name;
        unsigned limit;
        int files;
        std::vector<const char*> stored;
        std::vector<const char*> absent;
    } cases[] = {
        {"six with limit 5", 5, 6, {"p_1", "p_5"}, {"p_6"}},
        {"limit 0", 0, 3, {}, {"p_1"}},
        {"fewer than the limit", 5, 2, {"p_1", "p_2"}, {"p_3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the store before each case so keys saved by the previous case cannot satisfy this
        // one.
        ResetDomain();
        // Adds /p/1 to /p/n, so the most recent is /p/n; the limit is applied afterwards and hides
        // the oldest.
        CZR_RecentList menuOrder;
        for (int i = 1; i <= c.files; ++i)
            menuOrder.Add(CZR_Path("/p/" + std::to_string(i)));
        menuOrder.SetLimit(c.limit);
        CZR_RecentList record;
        // The record is reversed from the menu order, and all entries come along even past the
        // limit.
        record.CopyFrom(menuOrder);
        Store([&](CZR_Preferences& s) { EXPECT_TRUE(record.Save(s, "p")); });
        for (const char* key : c.stored)
            EXPECT_TRUE(Stored(key)) << key;
        for (const char* key : c.absent)
            EXPECT_FALSE(Stored(key)) << key;
        Read([&](const CZR_Preferences& s) {
            int32_t limit = -1;
            // The limit is saved under the key with suffix "_max" as a long, even when it is 0.
            EXPECT_TRUE(s.GetLong("p_max", &limit));
            EXPECT_EQ(limit, int32_t(c.limit));
        });
        // Example: six files under limit 5 give p_1 = /p/6, and p_6 (/p/1) is not written.
        if (c.files > 0 && c.limit > 0) { // the most recent is the first key
            EXPECT_EQ(StoredString("p_1"), "/p/" + std::to_string(c.files));
        }
    }
}

TEST_F(RecentListStoreTest, KeysAfterTheSavedEntriesAreRemoved) {
    // A longer list saved before must not come back when the limit is raised again.
    Store([](CZR_Preferences& s) {
        // Four stale keys, as a longer list saved earlier would leave them.
        for (int i = 1; i <= 4; ++i)
            EXPECT_TRUE(s.SetString(("p_" + std::to_string(i)).c_str(), "/p/old"));
    });
    CZR_RecentList record;
    record.Add(CZR_Path("/p/new"));
    // Saving one entry rewrites p_1 and is expected to delete p_2 to p_4.
    Store([&](CZR_Preferences& s) { EXPECT_TRUE(record.Save(s, "p")); });
    EXPECT_EQ(StoredString("p_1"), "/p/new");
    for (const char* key : {"p_2", "p_3", "p_4"})
        EXPECT_FALSE(Stored(key)) << key;
}

TEST_F(RecentListStoreTest, LoadSkipsWhatCannotBeShown) {
    const std::string a = MakeFile("a.vntl"), b = MakeFile("b.vntl"), c = MakeFile("c.vntl");
    // Created and then deleted, leaving a well-formed path to a file that does not exist.
    const std::string gone = MakeFile("gone.vntl");
    std::filesystem::remove(gone);
    // A path of 5001 characters that Load is expected to drop on its own.
    const std::string tooLong = "/" + std::string(5000, 'x');
    const struct {
        const char* name;
        unsigned limit;
        std::function<void(CZR_Preferences&)> stored;
        // Example: {b, a} means p_1 = a is the most recent and sits at the end.
        Paths loaded; // record order: the first key last
    } cases[] = {
        {"a deleted file is dropped",
         5,
         [&](CZR_Preferences& s) {
             EXPECT_TRUE(s.SetString("p_1", a.c_str()));
             EXPECT_TRUE(s.SetString("p_2", gone.c_str()));
             EXPECT_TRUE(s.SetString("p_3", b.c_str()));
         },
         {b, a}},
        {"an overlong path loses only itself",
         5,
         [&](CZR_Preferences& s) {
             EXPECT_TRUE(s.SetString("p_1", a.c_str()));
             EXPECT_TRUE(s.SetString("p_2", tooLong.c_str()));
             EXPECT_TRUE(s.SetString("p_3", b.c_str()));
         },
         {b, a}},
        {"a value that is not text loses only itself",
         5,
         [&](CZR_Preferences& s) {
             EXPECT_TRUE(s.SetLong("p_1", 3));
             EXPECT_TRUE(s.SetString("p_2", a.c_str()));
         },
         {a}},
        {"a missing key ends the list",
         5,
         [&](CZR_Preferences& s) {
             EXPECT_TRUE(s.SetString("p_1", a.c_str()));
             // p_2 is missing, so reading stops there and the b in p_3 is never reached.
             EXPECT_TRUE(s.SetString("p_3", b.c_str()));
         },
         {a}},
        {"nothing is read past the stored limit",
         2,
         [&](CZR_Preferences& s) {
             // With p_max at 2, p_3 is ignored even though it holds an existing file.
             EXPECT_TRUE(s.SetString("p_1", a.c_str()));
             EXPECT_TRUE(s.SetString("p_2", b.c_str()));
             EXPECT_TRUE(s.SetString("p_3", c.c_str()));
         },
         {b, a}},
        {"the same file under two keys is kept once",
         5,
         [&](CZR_Preferences& s) {
             EXPECT_TRUE(s.SetString("p_1", a.c_str()));
             EXPECT_TRUE(s.SetString("p_2", a.c_str()));
         },
         {a}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty store, or keys from the case before would be read.
        ResetDomain();
        Store([&](CZR_Preferences& s) {
            EXPECT_TRUE(s.SetLong("p_max", int32_t(c.limit)));
            c.stored(s);
        });
        CZR_RecentList loaded;
        Read([&](const CZR_Preferences& s) { EXPECT_TRUE(loaded.Load(s, "p")); });
        EXPECT_EQ(Entries(loaded), c.loaded);
        // The limit is read back from p_max.
        EXPECT_EQ(loaded.GetLimit(), c.limit);
    }
}

// No p_max key is written, so Load keeps the limit of 3 set beforehand while still reading p_1.
TEST_F(RecentListStoreTest, MissingLimitKeepsTheListsOwn) {
    const std::string a = MakeFile("a.vntl");
    Store([&](CZR_Preferences& s) { EXPECT_TRUE(s.SetString("p_1", a.c_str())); });
    CZR_RecentList loaded;
    loaded.SetLimit(3);
    Read([&](const CZR_Preferences& s) { EXPECT_TRUE(loaded.Load(s, "p")); });
    EXPECT_EQ(loaded.GetLimit(), 3u);
    EXPECT_EQ(Entries(loaded), (Paths{a}));
}

// ---- The submenus ----

class RecentMenuTest : public ::testing::Test {
protected:
    RecentMenuTest() {
        // Harness failures are reported as failures of the running test.
        harness.OnFailure([](const std::string& message) { ADD_FAILURE() << message; });
        // A File menu with four items at indices 1 to 4; the submenus under test hang on items 3
        // and 4.
        parent = tb::NewMenu(1000, "File");
        for (const char* title : {"New", "Open", "Open Recent", "Recent Movies"})
            EXPECT_EQ(tb::AppendMenuItemText(parent, title, 0, 0, nullptr), tb::noErr);
    }

    // Item indices are 1-based, as in the toolbox calls.
    static tb::MenuRef SubmenuOf(tb::MenuRef menu, int item) {
        tb::MenuRef submenu{};
        EXPECT_EQ(tb::GetMenuItemHierarchicalMenu(menu, tb::MenuItemIndex(item), &submenu),
                  tb::noErr);
        return submenu;
    }

    struct Item {
        tb::MenuCommand command;
        std::string text;
        bool operator==(const Item&) const = default;
    };
    // One entry per item, in menu order from index 1, pairing the command ID with the text.
    static std::vector<Item> Items(tb::MenuRef menu) {
        std::vector<Item> out;
        for (int i = 1; i <= tb::CountMenuItems(menu); ++i) {
            Item item{};
            EXPECT_EQ(tb::GetMenuItemCommandID(menu, tb::MenuItemIndex(i), &item.command),
                      tb::noErr);
            EXPECT_EQ(tb::GetMenuItemText(menu, tb::MenuItemIndex(i), &item.text), tb::noErr);
            out.push_back(item);
        }
        return out;
    }

    tb::TestHarness harness;
    tb::MenuRef parent;
};

TEST_F(RecentMenuTest, SubmenuHangsOnTheItemAfterTheIndexWithOneItemPerVisibleEntry) {
    CZR_RecentMenu menu;
    // Index 2 is given, and the submenu is expected on item 3 with menu ID 3000; its commands
    // count up from 5000.
    ASSERT_TRUE(menu.Attach(parent, 2, 3000, 5000));
    const tb::MenuRef submenu = SubmenuOf(parent, 3);
    ASSERT_TRUE(tb::IsValidMenu(submenu));
    EXPECT_EQ(tb::GetMenuID(submenu), 3000);
    for (int i = 1; i <= 6; ++i)
        menu.Add(CZR_Path("/p/" + std::to_string(i)), false);
    EXPECT_TRUE(Items(submenu).empty()); // not rebuilt yet
    // Under the default limit of 5, six entries give five items, the most recent first, with
    // commands 5000 to 5004.
    menu.Rebuild();
    EXPECT_EQ(Items(submenu),
              (std::vector<Item>{
                  {5000, "/p/6"}, {5001, "/p/5"}, {5002, "/p/4"}, {5003, "/p/3"}, {5004, "/p/2"}}));
    // Adding with the rebuild flag updates at once: /p/3 moves to the top, and the submenu still
    // has five items.
    menu.Add(CZR_Path("/p/3"), true);
    EXPECT_EQ(Items(submenu).front(), (Item{5000, "/p/3"}));
    EXPECT_EQ(Items(submenu).size(), 5u);
}

TEST_F(RecentMenuTest, LimitChangesEmptyAndRefillTheSubmenu) {
    CZR_RecentMenu menu;
    ASSERT_TRUE(menu.Attach(parent, 3, 3001, 5500));
    const tb::MenuRef submenu = SubmenuOf(parent, 4);
    menu.Add(CZR_Path("/m/a.swf"), false);
    menu.Add(CZR_Path("/m/b.swf"), true);
    // Limit 0 with a rebuild empties the submenu, and command 5500 then finds nothing.
    menu.SetMax(0, true);
    EXPECT_TRUE(Items(submenu).empty());
    EXPECT_EQ(menu.FindCommand(5500), nullptr);
    // The limit changes, but without the flag the submenu stays empty until the next rebuilding
    // call.
    menu.SetMax(1, false);
    EXPECT_TRUE(Items(submenu).empty()); // not rebuilt yet
    menu.SetMax(10, true);
    // Limit 10 shows both entries, the most recent first from command 5500.
    EXPECT_EQ(Items(submenu), (std::vector<Item>{{5500, "/m/b.swf"}, {5501, "/m/a.swf"}}));
}

TEST_F(RecentMenuTest, CommandsFindTheEntriesOfTheItemsShown) {
    CZR_RecentMenu menu;
    ASSERT_TRUE(menu.Attach(parent, 2, 3000, 5000));
    for (const char* path : {"/p/a", "/p/b", "/p/c"})
        menu.Add(CZR_Path(path), true);
    // The submenu still shows c, b, a, while the list is now d, c, b, a.
    menu.Add(CZR_Path("/p/d"), false); // in the list, not yet in the submenu
    const struct {
        uint32_t command;
        const char* entry; // null: none
    } cases[] = {
        {4999, nullptr}, {5000, "/p/d"},         {5002, "/p/b"},          {5003, nullptr},
        {0, nullptr},    {0xFFFFFFFFu, nullptr}, {5000 + 65536, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const CZR_Path* found = menu.FindCommand(c.command);
        EXPECT_EQ(found ? found->c_str() : std::string("none"), c.entry ? c.entry : "none");
    }
}

TEST_F(RecentMenuTest, AttachFailsOnAnItemTheParentLacks) {
    CZR_RecentMenu menu;
    // The parent has four items, so index 10 names none and Attach answers false.
    EXPECT_FALSE(menu.Attach(parent, 10, 3000, 5000));
}

} // namespace
} // namespace zr::vintrel_test
