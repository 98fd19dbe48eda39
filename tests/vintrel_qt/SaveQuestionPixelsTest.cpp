// The save question as a person sees it at a real display: the program runs as a process on a
// private X desktop with a window manager, is driven by real mouse and keys, and the question it
// asks on Quit with unsaved changes is read back from the screen's own pixels (a box once came up
// black and unpainted under a window manager).

#include "authoring/ZR_AppPreferences.h"
#include "tests/support/ChildProcess.h"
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
#include <vector>

namespace {

namespace fs = std::filesystem;
using zr::test::XDesktop;

using Geometry = zr::test::WindowGeometry;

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

class SaveQuestionOnADesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.ready()) << "Xvfb or openbox did not start";
        // No update check from a test.
        CZR_AppPreferences preferences;
        preferences.check_software_updates = false;
        ASSERT_TRUE(preferences.Save());
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            (void)zr::test::waitForExit(pid, std::chrono::seconds(10));
        }
    }

    void Launch() {
        // Under the leak checker: Qt's X platform keeps a buffer of the system's D-Bus library.
        const fs::path suppressions = dir.path() / "lsan.supp";
        ASSERT_TRUE(zr::test::writeFile(suppressions, "leak:libdbus-1.so\n"));
        pid =
            zr::test::spawnProgram(fs::path(ZR_VINTREL_APP_DIR) / "Contents" / "MacOS" / "Vintrel",
                                   {"QT_QPA_PLATFORM=xcb", desktop.displayEntry(),
                                    "LSAN_OPTIONS=suppressions=" + suppressions.string()});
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

    zr::test::TempDir dir;
    XDesktop desktop;
    pid_t pid = -1;
};

TEST_F(SaveQuestionOnADesktop, IsPaintedWithItsTextAndButtons) {
    Launch();
    // The selector: New empty project, then OK.
    const std::string selector = desktop.findWindow("Start a Project");
    ASSERT_FALSE(selector.empty()) << "no project selector";
    ClickInContent(selector, 330, 60, 53);
    ClickInContent(selector, 330, 460, 306);
    // The main window: a window added by its Add button, an unsaved change.
    const std::string main = desktop.findWindow("Vintrel: Untitled");
    ASSERT_FALSE(main.empty()) << "no main window";
    ClickInContent(main, 440, 485, 100);
    desktop.run("xdotool windowactivate --sync " + main + " key ctrl+q");
    std::string box;
    ASSERT_TRUE(XDesktop::waitFor([&] {
        box = ActiveWindow();
        return !box.empty() && box != main && box != selector;
    })) << "no save question";

    // Painted: its own light background, dark text, and more than a few colours (the buttons'
    // frames and the icon), read from the screen once the manager has shown it.
    std::vector<uint32_t> pixels;
    int light = 0;
    int dark = 0;
    std::set<uint32_t> colours;
    const bool painted = XDesktop::waitFor(
        [&] {
            const std::optional<Geometry> g = desktop.geometryOf(box);
            if (!g || g->width < 100 || g->height < 50)
                return false;
            pixels = GrabScreen(desktop.display(), *g);
            light = dark = 0;
            colours.clear();
            for (uint32_t rgb : pixels) {
                light += Luminance(rgb) > 160;
                dark += Luminance(rgb) < 90;
                colours.insert(rgb);
            }
            return !pixels.empty() && light > int(pixels.size() / 2) && dark > 50 &&
                   colours.size() > 8;
        },
        std::chrono::seconds(20));
    EXPECT_TRUE(painted) << pixels.size() << " pixels, " << light << " light, " << dark << " dark, "
                         << colours.size() << " colours";
}

} // namespace
