// Projectors run as programs on a private X desktop with a window manager, driven by real mouse
// and keyboard input: a window that may not be resized keeps its size against the frame and the
// title bar, a resizable one maximizes and comes back and keeps a full screen the manager gives
// it, out-of-range sizes and places still give a window whose frame is on the screen, and the
// sample projector runs until Escape ends it.

#include "projector_model/ZR_VistrobeData.h"
#include "projector_model/ZR_VistrobeDataList.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/QtLeakSuppressions.h"
#include "tests/support/StandinHarness.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XDesktop.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zr::test::XDesktop;

using Geometry = zr::test::WindowGeometry;

// A projector bundle copied from the sample, with the test's settings and movie.
class DesktopProjector : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.ready()) << "Xvfb or openbox did not start";
        app = dir.path() / "Test.app";
        fs::copy(ZR_SAMPLE_APP, app, fs::copy_options::recursive);
        resources = app / "Contents/Resources";
        fs::create_directories(temp);
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            (void)zr::test::waitForExit(pid, std::chrono::seconds(10));
        }
    }

    // The main window's settings with a movie that only paints; the caller adjusts them.
    CZR_VistrobeData& Main() {
        CZR_VistrobeData& main = *project.main_data;
        main.window_name = "MainWindow";
        main.window_position = CZR_VistrobeData::kPositionCustom;
        main.window_size = CZR_VistrobeData::kSizeCustom;
        main.swf = CZR_Path((resources / "movie.swf").string());
        return main;
    }
    void Launch(const std::string& script = "on loaded\npaint movie\n") {
        zr::test::writeStandinMovie(resources, "movie.swf", 200, 100, 0x336699,
                                    "#standin\n" + script);
        ASSERT_TRUE(project.WriteRuntimeSettings(CZR_Path((resources / "vs.dat").string())));
        LaunchAsItIs();
    }
    // A main window of 300 by 200 at 200,150 that may be maximized; returns its id.
    std::string LaunchWindow(const std::string& title, bool resizable) {
        CZR_VistrobeData& main = Main();
        main.window_title = title;
        main.window_is_resizable = resizable;
        main.window_has_maximize = true;
        main.window_x = 200;
        main.window_y = 150;
        main.window_width = 300;
        main.window_height = 200;
        Launch();
        return desktop.findWindow(title);
    }
    void LaunchAsItIs() {
        const std::string leakCheck = zr::test::qtLeakSuppressionsEntry(dir.path());
        ASSERT_FALSE(leakCheck.empty());
        pid = zr::test::spawnProgram(app / "Contents/MacOS/Vistrobe",
                                     {"QT_QPA_PLATFORM=xcb", desktop.displayEntry(),
                                      "TMPDIR=" + temp.string(),
                                      "ZR_STANDIN_LOG=" + logFile.string(), leakCheck});
        ASSERT_GT(pid, 0);
    }

    // Waits until the window's size satisfies the test; the last size seen.
    Geometry WaitForGeometry(const std::string& id,
                             const std::function<bool(const Geometry&)>& ok) {
        Geometry last;
        XDesktop::waitFor([&] {
            const auto g = desktop.geometryOf(id);
            if (g)
                last = *g;
            return g && ok(*g);
        });
        return last;
    }
    // The size the runtime last gave the plug-in area.
    std::pair<int, int> PluginSize() const {
        const auto sized = log.linesOf("NPP_SetWindow");
        if (sized.empty())
            return {0, 0};
        return {sized.back()["width"].get<int>(), sized.back()["height"].get<int>()};
    }
    bool PluginSizeIs(int width, int height) {
        return XDesktop::waitFor([&] { return PluginSize() == std::pair{width, height}; });
    }

    // Real input, at the frame the window manager draws around the client area. Each gesture
    // starts after the window manager's double-click time, so that two never make one double
    // click (this is the meaning of the input, not a wait for anything to happen).
    static void Gap() { std::this_thread::sleep_for(std::chrono::milliseconds(600)); }
    // A drag as a hand makes it, in steps: the window manager takes the pointer on the press and
    // follows the motion only after that.
    void Drag(int x, int y, int dx, int dy) {
        Gap();
        desktop.run("xdotool mousemove " + Point(x, y) + " mousedown 1 sleep 0.2 mousemove " +
                    Point(x + dx / 3, y + dy / 3) + " sleep 0.1 mousemove " +
                    Point(x + dx / 2, y + dy / 2) + " sleep 0.1 mousemove " +
                    Point(x + dx, y + dy) + " sleep 0.2 mouseup 1");
    }
    static std::string Point(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
    void DoubleClickTitle(const std::string& id, const Geometry& g) {
        const int top = desktop.frameOf(id)[2];
        Gap();
        desktop.run("xdotool mousemove " + Point(g.x + g.width / 2, g.y - top / 2) +
                    " click --repeat 2 --delay 60 1");
    }
    // Double-clicks the title until the window takes a size `ok` accepts: on a busy machine the
    // two clicks can arrive too far apart for the manager to count them as a double click, and
    // nothing changes. A late double click has shown by the time the wait gives up.
    Geometry DoubleClickTitleUntil(const std::string& id, const Geometry& from,
                                   const std::function<bool(const Geometry&)>& ok) {
        Geometry now = from;
        for (int attempt = 0; attempt < 3 && !ok(now); ++attempt) {
            DoubleClickTitle(id, from);
            now = WaitForGeometry(id, ok);
        }
        return now;
    }
    // Drags the frame's bottom right corner, where a resizable window has its grip.
    void DragCorner(const std::string& id, const Geometry& g, int dx, int dy) {
        const auto frame = desktop.frameOf(id);
        Drag(g.x + g.width + frame[1] - 1, g.y + g.height + frame[3] - 1, dx, dy);
    }
    // Input reaches the window manager in order: once a later move by the title bar has shown,
    // whatever the earlier input was to do is done.
    Geometry MoveAndWait(const std::string& id, const Geometry& from, int dx, int dy) {
        Drag(from.x + from.width / 2, from.y - desktop.frameOf(id)[2] / 2, dx, dy);
        return WaitForGeometry(
            id, [&](const Geometry& g) { return g.x == from.x + dx && g.y == from.y + dy; });
    }
    // Escape ends a projector whose window has the focus.
    int PressEscapeAndWait(const std::string& id) {
        desktop.run("xdotool windowactivate --sync " + id + " key Escape");
        const int status = zr::test::waitForExit(pid, std::chrono::seconds(60));
        pid = -1;
        return status;
    }

    XDesktop desktop;
    zr::test::TempDir dir{"desktop"};
    fs::path app;
    fs::path resources;
    fs::path temp = dir.path() / "tmp";
    fs::path logFile = dir.path() / "standin.jsonl";
    zr::test::StandinLog log{logFile};
    CZR_VistrobeDataList project;
    pid_t pid = -1;
};

