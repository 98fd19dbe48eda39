// The Build command: the questions asked about outputs that exist already, and the command run
// from the main window with the builder and its template folder.
#include "MainWindowFixture.h"

#include "authoring/ZR_BuildCommand.h"
#include "platform/cf/CFBundle.h"
#include "platform/toolbox/Backend.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_FileReplaceDialog.h"

#include <deque>
#include <vector>

namespace zr::vintrel_test {
namespace {

// Short names for the targets, used as indexes into ZR_TargetFlags in the tables below.
constexpr int kPpc = kZR_TargetMacPpc;
constexpr int kIntel = kZR_TargetMacIntel;
constexpr int kUni = kZR_TargetMacUniversal;
constexpr int kWin = kZR_TargetWin;
constexpr int kLinux = kZR_TargetLinux;

// Only the listed targets are set; an empty list gives a set with nothing on.
ZR_TargetFlags Flags(std::initializer_list<int> targets) {
    ZR_TargetFlags flags{};
    for (int target : targets)
        flags[size_t(target)] = true;
    return flags;
}

// The first five entries start set and the listed targets are cleared, so AllBut({}) means every
// target is on.
ZR_TargetFlags AllBut(std::initializer_list<int> targets) {
    ZR_TargetFlags flags{true, true, true, true, true};
    for (int target : targets)
        flags[size_t(target)] = false;
    return flags;
}

// One row of the prompt table. enabled and exists are what the outputs are before the prompts,
// prompted lists the targets asked about in the order they were asked, and replace and stopped are
// the expected result.
struct PromptCase {
    const char* name;
    ZR_TargetFlags enabled;
    ZR_TargetFlags exists;
    bool alwaysOverwrite;
    std::vector<int> answers; // given in turn to the prompts shown
    std::vector<int> prompted;
    ZR_TargetFlags replace;
    bool stopped;
};

TEST(BuildPromptTest, AsksOncePerExistingOutputAndKeepsApplyToAllAnswers) {
    // In these rows, a target that is never asked about keeps its replace flag. Apply to all sets
    // the flag for later outputs that are enabled and exist, but leaves missing or disabled
    // outputs set. The answer -1 stands for a prompt that failed to show: that output is kept and
    // asking goes on.
    const PromptCase cases[] = {
        {"always overwrite: no prompt, everything replaced",
         Flags({kPpc, kIntel, kWin}),
         Flags({kPpc, kIntel, kWin}),
         true,
         {},
         {},
         AllBut({}),
         false},
        {"nothing exists yet", AllBut({}), Flags({}), false, {}, {}, AllBut({}), false},
        {"replace with apply to all: one prompt, both replaced",
         Flags({kPpc, kIntel}),
         Flags({kPpc, kIntel}),
         false,
         {kZR_ReplaceAll},
         {kPpc},
         AllBut({}),
         false},
        {"don't replace without apply to all: the next is asked",
         Flags({kPpc, kIntel}),
         Flags({kPpc, kIntel}),
         false,
         {kZR_DontReplaceThis, kZR_ReplaceThis},
         {kPpc, kIntel},
         AllBut({kPpc}),
         false},
        {"don't replace with apply to all: every later one kept",
         AllBut({}),
         AllBut({kIntel}),
         false,
         {kZR_DontReplaceAll},
         {kPpc},
         AllBut({kPpc, kUni, kWin, kLinux}),
         false},
        {"stop at the first prompt",
         Flags({kPpc, kUni}),
         Flags({kPpc, kUni}),
         false,
         {kZR_ReplaceStop},
         {kPpc},
         AllBut({}),
         true},
        {"stop at the second prompt",
         Flags({kPpc, kUni}),
         Flags({kPpc, kUni}),
         false,
         {kZR_ReplaceThis, kZR_ReplaceStop},
         {kPpc, kUni},
         AllBut({}),
         true},
        {"a disabled output is not asked about",
         Flags({kUni}),
         AllBut({}),
         false,
         {kZR_DontReplaceThis},
         {kUni},
         AllBut({kUni}),
         false},
        {"apply to all carries over outputs that are missing or off",
         Flags({kPpc, kUni, kLinux}),
         Flags({kPpc, kIntel, kLinux}),
         false,
         {kZR_ReplaceAll},
         {kPpc},
         AllBut({}),
         false},
        {"the linux output is asked about and can stop the build",
         Flags({kLinux}),
         Flags({kLinux}),
         false,
         {kZR_ReplaceStop},
         {kLinux},
         AllBut({}),
         true},
        {"windows, then linux",
         Flags({kWin, kLinux}),
         Flags({kWin, kLinux}),
         false,
         {kZR_ReplaceThis, kZR_DontReplaceThis},
         {kWin, kLinux},
         AllBut({kLinux}),
         false},
        {"a prompt that could not be shown replaces nothing",
         Flags({kPpc, kIntel}),
         Flags({kPpc, kIntel}),
         false,
         {-1, kZR_ReplaceThis},
         {kPpc, kIntel},
         AllBut({kPpc}),
         false},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The answers are queued so that each prompt takes the next one in turn.
        std::deque<int> answers(c.answers.begin(), c.answers.end());
        const ZR_ReplacePromptResult result =
            ZR_AskReplaceOutputs(c.enabled, c.exists, c.alwaysOverwrite, [&](int) {
                EXPECT_FALSE(answers.empty()) << "a prompt no answer was given for";
                // A prompt with no answer left has already failed the test. It gets
                // kZR_ReplaceStop rather than reading past the queue.
                const int answer = answers.empty() ? kZR_ReplaceStop : answers.front();
                if (!answers.empty())
                    answers.pop_front();
                return answer;
            });
        EXPECT_EQ(result.prompted, c.prompted);
        EXPECT_EQ(result.replace, c.replace);
        EXPECT_EQ(result.stopped, c.stopped);
        // An answer left unused means fewer prompts were shown than the row expects.
        EXPECT_TRUE(answers.empty());
    }
}

// The main window with an output folder of its own and, when asked, the template folder in the
// program's resources.
class BuildCommandTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Later paths are made by appending names to output, so they rely on this string ending in
        // a separator.
        output = dir.str(true);
        CZR_VistrobeDataList& project = main.GetProject();
        project.SetOutputFolder(CZR_Path(output));
        // Turned off so that each test starts with no output enabled and switches on only the
        // outputs it names. NoOutputEnabledIsAnErrorAndNothingIsBuilt depends on this.
        project.SetOutputMacUniversal(false);
    }
    void TearDown() override {
        // Removing the template stops it from carrying over into a later test, such as
        // AMissingTemplateFailsTheBuild, which needs it to be absent.
        std::filesystem::remove_all(TemplateFolder());
        MainWindowTest::TearDown();
    }
    static std::filesystem::path TemplateFolder() {
        return zr::test::isolatedRoot() / "Vintrel.app/Contents/Resources/pr_tmp";
    }
    // The contents are only markers: later checks read "runtime" back from inside a built bundle
    // to see that the template was copied.
    static void MakeTemplate() {
        const std::filesystem::path folder = TemplateFolder();
        for (const char* runtime : {"p/Vistrobe", "i/Vistrobe", "u/Vistrobe"})
            ASSERT_TRUE(zr::test::writeFile(folder / runtime, "runtime"));
        ASSERT_TRUE(zr::test::writeFile(folder / "English.lproj/main.nib.xml", "<nib/>"));
        ASSERT_TRUE(zr::test::writeFile(folder / "Flash Player.plugin/Contents/Info.plist", "p"));
        ASSERT_TRUE(zr::test::writeFile(folder / "app.icns", "icon"));
    }
    // The outputs set on the project show in the output pane first, as if chosen there: the
    // command commits what the pane shows.
    bool Build() {
        main.RefreshPanes();
        return main.Build();
    }
    void SetStatus(const std::string& text) {
        // Tests set a known status text first, so they can tell whether the build cleared it or
        // left it alone.
        tb::SetControlData(Control("sSta"), 0, tb::kControlStaticTextTextTag, text);
    }
    // Returns null when no alert was shown, so the caller's ASSERT_TRUE ends the test instead of
    // reading from an empty list.
    const tb::AlertRequest* OnlyAlert() const {
        EXPECT_EQ(harness.Alerts().size(), 1u);
        return harness.Alerts().empty() ? nullptr : &harness.Alerts()[0];
    }

