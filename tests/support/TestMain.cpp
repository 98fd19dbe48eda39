// Every test program runs with its own HOME, TMPDIR and XDG folders, so no test touches the
// user's files and tests of different programs never share state.
#include "tests/support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <system_error>

namespace {

void isolate() {
    const auto& root = zr::test::isolatedRoot();
    const struct {
        const char* var;
        const char* sub;
    } folders[] = {
        {"HOME", "home"},
        {"TMPDIR", "tmp"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_STATE_HOME", "home/.local/state"},
        {"XDG_RUNTIME_DIR", "run"},
        {"XDG_DOCUMENTS_DIR", "home/Documents"},
        {"XDG_DESKTOP_DIR", "home/Desktop"},
    };
    for (const auto& f : folders) {
        const auto dir = root / f.sub;
        std::filesystem::create_directories(dir);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        setenv(f.var, dir.c_str(), 1);
    }
    setenv("XDG_CONFIG_DIRS", (root / "etc/xdg").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root / "usr/share").c_str(), 1);
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    isolate();
    // Removed here rather than in an environment's TearDown, which a test listing never runs:
    // the build lists every program's tests.
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(zr::test::isolatedRoot(), ec);
    return result;
}
