// Start-up of the runtime in a bundle-shaped folder: settings, the plug-in, the windows opened,
// the error boxes and exit status, the work folder, and the end of the run.

#include "foundation/ZR_SpecialFolders.h"
#include "platform/toolbox/Windows.h"
#include "tests/vistrobe/ProjectorFixture.h"

#include <set>
#include <thread>

namespace tb = zr::tb;

namespace {

// Collects the names of a folder's direct entries into a sorted set, so two listings compare equal
// exactly when the same names are present; the tests take one before and one after a run to show
// the run left the temporary folder as it found it.
std::set<std::string> Listing(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A copy of what one window showed, made inside a harness step while the run is live, so the
// checks after ZR_VistrobeMain compare plain values and not window references.
struct WindowSeen {
    std::string title;
    int width;
    int height;
    bool visible;
};

// Walks the toolbox window list in its own order and reads the content region, so width and height
// leave out the title bar.
std::vector<WindowSeen> OpenWindows() {
    std::vector<WindowSeen> seen;
    for (tb::WindowRef w : tb::GetWindowList()) {
        std::string title;
        tb::CopyWindowTitle(w, &title);
        tb::Rect content;
        tb::GetWindowBounds(w, tb::kWindowContentRgn, &content);
        seen.push_back({title, content.Width(), content.Height(), tb::IsWindowVisible(w)});
    }
    return seen;
}

} // namespace

using StartupTest = ProjectorTest;

// The harness steps are queued before ZR_VistrobeMain is called and run from inside its event loop
// in the order given: the snapshot is taken while the default window is up, then the quit ends the
// run.
TEST_F(StartupTest, WithoutSettingsOneDefaultWindowRunsAndTheWorkFolderGoes) {
    // Taken before the run starts, so the work folder created during the run must be gone again
    // for the two listings to match.
    const auto tempBefore = Listing(std::filesystem::temp_directory_path());
    std::vector<WindowSeen> seen;
    std::string workFolder;
    harness->Do([&] {
        seen = OpenWindows();
        workFolder = ZR_GetWorkFolderName();
    });
    harness->QuitApplication();

    EXPECT_EQ(ZR_VistrobeMain(), 0);

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Window");
    EXPECT_EQ(seen[0].width, 320);
    EXPECT_EQ(seen[0].height, 240);
    EXPECT_TRUE(seen[0].visible);
    // Only the prefix is fixed; the rest of the name varies from run to run, so the name is
    // printed if the check fails.
    EXPECT_TRUE(workFolder.starts_with(kZR_VistrobeWorkFolder)) << workFolder;
    // The work folder existed during the run and is gone; nothing else in the temporary folder
    // was touched.
    EXPECT_EQ(Listing(std::filesystem::temp_directory_path()), tempBefore);
    // With no settings file there is no movie, so the one plug-in instance is started without a
    // src argument.
    const auto started = log.linesOf("NPP_New");
    ASSERT_EQ(started.size(), 1u);
    for (const auto& name : started[0]["argn"]) {
        EXPECT_NE(name, "src") << "no movie means no src";
    }
    EXPECT_EQ(log.linesOf("NP_Shutdown").size(), 1u);
    // A run that starts normally raises no error box.
    EXPECT_TRUE(harness->Alerts().empty());
}

// One row of the failed start table: the settings text and the plug-in swap are set up before the
// run, and the cause is the tail of the single box's message.
struct FailedStart {
    const char* name;
    const char* settings;      // written as "vs.dat" when set
    const char* pluginVariant; // the stand-in put in place of the full one; "" for none
    const char* cause;         // what the one error box says
};

// Lets gtest show a row by its name instead of dumping the struct's raw pointers and bytes.
void PrintTo(const FailedStart& c, std::ostream* out) {
    *out << c.name;
}

class FailedStartTest : public ProjectorTest, public ::testing::WithParamInterface<FailedStart> {};

// Each row must end the run with -1, exactly one box, no window left open and the temporary folder
// unchanged.
TEST_P(FailedStartTest, OneBoxNamesTheCauseAndTheRunEndsWithMinusOne) {
    const FailedStart& row = GetParam();
    // A null settings pointer leaves whatever settings file the fixture placed; the empty string
    // still writes an empty file, which is its own failing row.
    if (row.settings) {
        ASSERT_TRUE(zr::test::writeFile(resources / "vs.dat", row.settings));
    }
    if (row.pluginVariant) {
        std::filesystem::remove(resources / "Flash Player.plugin");
        if (*row.pluginVariant) {
            std::filesystem::create_directory_symlink(zr::test::standinBundle(row.pluginVariant),
                                                      resources / "Flash Player.plugin");
        }
    }
    // Listed after the settings and plug-in are arranged, so only changes made by the run itself
    // can break the comparison.
    const auto tempBefore = Listing(std::filesystem::temp_directory_path());
    // Queued before the run so the error box, once shown, is answered with OK and the run can go
    // on to its end.
    harness->AnswerAlert(tb::kAlertStdAlertOKButton);

    // The failure is reported through the exit value as well as through the box.
    EXPECT_EQ(ZR_VistrobeMain(), -1);

    const auto& alerts = harness->Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Projector error");
    EXPECT_EQ(alerts[0].text, std::string("The projector could not be started: ") + row.cause);
    // A failed start leaves no window behind, not even the main one.
    EXPECT_TRUE(tb::GetWindowList().empty());
    EXPECT_EQ(Listing(std::filesystem::temp_directory_path()), tempBefore);
}

// Every settings row expects the same cause, whether the file is not XML, empty, or holds values
// that are not text.
constexpr const char* kDamagedSettings =
    "its settings file \"vs.dat\" is damaged or cannot be read (error 1).";

// The last argument names each instance after its row, so a failure reports as
// Rows/FailedStartTest.NotXml and the like.
INSTANTIATE_TEST_SUITE_P(
    Rows, FailedStartTest,
    ::testing::Values(
        FailedStart{"NotXml", "this is not a settings file", nullptr, kDamagedSettings},
        FailedStart{"NoRoot", "<?xml version=\"1.0\"?>", nullptr, kDamagedSettings},
        FailedStart{"EmptyFile", "", nullptr, kDamagedSettings},
        // Flipped and cut bytes inside values: no text to show.
        FailedStart{"ValueNotText",
                    "<windows >\n<window window_title=\"Caf\xE9 \xFF\" />\n</windows>\n", nullptr,
                    kDamagedSettings},
        FailedStart{"ValueCutInACharacter",
                    "<windows >\n<window window_title=\"\xE2\x82\" />\n</windows>\n", nullptr,
                    kDamagedSettings},
        FailedStart{"ValueOverlong",
                    "<windows >\n<window window_title=\"\xC0\xAF\" />\n</windows>\n", nullptr,
                    kDamagedSettings},
        // The same bytes spelled as references: the file is text, the decoded title is not.
        FailedStart{"EncodedTitleNotText",
                    "<xml>\n<windows >\n<window window_title=\"Caf&#xe9; &#xff;&#xfe;\" />\n"
                    "</windows>\n</xml>\n",
                    nullptr, kDamagedSettings},
        FailedStart{"EncodedSubWindowNameNotText",
                    "<xml>\n<windows >\n<window ><sub_data><window window_name=\"&#xc0;&#xaf;\" />"
                    "</sub_data></window>\n</windows>\n</xml>\n",
                    nullptr, kDamagedSettings},
        // References the reader would resolve to a NUL, which cuts the title there, or to a
        // character no text may hold: as damaged as that character written raw.
        FailedStart{"TitleReferenceToNul",
                    "<xml>\n<windows >\n<window window_title=\"a&#x00;b\" />\n</windows>\n</xml>\n",
                    nullptr, kDamagedSettings},
        FailedStart{"TitleReferenceWithoutDigits",
                    "<xml>\n<windows >\n<window window_title=\"a&#x;b\" />\n</windows>\n</xml>\n",
                    nullptr, kDamagedSettings},
        FailedStart{
            "TitleReferenceToSurrogate",
            "<xml>\n<windows >\n<window window_title=\"a&#xd800;b\" />\n</windows>\n</xml>\n",
            nullptr, kDamagedSettings},
        FailedStart{"TitleReferenceBeyondUnicode",
                    "<xml>\n<windows >\n<window window_title=\"a&#x110000;b\" />\n</windows>\n"
                    "</xml>\n",
                    nullptr, kDamagedSettings},
        FailedStart{
            "TitleReferenceWhoseByteIsNul",
            "<xml>\n<windows >\n<window window_title=\"a&#x100;b\" />\n</windows>\n</xml>\n",
            nullptr, kDamagedSettings},
        FailedStart{"SubWindowNameReferenceToNul",
                    "<xml>\n<windows >\n<window ><sub_data><window window_name=\"a&#x00;b\" />"
                    "</sub_data></window>\n</windows>\n</xml>\n",
                    nullptr, kDamagedSettings},
        FailedStart{"MissingPlugin", nullptr, "", "its movie player plug-in is missing."},
        FailedStart{"PluginFailsToStart", nullptr, "bad_initialize",
                    "its movie player plug-in could not be loaded."}),
    [](const auto& info) { return std::string(info.param.name); });

// A title's references to characters of text show as the bytes they stand for, control
// characters too (the damaged ones are in the table above); a comment beside the windows is not
// read, whatever it holds.
TEST_F(StartupTest, TitleReferencesShowAsTheirBytes) {
    // Each case wraps a title in the same settings document; after is placed right after the
    // window element, and shown is the exact byte string the window title must read.
    const struct {
        const char* written;
        const char* after; // after the window's element
        const char* shown;
    } cases[] = {
        {"a&#x41;b", "", "aAb"},
        {"Caf&#xc3;&#xa9;", "", "Caf\xC3\xA9"},
        {"a&#x09;b", "", "a\tb"},
        {"a&#x123;b", "", "a#b"}, // one byte, the low 8 bits
        {"a&#x01;b", "",
         "a\x01"
         "b"},
        {"a&#x4g1;b", "",
         "a\x04"
         "b"},
        {"Note", "\n<!-- note &#x00; -->", "Note"},
        {"Note", "<!-- &#xd800; &#x; -->", "Note"},
    };
    // Every case runs a whole start and quit of the projector with its own settings file; the
    // harness queues fresh steps each time around.
    for (const auto& c : cases) {
        // PrintToString escapes control bytes, so a failing case with a tab or byte 1 in it is
        // still readable in the trace.
        SCOPED_TRACE(testing::PrintToString(std::string(c.written) + c.after));
        // Worked example: "a&#x123;b" keeps only the low 8 bits of 0x123, which is 0x23, the byte
        // '#', giving "a#b"; "a&#x4g1;b" stops reading digits at the 'g', giving byte 4 and
        // nothing of "g1;".
        ASSERT_TRUE(zr::test::writeFile(
            resources / "vs.dat", std::string("<xml>\n<windows >\n<window window_title=\"") +
                                      c.written + "\" />" + c.after + "\n</windows>\n</xml>\n"));
        std::vector<WindowSeen> seen;
        harness->Do([&] { seen = OpenWindows(); });
        harness->QuitApplication();

        EXPECT_EQ(ZR_VistrobeMain(), 0);

        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, c.shown);
        // References that decode to allowed bytes are not damage, so no box appears.
        EXPECT_TRUE(harness->Alerts().empty());
    }
}

