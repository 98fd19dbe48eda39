// The whole program run twice in process under the toolbox harness: a new project from a movie,
// its title changed in the settings window, saved, quit; then started again with the saved
// project on the command line, which opens without the selector and shows the title.
#include "ShellTestSupport.h"

#include "authoring/ZR_AppPreferences.h"
#include "authoring/ZR_Application.h"
#include "platform/files/Preferences.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/LockHeldElsewhere.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/toolbox/TestHarness.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zr::vintrel_test {
namespace {

namespace tb = zr::tb;

constexpr int kSelector = 2002;
constexpr int kWindowPane = 2101;
constexpr tb::UInt32 kReturnKey = 0x24;

tb::ControlID Id(const char (&sig)[5], int id) {
    return tb::ControlID{tb::FourCC(sig), id};
}

class VintrelRunTest : public testing::Test {
protected:
    void SetUp() override {
        if (!RecentListsBuilt() || !MainWindowBuilt())
            GTEST_SKIP() << "the main window, its panes or the recent lists are not built yet";
        // No update check from a test: the setting is stored off before the program reads it.
        CZR_AppPreferences& preferences = ZR_GetAppPreferences();
        preferences = CZR_AppPreferences{};
        preferences.check_software_updates = false;
        ASSERT_TRUE(preferences.Save());
        preferences = CZR_AppPreferences{};
    }
    void TearDown() override { ZR_GetAppPreferences() = CZR_AppPreferences{}; }

    static int Main(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        return ZR_VintrelMain(int(args.size()), argv.data());
    }
    static std::string TitleField() {
        tb::ControlRef field;
        for (tb::WindowRef window : tb::GetWindowList()) {
            if (tb::GetControlByID(window, Id("eTit", kWindowPane), &field) != tb::noErr)
                continue;
            std::string text;
            tb::GetControlData(field, 0, tb::kControlEditTextTextTag, &text);
            return text;
        }
        return "<no title field>";
    }
    static bool AnyWindowNamed(const std::string& title) {
        for (tb::WindowRef window : tb::GetWindowList()) {
            std::string text;
            tb::CopyWindowTitle(window, &text);
            if (text.find(title) != std::string::npos && tb::IsWindowVisible(window))
                return true;
        }
        return false;
    }

    zr::test::TempDir dir;
};

TEST_F(VintrelRunTest, ANewProjectFromAMovieIsSavedAndOpensAgainFromTheCommandLine) {
    const std::string movie =
        (std::filesystem::path(ZR_SWF_CORPUS) / "DefineBitsLossless.swf").string();
    const std::string project = (dir.path() / "harbour.vntl").string();
    {
        tb::TestHarness harness;
        harness.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
        harness.AnswerFilePanel(tb::FilePanelResult{true, {movie}, "", 0});
        harness.AnswerFilePanel(tb::FilePanelResult{true, {dir.str(true)}, "harbour.vntl", 0});
        harness.Click(Id("rNwf", kSelector)).Click(Id("ok  ", kSelector));
        // The main window's row in the windows list, then the Window tab of the settings.
        harness.ClickRow(Id("lvFl", 2200), 1)
            .Menu(tb::FourCC("mWnd"))
            .Type(Id("eTit", kWindowPane), "Harbour Lights")
            .Key(kReturnKey, u'\r')
            .Menu(tb::FourCC("save"))
            .Do([] { EXPECT_TRUE(AnyWindowNamed("harbour")); })
            .Menu(tb::FourCC("quit"));
        EXPECT_EQ(Main({"Vintrel"}), 0);
        EXPECT_EQ(harness.PendingSteps(), 0u);
        EXPECT_TRUE(harness.Alerts().empty());
        ASSERT_EQ(harness.FilePanels().size(), 2u);
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(project));
    EXPECT_NE(zr::test::readFile(project).find("Harbour Lights"), std::string::npos);
    // Quitting kept the run's recent lists and cleared the record afterwards.
    EXPECT_EQ(ZR_GetAppPreferences().recent_projects.GetCount(), 0u);

    {
        tb::TestHarness harness;
        harness.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
        std::string shownTitle;
        harness.Menu(tb::FourCC("mWnd"))
            .Do([&] { shownTitle = TitleField(); })
            .Menu(tb::FourCC("quit"));
        EXPECT_EQ(Main({"Vintrel", project}), 0);
        EXPECT_EQ(harness.PendingSteps(), 0u);
        EXPECT_EQ(shownTitle, "Harbour Lights");
        // No selector, no question: the saved project opened as it was.
        EXPECT_TRUE(harness.Alerts().empty());
        EXPECT_TRUE(harness.FilePanels().empty());
    }
    CZR_AppPreferences stored;
    ASSERT_TRUE(stored.Load());
    ASSERT_GE(stored.recent_projects.GetCount(), 1u);
    EXPECT_EQ(stored.recent_projects.GetAt(int(stored.recent_projects.GetCount()) - 1)->text,
              project);
}

// Another program holding the settings' lock, as a run stopped in the middle of a save would:
// the project given at start opens, its windows answer, and the quit says the settings could
// not be saved and why, leaving the stored ones as they were.
TEST_F(VintrelRunTest, ALockAnotherProgramHoldsLeavesTheWindowsAnswering) {
    const std::string project = (dir.path() / "held.vntl").string();
    {
        tb::TestHarness harness;
        harness.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
        harness.AnswerFilePanel(tb::FilePanelResult{true, {dir.str(true)}, "held.vntl", 0});
        harness.Click(Id("rNwe", kSelector))
            .Click(Id("ok  ", kSelector))
            .Menu(tb::FourCC("save"))
            .Menu(tb::FourCC("quit"));
        EXPECT_EQ(Main({"Vintrel"}), 0);
        EXPECT_TRUE(harness.Alerts().empty());
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(project));
    const std::string settings =
        zr::prefs::DomainFilePath("com.orvane.vintrel", zr::prefs::User::Current);
    const std::string before = zr::test::readFile(settings);
    ASSERT_FALSE(before.empty());
    {
        const zr::test::LockHeldElsewhere other(settings + ".lock");
        ASSERT_TRUE(other.held());
        tb::TestHarness harness;
        harness.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
        harness.AnswerAlert(tb::kAlertStdAlertOKButton);
        bool answered = false;
        harness.Menu(tb::FourCC("mWnd"))
            .Do([&] { answered = AnyWindowNamed("held"); })
            .Menu(tb::FourCC("quit"));
        EXPECT_EQ(Main({"Vintrel", project}), 0);
        EXPECT_EQ(harness.PendingSteps(), 0u);
        EXPECT_TRUE(answered);
        ASSERT_EQ(harness.Alerts().size(), 1u);
        EXPECT_NE(harness.Alerts()[0].text.find(
                      "could not be saved (another program held the settings file for too long)"),
                  std::string::npos)
            << harness.Alerts()[0].text;
        EXPECT_EQ(zr::test::readFile(settings), before);
    }
}

TEST_F(VintrelRunTest, AProjectArgumentThatDoesNotOpenFallsBackToTheSelector) {
    const std::string missing = (dir.path() / "missing.vntl").string();
    tb::TestHarness harness;
    harness.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    harness.Click(Id("rNwe", kSelector)).Click(Id("ok  ", kSelector)).Menu(tb::FourCC("quit"));
    EXPECT_EQ(Main({"Vintrel", missing}), 0);
    EXPECT_EQ(harness.PendingSteps(), 0u);
    // The project file's message, then the selector.
    EXPECT_EQ(harness.Alerts().size(), 1u);
}

} // namespace
} // namespace zr::vintrel_test
