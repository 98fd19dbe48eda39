// The program's frame: the system gates, where commands and quit requests go, the order of the
// start-up sequence, the work folder, the quit hook and the update check at start.
#include "ShellTestSupport.h"

#include "authoring/ZR_AppPreferences.h"
#include "authoring/ZR_Application.h"
#include "foundation/ZR_Files.h"
#include "foundation/ZR_SpecialFolders.h"
#include "platform/files/FileErrors.h"
#include "platform/files/Preferences.h"
#include "platform/system/Gestalt.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/LockHeldElsewhere.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/toolbox/TestHarness.h"
#include "ui/ZR_Dialog.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zr::vintrel_test {
namespace {

namespace tb = zr::tb;

// Each row gives ZR_SystemGateMessage a system version, whether the system library is present, and
// its version. The expected result is 0 when the start may go on, otherwise the message number.
// The rows mark the edges. 0x08FF and a missing answer (0) stop at the first gate, while 0x0900
// passes it. From 0x0900 to 0x0FFF the library must be present and at least 0x106: 0x0922 with
// 0x105 gives 10018, and with 0x106 gives 0. From 0x1000 up the library is not looked at.
TEST(SystemGates, StopTheStartOnlyBelowTheRequiredVersions) {
    struct Case {
        const char* name;
        int32_t system;
        bool hasCarbonLib;
        int32_t carbonLib;
        int message;
    };
    const Case cases[] = {
        {"system 0x0900 passes the first gate", 0x0900, true, 0x106, 0},
        {"system 0x08FF is too old", 0x08FF, true, 0x200, 10019},
        {"no answer from the system counts as too old", 0, true, 0x200, 10019},
        {"classic with library 0x105 stops", 0x0922, true, 0x105, 10018},
        {"classic with library 0x106 passes", 0x0922, true, 0x106, 0},
        {"classic without the library stops", 0x0922, false, 0x200, 10018},
        {"0x0FFF is still classic", 0x0FFF, true, 0x100, 10018},
        {"0x1000 makes no library test", 0x1000, false, 0, 0},
        {"a current system passes", 0x1049, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZR_SystemGateMessage(c.system, c.hasCarbonLib, c.carbonLib), c.message);
    }
}

// The media gate passes from 0x0400 up, so 0x03FF is the last version that fails. An absent
// toolkit fails whatever version is reported, as the last row shows with 0x0720.
TEST(SystemGates, TheMediaToolkitNeedsVersionFour) {
    struct Case {
        bool present;
        int32_t version;
        int message;
    };
    const Case cases[] = {
        {true, 0x03FF, 10020},
        {true, 0x0400, 0},
        {true, 0x0720, 0},
        {false, 0x0720, 10020},
    };
    for (const Case& c : cases) {
        // The trace prints the presence flag and the version in hex, so a failing row can be told
        // apart without names.
        SCOPED_TRACE(testing::Message() << c.present << " " << std::hex << c.version);
        EXPECT_EQ(ZR_QuickTimeGateMessage(c.present, c.version), c.message);
    }
}

// A command target that writes down what reached it and handles only the commands it is told to.
class RecordingDialog : public CZR_Dialog {
public:
    // Every command is recorded, even one the dialog then declines. Returning false for a command
    // not in handled is what lets the tests see the application's handler pass it on to the
    // earlier handler.
    bool OnCommand(tb::UInt32 command, tb::EventRef*) override {
        commands.push_back(command);
        return handled.count(command) != 0;
    }
    // Counts each call and always claims it. HotKeysReachTheDialogAndGoOn expects exactly one
    // count per hot-key event it sends.
    bool OnReserved30() override {
        ++hotKeys;
        return true;
    }