    std::string output;
};

TEST_F(BuildCommandTest, NoOutputEnabledIsAnErrorAndNothingIsBuilt) {
    SetStatus("before");
    // The answer is queued before the build so the alert is dismissed as soon as it appears.
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    EXPECT_FALSE(Build());
    const tb::AlertRequest* box = OnlyAlert();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, ZR_LocalizedOrEmpty(3004));
    EXPECT_EQ(box->type, tb::kAlertStopAlert);
    // This error comes before any work starts, so the status text is left as it was.
    EXPECT_EQ(StatusText(), "before");
}

TEST_F(BuildCommandTest, ABuildThatProducesNothingFails) {
    main.GetProject().SetOutputLinux(true);
    SetStatus("before");
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    EXPECT_FALSE(Build());
    const tb::AlertRequest* box = OnlyAlert();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title, "Vintrel");
    // rfind starting at position 0 can only match at the start, so this checks that the text
    // begins with the prefix.
    EXPECT_EQ(box->text.rfind("The build failed", 0), 0u) << box->text;
    EXPECT_EQ(box->type, tb::kAlertStopAlert);
    // A failed build clears the status text, unlike the early error in the previous test.
    EXPECT_EQ(StatusText(), "");
    // No partial output is left in the output folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(output), {}), 0);
}

