// The project selector: the stored choice preselected, its three ways to begin, the recent
// projects with the most recent first, and the choice remembered.
#include "FakeEditHost.h"
#include "ShellTestSupport.h"

#include "authoring/ZR_AppPreferences.h"
#include "authoring/ZR_ProjectSelectorDialog.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/DataBrowser.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/toolbox/TestHarness.h"
#include "ui/ZR_Nib.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zr::vintrel_test {
namespace {

namespace tb = zr::tb;

// Every control in the selector is looked up under this id, and the dialog is run with the same
// value as its last argument.
constexpr int kSelectorId = 2002;
// Run() returns the four-character code of the button that ended the dialog, so results are
// compared with the codes of "ok  " and "not!".
const int kOK = int(tb::FourCC("ok  "));
const int kCancel = int(tb::FourCC("not!"));

// Packs the first four characters of sig into one code with the first character in the highest
// byte, so sig needs at least four characters: that is why "ok  " keeps its two spaces.
tb::ControlID Id(const char* sig) {
    tb::OSType code = 0;
    for (int i = 0; i < 4; ++i)
        code = (code << 8) | uint8_t(sig[i]);
    return tb::ControlID{code, kSelectorId};
}

// Each test queues steps on harness (Click, Do, file panel answers) before calling Run(), and the
// steps are played while the modal dialog runs; PendingSteps() of 0 afterwards shows each queued
// step was used.
class ProjectSelectorTest : public testing::Test {
protected:
    ProjectSelectorTest() {
        // Harness errors, such as a click on a control that cannot take it, become failures of the
        // current test.
        harness.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
    }

    // A new selector is built on each call but shares host and preferences, so a choice stored by
    // one run is what the next run preselects; the movie text is copied before the selector goes
    // out of scope.
    int Run() {
        CZR_ProjectSelectorDialog selector(&host, &preferences);
        const int result =
            selector.DoModal(ZR_GetMainNib(), "IDD_PROJECT_SELECTOR", tb::WindowRef{}, kSelectorId);
        movie = selector.GetMovie().text;
        return result;
    }
    // Project files that exist, added so that the last one given is the most recent.
    std::vector<std::string> AddRecentProjects(const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        for (const std::string& name : names) {
            // Each project gets a real one-byte file, so the list and the open path see files that
            // exist.
            paths.push_back((files.path() / name).string());
            EXPECT_TRUE(zr::test::writeFile(paths.back(), "p"));
        }
        // The record keeps its list most recent last; each Add goes to the front.
        for (auto it = paths.rbegin(); it != paths.rend(); ++it)
            preferences.recent_projects.Add(CZR_Path(*it));
        // Returned in the given order, so paths.back() is the most recent: {old, mid, new} is
        // listed as new, mid, old.
        return paths;
    }
    static tb::ControlRef Control(const char* sig) {
        tb::ControlRef control;
        // The test does not hold the dialog's window, so every open window is searched for the
        // control.
        for (tb::WindowRef window : tb::GetWindowList()) {
            if (tb::GetControlByID(window, Id(sig), &control) == tb::noErr)
                return control;
        }
        // A missing control is reported as a test failure rather than ending the test.
        ADD_FAILURE() << "no control " << sig;
        return control;
    }
    // Whether the user can use the control.
    static bool Usable(const char* sig) {
        tb::ControlRef control = Control(sig);
        // A control counts as usable only when it is both enabled and active; either one alone
        // does not.
        return tb::IsControlEnabled(control) && tb::IsControlActive(control);
    }
    // What the list shows, row by row.
    static std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        tb::ControlRef list = Control("lRec");
        tb::UInt32 count = 0;
        // Counts the items in the whole list (container 0, not recursive, any state).
        tb::GetDataBrowserItemCount(list, 0, false, tb::kDataBrowserItemAnyState, &count);
        // Reads items 1 through count, column 1, on the assumption that each row's item id matches
        // its 1-based position.
        for (tb::UInt32 row = 1; row <= count; ++row) {
            std::string text;
            tb::GetDataBrowserCellText(list, row, 1, &text);
            rows.push_back(text);
        }
        return rows;
    }

    tb::TestHarness harness;
    zr::test::TempDir files;
    FakeEditHost host;
    CZR_AppPreferences preferences;
    std::string movie;
};

