#include "tests/support/SoundServer.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/XDesktop.h"

#include <algorithm>
#include <csignal>
#include <spawn.h>
#include <vector>

#include <sys/wait.h>

extern char** environ;

namespace zr::test {

namespace {

pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

} // namespace

SoundServer::SoundServer(const std::filesystem::path& folder) {
    const std::string socket = (folder / "native").string();
    address_ = "unix:" + socket;
    // No configuration of the system's (-n): only the null sink and the socket. Tests run as
    // root, which the daemon warns about but allows outside system mode. Without DISPLAY it
    // starts no session bus of its own on the test's X server.
    daemon_ = Spawn({"env", "-u", "DISPLAY", "pulseaudio", "-n", "--daemonize=no",
                     "--exit-idle-time=-1", "--use-pid-file=no", "--log-level=error",
                     "--log-target=stderr", "-L", "module-null-sink sink_name=zr_null", "-L",
                     "module-native-protocol-unix auth-anonymous=1 socket=" + socket});
    bool answers = false;
    XDesktop::waitFor(
        [&] {
            int status = 0;
            if (daemon_ <= 0 || waitpid(daemon_, &status, WNOHANG) == daemon_) {
                daemon_ = -1; // it could not start
                return true;
            }
            answers = !ask({"info"}).empty();
            return answers;
        },
        std::chrono::seconds(30));
    ready_ = answers;
}

SoundServer::~SoundServer() {
    stop();
}

int SoundServer::streams() const {
    if (ask({"info"}).empty()) {
        return -1;
    }
    const std::string list = ask({"list", "short", "sink-inputs"});
    return int(std::count(list.begin(), list.end(), '\n'));
}

void SoundServer::stop() {
    if (daemon_ <= 0) {
        return;
    }
    kill(daemon_, SIGTERM);
    // Killed there should it outlive the limit.
    waitForExit(daemon_, std::chrono::seconds(10));
    daemon_ = -1;
}

std::string SoundServer::ask(const std::vector<std::string>& what) const {
    std::vector<std::string> args = {"pactl", "--server=" + address_};
    args.insert(args.end(), what.begin(), what.end());
    return toolOutput(args, std::chrono::seconds(10));
}

} // namespace zr::test