TEST_F(BuildCommandTest, AMissingTemplateFailsTheBuild) {
    main.GetProject().SetOutputMacIntel(true);
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    EXPECT_FALSE(Build());
    const tb::AlertRequest* box = OnlyAlert();
    ASSERT_TRUE(box);
    EXPECT_NE(box->text.find("template"), std::string::npos) << box->text;
    // Without a template, the Intel bundle is not even started.
    EXPECT_FALSE(std::filesystem::exists(output + "UntitledIntel.app"));
}

TEST_F(BuildCommandTest, StopLeavesEverythingAsItWas) {
    MakeTemplate();
    main.GetProject().SetOutputMacPpc(true);
    main.GetProject().SetOutputMacIntel(true);
    ASSERT_TRUE(zr::test::writeFile(output + "UntitledIntel.app/old", "old"));
    SetStatus("before");
    // The click answers the replace sheet for the existing Intel output.
    harness.Click({Code("bStp"), kZR_PromptUserValue});
    // Stopping counts as a successful return, not a failure.
    EXPECT_TRUE(Build());
    EXPECT_TRUE(harness.Alerts().empty()) << "no result message";
    EXPECT_EQ(StatusText(), "before");
    // PPC had no earlier output and was never asked about, yet it is not built either. Every
    // answer is collected before anything is built.
    EXPECT_FALSE(std::filesystem::exists(output + "UntitledPPC.app"));
    EXPECT_EQ(zr::test::readFile(output + "UntitledIntel.app/old"), "old");
}

struct ReplaceCase {
    const char* name;
    const char* button; // in the replace sheet
    bool replaced;
};

TEST_F(BuildCommandTest, AnExistingOutputIsReplacedOnlyWhenTheUserSaysSo) {
    MakeTemplate();
    main.GetProject().SetOutputMacUniversal(true);
    const ReplaceCase cases[] = {
        {"don't replace", "bDnt", false},
        {"replace", "ok  ", true},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from a folder holding only the old marker.
        std::filesystem::remove_all(output + "Untitled.app");
        ASSERT_TRUE(zr::test::writeFile(output + "Untitled.app/old", "old"));
        harness.Click({Code(c.button), kZR_PromptUserValue});
        harness.AnswerAlert(tb::kAlertStdAlertOKButton);
        // Counting the alerts first makes the checks below apply only to this round's alert.
        const size_t alerts = harness.Alerts().size();
        EXPECT_TRUE(Build());
        ASSERT_EQ(harness.Alerts().size(), alerts + 1);
        EXPECT_EQ(harness.Alerts().back().title, ZR_LocalizedOrEmpty(3003));
        // Nothing was built when the only projector was kept.
        EXPECT_EQ(harness.Alerts().back().text.rfind(ZR_LocalizedOrEmpty(c.replaced ? 3002 : 3005)),
                  0u);
        EXPECT_EQ(harness.Alerts().back().type, tb::kAlertNoteAlert);
        // Replacing removes the old folder rather than merging into it: the marker disappears
        // exactly when the template's Info.plist appears.
        EXPECT_EQ(std::filesystem::exists(output + "Untitled.app/old"), !c.replaced);
        EXPECT_EQ(std::filesystem::exists(output + "Untitled.app/Contents/Info.plist"), c.replaced);
        EXPECT_EQ(StatusText(), "");
    }
}

TEST_F(BuildCommandTest, AlwaysOverwriteReplacesWithoutAsking) {
    MakeTemplate();
    ZR_GetAppPreferences().always_overwrite = true;
    main.GetProject().SetOutputMacPpc(true);
    ASSERT_TRUE(zr::test::writeFile(output + "UntitledPPC.app/old", "old"));
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    EXPECT_TRUE(Build());
    // The one alert is the result message; no replace sheet was shown.
    EXPECT_EQ(harness.Alerts().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(output + "UntitledPPC.app/old"));
    // All three template runtimes contain "runtime", so this shows that a runtime was copied into
    // the bundle, but not which one.
    EXPECT_EQ(zr::test::readFile(output + "UntitledPPC.app/Contents/MacOS/Vistrobe"), "runtime");
}

