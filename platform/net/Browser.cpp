/*
 * Opens URLs with the desktop's opener as a detached program, after refusing any URL that is not a
 * plain http, https, ftp or mailto one. A test runner can take the place of the launch. It is
 * guarded by a mutex, and RunOrLaunch copies it under the lock and calls the copy outside the
 * lock.
 */
#include "platform/net/Browser.h"

#include "platform/files/Launch.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

namespace zr::net {

namespace {

std::mutex& RunnerMutex() {
    static std::mutex mutex;
    return mutex;
}

ProgramRunner& TestRunner() {
    static ProgramRunner runner;
    return runner;
}

// Calling a copy taken under the lock lets a test replace or clear the hook at any time without
// blocking a call already in progress.
bool RunOrLaunch(const std::vector<std::string>& argv, const std::function<bool()>& real) {
    ProgramRunner runner;
    {
        std::lock_guard<std::mutex> lock(RunnerMutex());
        runner = TestRunner();
    }
    return runner ? runner(argv) : real();
}

bool HoldsControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool HasOpenableScheme(std::string_view url) {
    static constexpr std::array<std::string_view, 4> kSchemes = {
        "http:", "https:", "ftp:", "mailto:"};
    return std::any_of(kSchemes.begin(), kSchemes.end(), [url](std::string_view scheme) {
        return url.size() > scheme.size() &&
               std::equal(scheme.begin(), scheme.end(), url.begin(), [](char s, char u) {
                   return s == std::tolower(static_cast<unsigned char>(u));
               });
    });
}

} // namespace

bool OpenUrlInBrowser(std::string_view url) {
    // A leading '-' would be read by the opener as an option, so it is refused along with control
    // characters.
    if (url.empty() || url.front() == '-' || HoldsControlCharacter(url) || !HasOpenableScheme(url))
        return false;
    const std::vector<std::string> argv = {"xdg-open", std::string(url)};
    return RunOrLaunch(argv, [&argv] {
        int pid = 0;
        return ZR_LaunchDetached(argv, &pid) == noErr;
    });
}

void SetProgramRunnerForTesting(ProgramRunner runner) {
    std::lock_guard<std::mutex> lock(RunnerMutex());
    TestRunner() = std::move(runner);
}

} // namespace zr::net
