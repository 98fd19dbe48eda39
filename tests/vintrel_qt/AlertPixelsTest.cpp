// Alerts as a person sees them at a real display: the program runs as a process on a private X
// desktop with a window manager, is driven by real mouse and keys, and the boxes it shows (the
// question it asks on Quit with unsaved changes, the report after a build) are read back from the
// screen's own pixels (a box once came up black and unpainted under a window manager). Under the
// same manager, the settings commands give the settings window the keyboard and a file panel comes
// up over its window. The
// screen is read with GetImage on the root window: a dump tool that composes the picture window by
// window may show a window that owns its own colormap as black although the screen holds it.

#include "authoring/ZR_AppPreferences.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/QtLeakSuppressions.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XDesktop.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zr::test::XDesktop;

using Geometry = zr::test::WindowGeometry;

// The private desktop's screen (XDesktop starts it at this size).
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

// The screen's pixels in the rectangle as 0xRRGGBB, read from the server: what is on the screen,
// whoever drew it.
std::vector<uint32_t> GrabScreen(const std::string& display, const Geometry& g) {
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(display.c_str(), &screenNumber), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return {};
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_get_image_cookie_t cookie =
        xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screens.data->root, int16_t(g.x),
                      int16_t(g.y), uint16_t(g.width), uint16_t(g.height), ~0u);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(connection.get(), cookie, nullptr), &std::free);
    const size_t count = size_t(g.width) * size_t(g.height);
    if (!reply || reply->depth != 24 || size_t(xcb_get_image_data_length(reply.get())) < count * 4)
        return {};
    const uint8_t* bytes = xcb_get_image_data(reply.get());
    std::vector<uint32_t> pixels(count);
    for (size_t i = 0; i < count; ++i)
        pixels[i] = bytes[4 * i] | (bytes[4 * i + 1] << 8) | (bytes[4 * i + 2] << 16);
    return pixels;
}

int Luminance(uint32_t rgb) {
    return int(((rgb >> 16) & 0xFF) * 3 + ((rgb >> 8) & 0xFF) * 6 + (rgb & 0xFF)) / 10;
}

class AlertOnADesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.ready()) << "Xvfb or openbox did not start";
        // No update check from a test.
        CZR_AppPreferences preferences;
        preferences.check_software_updates = false;
        ASSERT_TRUE(preferences.Save());
        // A projector left by an earlier test would be met by a replace question first.
        std::error_code ignored;
        fs::remove_all(Projector(), ignored);
    }
    static fs::path Projector() {
        return fs::path(std::getenv("HOME")) / "Desktop" / "Untitled.app";
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            (void)zr::test::waitForExit(pid, std::chrono::seconds(10));
        }
    }

    void Launch() {
        const std::string leakCheck = zr::test::qtLeakSuppressionsEntry(dir.path());
        ASSERT_FALSE(leakCheck.empty());
        pid =
            zr::test::spawnProgram(fs::path(ZR_VINTREL_APP_DIR) / "Contents" / "MacOS" / "Vintrel",
                                   {"QT_QPA_PLATFORM=xcb", desktop.displayEntry(), leakCheck});
        ASSERT_GT(pid, 0);
    }

    std::string ActiveWindow() const {
        std::string id;
        std::istringstream(desktop.run("xdotool getactivewindow")) >> id;
        return id;
    }
    // A click at a point of the window's content, which lies below its menu bar when it has one:
    // the content's height is known, the bar takes the rest of the client area.
    void ClickInContent(const std::string& id, int contentHeight, int x, int y) {
        const std::optional<Geometry> g = desktop.geometryOf(id);
        ASSERT_TRUE(g);
        const int bar = std::max(0, g->height - contentHeight);
        desktop.run("xdotool windowactivate --sync " + id + " mousemove --window " + id + " " +
                    std::to_string(x) + " " + std::to_string(bar + y) + " click 1");
    }

    // The window the desktop made active once it is none of the given ones.
    std::string NewActiveWindow(const std::set<std::string>& known) const {
        std::string box;
        const bool came = XDesktop::waitFor([&] {
            box = ActiveWindow();
            return !box.empty() && !known.count(box);
        });
        return came ? box : std::string();
    }
    // The selector's New empty project, then OK; the main window it opens.
    std::string NewEmptyProject() {
        const std::string selector = desktop.findWindow("Start a Project");
        if (selector.empty())
            return {};
        ClickInContent(selector, 330, 60, 53);
        ClickInContent(selector, 330, 460, 306);
        known_.insert(selector);
        const std::string main = desktop.findWindow("Vintrel: Untitled");
        if (!main.empty())
            known_.insert(main);
        return main;
    }
    // The whole screen as it is now.
    std::vector<uint32_t> Screen() const {
        return GrabScreen(desktop.display(), Geometry{0, 0, kScreenWidth, kScreenHeight});
    }
    // Painted over what the screen showed before it came (a window that paints nothing keeps
    // that on the screen): its own light background, dark text, more than a few colours (the
    // buttons' frames and the icon), and a part of its pixels unlike those before. Read from
    // the screen once the manager has shown it.
    void ExpectPainted(const std::string& box, const std::vector<uint32_t>& before) const {
        std::vector<uint32_t> pixels;
        int light = 0;
        int dark = 0;
        int changed = 0;
        std::set<uint32_t> colours;
        const bool painted = XDesktop::waitFor(
            [&] {
                const std::optional<Geometry> g = desktop.geometryOf(box);
                if (!g || g->width < 100 || g->height < 50)
                    return false;
                pixels = GrabScreen(desktop.display(), *g);
                light = dark = changed = 0;
                colours.clear();
                for (size_t i = 0; i < pixels.size(); ++i) {
                    const uint32_t rgb = pixels[i];
                    light += Luminance(rgb) > 160;
                    dark += Luminance(rgb) < 90;
                    colours.insert(rgb);
                    const int x = g->x + int(i % size_t(g->width));
                    const int y = g->y + int(i / size_t(g->width));
                    changed += x < kScreenWidth && y < kScreenHeight &&
                               before.size() == size_t(kScreenWidth) * kScreenHeight &&
                               before[size_t(y) * kScreenWidth + size_t(x)] != rgb;
                }
                return !pixels.empty() && light > int(pixels.size() / 2) && dark > 50 &&
                       colours.size() > 8 && changed > int(pixels.size() / 10);
            },
            std::chrono::seconds(20));
        EXPECT_TRUE(painted) << pixels.size() << " pixels, " << light << " light, " << dark
                             << " dark, " << colours.size() << " colours, " << changed
                             << " changed";
    }

    zr::test::TempDir dir;
    XDesktop desktop;
    pid_t pid = -1;
    std::set<std::string> known_;
};

