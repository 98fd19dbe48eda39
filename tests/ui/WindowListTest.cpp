/*
 * Tests two things. The first is CZR_WindowList, which reads a desktop snapshot through the
 * desktop-windows service, sorts it into workspace windows and per-program groups, finds windows
 * at points and dumps the groups into a text file in the state folder. The second is the ZR_CGS
 * window-server wrappers. The WindowListTest fixture installs a service that answers whatever its
 * `desktop` vector holds at the moment Refresh asks. The WindowServerCalls fixture wipes
 * registered and looked-up functions before and after each test, because a wrapper's lookup is
 * kept once made.
 */
#include "ui/ZR_WindowList.h"

#include "platform/system/Processes.h"
#include "platform/toolbox/Desktop.h"
#include "tests/support/TestEnvironment.h"
#include "ui/ZR_CarbonFunctions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using zr::tb::DesktopWindow;
using zr::tb::Point;

// The dump further down writes kAbove as level 3 and kBelow as level -1, so a window at level 4
// stands above kAbove.
constexpr int32_t kAbove = zr::tb::kCGFloatingWindowLevel;
constexpr int32_t kBelow = zr::tb::kBelowNormalWindowLevel;

// Builds one snapshot entry whose name is "w" plus its number, so window 9 is called "w9".
DesktopWindow Window(uint32_t number, int pid, int32_t level, float x, float y, float w, float h) {
    DesktopWindow window;
    window.number = number;
    window.pid = pid;
    window.level = level;
    window.x = x;
    window.y = y;
    window.width = w;
    window.height = h;
    window.name = "w" + std::to_string(number);
    return window;
}