// Any target that is not one of the first four, including kLinux, enables the Linux output.
void EnableTarget(CZR_VistrobeDataList& project, int target) {
    switch (target) {
    case kPpc:
        return project.SetOutputMacPpc(true);
    case kIntel:
        return project.SetOutputMacIntel(true);
    case kUni:
        return project.SetOutputMacUniversal(true);
    case kWin:
        return project.SetOutputWin(true);
    default:
        return project.SetOutputLinux(true);
    }
}

struct ReportCase {
    const char* name;
    // Each target in existing gets an "old" file at its output path before the build.
    std::vector<int> enabled;
    std::vector<int> existing;
    std::vector<const char*> answers; // buttons of the replace sheets, in turn
    bool movie;                       // the main window has a movie
    bool subWindow;                   // with a sub-window "Palette" without one
    std::string expected;             // the message after the build
};

// The message says what the build did: the standard text only when every enabled projector was
// made from windows that all have a movie.
TEST_F(BuildCommandTest, TheMessageSaysWhatWasBuiltAndWhatWillShowNothing) {
    MakeTemplate();
    // A sample movie, bound to the main window in the cases that have a movie.
    const std::string movie =
        (std::filesystem::path(ZR_SWF_CORPUS) / "DefineBitsLossless.swf").string();
    const std::string finished = ZR_LocalizedOrEmpty(3002);
    const std::string noMovie = "These windows have no movie and will show nothing: ";
    const ReportCase cases[] = {
        {"everything built", {kUni}, {}, {}, true, false, finished},
        {"kept with don't replace",
         {kUni},
         {kUni},
         {"bDnt"},
         true,
         false,
         ZR_LocalizedOrEmpty(3005)},
        {"one kept, one built",
         {kPpc, kUni},
         {kPpc},
         {"bDnt"},
         true,
         false,
         finished + " Kept as they were: \"UntitledPPC.app\"."},
        {"a window without a movie",
         {kUni},
         {},
         {},
         false,
         false,
         finished + " " + noMovie + "\"MainWindow\"."},
        {"a sub-window without a movie",
         {kUni},
         {},
         {},
         true,
         true,
         finished + " " + noMovie + "\"Palette\"."},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder and a reset project keep each round's outputs and windows out of the next
        // round.
        std::filesystem::remove_all(output);
        std::filesystem::create_directories(output);
        main.ResetProject();
        CZR_VistrobeDataList& project = main.GetProject();
        project.SetOutputFolder(CZR_Path(output));
        // After the reset, the output folder is set again and Universal is turned off again, as
        // SetUp does.
        project.SetOutputMacUniversal(false);
        for (int target : c.enabled)
            EnableTarget(project, target);
        for (int target : c.existing) {
            CZR_Path path;
            // The old file is placed at the path the build would write to, so it is exactly what
            // the replace sheet asks about.
            ASSERT_TRUE(ZR_GetTargetOutputPath(project, target, path));
            ASSERT_TRUE(zr::test::writeFile(path.text + "/old", "old"));
        }
        if (c.movie) {
            // The main window record is the one the message calls "MainWindow".
            ASSERT_TRUE(project.main_data->SetSwf(CZR_Path(movie)));
        }
        // The sub-window gets no movie, so the message names it.
        if (c.subWindow)
            project.main_data->AddSubWindow()->SetWindowName("Palette");
        for (const char* button : c.answers)
            harness.Click({Code(button), kZR_PromptUserValue});
        harness.AnswerAlert(tb::kAlertStdAlertOKButton);
        const size_t alerts = harness.Alerts().size();
        EXPECT_TRUE(Build());
        ASSERT_EQ(harness.Alerts().size(), alerts + 1);
        EXPECT_EQ(harness.Alerts().back().text, c.expected);
        EXPECT_EQ(harness.Alerts().back().type, tb::kAlertNoteAlert);
    }
}