TEST_F(AlertOnADesktop, SaveQuestionIsPaintedWithItsTextAndButtons) {
    Launch();
    // The main window: a window added by its Add button, an unsaved change.
    const std::string main = NewEmptyProject();
    ASSERT_FALSE(main.empty()) << "no main window";
    // On a busy machine the first click can come before the window takes input: the change is
    // made once the window's content shows it.
    desktop.run("xdotool windowactivate --sync " + main);
    const auto content = [&] {
        const std::optional<Geometry> g = desktop.geometryOf(main);
        return g ? GrabScreen(desktop.display(), *g) : std::vector<uint32_t>{};
    };
    const std::vector<uint32_t> empty = content();
    ClickInContent(main, 440, 485, 100);
    if (!XDesktop::waitFor([&] { return content() != empty; }, std::chrono::seconds(5)))
        ClickInContent(main, 440, 485, 100);
    ASSERT_TRUE(XDesktop::waitFor([&] { return content() != empty; })) << "no window added";
    const std::vector<uint32_t> before = Screen();
    desktop.run("xdotool windowactivate --sync " + main + " key ctrl+q");
    const std::string box = NewActiveWindow(known_);
    ASSERT_FALSE(box.empty()) << "no save question";
    ExpectPainted(box, before);
}

// The build runs on the main thread with the window up; its report comes up after it.
TEST_F(AlertOnADesktop, BuildReportIsPaintedAfterTheProjectorIsBuilt) {
    Launch();
    const std::string main = NewEmptyProject();
    ASSERT_FALSE(main.empty()) << "no main window";
    // A window added by Add, the Output tab, then the toolbar's Build button.
    ClickInContent(main, 440, 485, 100);
    ClickInContent(main, 440, 120, 63);
    const std::vector<uint32_t> before = Screen();
    ClickInContent(main, 440, 141, 25);
    const std::string box = NewActiveWindow(known_);
    ASSERT_FALSE(box.empty()) << "no build report";
    EXPECT_TRUE(fs::is_directory(Projector() / "Contents")) << "no projector built";
    ExpectPainted(box, before);
    // OK (Return) closes the report.
    desktop.run("xdotool windowactivate --sync " + box + " key Return");
    EXPECT_TRUE(
        XDesktop::waitFor([&] { return !desktop.geometryOf(box); }, std::chrono::seconds(10)))
        << "the report stayed up";
}

// The settings commands bring the settings window forward with the keyboard: the window manager
// makes it the active window, whether the command came by its key or from the File menu.
TEST_F(AlertOnADesktop, TheSettingsCommandsMakeTheSettingsWindowActive) {
    Launch();
    const std::string main = NewEmptyProject();
    ASSERT_FALSE(main.empty()) << "no main window";
    const std::string settings = desktop.findWindow("Settings");
    ASSERT_FALSE(settings.empty()) << "no settings window";
    for (const char* keys : {"ctrl+2", "alt+f i"}) {
        SCOPED_TRACE(keys);
        desktop.run("xdotool windowactivate --sync " + main);
        ASSERT_TRUE(XDesktop::waitFor([&] { return ActiveWindow() == main; }));
        desktop.run("xdotool key --delay 200 " + std::string(keys));
        EXPECT_TRUE(
            XDesktop::waitFor([&] { return ActiveWindow() == settings; }, std::chrono::seconds(10)))
            << "active: " << ActiveWindow();
    }
}

// A file panel comes up centred over the window it belongs to, not where the window manager
// would put a window of its own.
TEST_F(AlertOnADesktop, AFilePanelComesUpOverItsWindow) {
    Launch();
    const std::string main = NewEmptyProject();
    ASSERT_FALSE(main.empty()) << "no main window";
    desktop.run("xdotool windowmove --sync " + main + " 500 350");
    std::optional<Geometry> at;
    ASSERT_TRUE(XDesktop::waitFor([&] {
        at = desktop.geometryOf(main);
        return at && at->x > 450;
    }));
    desktop.run("xdotool windowactivate --sync " + main + " key ctrl+o");
    const std::string panel = NewActiveWindow(known_);
    ASSERT_FALSE(panel.empty()) << "no open panel";
    std::optional<Geometry> over;
    ASSERT_TRUE(XDesktop::waitFor([&] { return (over = desktop.geometryOf(panel)).has_value(); }));
    const int dx = (over->x + over->width / 2) - (at->x + at->width / 2);
    const int dy = (over->y + over->height / 2) - (at->y + at->height / 2);
    EXPECT_LT(std::abs(dx), 40) << over->x << "," << over->y;
    EXPECT_LT(std::abs(dy), 40) << over->x << "," << over->y;
    desktop.run("xdotool windowactivate --sync " + panel + " key Escape");
}

} // namespace
