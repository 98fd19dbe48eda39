/*
 * Starts a headless X server that picks its own display number, runs openbox on it, and counts the
 * desktop ready only once a probe window gets framed; the constructor tries this up to three
 * times. Queries go through run, which executes X command-line tools with DISPLAY set. findWindow,
 * geometryOf and frameOf parse that output.
 */
#include "tests/support/XDesktop.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zr::test {

namespace {

constexpr const char* kProbeName = "zr-desktop-probe";

// Starts the program with the arguments; `keepFd`, when not -1, stays open in the child as fd 3.
pid_t Start(const std::vector<std::string>& args, const std::string& display, int keepFd) {
    // The parent gets the child pid, or -1 when fork fails, which callers treat as not started.
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    if (keepFd >= 0) {
        // Xvfb is told -displayfd 3, so the pipe's write end must sit at fd 3 in the child.
        dup2(keepFd, 3);
    }
    if (!display.empty()) {
        setenv("DISPLAY", display.c_str(), 1);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // 127 marks a program that could not be run.
    _exit(127);
}

void Stop(pid_t pid) {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    int status = 0;
    // 100 checks 20 ms apart give the process about two seconds to leave after SIGTERM.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// The display number the server writes to the pipe once it accepts clients; empty on failure.
std::string ReadDisplayNumber(int fd) {
    std::string number;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        pollfd wait{fd, POLLIN, 0};
        // Waiting in 100 ms slices keeps the 30-second deadline checked even while the server
        // writes nothing.
        if (poll(&wait, 1, 100) <= 0) {
            continue;
        }
        char c = 0;
        // A read of 0 or an error means every writer closed the pipe or it failed, so an empty
        // number is returned.
        if (read(fd, &c, 1) != 1) {
            break;
        }
        if (c == '\n') {
            // Digits end with a newline: "1\n" gives "1", which becomes display ":1".
            return number;
        }
        number += c;
    }
    return {};
}

} // namespace

XDesktop::XDesktop(int width, int height)
    : screen_(std::to_string(width) + "x" + std::to_string(height) + "x24") {
    // A server that loses a race for its display number, or a manager that cannot reach it,
    // is not worth failing a test for: such a desktop is torn down and started afresh.
    for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
        ready_ = startOnce();
        if (!ready_) {
            Stop(manager_);
            Stop(server_);
            manager_ = server_ = -1;
        }
    }
}

bool XDesktop::startOnce() {
    int fds[2];
    if (pipe(fds) != 0) {
        return false;
    }
    server_ =
        Start({"Xvfb", "-displayfd", "3", "-screen", "0", screen_, "-nolisten", "tcp"}, "", fds[1]);
    // The parent's write end is closed so that, should Xvfb die, the read sees end of file instead
    // of waiting out 30 seconds.
    close(fds[1]);
    const std::string number = ReadDisplayNumber(fds[0]);
    close(fds[0]);
    if (server_ <= 0 || number.empty()) {
        return false;
    }
    display_ = ":" + number;
    // The system's configuration and theme: the test's own XDG folders hold neither.
    manager_ = Start({"env", "XDG_CONFIG_DIRS=/etc/xdg",
                      "XDG_DATA_DIRS=/usr/local/share:/usr/share", "openbox", "--sm-disable"},
                     display_, -1);
    if (manager_ <= 0) {
        return false;
    }
    bool managerEnded = false;
    const bool announced = waitFor(
        [&] {
            int status = 0;
            // Noticing that openbox exited ends the wait at once instead of after 20 seconds.
            managerEnded = waitpid(manager_, &status, WNOHANG) == manager_;
            // _NET_SUPPORTING_WM_CHECK on the root window is set by a manager announcing itself;
            // xprop then prints a window id.
            return managerEnded || run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                                       std::string::npos;
        },
        std::chrono::seconds(20));
    if (managerEnded) {
        manager_ = -1;
        return false;
    }
    return announced && managesWindows();
}

bool XDesktop::managesWindows() const {
    // The manager announces itself before it takes on new windows, and a window mapped in
    // between stays unmanaged: a fresh probe is mapped until one is framed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        const pid_t probe = Start(
            {"xmessage", "-name", kProbeName, "-title", kProbeName, "-geometry", "+0+0", "probe"},
            display_, -1);
        if (probe <= 0) {
            return false;
        }
        const bool framed = waitFor(
            [this] {
                return run(std::string("xprop -name ") + kProbeName + " _NET_FRAME_EXTENTS")
                           .find(" = ") != std::string::npos;
            },
            std::chrono::seconds(5));
        Stop(probe);
        if (framed) {
            return true;
        }
    }
    return false;
}

XDesktop::~XDesktop() {
    Stop(manager_);
    Stop(server_);
}

std::string XDesktop::run(const std::string& command) const {
    // The line runs through the shell with standard error dropped, so a failing tool yields empty
    // or partial output.
    const std::string line = "DISPLAY=" + display_ + " " + command + " 2>/dev/null";
    std::FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) {
        return {};
    }
    std::string out;
    std::array<char, 4096> buffer;
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        out.append(buffer.data(), got);
    }
    pclose(pipe);
    return out;
}

bool XDesktop::waitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string XDesktop::findWindow(const std::string& title) const {
    std::string id;
    waitFor([&] {
        // The anchored pattern must match the whole name of a visible window. The first id printed
        // is kept; the result is empty if none appears in time.
        std::istringstream found(run("xdotool search --onlyvisible --name '^" + title + "$'"));
        return static_cast<bool>(found >> id);
    });
    return id;
}

std::optional<WindowGeometry> XDesktop::geometryOf(const std::string& id) const {
    std::istringstream lines(run("xwininfo -id " + id));
    WindowGeometry g;
    int found = 0;
    const std::pair<const char*, int*> fields[] = {{"Absolute upper-left X:", &g.x},
                                                   {"Absolute upper-left Y:", &g.y},
                                                   {"Width:", &g.width},
                                                   {"Height:", &g.height}};
    for (std::string line; std::getline(lines, line);) {
        for (const auto& [label, field] : fields) {
            const auto at = line.find(label);
            // The label must be the line's first text after leading spaces, so a match later in a
            // line does not count.
            if (at != std::string::npos && line.find_first_not_of(' ') == at) {
                *field = std::atoi(line.c_str() + at + std::strlen(label));
                ++found;
            }
        }
    }
    return found == 4 ? std::optional<WindowGeometry>(g) : std::nullopt;
}

std::array<int, 4> XDesktop::frameOf(const std::string& id) const {
    const std::string line = run("xprop -id " + id + " _NET_FRAME_EXTENTS");
    std::array<int, 4> extents{};
    const auto eq = line.find('=');
    if (eq != std::string::npos) {
        std::istringstream values(line.substr(eq + 1));
        char comma = 0;
        // Values come in left, right, top, bottom order, e.g. "= 1, 1, 22, 4"; any value not read
        // stays 0.
        values >> extents[0] >> comma >> extents[1] >> comma >> extents[2] >> comma >> extents[3];
    }
    return extents;
}

} // namespace zr::test