    std::vector<tb::UInt32> commands;
    std::set<tb::UInt32> handled;
    int hotKeys = 0;
};

// These are the three event kinds the earlier handler is installed for, so passedOn can only ever
// hold one of these classes.
constexpr tb::EventTypeSpec kPassedOn[] = {
    {tb::kEventClassCommand, tb::kEventCommandProcess},
    {tb::kEventClassApplication, tb::kEventAppQuit},
    {tb::kEventClassKeyboard, tb::kEventHotKeyPressed},
};

// The application's handler over a handler installed before it, which sees what is passed on.
class AppHandlerTest : public testing::Test {
protected:
    // The recording handler is installed before Init, so the application's handler, installed
    // later, sits above it and sees each event first. The recording handler always answers
    // eventNotHandledErr, so anything reaching it carries on to the standard handling. OnFailure
    // turns the harness's complaints into test failures.
    AppHandlerTest() {
        harness.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
        tb::InstallEventHandler(
            tb::GetApplicationEventTarget(),
            [this](tb::EventHandlerCallRef, tb::EventRef event) {
                passedOn.push_back(tb::GetEventClass(event));
                return tb::eventNotHandledErr;
            },
            kPassedOn, &nextHandler);
        application = CZR_Application::Instance();
        application->Init();
    }
    // Releasing here gives each test a fresh Instance. In ReleaseRemovesTheHandler this is a
    // second Release after the test's own.
    ~AppHandlerTest() override { CZR_Application::Release(); }

    // Only commandID is filled in. Callers ignore the returned status and judge the outcome by
    // what the dialog and passedOn recorded.
    static tb::OSStatus SendCommand(tb::UInt32 command) {
        tb::HICommand hi;
        hi.commandID = command;
        return tb::ProcessHICommand(hi);
    }
    // The event goes straight to the application target, so the application's handler gets it
    // before the earlier handler.
    static void Send(tb::EventClass eventClass, tb::EventKind kind) {
        tb::Event event = tb::CreateEvent(eventClass, kind);
        tb::SendEventToEventTarget(&event, tb::GetApplicationEventTarget());
    }

    tb::TestHarness harness;
    tb::EventHandlerRef nextHandler;
    CZR_Application* application = nullptr;
    RecordingDialog dialog;
    std::vector<tb::EventClass> passedOn;
};

// The rows cover three outcomes. A command the dialog handles stops there. One it declines is seen
// by the dialog and then passed on. With no dialog set, the command goes straight on.
TEST_F(AppHandlerTest, CommandsGoToTheDialogAndUnhandledOnesGoOn) {
    struct Case {
        const char* name;
        bool target;
        bool dialogHandles;
        bool dialogSees;
        bool passed;
    };
    const Case cases[] = {
        {"handled by the dialog", true, true, true, false},
        {"not handled by the dialog", true, false, true, true},
        {"no target yet", false, false, false, true},
    };
    const tb::UInt32 command = tb::FourCC("abou");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives across all rows, so the dialog's records and passedOn are emptied
        // before each row.
        dialog.commands.clear();
        dialog.handled.clear();
        passedOn.clear();
        if (c.dialogHandles)
            dialog.handled.insert(command);
        // Passing nullptr leaves the application without a command target, which the "no target
        // yet" row needs.
        application->SetCommandDialog(c.target ? &dialog : nullptr);
        SendCommand(command);
        // Comparing with a one-element vector means a command delivered twice also fails the
        // dialogSees check.
        EXPECT_EQ(dialog.commands == std::vector<tb::UInt32>{command}, c.dialogSees);
        EXPECT_EQ(!passedOn.empty(), c.passed);
    }
}

