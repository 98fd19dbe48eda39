// Where the program's windows come and what size a built window gets, as a person meets them: the
// built program runs as a process on a private X desktop with a window manager (a screen of the
// size each case needs), is driven by xdotool, and what it stored or built is read back.

#include "authoring/ZR_AppPreferences.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PlainMovie.h"
#include "tests/support/QtLeakSuppressions.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XDesktop.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zr::test::XDesktop;
using Geometry = zr::test::WindowGeometry;

class WindowPlaces : public ::testing::Test {
protected:
    void SetUp() override {
        CZR_AppPreferences preferences;
        preferences.check_software_updates = false; // no update check from a test
        ASSERT_TRUE(preferences.Save());
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            (void)zr::test::waitForExit(pid, std::chrono::seconds(10));
        }
    }

    void Launch(const XDesktop& desktop, const std::vector<std::string>& arguments = {}) {
        const std::string leakCheck = zr::test::qtLeakSuppressionsEntry(dir.path());
        ASSERT_FALSE(leakCheck.empty());
        pid = zr::test::spawnProgram(
            fs::path(ZR_VINTREL_APP_DIR) / "Contents" / "MacOS" / "Vintrel",
            {"QT_QPA_PLATFORM=xcb", desktop.displayEntry(), leakCheck}, arguments);
        ASSERT_GT(pid, 0);
    }
    // Ctrl+Q in the main window, then the program's end.
    void Quit(const XDesktop& desktop, const std::string& main) {
        desktop.run("xdotool windowactivate --sync " + main + " key ctrl+q");
        EXPECT_EQ(zr::test::waitForExit(pid, std::chrono::seconds(30)), 0);
        pid = -1;
    }
    // A click at a point of the window's content, below its menu bar: the content's height is
    // known, the bar takes the rest of the client area.
    static void ClickInContent(const XDesktop& desktop, const std::string& id, int contentHeight,
                               int x, int y) {
        const std::optional<Geometry> g = desktop.geometryOf(id);
        ASSERT_TRUE(g);
        const int bar = std::max(0, g->height - contentHeight);
        desktop.run("xdotool windowactivate --sync " + id + " mousemove --window " + id + " " +
                    std::to_string(x) + " " + std::to_string(bar + y) + " click 1");
    }
    // The selector's New empty project, then OK; the main window it opens.
    static std::string NewEmptyProject(const XDesktop& desktop) {
        const std::string selector = desktop.findWindow("Start a Project");
        if (selector.empty())
            return {};
        ClickInContent(desktop, selector, 330, 60, 53);
        ClickInContent(desktop, selector, 330, 460, 306);
        return desktop.findWindow("Vintrel: Untitled");
    }
    // The window's frame (title bar included) once the manager has framed it.
    static std::optional<Geometry> FrameOnScreen(const XDesktop& desktop, const std::string& id) {
        std::optional<Geometry> outer;
        XDesktop::waitFor([&] {
            const std::optional<Geometry> g = desktop.geometryOf(id);
            const std::array<int, 4> frame = desktop.frameOf(id);
            if (!g || frame[2] == 0)
                return false;
            outer = Geometry{g->x - frame[0], g->y - frame[2], g->width + frame[0] + frame[1],
                             g->height + frame[2] + frame[3]};
            return true;
        });
        return outer;
    }

    zr::test::TempDir dir;
    pid_t pid = -1;
};

