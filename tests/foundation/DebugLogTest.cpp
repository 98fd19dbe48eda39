/*
 * Tests the debug log and the console print. ZR_LogStart opens a named log inside the folder that
 * XDG_STATE_HOME names, ZR_Log appends lines of the form "file: line: N; message" to it, and
 * ZR_DebugPrint writes formatted text to the error output. The fixture points XDG_STATE_HOME at a
 * temporary folder for each test and puts the old value back afterwards, so every log lands where
 * the test can read it.
 */
#include "foundation/ZR_DebugLog.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The variable must already be set, because its value is copied into a std::string, and a
        // null pointer cannot be copied that way.
        ASSERT_NE(std::getenv("XDG_STATE_HOME"), nullptr);
        saved = std::getenv("XDG_STATE_HOME");
        setenv("XDG_STATE_HOME", (folder.path() / "state").c_str(), 1);
    }
    void TearDown() override {
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
        // No later test writes into a folder that is gone.
        (void)ZR_LogStart(nullptr);
    }
    // Reads the whole named log back from the redirected state folder.
    std::string Log(const char* name) const {
        return zr::test::readFile(folder.path() / "state" / name);
    }

    zr::test::TempDir folder;
    std::string saved;
};

TEST_F(DebugLogTest, LinesGoToTheUsersStateFolder) {
    ASSERT_TRUE(ZR_LogStart("run.log"));
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "state" / "run.log"));
    EXPECT_EQ(Log("run.log"), "");
    ZR_Log("main", 42, "x=%d", 5);
    // A null file name leaves the prefix empty, so the line begins with ": line:".
    ZR_Log(nullptr, -1, "%s", "no file");
    EXPECT_EQ(Log("run.log"), "main: line: 42; x=5\n: line: -1; no file\n");
    // Each run starts with an empty log.
    ASSERT_TRUE(ZR_LogStart("run.log"));
    EXPECT_EQ(Log("run.log"), "");
}

TEST_F(DebugLogTest, MessagesAreCutTo255Characters) {
    ASSERT_TRUE(ZR_LogStart("long.log"));
    ZR_Log("f.cpp", 1, "%s", std::string(300, 'm').c_str());
    // The 300 characters are cut to 255, and the newline is added after the cut.
    EXPECT_EQ(Log("long.log"), "f.cpp: line: 1; " + std::string(255, 'm') + "\n");
}

TEST_F(DebugLogTest, NothingIsWrittenWithoutAStartedLog) {
    // A null name returns false and leaves no log open; TearDown relies on this to stop logging.
    ASSERT_FALSE(ZR_LogStart(nullptr));
    ZR_Log("main", 1, "lost");
    // The state folder does not exist, so ZR_Log never created it while no log was started.
    EXPECT_FALSE(fs::exists(folder.path() / "state"));
}

TEST_F(DebugLogTest, NamesThatReachOutsideTheFolderAreRefused) {
    // Each name is empty, is a dot entry or holds a slash, and all of them are refused.
    for (const char* name : {"", ".", "..", "../escape.log", "sub/inner.log", "/etc/passwd"}) {
        EXPECT_FALSE(ZR_LogStart(name)) << name;
    }
    // "../escape.log" would resolve to the temporary folder itself, so that is where to look for
    // it.
    EXPECT_FALSE(fs::exists(folder.path() / "escape.log"));
    ZR_Log("main", 1, "lost");
}

TEST_F(DebugLogTest, UnformattableMessagesWriteNothing) {
    ASSERT_TRUE(ZR_LogStart("bad.log"));
    // An unpaired surrogate cannot be converted to multibyte text, so formatting fails.
    ZR_Log("main", 1, "%ls", L"\xD800");
    EXPECT_EQ(Log("bad.log"), "");
}

TEST(DebugPrintTest, MessagesGoToTheErrorOutput) {
    testing::internal::CaptureStderr();
    ZR_DebugPrint("value %d of %s", 3, "three");
    ZR_DebugPrint("%s", std::string(300, 'z').c_str());
    // A message that cannot be formatted prints a fixed error line in its place.
    ZR_DebugPrint("%ls", L"\xD800");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "value 3 of three\n" + std::string(255, 'z') + "\nERROR PRINTING TO CONSOLE!!!!\n");
}

} // namespace