TEST_F(ProjectSelectorTest, TheStoredChoiceIsPreselectedAndOnlyOpenUsesTheList) {
    struct Case {
        int stored;
        const char* chosen;
    };
    const Case cases[] = {
        {CZR_AppPreferences::kNewFromSwf, "rNwf"},
        {CZR_AppPreferences::kNew, "rNwe"},
        {CZR_AppPreferences::kOpen, "rOpn"},
        {7, "rNwf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        preferences.project_command = c.stored;
        harness.Do([&] {
            for (const char* radio : {"rNwf", "rNwe", "rOpn"}) {
                EXPECT_EQ(tb::GetControlValue(Control(radio)) != 0, std::string(radio) == c.chosen)
                    << radio;
            }
            // Only the Open choice makes the recent list and Browse usable; both other choices
            // must leave them unusable.
            const bool open = std::string(c.chosen) == "rOpn";
            EXPECT_EQ(Usable("lRec"), open);
            EXPECT_EQ(Usable("bBrw"), open);
        });
        harness.Click(Id("not!"));
        EXPECT_EQ(Run(), kCancel);
        // Cancel changes nothing.
        EXPECT_EQ(preferences.project_command, c.stored);
    }
}

TEST_F(ProjectSelectorTest, ChoosingARadioButtonSwitchesTheOthersOff) {
    // The Do step checks the dialog's state right after the click, while the selector is still up.
    harness.Click(Id("rOpn")).Do([] {
        EXPECT_EQ(tb::GetControlValue(Control("rNwf")), 0);
        EXPECT_NE(tb::GetControlValue(Control("rOpn")), 0);
        EXPECT_TRUE(Usable("lRec"));
    });
    harness.Click(Id("rNwe")).Do([] {
        EXPECT_EQ(tb::GetControlValue(Control("rOpn")), 0);
        EXPECT_NE(tb::GetControlValue(Control("rNwe")), 0);
        // Leaving Open for another choice makes Browse unusable again.
        EXPECT_FALSE(Usable("bBrw"));
    });
    harness.Click(Id("not!"));
    EXPECT_EQ(Run(), kCancel);
}

TEST_F(ProjectSelectorTest, TheMostRecentProjectIsTheFirstRow) {
    if (!RecentListsBuilt())
        GTEST_SKIP() << "the recent lists are not built yet";
    const std::vector<std::string> paths = AddRecentProjects({"old.vntl", "mid.vntl", "new.vntl"});
    preferences.project_command = CZR_AppPreferences::kOpen;
    harness.Do([&] {
        // Rows run from most to least recent: the last name passed to AddRecentProjects is row 1.
        EXPECT_EQ(Rows(), (std::vector<std::string>{paths[2], paths[1], paths[0]}));
    });
    harness.Click(Id("ok  "));
    EXPECT_EQ(Run(), kCancel);
    // Row 0 is selected at start, and an opened project ends the selector with Cancel.
    EXPECT_EQ(host.opened, std::vector<std::string>{paths[2]});
    // Even though the result is Cancel, Open is stored because a project was opened.
    EXPECT_EQ(preferences.project_command, CZR_AppPreferences::kOpen);
}

// The list shows every entry, also those behind the recent-projects limit, most recent first.
TEST_F(ProjectSelectorTest, EveryRecentProjectIsListedWhateverTheLimit) {
    if (!RecentListsBuilt())
        GTEST_SKIP() << "the recent lists are not built yet";
    struct Case {
        unsigned limit;
        int projects;
    };
    for (const Case c : {Case{5, 6}, Case{2, 3}, Case{0, 2}}) {
        SCOPED_TRACE(c.limit);
        // Preferences are reset for each case so that entries and limits from the previous case do
        // not carry over.
        preferences = CZR_AppPreferences();
        std::vector<std::string> names;
        for (int i = 1; i <= c.projects; ++i)
            names.push_back("proj" + std::to_string(i) + ".vntl");
        const std::vector<std::string> paths = AddRecentProjects(names);
        // The limit is set after the entries are added; with a limit of 0 both projects must still
        // be listed.
        preferences.recent_projects.SetLimit(c.limit);
        const std::vector<std::string> newestFirst(paths.rbegin(), paths.rend());
        harness.Do([&] { EXPECT_EQ(Rows(), newestFirst); });
        harness.Click(Id("not!"));
        EXPECT_EQ(Run(), kCancel);
    }
}

TEST_F(ProjectSelectorTest, OutcomesOfOK) {
    struct Case {
        const char* name;
        const char* choice;
        std::string chosenSwf; // empty: the movie panel is cancelled
        int result;
        int storedAfter;
        std::string movie;
    };
    const Case cases[] = {
        {"new from a movie", "rNwf", "/movies/intro.swf", kOK, CZR_AppPreferences::kNewFromSwf,
         "/movies/intro.swf"},
        {"new from a movie, panel cancelled", "rNwf", "", kOK, CZR_AppPreferences::kNewFromSwf, ""},
        {"new empty project", "rNwe", "/movies/unused.swf", kOK, CZR_AppPreferences::kNew, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value that matches none of the choices, so the stored value afterwards shows what OK
        // wrote.
        preferences.project_command = 5;
        host.chosenSwf = c.chosenSwf;
        harness.Click(Id(c.choice)).Click(Id("ok  "));
        EXPECT_EQ(Run(), c.result);
        EXPECT_EQ(preferences.project_command, c.storedAfter);
        // With New empty project the host's movie is never asked for, so movie stays empty even
        // though chosenSwf is set.
        EXPECT_EQ(movie, c.movie);
        EXPECT_TRUE(host.opened.empty());
    }
}

// OK on Open with no project opened keeps the dialog up; Open is tried only when the list has an
// entry, so the empty case never calls the host, whatever openAnswer says.
TEST_F(ProjectSelectorTest, OpenWithoutAProjectToOpenKeepsTheSelectorOpen) {
    if (!RecentListsBuilt())
        GTEST_SKIP() << "the recent lists are not built yet";
    struct Case {
        const char* name;
        bool recent;
        bool opens;
    };
    const Case cases[] = {
        {"an empty recent list", false, true},
        {"a project that fails to open", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preferences = CZR_AppPreferences{};
        host.opened.clear();
        if (c.recent)
            AddRecentProjects({"gone.vntl"});
        host.openAnswer = c.opens;
        preferences.project_command = CZR_AppPreferences::kNew;
        // The dialog is still there for the second step: Cancel ends it.
        harness.Click(Id("rOpn")).Click(Id("ok  ")).Click(Id("not!"));
        EXPECT_EQ(Run(), kCancel);
        // No clicks are left queued, which shows the dialog was still there to take the final
        // Cancel.
        EXPECT_EQ(harness.PendingSteps(), 0u);
        // With one entry the host is asked once, even though that open fails.
        EXPECT_EQ(host.opened.size(), c.recent ? 1u : 0u);
        // A choice that came to nothing is not preselected next time.
        EXPECT_EQ(preferences.project_command, CZR_AppPreferences::kNew);
    }
}

TEST_F(ProjectSelectorTest, BrowseOpensAnyProjectFile) {
    const std::string project = (files.path() / "picked.vntl").string();
    ASSERT_TRUE(zr::test::writeFile(project, "p"));
    struct Case {
        const char* name;
        bool panelAnswers;
        bool opens;
        int result;
    };
    const Case cases[] = {
        {"a project opened", true, true, kCancel},
        {"the panel cancelled", false, true, kCancel},
        {"the project fails to open", true, false, kCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.opened.clear();
        host.openAnswer = c.opens;
        preferences.project_command = CZR_AppPreferences::kOpen;
        if (c.panelAnswers)
            harness.AnswerFilePanel(tb::FilePanelResult{true, {project}, "", 0});
        else
            harness.CancelFilePanel();
        harness.Click(Id("bBrw"));
        // The selector stays up when the panel is cancelled or the project fails to open, so a
        // Cancel click is queued only for those cases.
        const bool staysOpen = !c.panelAnswers || !c.opens;
        if (staysOpen)
            harness.Click(Id("not!"));
        EXPECT_EQ(Run(), c.result);
        EXPECT_EQ(harness.PendingSteps(), 0u);
        // The host is asked to open only when the panel returns a file, whether or not the open
        // succeeds.
        EXPECT_EQ(host.opened.size(), c.panelAnswers ? 1u : 0u);
    }
    // The panel offers the project files first, then every file.
    ASSERT_FALSE(harness.FilePanels().empty());
    // Checks the panel request made in the last case, where the panel was answered.
    const tb::FilePanelRequest& request = harness.FilePanels().back();
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].extensions, std::vector<std::string>{"vntl"});
    EXPECT_EQ(request.selectedFilter, 0);
}

} // namespace
} // namespace zr::vintrel_test
