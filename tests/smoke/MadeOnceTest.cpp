// The cache of slow-to-make test files: a set is made once, and a set that fails is made and
// reported once by its process, which keeps reading it while other sets come and go.
#include "tests/support/MadeOnce.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A key of its own per process, so a set left by an earlier run is never taken for this one's.
std::string key(const std::string& which) {
    return which + "-" + std::to_string(::getpid());
}

struct CountingMaker {
    int makes = 0;
    bool fails = false;

    zr::test::MakeFiles maker() {
        return [this](const fs::path& folder, bool& whole) {
            ++makes;
            EXPECT_TRUE(zr::test::writeFile(folder / "a", "A"));
            whole = !fails;
            return std::vector<std::string>{"a"};
        };
    }
};

// The id of a process that has ended.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(MadeOnce, AWholeSetIsMadeOnceAndReadBackAfterwards) {
    const std::string name = "made-once-test-whole";
    CountingMaker good;
    const zr::test::MadeFiles first = zr::test::madeOnce(name, key("k1"), good.maker());
    const zr::test::MadeFiles again = zr::test::madeOnce(name, key("k1"), good.maker());
    EXPECT_EQ(good.makes, 1);
    EXPECT_EQ(again.folder, first.folder);
    EXPECT_EQ(again.names, std::vector<std::string>{"a"});
    EXPECT_EQ(zr::test::readFile(again.folder / "a"), "A");

    // A new key makes the set again and drops the stale one.
    const zr::test::MadeFiles renewed = zr::test::madeOnce(name, key("k2"), good.maker());
    EXPECT_EQ(good.makes, 2);
    EXPECT_FALSE(fs::exists(first.folder));
    fs::remove_all(renewed.folder);
}

TEST(MadeOnce, ASetThatFailsIsMadeOnceAndKeptForItsProcessAlone) {
    const std::string name = "made-once-test-failing";
    CountingMaker failing;
    failing.fails = true;
    const zr::test::MadeFiles failed = zr::test::madeOnce(name, key("k1"), failing.maker());
    EXPECT_EQ(failing.makes, 1);
    EXPECT_EQ(failed.names, std::vector<std::string>{"a"});
    EXPECT_EQ(zr::test::readFile(failed.folder / "a"), "A");

    // Not shared: the set is made again when asked again (as another process would).
    const zr::test::MadeFiles retried = zr::test::madeOnce(name, key("k1"), failing.maker());
    EXPECT_EQ(failing.makes, 2);
    EXPECT_NE(retried.folder, failed.folder);

    // Making another set removes stale sets, but not the failed ones this process still reads;
    // those of a process that has ended go.
    const fs::path root = failed.folder.parent_path();
    const fs::path orphan =
        root / (name + "-" + key("k0") + ".partial-" + std::to_string(endedProcess()) + "-1");
    ASSERT_TRUE(zr::test::writeFile(orphan / "a", "A"));
    CountingMaker good;
    const zr::test::MadeFiles whole = zr::test::madeOnce(name, key("k2"), good.maker());
    EXPECT_EQ(good.makes, 1);
    EXPECT_EQ(zr::test::readFile(failed.folder / "a"), "A");
    EXPECT_EQ(zr::test::readFile(retried.folder / "a"), "A");
    EXPECT_FALSE(fs::exists(orphan));
    fs::remove_all(whole.folder);
}

} // namespace