// A mask picture that is missing or no picture is named in the one box.
TEST_F(StartupTest, AMaskPictureThatCannotBeReadIsNamedInTheOneBox) {
    // A file that exists under a picture's name but holds plain text, as opposed to absent.png
    // which does not exist at all.
    ASSERT_TRUE(zr::test::writeFile(resources / "text.png", "not a picture"));
    for (const char* name : {"absent.png", "text.png"}) {
        SCOPED_TRACE(name);
        // The settings are built in code and written through WriteRuntimeSettings instead of as
        // hand-written text.
        CZR_VistrobeDataList project;
        const std::string mask = (resources / name).string();
        project.main_data->window_type = CZR_VistrobeData::kTypeMask;
        project.main_data->window_mask = CZR_Path(mask);
        ASSERT_TRUE(project.WriteRuntimeSettings(CZR_Path((resources / "vs.dat").string())));
        // Queued afresh on each pass, since each pass starts a new run that shows its own box.
        harness->AnswerAlert(tb::kAlertStdAlertOKButton);

        EXPECT_EQ(ZR_VistrobeMain(), -1);

        // The alert list is not cleared between the two passes, so the first pass (absent.png,
        // starting with 'a') sees one box and the second sees two; only the last one is checked
        // for this name.
        ASSERT_EQ(harness->Alerts().size(), size_t(name[0] == 'a' ? 1 : 2));
        EXPECT_EQ(harness->Alerts().back().text,
                  std::string("The projector could not be started: its window's mask picture \"") +
                      name + "\" is missing or is no picture.");
        // A mask that cannot be read stops the start before any window is left open.
        EXPECT_TRUE(tb::GetWindowList().empty());
    }
}

