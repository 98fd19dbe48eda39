// The preferences record against the program's stored domain: defaults, round trips, keys of
// the wrong kind, the start-up action's words, and a store that cannot be written.
#include "authoring/ZR_AppPreferences.h"
#include "platform/files/FileErrors.h"
#include "tests/support/LockHeldElsewhere.h"
#include "tests/vintrel/PrefsStoreFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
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

class AppPreferencesTest : public PrefsStoreFixture {
protected:
    // The stored recent projects, most recent first.
    static std::vector<std::string> StoredProjects() {
        std::vector<std::string> out;
        for (int i = 1;; ++i) {
            const std::string key = "recent_projects_" + std::to_string(i);
            const std::string text = StoredString(key.c_str());
            if (text.empty())
                return out;
            out.push_back(text);
        }
    }
};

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

// ---- Two runs of the program ----

// What the main window does when a project is opened or saved: the path goes in front of its
// list (most recent first), which the record keeps reversed.
void NoteProject(CZR_AppPreferences& p, const std::string& path) {
    CZR_RecentList shown;
    shown.CopyFrom(p.recent_projects);
    shown.Add(CZR_Path(path.c_str()));
    p.recent_projects.CopyFrom(shown);
}

TEST_F(AppPreferencesTest, TwoRunsSavingInTurnKeepEveryRecentProject) {
    const std::string one = MakeFile("1.vntl"), two = MakeFile("2.vntl"),
                      three = MakeFile("3.vntl"), four = MakeFile("4.vntl");
    CZR_AppPreferences a, b;
    ASSERT_TRUE(a.Load());
    ASSERT_TRUE(b.Load());
    NoteProject(a, one);
    ASSERT_TRUE(a.Save());
    NoteProject(b, two);
    ASSERT_TRUE(b.Save());
    EXPECT_EQ(StoredProjects(), (std::vector<std::string>{two, one}));
    NoteProject(a, three);
    ASSERT_TRUE(a.Save());
    EXPECT_EQ(StoredProjects(), (std::vector<std::string>{three, two, one}));
    // Each record now holds the other's entries too, and a save of the other keeps them.
    EXPECT_EQ(Entries(a.recent_projects), (std::vector<std::string>{one, two, three}));
    NoteProject(b, four);
    ASSERT_TRUE(b.Save());
    EXPECT_EQ(StoredProjects(), (std::vector<std::string>{four, three, two, one}));
}

TEST_F(AppPreferencesTest, MergedRecentListKeepsToItsLimit) {
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i)
        files.push_back(MakeFile(std::to_string(i) + ".vntl"));
    CZR_AppPreferences a, b;
    ASSERT_TRUE(a.Load());
    ASSERT_TRUE(b.Load());
    for (int i = 0; i < 3; ++i)
        NoteProject(a, files[size_t(i)]);
    ASSERT_TRUE(a.Save());
    for (int i = 3; i < 6; ++i)
        NoteProject(b, files[size_t(i)]);
    ASSERT_TRUE(b.Save());
    EXPECT_EQ(StoredProjects(),
              (std::vector<std::string>{files[5], files[4], files[3], files[2], files[1]}));
}

// A value one run changed reaches the file; one it left alone keeps what another run stored,
// and the record takes it in.
TEST_F(AppPreferencesTest, EachRunWritesOnlyTheValuesItChanged) {
    CZR_AppPreferences a, b;
    ASSERT_TRUE(a.Load());
    ASSERT_TRUE(b.Load());
    b.always_overwrite = true;
    b.main_window_x = 300;
    b.project_command = CZR_AppPreferences::kOpen;
    b.recent_swf.SetLimit(8);
    ASSERT_TRUE(b.Save());
    a.main_window_y = 200;
    a.main_window_x = 7; // changed in both: the later save wins
    ASSERT_TRUE(a.Save());

    CZR_AppPreferences stored;
    ASSERT_TRUE(stored.Load());
    EXPECT_TRUE(stored.always_overwrite);
    EXPECT_EQ(stored.project_command, CZR_AppPreferences::kOpen);
    EXPECT_EQ(stored.recent_swf.GetLimit(), 8u);
    EXPECT_EQ(stored.main_window_x, 7);
    EXPECT_EQ(stored.main_window_y, 200);
    EXPECT_TRUE(Fields(a) == Fields(stored));

    // What a took in counts as unchanged at its next save: b's later change stays.
    b.always_overwrite = false;
    ASSERT_TRUE(b.Save());
    a.settings_window_visible = false;
    ASSERT_TRUE(a.Save());
    ASSERT_TRUE(stored.Load());
    EXPECT_FALSE(stored.always_overwrite);
    EXPECT_FALSE(stored.settings_window_visible);
}