TEST_F(DesktopProjector, AWindowThatMayNotBeResizedKeepsItsSize) {
    const std::string id = LaunchWindow("Fixed", false);
    ASSERT_FALSE(id.empty());
    Geometry start = WaitForGeometry(id, [](const Geometry& g) { return g.width == 300; });
    ASSERT_EQ(start.width, 300);
    ASSERT_EQ(start.height, 200);
    // The window manager is told the size may not change.
    const std::string hints = desktop.run("xprop -id " + id + " WM_NORMAL_HINTS");
    EXPECT_NE(hints.find("minimum size: 300 by 200"), std::string::npos) << hints;
    EXPECT_NE(hints.find("maximum size: 300 by 200"), std::string::npos) << hints;

    DragCorner(id, start, 120, 90);
    Geometry moved = MoveAndWait(id, start, 40, 30);
    ASSERT_EQ(moved.x, start.x + 40);
    EXPECT_EQ(moved.width, 300) << "resized by its frame";
    EXPECT_EQ(moved.height, 200) << "resized by its frame";

    DoubleClickTitle(id, moved);
    const Geometry after = MoveAndWait(id, moved, -40, -30);
    ASSERT_EQ(after.x, start.x);
    EXPECT_EQ(after.width, 300) << "maximized";
    EXPECT_EQ(after.height, 200) << "maximized";
    EXPECT_EQ(PluginSize(), (std::pair{300, 200}));

    EXPECT_EQ(PressEscapeAndWait(id), 0);
}

TEST_F(DesktopProjector, AResizableWindowMaximizesAndComesBack) {
    const std::string id = LaunchWindow("Loose", true);
    ASSERT_FALSE(id.empty());
    const Geometry start = WaitForGeometry(id, [](const Geometry& g) { return g.width == 300; });
    ASSERT_EQ(start.width, 300);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const Geometry big =
            DoubleClickTitleUntil(id, start, [](const Geometry& g) { return g.width > 1000; });
        EXPECT_GT(big.width, 1000);
        EXPECT_GT(big.height, 800);
        EXPECT_TRUE(PluginSizeIs(big.width, big.height)) << PluginSize().first;
        const Geometry back = DoubleClickTitleUntil(id, big, [&](const Geometry& g) {
            return g.width == start.width && g.height == start.height;
        });
        EXPECT_EQ(back.width, start.width);
        EXPECT_EQ(back.height, start.height);
        EXPECT_TRUE(PluginSizeIs(start.width, start.height));
    }

    // Its frame resizes it too.
    DragCorner(id, start, 100, 80);
    const Geometry grown = WaitForGeometry(id, [&](const Geometry& g) { return g.width == 400; });
    EXPECT_EQ(grown.width, 400);
    EXPECT_EQ(grown.height, 280);
    EXPECT_TRUE(PluginSizeIs(grown.width, grown.height));

    EXPECT_EQ(PressEscapeAndWait(id), 0);
}