// One row of the window-within-the-screen table: the size and position written to the settings,
// and the content size and top-left the window must end up with.
struct OutOfRange {
    const char* name;
    int32_t width, height, x, y;
    int32_t widthPercent, heightPercent; // a screen-percent size when not 0
    int expectWidth, expectHeight, expectX, expectY;
    bool centred = false;
};

// Shows each row by its name in gtest output.
void PrintTo(const OutOfRange& c, std::ostream* out) {
    *out << c.name;
}

class OutOfRangeTest : public ProjectorTest, public ::testing::WithParamInterface<OutOfRange> {};

// The test screen is 1024 x 768; the window's 22-pixel title bar stays on it too.
TEST_P(OutOfRangeTest, TheWindowIsBroughtWithinTheScreenAndShows) {
    // The settings are written before the run, and the steps below read the window while it is up.
    const OutOfRange& row = GetParam();
    CZR_VistrobeDataList project;
    CZR_VistrobeData& main = *project.main_data;
    main.window_width = row.width;
    main.window_height = row.height;
    main.window_x = row.x;
    main.window_y = row.y;
    // Rows with centred set ask for a centred window; all others keep their custom x and y, which
    // the rows then expect to be moved.
    main.window_position =
        row.centred ? CZR_VistrobeData::kPositionCenter : CZR_VistrobeData::kPositionCustom;
    main.window_size = CZR_VistrobeData::kSizeCustom;
    // Percent sizing is switched on only by a non-zero width percent; its height percent may then
    // be anything, even negative.
    if (row.widthPercent != 0) {
        main.window_size = CZR_VistrobeData::kSizeScreenPercent;
        main.window_width_percent = row.widthPercent;
        main.window_height_percent = row.heightPercent;
    }
    ASSERT_TRUE(project.WriteRuntimeSettings(CZR_Path((resources / "vs.dat").string())));
    std::vector<WindowSeen> seen;
    tb::Rect content;
    harness->Do([&] {
        seen = OpenWindows();
        if (!seen.empty()) {
            // The first listed window is read again for its left and top, which WindowSeen does
            // not keep.
            tb::GetWindowBounds(tb::GetWindowList()[0], tb::kWindowContentRgn, &content);
        }
    });
    harness->QuitApplication();

    EXPECT_EQ(ZR_VistrobeMain(), 0);

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].visible);
    EXPECT_EQ(seen[0].width, row.expectWidth);
    EXPECT_EQ(seen[0].height, row.expectHeight);
    EXPECT_EQ(content.left, row.expectX);
    EXPECT_EQ(content.top, row.expectY);
    // The last size given to the plug-in must equal the brought-in window size, not the size
    // written in the settings.
    const auto sized = log.linesOf("NPP_SetWindow");
    ASSERT_FALSE(sized.empty());
    EXPECT_EQ(sized.back()["width"], row.expectWidth);
    EXPECT_EQ(sized.back()["height"], row.expectHeight);
    EXPECT_TRUE(harness->Alerts().empty());
}

