// Starts Qt's D-Bus thread, as the X platform's accessibility bridge does when a window first
// shows, and ends normally, so that the leak check at exit meets the thread on its way out. The
// thread is made slow to leave and the exit slow to reach the leak check, as a loaded processor
// makes them at random: the thread must still drop its own thread data before Qt Core's exit
// handlers take away the means to. Prints "started" and exits 0, or says why the thread could
// not be reached and exits 77.

#include <QDBusConnection>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kCannotStart = 77;
constexpr auto kThreadLeavesAfter = std::chrono::milliseconds(300);
constexpr auto kLeakCheckAfter = std::chrono::milliseconds(900);
constexpr auto kLongestAnswer = std::chrono::seconds(30);

// Destroyed as the bus thread leaves, before its thread-specific data is.
struct SlowToLeave {
    bool touched = false;
    ~SlowToLeave() {
        if (touched)
            std::this_thread::sleep_for(kThreadLeavesAfter);
    }
};
thread_local SlowToLeave slowToLeave;
std::atomic<bool> reached{false};

// The thread Qt names after its D-Bus connections, or 0.
pid_t BusThread() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "QDBusConnection")
            return pid_t(std::stol(task.path().filename().string()));
    }
    return 0;
}

// Registered before any library's exit handler, so it runs after them all and just before the
// leak check.
void DelayLeakCheck() {
    std::this_thread::sleep_for(kLeakCheckAfter);
}
void RegisterDelay() {
    std::atexit(DelayLeakCheck);
}
__attribute__((section(".preinit_array"), used)) void (*const registerDelay)() = RegisterDelay;

} // namespace

int main() {
    // The session bus of the test's environment, which need not answer: the thread starts anyway.
    (void)QDBusConnection::sessionBus();
    const pid_t busThread = BusThread();
    if (busThread <= 0) {
        std::puts("not started: no D-Bus thread");
        return kCannotStart;
    }
    // A signal sent to the bus thread is handled there: the handler gives it the slow part.
    struct sigaction action {};
    action.sa_handler = [](int) {
        slowToLeave.touched = true;
        reached.store(true);
    };
    sigaction(SIGUSR1, &action, nullptr);
    syscall(SYS_tgkill, getpid(), busThread, SIGUSR1);
    const auto end = std::chrono::steady_clock::now() + kLongestAnswer;
    while (!reached.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!reached.load()) {
        std::puts("not started: the D-Bus thread took no signal");
        return kCannotStart;
    }
    std::puts("started");
    return 0;
}
