#pragma once

// A private X desktop for tests of programs under a window manager: an Xvfb server on a display
// number it picks itself, with openbox managing its windows. X clients (xdotool, xprop) run on
// it as child commands; waits are bounded and poll for what the test needs.

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <sys/types.h>

namespace zr::test {

// A window's client area on the screen, as the X server has it.
struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowGeometry&) const = default;
};

class XDesktop {
public:
    // Starts the server (a screen of width x height pixels, 24 bits) and the window manager,
    // and waits for both.
    explicit XDesktop(int width = 1280, int height = 1024);
    // Ends the window manager and the server.
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // Whether the server runs and the window manager frames the windows mapped on it.
    bool ready() const { return ready_; }
    // ":N"
    const std::string& display() const { return display_; }
    // "DISPLAY=:N", for a program started on this desktop.
    std::string displayEntry() const { return "DISPLAY=" + display_; }

    // Runs a shell command with DISPLAY set to this desktop; its standard output.
    std::string run(const std::string& command) const;

    // The visible top-level window of that title (matched whole), once there is one; empty when
    // none came.
    std::string findWindow(const std::string& title) const;
    // The client area of the window with that id, as the server has it.
    std::optional<WindowGeometry> geometryOf(const std::string& id) const;
    // The widths of the frame the window manager drew round the window with that id: left,
    // right, top (the title bar), bottom; zeros while it has none.
    std::array<int, 4> frameOf(const std::string& id) const;

    // Polls the condition every 50 ms until it holds or the limit passes; whether it held.
    static bool waitFor(const std::function<bool()>& condition,
                        std::chrono::seconds limit = std::chrono::seconds(30));

private:
    // One server and manager; false leaves them for the caller to stop.
    bool startOnce();
    // Whether the window manager frames the windows mapped from now on.
    bool managesWindows() const;

    pid_t server_ = -1;
    pid_t manager_ = -1;
    std::string screen_;
    std::string display_;
    bool ready_ = false;
};

} // namespace zr::test
