// Linked into every program of the sanitizer and fuzz builds (see the top CMakeLists.txt).
//
// Qt's D-Bus library runs its connections on a thread of its own, started at the first use of a
// bus (on X, the accessibility bridge asks for the session bus when a window first shows). At
// exit the library's global manager stops that thread and waits for it, but the thread lets go
// of its own thread data only after that, in a thread-specific-data destructor, and Qt Core
// deletes that key in one of its own exit handlers. A thread the processor has not run far
// enough by then never lets go, and the leak check at exit finds the thread data with nothing
// pointing to it. This handler runs between the two, since it is registered after Qt Core's
// handlers and before the manager exists, and waits until the thread is gone.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace {

// The name Qt's D-Bus thread runs under (the system keeps a thread name's first 15 bytes).
constexpr std::string_view kBusThreadName = "QDBusConnection\n";
// The thread is on its way out when the wait starts; the limit only bounds an exit held up by a
// thread of that name that is not leaving.
constexpr auto kLongestWait = std::chrono::seconds(5);
constexpr auto kPollInterval = std::chrono::milliseconds(1);

bool IsBusThread(const char* task) {
    const std::string path = std::string("/proc/self/task/") + task + "/comm";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char name[32];
    const ssize_t length = read(fd, name, sizeof name);
    close(fd);
    return length > 0 && std::string_view(name, size_t(length)) == kBusThreadName;
}

bool BusThreadRuns() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return false;
    bool found = false;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] != '.' && IsBusThread(task->d_name)) {
            found = true;
            break;
        }
    }
    closedir(tasks);
    return found;
}

void WaitForBusThread() {
    const auto end = std::chrono::steady_clock::now() + kLongestWait;
    while (BusThreadRuns() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(kPollInterval);
}

[[maybe_unused]] const int registered = std::atexit(WaitForBusThread);

} // namespace