// Worked examples on the 1024 x 768 screen: FarOffTheScreen's x 100000 becomes 1024 - 320 = 704
// and its y -100000 becomes 22, so the title bar starts at the top; LargestBothWays caps the width
// at 1024 and the height at 768 - 22 = 746, then moves the window to 0, 22; BeyondTheIntegers
// turns its INT32_MIN height into 240 and its INT32_MAX y into 768 - 240 = 528.
INSTANTIATE_TEST_SUITE_P(
    Rows, OutOfRangeTest,
    ::testing::Values(
        // Cut to the screen, the window is moved with it so that it ends on the screen. A side
        // below one pixel is no size: it gets a new window's (320 x 240).
        OutOfRange{"WideAndNegative", 100000, -50, 20, 60, 0, 0, 1024, 240, 0, 60},
        OutOfRange{"NegativeAndTall", -50, 100000, 20, 60, 0, 0, 320, 746, 20, 22},
        OutOfRange{"MinusFiveByMinusFive", -5, -5, 20, 60, 0, 0, 320, 240, 20, 60},
        OutOfRange{"MinusOneBy100", -1, 100, 20, 60, 0, 0, 320, 100, 20, 60},
        OutOfRange{"HundredByZero", 100, 0, 20, 60, 0, 0, 100, 240, 20, 60},
        OutOfRange{"LargestBothWays", INT32_MAX, INT32_MAX, 20, 60, 0, 0, 1024, 746, 0, 22},
        OutOfRange{"SmallestBothWays", INT32_MIN, INT32_MIN, 20, 60, 0, 0, 320, 240, 20, 60},
        OutOfRange{"WideFromTheLeft", 100000, 200, -300, 60, 0, 0, 1024, 200, 0, 60},
        OutOfRange{"PercentBeyondTheScreenMoved", 320, 240, 50, 40, 150, 50, 1024, 384, 0, 40},
        OutOfRange{"ZeroByZero", 0, 0, 20, 60, 0, 0, 320, 240, 20, 60},
        OutOfRange{"FarOffTheScreen", 320, 240, 100000, -100000, 0, 0, 320, 240, 704, 22},
        // Partly on the screen, but with its title bar and close box above it.
        OutOfRange{"TitleBarAboveTheScreen", 320, 240, 100000, -50, 0, 0, 320, 240, 704, 22},
        OutOfRange{"TitleBarJustAboveTheScreen", 320, 240, 40, 10, 0, 0, 320, 240, 40, 22},
        OutOfRange{"BeyondTheIntegers", INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, 0, 0, 1024, 240,
                   0, 528},
        OutOfRange{"PartlyBelowTheScreenStays", 320, 240, 20, 700, 0, 0, 320, 240, 20, 700},
        OutOfRange{"TitleBarPartlyLeftOfTheScreen", 320, 240, -100, 700, 0, 0, 320, 240, 0, 528},
        OutOfRange{"TitleBarPartlyRightOfTheScreen", 320, 240, 969, 60, 0, 0, 320, 240, 704, 60},
        OutOfRange{"PercentBeyondTheScreen", 320, 240, 0, 0, 100000, -5, 1024, 7, 0, 22},
        // The whole screen in percent, as an author gets it by choosing it: the frame fits too.
        OutOfRange{"PercentWholeScreen", 320, 240, 20, 60, 100, 100, 1024, 746, 0, 22},
        OutOfRange{"PercentWholeScreenCentred", 320, 240, 20, 60, 100, 100, 1024, 746, 0, 22, true},
        OutOfRange{"PercentHalfScreen", 320, 240, 20, 60, 50, 50, 512, 384, 20, 60},
        OutOfRange{"ScreenSizedMovedOnIt", 1024, 746, 20, 60, 0, 0, 1024, 746, 0, 22}),
    [](const auto& info) { return std::string(info.param.name); });

