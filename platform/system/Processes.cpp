#include "platform/system/Processes.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace zr::platform {

namespace {

std::unique_ptr<FrontProcessBackend>& Backend() {
    static std::unique_ptr<FrontProcessBackend> backend;
    return backend;
}

// The state letter of /proc/<pid>/stat; it follows the last ')' since the name may hold any.
char ProcessState(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return '\0';
    return stat[close + 2];
}

} // namespace

int CurrentProcessId() {
    return int(getpid());
}

bool ProcessIsRunning(int pid) {
    // kill() with 0 or a negative id addresses groups of processes, never one.
    if (pid <= 0)
        return false;
    if (kill(pid, 0) != 0 && errno != EPERM)
        return false;
    const char state = ProcessState(pid);
    return state != 'Z' && state != 'X';
}

std::string ProcessName(int pid) {
    if (pid <= 0)
        return {};
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    // The kernel cuts the name to 15 bytes and ends it with a newline.
    char text[17] = {};
    in.read(text, sizeof(text));
    const std::string name(text, size_t(in.gcount()));
    const size_t end = name.find('\n');
    return end == std::string::npos ? std::string() : name.substr(0, end);
}

void SetFrontProcessBackend(std::unique_ptr<FrontProcessBackend> backend) {
    Backend() = std::move(backend);
}

FrontProcessBackend* GetFrontProcessBackend() {
    return Backend().get();
}

} // namespace zr::platform