// Three different quit requests must all arrive as the dialog's quit command and go no further
// while the dialog handles it.
TEST_F(AppHandlerTest, EveryQuitRequestBecomesTheDialogsQuitCommand) {
    const tb::UInt32 quit = tb::FourCC("quit");
    dialog.handled.insert(quit);
    application->SetCommandDialog(&dialog);
    struct Case {
        const char* name;
        std::function<void()> request;
    };
    // Each row sends its request through a different path: the command itself, the
    // application-quit event, and the desktop's quit request from the input layer.
    const Case cases[] = {
        {"the Quit command", [] { SendCommand(tb::FourCC("quit")); }},
        {"the application-quit event", [] { Send(tb::kEventClassApplication, tb::kEventAppQuit); }},
        {"the desktop's quit request", [] { (void)tb::input::QuitRequest(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.commands.clear();
        passedOn.clear();
        c.request();
        // The dialog decides (it asks to save first); nothing ends the loop behind its back.
        EXPECT_EQ(dialog.commands, std::vector<tb::UInt32>{quit});
        EXPECT_TRUE(passedOn.empty());
    }
}

// With no dialog set, the quit event reaches the earlier handler unchanged.
TEST_F(AppHandlerTest, WithoutADialogTheQuitEventTakesItsStandardCourse) {
    Send(tb::kEventClassApplication, tb::kEventAppQuit);
    EXPECT_EQ(passedOn, std::vector<tb::EventClass>{tb::kEventClassApplication});
    // A dialog that refuses the command lets the standard handling end the loop.
    application->SetCommandDialog(&dialog);
    passedOn.clear();
    Send(tb::kEventClassApplication, tb::kEventAppQuit);
    EXPECT_EQ(dialog.commands, std::vector<tb::UInt32>{tb::FourCC("quit")});
    EXPECT_EQ(passedOn, std::vector<tb::EventClass>{tb::kEventClassApplication});
}

// A hot key is both given to the dialog and passed on, unlike a command the dialog handles, which
// stops at it.
TEST_F(AppHandlerTest, HotKeysReachTheDialogAndGoOn) {
    application->SetCommandDialog(&dialog);
    Send(tb::kEventClassKeyboard, tb::kEventHotKeyPressed);
    EXPECT_EQ(dialog.hotKeys, 1);
    EXPECT_EQ(passedOn, std::vector<tb::EventClass>{tb::kEventClassKeyboard});
}

// After Release, a command no longer reaches the dialog, and the earlier handler sees it directly.
TEST_F(AppHandlerTest, ReleaseRemovesTheHandler) {
    application->SetCommandDialog(&dialog);
    CZR_Application::Release();
    SendCommand(tb::FourCC("abou"));
    EXPECT_TRUE(dialog.commands.empty());
    EXPECT_EQ(passedOn, std::vector<tb::EventClass>{tb::kEventClassCommand});
}

// --- The start-up sequence with hooks of the test's own --------------------------------------

struct HookScript {
    // The init and run flags choose what those hooks return. The log records the order the hooks
    // ran in. The argument and handlerDuringRun record what the run hook saw.
    bool init = true;
    bool run = true;
    std::vector<std::string> log;
    std::optional<std::string> argument;
    bool handlerDuringRun = false;
};
// The hooks are handed over as plain function addresses with no context, so the state they read
// and write lives in this global.
HookScript g_script;

bool InitHook() {
    g_script.log.push_back("init");
    return g_script.init;
}
// Records whether the application's handler already exists and which project argument was resolved
// at the moment the run hook is called.
bool RunHook() {
    g_script.log.push_back("run");
    CZR_Application* application = CZR_Application::Instance();
    g_script.handlerDuringRun = application->GetHandler() != nullptr;
    g_script.argument = application->GetProjectArgument().text;
    return g_script.run;
}
// Always answers true, so only the init and run hooks can stop a start in these tests.
bool QuitHook() {
    g_script.log.push_back("quit");
    return true;
}

class StartSequenceTest : public testing::Test {
protected:
    // The hooks are swapped in for each test and put back in the destructor, so later tests run
    // the program's own hooks.
    StartSequenceTest() {
        g_script = HookScript{};
        CZR_Application::SetHooksForTesting(&InitHook, &RunHook, &QuitHook);
    }
    ~StartSequenceTest() override { CZR_Application::ResetHooksForTesting(); }

    // The args are taken by value, so the char pointers into its strings stay valid through the
    // call. The null entry ends argv as in C's main. For example, {"Vintrel"} gives argc 1 and
    // argv {"Vintrel", nullptr}.
    int Main(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        return ZR_VintrelMain(int(args.size()), argv.data());
    }
    tb::TestHarness harness;
};

// A whole run returns 0 with all three hooks logged in order. Whichever of the init or run hooks
// answers false ends the start with status 1, and the hooks after it, including the quit hook,
// never run.
TEST_F(StartSequenceTest, HooksRunInOrderAndAStopSkipsTheQuitHook) {
    struct Case {
        const char* name;
        bool init;
        bool run;
        std::vector<std::string> log;
        int status;
    };
    const Case cases[] = {
        {"a whole run", true, true, {"init", "run", "quit"}, 0},
        {"the init hook stops the start", false, true, {"init"}, 1},
        {"the run hook stops the start", true, false, {"init", "run"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor resets the script only once per test, so each row resets it again before
        // setting its own flags.
        g_script = HookScript{};
        g_script.init = c.init;
        g_script.run = c.run;
        EXPECT_EQ(Main({"Vintrel"}), c.status);
        EXPECT_EQ(g_script.log, c.log);
    }
}

// The handler must already be installed when the run hook is reached, so the hooks can rely on
// events being routed.
TEST_F(StartSequenceTest, TheHandlerIsInstalledBeforeTheHooksRun) {
    EXPECT_EQ(Main({"Vintrel"}), 0);
    EXPECT_TRUE(g_script.handlerDuringRun);
}

// An absolute argument is kept as given. A relative one is joined to the current folder, so
// "work/show.vntl" becomes the current folder, a slash, then "work/show.vntl". A missing or empty
// argument gives an empty project.
TEST_F(StartSequenceTest, TheArgumentNamesTheProjectRelativeToTheCurrentFolder) {
    const std::string current = std::filesystem::current_path().string() + "/";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string project;
    };
    const Case cases[] = {
        {"no argument", {"Vintrel"}, ""},
        {"an empty argument", {"Vintrel", ""}, ""},
        {"an absolute path", {"Vintrel", "/data/show.vntl"}, "/data/show.vntl"},
        {"a relative path", {"Vintrel", "work/show.vntl"}, current + "work/show.vntl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_script = HookScript{};
        EXPECT_EQ(Main(c.args), 0);
        // The placeholder keeps a row where the run hook never ran from matching the empty
        // expected project.
        EXPECT_EQ(g_script.argument.value_or("<run hook not reached>"), c.project);
    }
}

// --- The program's own hooks -----------------------------------------------------------------

class ScopedEnv {
public:
    // The previous value is saved before overwriting, and the destructor sets it back, or removes
    // the variable if it was unset. Only the name pointer is kept, so it must outlive the object;
    // the test passes a literal.
    ScopedEnv(const char* name, const std::string& value) : name(name) {
        if (const char* old = std::getenv(name))
            saved = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> saved;
};

// The work folder is deleted first, so the hook itself has to create it. It must succeed without
// any alert and produce a folder whose name starts with "_vintrel", which is what rfind at
// position 0 checks.
TEST(InitHook, MakesThePrivateWorkFolder) {
    tb::TestHarness harness;
    ASSERT_TRUE(ZR_DeleteWorkFolder());
    EXPECT_TRUE(AppInitHook());
    EXPECT_TRUE(harness.Alerts().empty());
    const std::string name = ZR_GetWorkFolderName();
    EXPECT_EQ(name.rfind("_vintrel", 0), 0u) << name;
    CZR_Path folder;
    ASSERT_TRUE(ZR_PathInTempFolder(folder, "", true));
    EXPECT_TRUE(ZR_FolderExists(folder)) << folder.text;
    EXPECT_TRUE(ZR_DeleteWorkFolder());
}

// OK is set as the alert's answer so the stop alert can be dismissed. TMPDIR is changed only
// inside the inner scope, so later tests get the real temporary folder back.
TEST(InitHook, AWorkFolderThatCannotBeMadeStopsTheStartWithItsMessage) {
    tb::TestHarness harness;
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    ASSERT_TRUE(ZR_DeleteWorkFolder());
    zr::test::TempDir scratch;
    // The temporary folder lies under a plain file, so nothing can be made in it.
    ASSERT_TRUE(zr::test::writeFile(scratch.path() / "file", "x"));
    {
        ScopedEnv tmp("TMPDIR", (scratch.path() / "file" / "tmp").string());
        EXPECT_FALSE(AppInitHook());
    }
    ASSERT_EQ(harness.Alerts().size(), 1u);
    EXPECT_EQ(harness.Alerts()[0].type, tb::kAlertStopAlert);
    EXPECT_NE(harness.Alerts()[0].text.find("work folder"), std::string::npos)
        << harness.Alerts()[0].text;
}

// The test is skipped while RecentListsBuilt is false. It then checks that the hook clears the
// shared lists in memory, while what it stored still holds one entry in each list.
TEST(QuitHook, SavesThePreferencesBeforeClearingTheRecentLists) {
    if (!RecentListsBuilt())
        GTEST_SKIP() << "the recent lists are not built yet";
    zr::test::TempDir files;
    const std::string project = (files.path() / "show.vntl").string();
    const std::string movie = (files.path() / "intro.swf").string();
    ASSERT_TRUE(zr::test::writeFile(project, "p"));
    ASSERT_TRUE(zr::test::writeFile(movie, "m"));

    CZR_AppPreferences& preferences = ZR_GetAppPreferences();
    preferences.project_command = CZR_AppPreferences::kOpen;
    preferences.recent_projects.Add(CZR_Path(project));
    preferences.recent_swf.Add(CZR_Path(movie));
    EXPECT_TRUE(AppQuitHook());

    EXPECT_EQ(preferences.recent_projects.GetCount(), 0u);
    EXPECT_EQ(preferences.recent_swf.GetCount(), 0u);
    // What was stored holds the lists as they were before the clearing.
    CZR_AppPreferences stored;
    ASSERT_TRUE(stored.Load());
    EXPECT_EQ(stored.project_command, CZR_AppPreferences::kOpen);
    ASSERT_EQ(stored.recent_projects.GetCount(), 1u);
    EXPECT_EQ(stored.recent_projects.GetAt(0)->text, project);
    ASSERT_EQ(stored.recent_swf.GetCount(), 1u);
    EXPECT_EQ(stored.recent_swf.GetAt(0)->text, movie);
    // The shared preferences are reset so later tests start from the defaults.
    preferences = CZR_AppPreferences{};
}

// What the quit tells about the settings file it found: nothing when all is well, once about a
// damaged file it kept aside, and a failed save every time, with its reason. A lock another
// program holds is given up on, and a file system without locks is saved without one.
TEST(QuitHook, TellsWhatBecameOfTheSettingsFile) {
    enum class Found { Nothing, EmptyFile, CutFile, Folder };
    // The order matters. The fault lambda tests locks >= Unsupported, so both Unsupported and
    // UnsupportedAndDiskFull make every lock fail with ENOLCK, and any new value must keep that
    // order.
    enum class Locks { Free, HeldElsewhere, Unsupported, UnsupportedAndDiskFull };
    struct Case {
        const char* name;
        Found found;
        Locks locks;
        int alerts;
        tb::AlertType type;
        const char* text;
        bool saved;
    };
    const Case cases[] = {
        {"no file yet", Found::Nothing, Locks::Free, 0, tb::kAlertNoteAlert, "", true},
        {"empty file", Found::EmptyFile, Locks::Free, 1, tb::kAlertCautionAlert, ".plist.damaged\"",
         true},
        {"cut-off file", Found::CutFile, Locks::Free, 1, tb::kAlertCautionAlert, ".plist.damaged\"",
         true},
        {"a folder in its place", Found::Folder, Locks::Free, 1, tb::kAlertStopAlert,
         "could not be saved (Is a directory).", false},
        {"the lock held by another program", Found::Nothing, Locks::HeldElsewhere, 1,
         tb::kAlertStopAlert,
         "could not be saved (another program held the settings file for too long).", false},
        {"no locks on the file system", Found::Nothing, Locks::Unsupported, 0, tb::kAlertNoteAlert,
         "", true},
        {"no locks and a damaged file", Found::CutFile, Locks::Unsupported, 1,
         tb::kAlertCautionAlert, ".plist.damaged\"", true},
        {"no locks and a full disk", Found::Nothing, Locks::UnsupportedAndDiskFull, 1,
         tb::kAlertStopAlert, "could not be saved (No space left on device).", false},
    };
    const std::filesystem::path file =
        zr::prefs::DomainFilePath("com.orvane.vintrel", zr::prefs::User::Current);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code error;
        // The error_code overloads keep a missing file, folder or damaged copy from the previous
        // row from throwing.
        std::filesystem::remove_all(file, error);
        std::filesystem::remove(file.string() + ".damaged", error);
        std::filesystem::create_directories(file.parent_path());
        if (c.found == Found::EmptyFile) {
            ASSERT_TRUE(zr::test::writeFile(file, ""));
        }
        if (c.found == Found::CutFile) {
            ASSERT_TRUE(
                zr::test::writeFile(file, "<?xml version=\"1.0\"?>\n<plist><dict><key>rec"));
        }
        if (c.found == Found::Folder)
            std::filesystem::create_directories(file / "inside");
        // The lock holder and the fault are optional so they can end at the resets below, before
        // the stored values are loaded.
        std::optional<zr::test::LockHeldElsewhere> other;
        if (c.locks == Locks::HeldElsewhere) {
            other.emplace(file.string() + ".lock");
            ASSERT_TRUE(other->held());
        }
        std::optional<ZR_ScopedFileFault> faults;
        faults.emplace([&c](ZR_FileOp op, const std::string&) {
            if (op == ZR_FileOp::Lock && c.locks >= Locks::Unsupported)
                return ENOLCK;
            return op == ZR_FileOp::Write && c.locks == Locks::UnsupportedAndDiskFull ? ENOSPC : 0;
        });
        // Each row quits twice. For "empty file", which alerts once and saves, the first quit
        // expects 1 alert and the second 0, because the damaged file has been set aside. For "a
        // folder in its place", which does not save, both quits expect 1 alert.
        for (int quit = 0; quit < 2; ++quit) {
            tb::TestHarness harness;
            harness.AnswerAlert(tb::kAlertStdAlertOKButton);
            CZR_AppPreferences& preferences = ZR_GetAppPreferences();
            // Preferences are reset before each quit so both quits save the same values.
            preferences = CZR_AppPreferences{};
            preferences.project_command = CZR_AppPreferences::kOpen;
            EXPECT_TRUE(AppQuitHook());
            // A damaged file is told about once; a save that fails, every time.
            const int expected = quit == 0 || !c.saved ? c.alerts : 0;
            ASSERT_EQ(int(harness.Alerts().size()), expected) << "quit " << quit;
            if (expected > 0) {
                EXPECT_EQ(harness.Alerts()[0].type, c.type);
                EXPECT_NE(harness.Alerts()[0].text.find(c.text), std::string::npos)
                    << harness.Alerts()[0].text;
            }
        }
        // The lock is released and the faults are lifted before the check, so Load reads the file
        // without hindrance.
        other.reset();
        faults.reset();
        CZR_AppPreferences stored;
        if (c.saved) {
            ASSERT_TRUE(stored.Load());
            EXPECT_EQ(stored.project_command, CZR_AppPreferences::kOpen);
        }
        // A damaged copy exists only in the rows that warn once and then save. The folder row also
        // warns once but does not save, so it must leave no copy.
        EXPECT_EQ(std::filesystem::exists(file.string() + ".damaged"), c.alerts == 1 && c.saved);
        if (c.found == Found::Folder) {
            EXPECT_TRUE(std::filesystem::is_directory(file / "inside"));
        }
        // A failed save with no file there beforehand must not leave a file behind.
        if (!c.saved && c.found == Found::Nothing) {
            EXPECT_FALSE(std::filesystem::exists(file));
        }
        // What a failed save left pending is written out, so it cannot reach the next row.
        (void)zr::prefs::Synchronize("com.orvane.vintrel", zr::prefs::User::Current,
                                     zr::prefs::Host::Any);
        std::filesystem::remove_all(file, error);
        std::filesystem::remove(file.string() + ".damaged", error);
    }
    ZR_GetAppPreferences() = CZR_AppPreferences{};
}

// Every file under the configuration folder with its bytes.
std::map<std::string, std::string> ConfigurationFiles() {
    // Gives an empty map when XDG_CONFIG_HOME is unset. Because the iterator takes an error_code,
    // a missing folder ends the loop at once instead of throwing.
    std::map<std::string, std::string> files;
    const char* home = std::getenv("XDG_CONFIG_HOME");
    std::error_code error;
    if (!home)
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home, error)) {
        if (entry.is_regular_file())
            files[entry.path().string()] = zr::test::readFile(entry.path());
    }
    return files;
}

// A stopped start must return 1, show exactly one stop alert with its message, open no window, and
// leave every configuration file byte for byte as it was.
TEST(ProgramHooks, AnOldSystemStopsTheStartWithItsMessageAndSavesNothing) {
    constexpr OSType kSystem = zr::platform::gestaltSystemVersion;
    constexpr OSType kCarbon = zr::platform::gestaltCarbonVersion;
    constexpr OSType kMedia = zr::platform::gestaltQuickTimeVersion;
    struct Case {
        const char* name;
        // Each row lists selectors whose answers are overridden. The no-media-toolkit row passes
        // std::nullopt as its answer.
        std::vector<std::pair<OSType, std::optional<int64_t>>> answers;
        const char* message;
    };
    const Case cases[] = {
        {"system too old", {{kSystem, 0x0850}}, "newer version of the system."},
        {"classic system with an old library",
         {{kSystem, 0x0922}, {kCarbon, 0x0105}},
         "system library"},
        {"no media toolkit", {{kMedia, std::nullopt}}, "media toolkit"},
        {"media toolkit 3", {{kMedia, int64_t(0x03FF) << 16}}, "media toolkit"},
    };
    // The preferences are saved once before the rows, so the snapshot already holds a settings
    // file, and any write during a stopped start would show up as a difference.
    CZR_AppPreferences& preferences = ZR_GetAppPreferences();
    preferences = CZR_AppPreferences{};
    preferences.project_command = CZR_AppPreferences::kNew;
    ASSERT_TRUE(preferences.Save());
    const std::map<std::string, std::string> before = ConfigurationFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tb::TestHarness harness;
        harness.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
        harness.AnswerAlert(tb::kAlertStdAlertOKButton);
        for (const auto& [selector, value] : c.answers)
            zr::platform::SetGestaltOverrideForTesting(selector, value);
        std::string program = "Vintrel";
        char* argv[] = {program.data(), nullptr};
        EXPECT_EQ(ZR_VintrelMain(1, argv), 1);
        // The overrides are cleared before the ASSERTs below, so a failing row cannot leave them
        // set for the next row or test.
        zr::platform::ClearGestaltOverridesForTesting();
        ASSERT_EQ(harness.Alerts().size(), 1u);
        EXPECT_EQ(harness.Alerts()[0].type, tb::kAlertStopAlert);
        EXPECT_NE(harness.Alerts()[0].text.find(c.message), std::string::npos)
            << harness.Alerts()[0].text;
        EXPECT_TRUE(tb::GetWindowList().empty());
        EXPECT_EQ(ConfigurationFiles(), before);
    }
    preferences = CZR_AppPreferences{};
}

// --- The update check at start ---------------------------------------------------------------

TEST(StartupUpdateCheck, OnlyANewerVersionShowsTheBoxAndTheCheckRunsOffTheMainThread) {
    // OK is set as the alert's answer only when the check reports a newer version, the only case
    // expected to show an alert.
    for (const bool newer : {true, false}) {
        SCOPED_TRACE(newer ? "newer" : "not newer");
        tb::TestHarness harness;
        harness.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
        if (newer)
            harness.AnswerAlert(tb::kAlertStdAlertOKButton);
        std::thread::id checkedOn;
        CZR_StartupUpdateCheck check;
        ASSERT_TRUE(check.Start([&] {
            checkedOn = std::this_thread::get_id();
            return newer;
        }));
        // Wait lets the background check finish, and Pump then runs the harness so that any alert
        // the finished check leads to shows up before the alerts are counted.
        check.Wait();
        harness.Pump();
        // A thread id other than the default shows the check function really ran, and the next
        // line shows it did not run on the test's thread.
        EXPECT_NE(checkedOn, std::thread::id());
        EXPECT_NE(checkedOn, std::this_thread::get_id());
        ASSERT_EQ(harness.Alerts().size(), newer ? 1u : 0u);
        if (newer) {
            EXPECT_EQ(harness.Alerts()[0].title, "Update Available");
            EXPECT_EQ(harness.Alerts()[0].type, tb::kAlertNoteAlert);
        }
    }
}

// A second Start on the same check answers false. The check is destroyed at the end of its scope
// before Pump runs, so its answer of true must produce no alert.
TEST(StartupUpdateCheck, AnAnswerAfterTheRunEndedIsDropped) {
    tb::TestHarness harness;
    harness.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
    {
        CZR_StartupUpdateCheck check;
        ASSERT_TRUE(check.Start([] { return true; }));
        EXPECT_FALSE(check.Start([] { return true; }));
    }
    harness.Pump();
    EXPECT_TRUE(harness.Alerts().empty());
}

} // namespace
} // namespace zr::vintrel_test