// Three sub-windows are added and only the one named Hidden is not visible; the main window keeps
// its default title, Window.
TEST_F(StartupTest, InvisibleSubWindowsAreNotOpened) {
    CZR_VistrobeDataList project;
    const char* titles[] = {"First", "Hidden", "Third"};
    for (const char* title : titles) {
        CZR_VistrobeData* sub = project.main_data->AddSubWindow();
        sub->window_title = title;
        sub->window_name = title;
        sub->window_is_visible = std::string(title) != "Hidden";
    }
    ASSERT_TRUE(project.WriteRuntimeSettings(CZR_Path((resources / "vs.dat").string())));
    std::vector<WindowSeen> seen;
    harness->Do([&] { seen = OpenWindows(); });
    harness->QuitApplication();

    EXPECT_EQ(ZR_VistrobeMain(), 0);

    std::set<std::string> titlesSeen;
    for (const auto& window : seen) {
        titlesSeen.insert(window.title);
        EXPECT_TRUE(window.visible) << window.title;
    }
    // Only visible windows open, and each one that opens starts its own plug-in instance, hence
    // three NPP_New lines.
    EXPECT_EQ(titlesSeen, (std::set<std::string>{"Window", "First", "Third"}));
    EXPECT_EQ(log.linesOf("NPP_New").size(), 3u);
}

