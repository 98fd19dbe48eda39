/*
 * Checks the isolated test environment: the home, temp and XDG variables point inside the private
 * root, a TempDir deletes its whole tree when it goes out of scope, and the variables the test
 * target sets reach the process.
 */
#include "tests/support/TestEnvironment.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Isolation, HomeTmpAndXdgLiveUnderThePrivateRoot) {
    const std::string root = zr::test::isolatedRoot().string();
    for (const char* var : {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        const char* value = std::getenv(var);
        ASSERT_NE(value, nullptr) << var;
        // rfind starting at 0 can only match at position 0, so this is a prefix test: with root
        // /r, the value /r/home passes and /home/u fails.
        EXPECT_EQ(std::string(value).rfind(root, 0), 0u) << var << "=" << value;
    }
}

TEST(Isolation, TempDirIsRemovedWithItsContents) {
    std::filesystem::path kept;
    {
        zr::test::TempDir dir;
        kept = dir.path();
        ASSERT_TRUE(zr::test::writeFile(kept / "a/b/c.txt", "x"));
        EXPECT_EQ(zr::test::readFile(kept / "a/b/c.txt"), "x");
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(Isolation, EveryEnvironmentEntryOfTheTestTargetIsSet) {
    const char* a = std::getenv("ZR_SMOKE_A");
    const char* b = std::getenv("ZR_SMOKE_B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(a, "1");
    EXPECT_STREQ(b, "2");
}

} // namespace