TEST_F(DesktopProjector, SizesOutOfRangeStillGiveAWindowOnTheScreen) {
    CZR_VistrobeData& main = Main();
    main.window_title = "Huge";
    main.window_x = 20;
    main.window_y = 60;
    main.window_width = 100000;
    main.window_height = -50;
    Launch();
    const std::string id = desktop.findWindow("Huge");
    ASSERT_FALSE(id.empty()) << "no window shown";
    const Geometry g = WaitForGeometry(id, [](const Geometry& g) { return g.width > 0; });
    EXPECT_GT(g.width, 0);
    EXPECT_LE(g.width, 1280);
    EXPECT_GE(g.height, 1);
    EXPECT_LE(g.height, 1024);
    // Cut to the screen's width, it is moved so that it ends on the screen.
    EXPECT_GE(g.x, 0);
    EXPECT_LE(g.x + g.width, 1280);

    EXPECT_EQ(PressEscapeAndWait(id), 0);
    EXPECT_EQ(log.linesOf("NP_Shutdown").size(), 1u);
}

// Out of place, taller than the screen or as large as it, a window keeps its whole frame on the
// screen: the title bar with its close button is not above it, the frame's bottom not below (a
// resizable window's frame has a grip bar there), and a resizable one's grip takes a drag.
TEST_F(DesktopProjector, TheFrameOfAWindowOutOfPlaceStaysOnTheScreen) {
    struct Case {
        const char* title;
        int x, y, width, height;
        int percent = 0; // of the screen each way, when not 0
        bool centred = false;
        bool resizable = false;
    } cases[] = {
        {"AboveRight", 100000, -50, 320, 240},
        {"Tall", 40, 60, 320, 100000},
        {"TallResizable", 40, 60, 320, 100000, 0, false, true},
        // What an author gets by choosing a size in percent of the screen.
        {"WholeScreen", 20, 60, 320, 240, 100},
        {"WholeScreenCentred", 20, 60, 320, 240, 100, true},
        {"WholeScreenResizable", 20, 60, 320, 240, 100, false, true},
        {"WholeScreenCentredResizable", 20, 60, 320, 240, 100, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CZR_VistrobeData& main = Main();
        main.window_title = c.title;
        main.window_x = c.x;
        main.window_y = c.y;
        main.window_width = c.width;
        main.window_height = c.height;
        if (c.percent != 0) {
            main.window_size = CZR_VistrobeData::kSizeScreenPercent;
            main.window_width_percent = c.percent;
            main.window_height_percent = c.percent;
        }
        if (c.centred)
            main.window_position = CZR_VistrobeData::kPositionCenter;
        main.window_is_resizable = c.resizable;
        Launch();
        const std::string id = desktop.findWindow(c.title);
        ASSERT_FALSE(id.empty()) << "no window shown";
        const Geometry g = WaitForGeometry(id, [](const Geometry& g) { return g.width > 0; });
        std::array<int, 4> frame{};
        XDesktop::waitFor([&] {
            frame = desktop.frameOf(id);
            return frame[2] > 0;
        });
        EXPECT_GE(g.x - frame[0], 0);
        EXPECT_LE(g.x + g.width + frame[1], 1280);
        EXPECT_GE(g.y - frame[2], 0) << "the title bar is above the screen";
        EXPECT_LE(g.y + g.height + frame[3], 1024) << "the frame ends below the screen";
        if (c.resizable) {
            // The grip's last row, the screen's last, takes the pointer.
            DragCorner(id, g, -100, -80);
            const Geometry smaller = WaitForGeometry(
                id, [&](const Geometry& now) { return now.width == g.width - 100; });
            EXPECT_EQ(smaller.width, g.width - 100);
            EXPECT_EQ(smaller.height, g.height - 80);
        }
        EXPECT_EQ(PressEscapeAndWait(id), 0);
    }
}

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// Asks the window manager to show the window full screen, as its own key or menu would.
void AskFullScreen(const XDesktop& desktop, const std::string& id) {
    std::unique_ptr<xcb_connection_t, Disconnect> x(
        xcb_connect(desktop.display().c_str(), nullptr));
    ASSERT_FALSE(xcb_connection_has_error(x.get()));
    auto atom = [&](const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                x.get(), xcb_intern_atom(x.get(), 0, uint16_t(strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(std::stoul(id, nullptr, 0));
    event.type = atom("_NET_WM_STATE");
    event.data.data32[0] = 1; // add
    event.data.data32[1] = atom("_NET_WM_STATE_FULLSCREEN");
    event.data.data32[3] = 2; // asked by the user, through a pager or the manager's own controls
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x.get())).data->root;
    xcb_send_event(x.get(), 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // The server drops a client that hung up with requests it has not read yet, so a message
    // flushed just before the close is lost whenever the server runs only after it (one busy
    // processor). Its answer to a later request shows the message was delivered.
    std::free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
}

// A window that may be resized goes full screen when the window manager is asked, and stays so:
// the program follows, its plug-in area taking the whole screen.
TEST_F(DesktopProjector, AFullScreenTheWindowManagerGivesStays) {
    const std::string id = LaunchWindow("Whole", true);
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(WaitForGeometry(id, [](const Geometry& g) { return g.width == 300; }).width, 300);

    auto whole = [](const Geometry& g) { return g.width == 1280 && g.height == 1024; };
    // The manager takes the request once it manages the window, which on a loaded machine can
    // come after the window first shows: it is asked again until the window is full screen.
    ASSERT_TRUE(XDesktop::waitFor([&] {
        AskFullScreen(desktop, id);
        const auto g = desktop.geometryOf(id);
        return g && whole(*g);
    }));
    EXPECT_TRUE(PluginSizeIs(1280, 1024)) << PluginSize().first;
    // The program has taken the new size; a full screen it undid would be gone by now.
    EXPECT_FALSE(XDesktop::waitFor(
        [&] {
            const auto g = desktop.geometryOf(id);
            return g && !whole(*g);
        },
        std::chrono::seconds(3)));
    EXPECT_EQ(PluginSize(), (std::pair{1280, 1024}));

    EXPECT_EQ(PressEscapeAndWait(id), 0);
}

// The load is still waiting when the user ends the program: it is released while everything it
// refers to is there (under the address checker a late release is a use after free).
TEST_F(DesktopProjector, ALoadThatIsNeverAnsweredDoesNotOutliveTheProgram) {
    zr::test::LoopbackHttpServer server(
        [](zr::test::LoopbackHttpExchange& exchange) { (void)exchange.WaitForGate(); });
    Main().window_title = "Waiting";
    Launch("on loaded\npaint movie\ngeturlnotify " + server.Url("/never") + "\n");
    const std::string id = desktop.findWindow("Waiting");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(XDesktop::waitFor([&] { return server.Requests().size() == 1; }));

    EXPECT_EQ(PressEscapeAndWait(id), 0);
    EXPECT_TRUE(log.linesOf("NPP_URLNotify").empty());
    EXPECT_EQ(log.linesOf("NP_Shutdown").size(), 1u);
}

TEST_F(DesktopProjector, TheSampleRunsItsScriptAndStaysUntilClosed) {
    LaunchAsItIs();
    // The movie retitles its window once it runs.
    const std::string id = desktop.findWindow("Sample projector");
    ASSERT_FALSE(id.empty());
    XDesktop::waitFor([&] { return log.linesOf("NPN_Evaluate").size() >= 2; });
    const auto movies = log.linesOf("movie");
    ASSERT_EQ(movies.size(), 1u);
    EXPECT_EQ(movies[0]["ok"], true);
    EXPECT_EQ(movies[0]["background"], "#336699");
    const auto started = log.linesOf("NPP_New");
    ASSERT_EQ(started.size(), 1u);
    const json& argn = started[0]["argn"];
    const auto src = std::find(argn.begin(), argn.end(), "src");
    ASSERT_NE(src, argn.end());
    EXPECT_EQ(started[0]["argv"][size_t(src - argn.begin())],
              fs::canonical(resources / "sample.swf").string());
    std::vector<std::string> scripts;
    for (const json& line : log.linesOf("NPN_Evaluate")) {
        scripts.push_back(line["script"]);
    }
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_NE(scripts[0].find("Window.setTitle(\"MainWindow\",\"U2FtcGxlIHByb2plY3Rvcg==\")"),
              std::string::npos);
    EXPECT_NE(scripts[1].find("Window.setPosition(\"MainWindow\",\"120\",\"80\")"),
              std::string::npos);
    bool painted = false;
    for (const json& event : log.linesOf("NPP_HandleEvent")) {
        painted = painted || event["what"] == 6;
    }
    EXPECT_TRUE(painted);

    EXPECT_EQ(PressEscapeAndWait(id), 0);
    EXPECT_EQ(log.linesOf("NP_Shutdown").size(), 1u);
    // The work folder went with the run.
    EXPECT_TRUE(fs::is_empty(temp));
}

} // namespace
