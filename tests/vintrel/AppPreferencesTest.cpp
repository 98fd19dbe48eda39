// The preferences record against the program's stored domain: defaults, round trips, keys of
// the wrong kind, the start-up action's words, and a store that cannot be written.
#include "authoring/ZR_AppPreferences.h"
#include "tests/vintrel/PrefsStoreFixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zr::vintrel_test {
namespace {

// Every plain field, for comparing two records.
struct Fields {
    std::vector<int> numbers;
    std::vector<bool> flags;
    int projectCommand;
    unsigned projectsLimit;
    unsigned moviesLimit;

    explicit Fields(const CZR_AppPreferences& p)
        : numbers{p.main_window_x,         p.main_window_y,         p.main_window_width,
                  p.main_window_height,    p.settings_window_x,     p.settings_window_y,
                  p.settings_window_width, p.settings_window_height},
          flags{p.settings_window_visible, p.display_full_settings_path, p.always_overwrite,
                p.check_software_updates, p.warn_tiger_version},
          projectCommand(p.project_command), projectsLimit(p.recent_projects.GetLimit()),
          moviesLimit(p.recent_swf.GetLimit()) {}

    bool operator==(const Fields&) const = default;
};

std::vector<std::string> Entries(const CZR_RecentList& list) {
    std::vector<std::string> out;
    for (int i = 0; list.GetAt(i); ++i)
        out.push_back(list.GetAt(i)->text);
    return out;
}

using AppPreferencesTest = PrefsStoreFixture;

TEST_F(AppPreferencesTest, FirstStartKeepsTheDefaults) {
    CZR_AppPreferences p;
    ASSERT_TRUE(p.Load());
    EXPECT_EQ(p.main_window_x, 50);
    EXPECT_EQ(p.main_window_y, 50);
    EXPECT_EQ(p.main_window_width, 400);
    EXPECT_EQ(p.main_window_height, 400);
    EXPECT_EQ(p.settings_window_x, 100);
    EXPECT_EQ(p.settings_window_y, 100);
    EXPECT_EQ(p.settings_window_width, 400);
    EXPECT_EQ(p.settings_window_height, 400);
    EXPECT_TRUE(p.settings_window_visible);
    EXPECT_EQ(p.project_command, CZR_AppPreferences::kNewFromSwf);
    EXPECT_TRUE(p.display_full_settings_path);
    EXPECT_FALSE(p.always_overwrite);
    EXPECT_TRUE(p.check_software_updates);
    EXPECT_TRUE(p.warn_tiger_version);
    for (const CZR_RecentList* list : {&p.recent_projects, &p.recent_swf}) {
        EXPECT_EQ(list->GetCount(), 0u);
        EXPECT_EQ(list->GetAt(0), nullptr);
        EXPECT_EQ(list->GetLimit(), 5u);
    }
}

struct RoundTripCase {
    const char* name;
    void (*change)(CZR_AppPreferences&);
};

const RoundTripCase kRoundTrips[] = {
    {"negative positions (a screen left of and above the main one)",
     [](CZR_AppPreferences& p) {
         p.main_window_x = -1200;
         p.main_window_y = -30;
         p.settings_window_x = -1;
         p.settings_window_y = -2147483647 - 1;
     }},
    {"large sizes and every flag flipped",
     [](CZR_AppPreferences& p) {
         p.main_window_width = 2147483647;
         p.main_window_height = 3000;
         p.settings_window_width = 0;
         p.settings_window_height = 1;
         p.settings_window_visible = false;
         p.display_full_settings_path = false;
         p.always_overwrite = true;
         p.check_software_updates = false;
         p.warn_tiger_version = false;
     }},
    {"start-up action new", [](CZR_AppPreferences& p) { p.project_command = 1; }},
    {"start-up action open and other limits",
     [](CZR_AppPreferences& p) {
         p.project_command = 2;
         p.recent_projects.SetLimit(0);
         p.recent_swf.SetLimit(10);
     }},
};

TEST_F(AppPreferencesTest, SavedValuesComeBackAtTheNextStart) {
    for (const RoundTripCase& c : kRoundTrips) {
        SCOPED_TRACE(c.name);
        ResetDomain();
        CZR_AppPreferences saved;
        c.change(saved);
        ASSERT_TRUE(saved.Save());
        CZR_AppPreferences loaded;
        ASSERT_TRUE(loaded.Load());
        EXPECT_TRUE(Fields(loaded) == Fields(saved));
    }
}

TEST_F(AppPreferencesTest, RecentListsComeBackMostRecentLast) {
    const std::string a = MakeFile("a.vntl"), b = MakeFile("b.vntl"), m = MakeFile("m.swf");
    CZR_AppPreferences saved;
    // The record's order: most recent last.
    saved.recent_projects.Add(b);
    saved.recent_projects.Add(a);
    saved.recent_swf.Add(m);
    ASSERT_TRUE(saved.Save());
    CZR_AppPreferences loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(Entries(loaded.recent_projects), (std::vector<std::string>{a, b}));
    EXPECT_EQ(Entries(loaded.recent_swf), (std::vector<std::string>{m}));
    EXPECT_EQ(StoredString("recent_projects_1"), b);

    loaded.ClearRecentLists();
    EXPECT_EQ(loaded.recent_projects.GetAt(0), nullptr);
    EXPECT_EQ(loaded.recent_swf.GetAt(0), nullptr);
}

TEST_F(AppPreferencesTest, KeysOfAnotherKindLeaveTheDefaults) {
    Store([](CZR_Preferences& s) {
        for (const char* key : {"main_window_x", "main_window_y", "main_window_width",
                                "main_window_height", "settings_window_x", "settings_window_y",
                                "settings_window_width", "settings_window_height"})
            EXPECT_TRUE(s.SetString(key, "12"));
        for (const char* key : {"settings_window_visible", "display_full_settings_path",
                                "check_software_updates", "warn_tiger_version"})
            EXPECT_TRUE(s.SetLong(key, 0));
        EXPECT_TRUE(s.SetString("always_overwrite", "true"));
        EXPECT_TRUE(s.SetDouble("main_window_x", 12.5));
        EXPECT_TRUE(s.SetLong("project_command", 2));
        EXPECT_TRUE(s.SetString("recent_projects_max", "1"));
        EXPECT_TRUE(s.SetBool("recent_swf_max", false));
    });
    CZR_AppPreferences loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_TRUE(Fields(loaded) == Fields(CZR_AppPreferences()));
}

TEST_F(AppPreferencesTest, StartUpActionIsReadOnlyFromItsExactWords) {
    constexpr int kUnset = 7; // shows a stored text that left the field alone
    const struct {
        std::string stored;
        int expected;
    } cases[] = {
        {"new_from_swf", 0},
        {"new", 1},
        {"open", 2},
        {"New", kUnset},
        {"OPEN", kUnset},
        {"open ", kUnset},
        {"new_from", kUnset},
        {"", kUnset},
        {"1", kUnset},
        {std::string(64, 'n'), kUnset},
        {"new" + std::string(100, ' '), kUnset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("stored \"" + c.stored + "\"");
        Store([&](CZR_Preferences& s) {
            EXPECT_TRUE(s.SetString("project_command", c.stored.c_str()));
        });
        CZR_AppPreferences loaded;
        loaded.project_command = kUnset;
        ASSERT_TRUE(loaded.Load());
        EXPECT_EQ(loaded.project_command, c.expected);
    }
}

TEST_F(AppPreferencesTest, StartUpActionIsSavedAsItsWordAndOtherValuesKeepTheStoredOne) {
    const struct {
        int value;
        const char* stored;
    } cases[] = {
        {0, "new_from_swf"}, {1, "new"}, {2, "open"}, {3, "new"}, {-1, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Store([](CZR_Preferences& s) { EXPECT_TRUE(s.SetString("project_command", "new")); });
        CZR_AppPreferences p;
        p.project_command = c.value;
        ASSERT_TRUE(p.Save());
        EXPECT_EQ(StoredString("project_command"), c.stored);
    }
}

TEST_F(AppPreferencesTest, SaveThatCannotBeWrittenAnswersFalse) {
    // A folder where the domain's file belongs: the store opens, but cannot be replaced.
    std::filesystem::create_directories(DomainFile());
    CZR_AppPreferences p;
    p.main_window_x = 7;
    EXPECT_FALSE(p.Save());
}

} // namespace
} // namespace zr::vintrel_test