// Reduces records to their numbers in list order, so a whole order can be checked with one
// comparison.
std::vector<int> Numbers(const std::vector<std::unique_ptr<ZR_WINDOWINFO>>& windows) {
    std::vector<int> numbers;
    for (const auto& window : windows)
        numbers.push_back(window->number);
    return numbers;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The desktop answers whatever the test put in `desktop`, bottom to top.
class WindowListTest : public testing::Test {
protected:
    void SetUp() override {
        // The lambda returns `desktop` by value at each call, so a test can change `desktop`
        // between two Refresh calls and the second one sees the new windows.
        zr::tb::SetDesktopWindowsService([this] { return desktop; });
    }
    // Unregisters the lambda, which holds `this`, before the fixture goes away.
    void TearDown() override { zr::tb::SetDesktopWindowsService(nullptr); }

    // Point takes the vertical coordinate first, so the arguments are swapped here. It answers 0
    // when nothing is found, which is why no test window uses number 0.
    int At(int h, int v) {
        const Point point{int16_t(v), int16_t(h)};
        const ZR_WINDOWINFO* found = list.FindWindowAt(&point);
        return found ? found->number : 0;
    }

    std::vector<DesktopWindow> desktop;
    CZR_WindowList list;
};

// Traced: the workspace list drops window 4 (kAbove) but keeps window 1 at kBelow, giving 5, 3, 2,
// 1 from the top. Window 3 has pid 0 and joins no program. Pid 10 holds 2 and 5, and pid 20 holds
// 1 and 4, in snapshot order (bottom first).
TEST_F(WindowListTest, RefreshSplitsTheDesktopIntoWorkspaceAndPrograms) {
    desktop = {Window(1, 20, kBelow, 0, 0, 10, 10), Window(2, 10, 0, 0, 0, 10, 10),
               Window(3, 0, 0, 0, 0, 10, 10), Window(4, 20, kAbove, 0, 0, 10, 10),
               Window(5, 10, 0, 0, 0, 10, 10)};
    // A non-ASCII title must come through Refresh byte for byte.
    desktop[1].name = "Überschrift";
    ASSERT_TRUE(list.Refresh());

    // Top first, without the windows kept above the others.
    EXPECT_EQ(Numbers(list.GetWorkspaceWindows()), (std::vector<int>{5, 3, 2, 1}));
    // By process id; a window without one has no program; stacking order within each.
    const auto& processes = list.GetProcesses();
    // The program record's serial number carries the pid in its low word and 0 in its high word.
    ASSERT_EQ(processes.size(), 2u);
    EXPECT_EQ(processes[0]->psn.highLongOfPSN, 0u);
    EXPECT_EQ(processes[0]->psn.lowLongOfPSN, 10u);
    EXPECT_EQ(Numbers(processes[0]->windows), (std::vector<int>{2, 5}));
    EXPECT_EQ(processes[1]->psn.lowLongOfPSN, 20u);
    EXPECT_EQ(Numbers(processes[1]->windows), (std::vector<int>{1, 4}));

    const ZR_WINDOWINFO& second = *processes[0]->windows[0];
    EXPECT_EQ(second.name, "Überschrift");
    EXPECT_EQ(processes[1]->windows[0]->level, kBelow);
    EXPECT_EQ(processes[1]->windows[1]->level, kAbove);
}

// Clear on a list that was never refreshed must succeed and leave it empty.
TEST_F(WindowListTest, RefreshKeepsOnlyTheNewSnapshotAndClearEmpties) {
    list.Clear(); // nothing to clear
    EXPECT_TRUE(list.GetWorkspaceWindows().empty());

    desktop = {Window(1, 10, 0, 0, 0, 10, 10), Window(2, 11, 0, 0, 0, 10, 10)};
    ASSERT_TRUE(list.Refresh());
    // The second Refresh must drop windows 1 and 2 and their programs 10 and 11 entirely.
    desktop = {Window(7, 12, 0, 0, 0, 10, 10)};
    ASSERT_TRUE(list.Refresh());
    EXPECT_EQ(Numbers(list.GetWorkspaceWindows()), (std::vector<int>{7}));
    ASSERT_EQ(list.GetProcesses().size(), 1u);
    EXPECT_EQ(list.GetProcesses()[0]->psn.lowLongOfPSN, 12u);

    list.Clear();
    EXPECT_TRUE(list.GetWorkspaceWindows().empty());
    EXPECT_TRUE(list.GetProcesses().empty());
    // Once cleared, no point finds a window.
    EXPECT_EQ(At(5, 5), 0);
}

TEST_F(WindowListTest, WithoutAWindowManagerTheListIsEmpty) {
    // With no service registered, Refresh still returns true and yields empty lists.
    zr::tb::SetDesktopWindowsService(nullptr);
    EXPECT_TRUE(list.Refresh());
    EXPECT_TRUE(list.GetWorkspaceWindows().empty());
    EXPECT_TRUE(list.GetProcesses().empty());
    EXPECT_EQ(At(0, 0), 0);
    // A null point answers null rather than a window.
    EXPECT_EQ(list.FindWindowAt(nullptr), nullptr);
}

// Window 1 spans h 100 to 150 and v 100 to 140. Both far edges count as inside, so (170, 150) hits
// window 2's corner while 171 and 151 miss. Window 8 covers (105, 105), but the workspace window 1
// is preferred. Windows 5, 6 and 7 overlap, and 6 wins with level 4 although 7 comes later.
TEST_F(WindowListTest, FindWindowAtFollowsEdgesWorkspaceAndLevels) {
    // Workspace: 1 under 2, both normal. Programs only: 3 and 4 (above) overlap, 5, 6 and 7
    // overlap with 6 the highest though not the last.
    desktop = {Window(1, 10, 0, 100, 100, 50, 40),    Window(2, 10, 0, 120, 110, 50, 40),
               Window(3, 11, kAbove, 300, 0, 40, 40), Window(4, 11, kAbove, 320, 0, 40, 40),
               Window(5, 11, kAbove, 500, 0, 40, 40), Window(6, 11, 4, 500, 0, 40, 40),
               Window(7, 12, kAbove, 500, 0, 40, 40), Window(8, 12, kAbove, 100, 100, 10, 10)};
    ASSERT_TRUE(list.Refresh());
    struct Case {
        int h, v;
        int expected;
        const char* why;
    };
    const Case cases[] = {
        {100, 100, 1, "top-left corner is inside"},
        {170, 150, 2, "bottom-right corner is inside"},
        {171, 140, 0, "one past the right edge"},
        {160, 151, 0, "one past the bottom edge"},
        {99, 120, 0, "one before the left edge"},
        {130, 120, 2, "the upper of two workspace windows"},
        {105, 105, 1, "a workspace window wins over a program's window above it"},
        {330, 20, 4, "equal levels: the later in the snapshot"},
        {310, 20, 3, "only one program window holds it"},
        {520, 20, 6, "the highest level, whatever its place"},
        {700, 700, 0, "nothing there"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(At(c.h, c.v), c.expected) << c.why;
}

// The returned pointer is the very record owned by the workspace list, not a separate copy. Its
// bounds are built from x, y, width and height.
TEST_F(WindowListTest, FindWindowAtHandsOutTheListsOwnRecord) {
    desktop = {Window(9, 10, 0, 0, 0, 20, 20)};
    ASSERT_TRUE(list.Refresh());
    const Point point{5, 5};
    const ZR_WINDOWINFO* found = list.FindWindowAt(&point);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, list.GetWorkspaceWindows()[0].get());
    EXPECT_EQ(found->name, "w9");
    EXPECT_EQ(found->bounds, (ZR_CGRect{0, 0, 20, 20}));
}

// A pid that names no running process: its name is empty.
int UnusedPid() {
    // Counts up from 4,000,000 until the platform reports no running process with that pid.
    int pid = 4'000'000;
    while (zr::platform::ProcessIsRunning(pid))
        ++pid;
    return pid;
}

// Window 12 has pid 0 and is not dumped. Each program's block starts with 43 dashes and the
// process name, then gives each window's id, level and bounds with six decimals. The pid that
// names no process gives an empty name line.
TEST_F(WindowListTest, DumpWritesEachProgramsWindowsInTheStateFolder) {
    const int self = zr::platform::CurrentProcessId();
    const int gone = UnusedPid();
    desktop = {Window(11, self, 0, 1.5f, -2, 640, 480), Window(12, 0, 0, 0, 0, 1, 1),
               Window(13, gone, kAbove, 0, 0, 0.25f, 3), Window(14, self, kBelow, 10, 20, 30, 40)};
    ASSERT_TRUE(list.Refresh());

    // Numbers keep their point in a locale with a decimal comma.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // A locale with a decimal comma. The expected text still uses points, so Dump must format
    // numbers independently of LC_NUMERIC. The old locale is restored before the ASSERT, so a
    // failure cannot leave it changed.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const bool dumped = list.Dump();
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_TRUE(dumped);

    const std::string line(43, '-');
    const std::string expected = line + "\n" + zr::platform::ProcessName(self) + "\n" +
                                 "\tid: 11\n\tlevel : 0\n"
                                 "\tbounds: 1.500000, -2.000000, 640.000000, 480.000000\n"
                                 "\tid: 14\n\tlevel : -1\n"
                                 "\tbounds: 10.000000, 20.000000, 30.000000, 40.000000\n" +
                                 line + "\n\n" +
                                 "\tid: 13\n\tlevel : 3\n"
                                 "\tbounds: 0.000000, 0.000000, 0.250000, 3.000000\n";
    // The dump file is wlist.txt directly inside the folder named by XDG_STATE_HOME.
    const std::string path = std::string(std::getenv("XDG_STATE_HOME")) + "/wlist.txt";
    EXPECT_EQ(ZR_WindowListDumpPath(), path);
    EXPECT_EQ(ReadAll(path), expected);
    EXPECT_FALSE(zr::platform::ProcessName(self).empty());
}

TEST_F(WindowListTest, DumpReplacesTheOldFileAndFailsWithoutAStateFolder) {
    // The fixture's desktop starts empty, so this dump has no programs and the file ends up empty.
    ASSERT_TRUE(list.Refresh());
    ASSERT_TRUE(list.Dump());
    EXPECT_EQ(ReadAll(ZR_WindowListDumpPath()), ""); // no programs, nothing written

    desktop = {Window(1, zr::platform::CurrentProcessId(), 0, 0, 0, 1, 1)};
    ASSERT_TRUE(list.Refresh());
    ASSERT_TRUE(list.Dump());
    EXPECT_NE(ReadAll(ZR_WindowListDumpPath()).find("\tid: 1\n"), std::string::npos);

    // A state folder that cannot be made: a file stands where it should be.
    zr::test::TempDir scratch;
    // A regular file is put where a folder would have to be created, so the state folder below it
    // cannot be made.
    const std::string blocker = (scratch.path() / "file").string();
    zr::test::writeFile(blocker, "x");
    const std::string saved = std::getenv("XDG_STATE_HOME");
    // The variable is restored before the result is checked, so later tests see the original
    // folder.
    setenv("XDG_STATE_HOME", (blocker + "/state").c_str(), 1);
    const bool dumped = list.Dump();
    setenv("XDG_STATE_HOME", saved.c_str(), 1);
    EXPECT_FALSE(dumped);
}

// The window-server calls: none is provided here, so each answers its fixed value, once
// looked up; a registered function gets the arguments unchanged.
class WindowServerCalls : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Registering null for each name and then forgetting all lookups means that neither a fake nor
    // a cached answer survives from one test to another.
    static void Reset() {
        for (const char* name : {"_CGSDefaultConnection", "CGSGetWindowLevel",
                                 "CGSGetScreenRectForWindow", "CGSInitialize"})
            ZR_RegisterCarbonFunction(name, nullptr);
        ZR_ForgetCarbonFunctions();
    }
};

// Every wrapper must return kZR_CGSMissing and leave its out-parameters as they were. The sentinel
// values -7, the rect {1, 2, 3, 4} and where.x 5 show nothing was written.
TEST_F(WindowServerCalls, MissingCallsAnswerTheirFixedValuesAndTouchNothing) {
    int32_t value = -7;
    CGSWindowID windows[2] = {-7, -7};
    ZR_CGRect rect{1, 2, 3, 4};
    zr::tb::CGPoint where{5, 6};
    const ProcessSerialNumber psn{0, 1};
    // Initialize has nothing to call and must simply return.
    ZR_CGSInitialize();
    EXPECT_EQ(ZR_CGSDefaultConnection(), 0);
    EXPECT_EQ(ZR_CGSCurrentCursorSeed(), 0);
    const ZR_CGError errors[] = {
        ZR_CGSNewConnection(nullptr, &value),
        ZR_CGSReleaseConnection(1),
        ZR_CGSGetGlobalCursorDataSize(1, &value),
        ZR_CGSGetGlobalCursorData(1, nullptr, &value, &value, &rect, &where, &value, &value,
                                  &value),
        ZR_CGSGetCurrentCursorLocation(1, &where),
        ZR_CGSGetConnectionIDForPSN(0, &psn, &value),
        ZR_CGSGetOnScreenWindowCount(1, 2, &value),
        ZR_CGSGetOnScreenWindowList(1, 2, 2, windows, &value),
        ZR_CGSGetWorkspace(1, &value),
        ZR_CGSGetWindowWorkspace(1, 2, &value),
        ZR_CGSSetWorkspace(1, 2),
        ZR_CGSGetWorkspaceWindowCount(1, 2, &value),
        ZR_CGSGetWorkspaceWindowList(1, 2, 2, windows, &value),
        ZR_CGSOrderWindow(1, 2, 1, 0),
        ZR_CGSGetWindowOwner(1, 2, &value),
        ZR_CGSGetWindowProperty(1, 2, nullptr, nullptr),
        ZR_CGSUncoverWindow(1, 2),
        ZR_CGSGetScreenRectForWindow(1, 2, &rect),
        ZR_CGSGetWindowLevel(1, 2, &value),
        ZR_CGSGetWindowType(1, 2),
    };
    for (const ZR_CGError error : errors)
        EXPECT_EQ(error, kZR_CGSMissing);
    EXPECT_EQ(value, -7);
    EXPECT_EQ(windows[0], -7);
    EXPECT_EQ(rect, (ZR_CGRect{1, 2, 3, 4}));
    EXPECT_EQ(where.x, 5);
}

// Counts calls, so the test can prove the wrapper called the registered initializer exactly once.
int g_initialized = 0;
void FakeInitialize() {
    ++g_initialized;
}
CGSConnectionID FakeDefaultConnection() {
    return 42;
}
// Encodes both arguments in the result: connection 3 and window 7 give level 307.
ZR_CGError FakeWindowLevel(CGSConnectionID connection, CGSWindowID window, int32_t* level) {
    *level = connection * 100 + window;
    return 0;
}
// Puts the window id in the rect's first field and returns 5, so the test can see that the wrapper
// hands back the function's own error code.
ZR_CGError FakeScreenRect(CGSConnectionID, CGSWindowID window, ZR_CGRect* out) {
    *out = {float(window), 2, 3, 4};
    return 5;
}

// All fakes are registered before any wrapper is called, because a lookup, once made, is kept.
TEST_F(WindowServerCalls, RegisteredCallsGetTheArgumentsUnchanged) {
    ZR_RegisterCarbonFunction("CGSInitialize", reinterpret_cast<void*>(&FakeInitialize));
    ZR_RegisterCarbonFunction("_CGSDefaultConnection",
                              reinterpret_cast<void*>(&FakeDefaultConnection));
    ZR_RegisterCarbonFunction("CGSGetWindowLevel", reinterpret_cast<void*>(&FakeWindowLevel));
    ZR_RegisterCarbonFunction("CGSGetScreenRectForWindow",
                              reinterpret_cast<void*>(&FakeScreenRect));
    g_initialized = 0;
    ZR_CGSInitialize();
    EXPECT_EQ(g_initialized, 1);
    EXPECT_EQ(ZR_CGSDefaultConnection(), 42);
    int32_t level = 0;
    EXPECT_EQ(ZR_CGSGetWindowLevel(3, 7, &level), 0);
    EXPECT_EQ(level, 307);
    ZR_CGRect rect;
    EXPECT_EQ(ZR_CGSGetScreenRectForWindow(1, 9, &rect), 5);
    EXPECT_EQ(rect, (ZR_CGRect{9, 2, 3, 4}));
}

TEST_F(WindowServerCalls, AMissingCallStaysMissingOnceLookedUp) {
    int32_t level = -1;
    // This first call looks the function up, finds nothing and keeps that answer.
    EXPECT_EQ(ZR_CGSGetWindowLevel(3, 7, &level), kZR_CGSMissing);
    // Registering afterwards changes nothing, so the level stays -1, until
    // ZR_ForgetCarbonFunctions runs in Reset.
    ZR_RegisterCarbonFunction("CGSGetWindowLevel", reinterpret_cast<void*>(&FakeWindowLevel));
    EXPECT_EQ(ZR_CGSGetWindowLevel(3, 7, &level), kZR_CGSMissing);
    EXPECT_EQ(level, -1);
}

} // namespace