// Two runs opening projects and saving in turn, some opening again what they opened before in an
// order that gives back a list they had: what a run opened since its last save stays the most
// recent at its next save, whatever its list looks like.
struct RunStep {
    int run;          // 0 or 1
    const char* open; // the project opened; null for a save
};

struct ReopenCase {
    const char* name;
    std::vector<RunStep> steps;
    std::vector<std::string> stored; // most recent first, after the last step
};

const ReopenCase kReopenCases[] = {
    {"b then a gives back a b c",
     {{0, "c"},
      {0, "b"},
      {0, "a"},
      {0, nullptr},
      {1, "q"},
      {1, nullptr},
      {0, "b"},
      {0, "a"},
      {0, nullptr}},
     {"a", "b", "q", "c"}},
    {"the most recent opened again",
     {{0, "a"}, {0, nullptr}, {1, "q"}, {1, nullptr}, {0, "a"}, {0, nullptr}},
     {"a", "q"}},
    {"every project opened again in its old order",
     {{0, "a"}, {0, "b"}, {0, nullptr}, {1, "q"}, {1, nullptr}, {0, "a"}, {0, "b"}, {0, nullptr}},
     {"b", "a", "q"}},
    {"both runs open the same project again",
     {{0, "a"},
      {0, "b"},
      {0, nullptr},
      {1, "b"},
      {1, "a"},
      {1, nullptr},
      {0, "a"},
      {0, "b"},
      {0, nullptr}},
     {"b", "a"}},
    {"a save without opening keeps the other run's order",
     {{0, "a"}, {0, nullptr}, {1, "q"}, {1, nullptr}, {0, nullptr}},
     {"q", "a"}},
    {"saved once, then opened again after the other's save",
     {{0, "a"}, {0, "b"}, {0, nullptr}, {1, "a"}, {1, nullptr}, {0, "b"}, {0, nullptr}},
     {"b", "a"}},
};

TEST_F(AppPreferencesTest, ProjectsOpenedAgainStayTheMostRecentOfTheirRun) {
    for (const ReopenCase& c : kReopenCases) {
        SCOPED_TRACE(c.name);
        ResetDomain();
        CZR_AppPreferences runs[2];
        ASSERT_TRUE(runs[0].Load());
        ASSERT_TRUE(runs[1].Load());
        for (const RunStep& step : c.steps) {
            CZR_AppPreferences& run = runs[step.run];
            if (step.open)
                NoteProject(run, MakeFile(std::string(step.open) + ".vntl"));
            else
                ASSERT_TRUE(run.Save());
        }
        std::vector<std::string> expected;
        for (const std::string& name : c.stored)
            expected.push_back((files.path() / (name + ".vntl")).string());
        EXPECT_EQ(StoredProjects(), expected);
    }
}

// A run of the program as a process of its own, with its own record: each step runs when the
// test says so, and says whether it succeeded.
class ProgramRun {
public:
    using Step = std::function<bool(CZR_AppPreferences&)>;

    explicit ProgramRun(std::vector<Step> steps) {
        int toChild[2];
        int toParent[2];
        if (pipe(toChild) != 0 || pipe(toParent) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(toChild[1]);
            close(toParent[0]);
            CZR_AppPreferences record;
            char go = 0;
            for (const Step& step : steps) {
                const char done = read(toChild[0], &go, 1) == 1 && step(record) ? 1 : 0;
                if (write(toParent[1], &done, 1) != 1)
                    _exit(2);
            }
            _exit(0);
        }
        close(toChild[0]);
        close(toParent[1]);
        commands_ = toChild[1];
        answers_ = toParent[0];
    }

    ~ProgramRun() {
        close(commands_);
        close(answers_);
        int status = 0;
        if (pid_ > 0)
            waitpid(pid_, &status, 0);
    }

    bool Next() {
        const char go = 1;
        char done = 0;
        return pid_ > 0 && write(commands_, &go, 1) == 1 && read(answers_, &done, 1) == 1 &&
               done == 1;
    }

private:
    pid_t pid_ = -1;
    int commands_ = -1;
    int answers_ = -1;
};