// Records what the status text shows while a build runs, and the cursor at that moment.
class StatusRecorder : public tb::Backend {
public:
    explicit StatusRecorder(tb::ControlRef status) : status(status) {}
    // The clock stays at zero and waiting returns at once, so nothing the build does can block on
    // this backend.
    double Now() override { return 0; }
    void WaitForInput(double) override {}
    void Wake() override {}
    tb::Rect MainScreenBounds() override { return tb::Rect{0, 0, 768, 1024}; }
    tb::FrameMetrics FrameFor(tb::WindowClass, tb::WindowAttributes) override { return {}; }
    void WindowChanged(tb::WindowRef, tb::WindowChange) override {}
    // Only changes to the status control are recorded, and only non-empty texts. A text is
    // recorded only when it differs from the last one, together with whether the watch cursor was
    // showing at that moment. The final clearing to "" therefore never appears.
    void ControlChanged(tb::ControlRef c, tb::ControlChange) override {
        if (c != status)
            return;
        std::string text;
        tb::GetControlData(c, 0, tb::kControlStaticTextTextTag, &text);
        if (!text.empty() && (shown.empty() || shown.back().first != text))
            shown.emplace_back(text, tb::GetThemeCursor() == tb::kThemeWatchCursor);
    }
    void MenuChanged(tb::MenuRef) override {}
    void MenuBarChanged() override {}
    void PortChanged(tb::WindowRef, const tb::Rect&) override {}
    tb::SInt32 PopUpMenu(tb::MenuRef, tb::Point, tb::MenuItemIndex) override { return 0; }
    void CursorChanged() override {}
    void SystemUIModeChanged() override {}
    void BeginWindowDrag(tb::WindowRef, tb::Point) override {}

    tb::ControlRef status;
    std::vector<std::pair<std::string, bool>> shown; // text, busy cursor
};

TEST_F(BuildCommandTest, ABuildShowsItsProgressUnderTheBusyCursor) {
    MakeTemplate();
    main.GetProject().SetOutputMacIntel(true);
    main.GetProject().SetOutputMacUniversal(true);
    // The panes are refreshed before the recorder is installed, because main.Build is called here
    // directly instead of through the Build helper.
    main.RefreshPanes();
    StatusRecorder recorder(Control("sSta"));
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    // The recorder is installed only for the build and removed afterwards, because it is a local
    // that goes out of scope when the test ends.
    tb::SetBackend(&recorder);
    const bool built = main.Build();
    tb::SetBackend(nullptr);
    EXPECT_TRUE(built);
    ASSERT_GE(recorder.shown.size(), 3u);
    // The first text is the opening message, followed by one text for each enabled target, Intel
    // before Universal.
    EXPECT_EQ(recorder.shown[0].first, ZR_LocalizedOrEmpty(3008));
    EXPECT_EQ(recorder.shown[1].first, "Building Mac Intel");
    EXPECT_EQ(recorder.shown[2].first, "Building Mac Universal Binary");
    for (const auto& [text, busy] : recorder.shown)
        EXPECT_TRUE(busy) << text;
    EXPECT_EQ(StatusText(), "");
    // Once the build is done, the status is cleared and the cursor is no longer the watch cursor.
    EXPECT_NE(tb::GetThemeCursor(), tb::kThemeWatchCursor);
}

// Names that would point the build at the output folder itself or above it.
TEST_F(BuildCommandTest, AnOutputNameThatIsNotOneFileNameIsNeverOfferedForReplacing) {
    MakeTemplate();
    // Markers inside the output folder and next to it, which must still be there after each
    // attempt.
    ASSERT_TRUE(zr::test::writeFile(output + "inner/keep", "keep"));
    ASSERT_TRUE(zr::test::writeFile(output + "sibling", "keep"));
    main.GetProject().SetOutputFolder(CZR_Path(output + "inner/"));
    // Without this setting, the custom PPC file name below would not be used.
    main.GetProject().SetOutputDefaultFilenames(false);
    main.GetProject().SetOutputMacPpc(true);
    // The names are an empty name, the folder itself, its parent, a path out to the sibling, and a
    // name with more than one part.
    for (const char* name : {"", ".", "..", "../sibling", "a/b"}) {
        SCOPED_TRACE(name);
        main.GetProject().SetOutputMacPpcFilename(name);
        CZR_Path path;
        EXPECT_FALSE(ZR_GetTargetOutputPath(main.GetProject(), kPpc, path));
        harness.AnswerAlert(tb::kAlertStdAlertOKButton);
        const size_t alerts = harness.Alerts().size();
        EXPECT_FALSE(Build());
        // Each bad name fails the build at once: the only alert is the failure message, and no
        // replace sheet comes before it.
        ASSERT_EQ(harness.Alerts().size(), alerts + 1) << "only the failure, no replace prompt";
        EXPECT_EQ(harness.Alerts().back().text.rfind("The build failed", 0), 0u);
        EXPECT_EQ(zr::test::readFile(output + "inner/keep"), "keep");
        EXPECT_EQ(zr::test::readFile(output + "sibling"), "keep");
    }
}

} // namespace
} // namespace zr::vintrel_test