// The fixture's Start opens both windows; the queued steps below close them one at a time from
// inside the loop.
TEST_F(StartupTest, ClosingTheLastWindowEndsTheRun) {
    WriteMovie("");
    Main().AddSubWindow()->window_is_visible = true;
    ASSERT_TRUE(Start());
    ASSERT_EQ(app->GetWindows().size(), 2u);
    CZR_VistrobeWindow& first = Window(0);
    CZR_VistrobeWindow& second = Window(1);
    bool runningAfterFirst = false;
    harness->Close(first.GetWindowRef());
    // Checked between the two closes: after closing only the first window, the event loop is still
    // running.
    harness->Do([&] { runningAfterFirst = tb::GetEventLoopDepth() > 0; });
    harness->Close(second.GetWindowRef());

    // Without the quit on the last close the loop would run dry and fail the test.
    harness->Run();

    EXPECT_TRUE(runningAfterFirst);
    EXPECT_FALSE(first.IsOpen());
    EXPECT_FALSE(second.IsOpen());
    // Closed windows stay listed until shutdown, without their instances.
    EXPECT_EQ(app->GetWindows().size(), 2u);
    // Closing a window drops its plug-in instance, and each window's instance is destroyed once,
    // hence two NPP_Destroy lines.
    EXPECT_EQ(first.GetInstance(), nullptr);
    EXPECT_EQ(log.linesOf("NPP_Destroy").size(), 2u);
}

// The main window and its first sub-window share the name Twin, so the search must pick by list
// order and pass over closed windows.
TEST_F(StartupTest, FindWindowByNameSkipsClosedWindowsAndTakesTheFirst) {
    WriteMovie("");
    Main().window_name = "Twin";
    CZR_VistrobeData* twin = Main().AddSubWindow();
    twin->window_name = "Twin";
    twin->window_is_visible = true;
    CZR_VistrobeData* other = Main().AddSubWindow();
    other->window_name = "Other";
    other->window_is_visible = true;
    ASSERT_TRUE(Start());
    ASSERT_EQ(app->GetWindows().size(), 3u);

    // Among open windows sharing a name, the first in the list wins.
    EXPECT_EQ(app->FindWindowByName("Twin"), &Window(0));
    EXPECT_EQ(app->FindWindowByName("Other"), &Window(2));
    EXPECT_EQ(app->FindWindowByName("twin"), nullptr) << "names match exactly";
    // A null name finds nothing.
    EXPECT_EQ(app->FindWindowByName(nullptr), nullptr);

    // Once the first Twin is closed, the search goes on to the next one with that name.
    Window(0).Close();
    EXPECT_EQ(app->FindWindowByName("Twin"), &Window(1));
    // A window opened again under the name of an open one is listed but found after it.
    CZR_VistrobeWindow* again = app->CreateProjectorWindow(other);
    ASSERT_NE(again, nullptr);
    // The new window is appended after the open Other, so the earlier one is still found first.
    EXPECT_EQ(app->FindWindowByName("Other"), &Window(2));
    EXPECT_EQ(app->GetWindows().size(), 4u);
}