TEST_F(AppPreferencesTest, TwoProcessesSavingInTurnKeepEveryRecentProject) {
    const std::string one = MakeFile("1.vntl"), two = MakeFile("2.vntl"),
                      three = MakeFile("3.vntl");
    auto load = [](CZR_AppPreferences& p) { return p.Load(); };
    auto open = [](const std::string& path) {
        return [path](CZR_AppPreferences& p) {
            NoteProject(p, path);
            return p.Save();
        };
    };
    ProgramRun a({load, open(one), open(three)});
    ProgramRun b({load, open(two)});
    ASSERT_TRUE(a.Next());
    ASSERT_TRUE(b.Next());
    ASSERT_TRUE(a.Next());
    ASSERT_TRUE(b.Next());
    EXPECT_EQ(StoredProjects(), (std::vector<std::string>{two, one}));
    ASSERT_TRUE(a.Next());
    EXPECT_EQ(StoredProjects(), (std::vector<std::string>{three, two, one}));
}

// Another process holding the store's lock, as a run stopped or hung mid-save would: a save
// gives up after a short wait and says so, leaving the stored values and its own as they were,
// and the next save once the lock is free writes them.
TEST_F(AppPreferencesTest, ASaveGivesUpOnALockAnotherProcessHolds) {
    const std::string project = MakeFile("show.vntl");
    CZR_AppPreferences p;
    ASSERT_TRUE(p.Load());
    p.main_window_x = 7;
    NoteProject(p, project);
    std::filesystem::create_directories(std::filesystem::path(DomainFile()).parent_path());
    {
        const zr::test::LockHeldElsewhere other(DomainFile() + ".lock");
        ASSERT_TRUE(other.held());
        EXPECT_FALSE(p.Save());
        EXPECT_EQ(p.save_error, EWOULDBLOCK);
        EXPECT_FALSE(std::filesystem::exists(DomainFile()));
        // Every try gives up alike, and the record keeps its values.
        EXPECT_FALSE(p.Save());
        EXPECT_EQ(p.main_window_x, 7);
        EXPECT_EQ(Entries(p.recent_projects), (std::vector<std::string>{project}));
    }
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(p.save_error, 0);
    EXPECT_EQ(StoredProjects(), (std::vector<std::string>{project}));
    CZR_AppPreferences stored;
    ASSERT_TRUE(stored.Load());
    EXPECT_EQ(stored.main_window_x, 7);
}

// Where the file system offers no locks (ENOLCK), two processes still save in turn as before the
// lock, each merging what the other stored; a save that then fails says why.
TEST_F(AppPreferencesTest, WithoutLocksSavesAreWrittenAndAFailureSaysWhy) {
    const ZR_ScopedFileFault noLocks(
        [](ZR_FileOp op, const std::string&) { return op == ZR_FileOp::Lock ? ENOLCK : 0; });
    const std::string one = MakeFile("1.vntl"), two = MakeFile("2.vntl"),
                      three = MakeFile("3.vntl");
    auto load = [](CZR_AppPreferences& p) { return p.Load(); };
    auto open = [](const std::string& path) {
        return [path](CZR_AppPreferences& p) {
            NoteProject(p, path);
            return p.Save() && p.save_error == 0;
        };
    };
    ProgramRun a({load, open(one), open(three)});
    ProgramRun b({load, open(two)});
    ASSERT_TRUE(a.Next());
    ASSERT_TRUE(b.Next());
    ASSERT_TRUE(a.Next());
    ASSERT_TRUE(b.Next());
    EXPECT_EQ(StoredProjects(), (std::vector<std::string>{two, one}));
    ASSERT_TRUE(a.Next());
    EXPECT_EQ(StoredProjects(), (std::vector<std::string>{three, two, one}));

    const struct {
        ZR_FileOp op;
        int error;
    } failures[] = {
        {ZR_FileOp::Write, ENOSPC}, {ZR_FileOp::Create, EROFS}, {ZR_FileOp::Rename, EACCES}};
    CZR_AppPreferences p;
    ASSERT_TRUE(p.Load());
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.error);
        {
            const ZR_ScopedFileFault fails([&failure](ZR_FileOp op, const std::string&) {
                return op == ZR_FileOp::Lock ? ENOLCK : op == failure.op ? failure.error : 0;
            });
            p.main_window_x = failure.error;
            EXPECT_FALSE(p.Save());
            EXPECT_EQ(p.save_error, failure.error);
        }
        EXPECT_EQ(StoredProjects(), (std::vector<std::string>{three, two, one}));
    }
}

} // namespace
} // namespace zr::vintrel_test