// Placed low and right on a large screen, the main and settings windows come back wholly on a
// small one, title bars included, and that is the place stored at the next quit.
TEST_F(WindowPlaces, WindowsPlacedOffASmallerScreenComeBackOnIt) {
    {
        XDesktop large(1600, 1000);
        ASSERT_TRUE(large.ready()) << "Xvfb or openbox did not start";
        Launch(large);
        const std::string main = NewEmptyProject(large);
        ASSERT_FALSE(main.empty()) << "no main window";
        const std::string settings = large.findWindow("Settings");
        ASSERT_FALSE(settings.empty()) << "no settings window";
        large.run("xdotool windowmove --sync " + main + " 1000 520");
        large.run("xdotool windowmove --sync " + settings + " 1060 540");
        ASSERT_TRUE(XDesktop::waitFor([&] {
            const auto m = large.geometryOf(main);
            const auto s = large.geometryOf(settings);
            return m && s && m->x >= 1000 && s->x >= 1060;
        }));
        Quit(large, main);
        CZR_AppPreferences stored;
        ASSERT_TRUE(stored.Load());
        ASSERT_GE(stored.main_window_x, 900) << "the place was not stored";
        ASSERT_GE(stored.settings_window_y, 500) << "the place was not stored";
    }
    constexpr int kWidth = 800;
    constexpr int kHeight = 600;
    XDesktop small(kWidth, kHeight);
    ASSERT_TRUE(small.ready()) << "Xvfb or openbox did not start";
    Launch(small);
    const std::string main = NewEmptyProject(small);
    ASSERT_FALSE(main.empty()) << "no main window";
    const std::string settings = small.findWindow("Settings");
    ASSERT_FALSE(settings.empty()) << "no settings window";
    for (const auto& [name, id] : {std::pair{"main", main}, std::pair{"settings", settings}}) {
        SCOPED_TRACE(name);
        const std::optional<Geometry> outer = FrameOnScreen(small, id);
        ASSERT_TRUE(outer) << "not framed";
        EXPECT_GE(outer->x, 0);
        EXPECT_GE(outer->y, 0) << "the title bar is above the screen";
        EXPECT_LE(outer->x + outer->width, kWidth);
        EXPECT_LE(outer->y + outer->height, kHeight);
    }
    Quit(small, main);
    CZR_AppPreferences stored;
    ASSERT_TRUE(stored.Load());
    for (const auto& [x, y] : {std::pair{stored.main_window_x, stored.main_window_y},
                               std::pair{stored.settings_window_x, stored.settings_window_y}}) {
        EXPECT_GE(x, 0);
        EXPECT_LT(x, kWidth / 2);
        EXPECT_GT(y, 0);
        EXPECT_LT(y, kHeight / 2);
    }
}

// A project made from a 400 x 400 movie whose file became 550 x 400, before the project was
// opened or while it is open: built, the window of the movie's size is the movie's new size in
// the projector's settings.
class MovieSizedWindow : public WindowPlaces, public testing::WithParamInterface<bool> {};

TEST_P(MovieSizedWindow, IsBuiltAtTheSizeOfTheMovieAsItIsNow) {
    const bool replacedWhileOpen = GetParam();
    XDesktop desktop;
    ASSERT_TRUE(desktop.ready()) << "Xvfb or openbox did not start";
    const fs::path movie = dir.path() / "show.swf";
    ASSERT_TRUE(zr::test::writeFile(movie, zr::test::PlainMovie(6, 0, 8000, 0, 8000, 0x0C00)));
    const fs::path project = dir.path() / "sized.vntl";
    ASSERT_TRUE(zr::test::writeFile(
        project,
        "<xml version=\"1.0\">\n<vintrel version_major=\"1\" version_minor=\"7\">\n"
        "<vistrobe_datalist output_folder=\"" +
            dir.path().string() +
            "/\" output_macppc=\"false\" output_macintel=\"true\" "
            "output_macintel_filename=\"Sized.app\" output_macuniversal=\"false\" "
            "output_default_filenames=\"false\" "
            "output_win=\"false\" output_linux=\"false\" >\n<vistrobe swf=\"" +
            movie.string() +
            "\" window_name=\"MainWindow\" window_size=\"swf_size\" window_width=\"400\" "
            "window_height=\"400\" >\n<more_files>\n</more_files>\n<sub_data>\n</sub_data>\n"
            "</vistrobe>\n</vistrobe_datalist>\n</vintrel>\n</xml>\n"));
    const std::string replacement = zr::test::PlainMovie(6, 0, 11000, 0, 8000, 0x0C00);
    if (!replacedWhileOpen) {
        ASSERT_TRUE(zr::test::writeFile(movie, replacement));
    }

    Launch(desktop, {project.string()});
    const std::string main = desktop.findWindow("Vintrel: " + project.string());
    ASSERT_FALSE(main.empty()) << "the project did not open";
    if (replacedWhileOpen) {
        ASSERT_TRUE(zr::test::writeFile(movie, replacement));
    }
    desktop.run("xdotool windowactivate --sync " + main + " key ctrl+b");
    const fs::path settingsFile = dir.path() / "Sized.app" / "Contents" / "Resources" / "vs.dat";
    ASSERT_TRUE(XDesktop::waitFor([&] { return fs::exists(settingsFile); }))
        << "no projector built";
    std::ifstream in(settingsFile);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("window_width=\"550\""), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("window_height=\"400\""), std::string::npos) << text.str();
}

INSTANTIATE_TEST_SUITE_P(Replaced, MovieSizedWindow, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "WhileOpen" : "BeforeOpen";
                         });

} // namespace