// A window type of 7 matches none the runtime knows, so Start fails before any window is listed or
// created.
TEST_F(StartupTest, UnknownWindowTypeFailsTheStart) {
    Main().window_type = 7;
    EXPECT_FALSE(Start());
    EXPECT_TRUE(app->GetWindows().empty());
    EXPECT_TRUE(tb::GetWindowList().empty());
}

// Style 1 is the modal one here, as the look table also expects; a modal main window runs its
// movie inside Start itself.
TEST_F(StartupTest, ModalMainWindowRunsItsMovieThenEndsTheProgram) {
    WriteMovie("");
    Main().window_style = 1;
    Main().AddSubWindow()->window_is_visible = true;
    bool modalRunning = false;
    bool visible = false;
    // This step and the close after it run inside the modal window's own loop, which is why Start
    // returns only once the close has happened.
    harness->Do([&] {
        const tb::WindowRef front = tb::FrontWindow();
        modalRunning = tb::IsInModalLoop(front);
        visible = tb::IsWindowVisible(front);
    });
    harness->Close();

    ASSERT_TRUE(Start());

    EXPECT_TRUE(modalRunning);
    EXPECT_TRUE(visible);
    // When Start returns, the program has already finished and the sub-window was never opened.
    EXPECT_TRUE(app->IsFinished());
    // No sub-window; the modal window is listed so that shutdown releases it.
    EXPECT_EQ(app->GetWindows().size(), 1u);
    EXPECT_EQ(log.linesOf("NPP_New").size(), 1u);
    // The movie saw only its init callback; no window callbacks came from the modal run.
    EXPECT_EQ(Callbacks(), std::vector<std::string>{"apiInitFinished[]"});
}

// Start is called on the test thread, so the test thread is the main thread for this run.
TEST_F(StartupTest, MainThreadCallsRunFromTheLoop) {
    WriteMovie("");
    ASSERT_TRUE(Start());
    EXPECT_TRUE(ZR_IsMainThread());
    struct Calls {
        int total = 0;
        bool onMainThread = true;
    } calls;
    // Captureless, so it converts to the plain function pointer ZR_RunOnMainThread takes; the
    // count and the thread check go through the void pointer.
    const auto add = [](void* data) {
        auto* seen = static_cast<Calls*>(data);
        seen->total += 1;
        seen->onMainThread = seen->onMainThread && ZR_IsMainThread();
    };
    bool threadIsMain = true;
    bool posted = false;
    // Posting from a thread that is not the main one must queue the call for the main loop.
    std::thread other([&] {
        threadIsMain = ZR_IsMainThread();
        posted = ZR_RunOnMainThread(add, &calls);
    });
    other.join();
    // Even from the main thread the call is queued, not run at once, as the zero total just after
    // shows.
    EXPECT_TRUE(ZR_RunOnMainThread(add, &calls));
    // A null function is refused and counts as not posted.
    EXPECT_FALSE(ZR_RunOnMainThread(nullptr, nullptr));
    EXPECT_EQ(calls.total, 0) << "nothing runs before the loop does";
    // Both queued calls run only once the loop gets time, and both run on the main thread.
    harness->Wait(0.1);
    RunSteps();
    EXPECT_FALSE(threadIsMain);
    EXPECT_TRUE(posted);
    EXPECT_EQ(calls.total, 2);
    EXPECT_TRUE(calls.onMainThread);
}
