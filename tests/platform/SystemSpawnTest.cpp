/*
 * Runs real system tools through RunProgram and FindProgram. Each run reports whether it started,
 * its exit code, whether the timeout killed it, and its captured standard output. Arguments reach
 * the program as a vector with no shell in between, and passed environment entries override
 * inherited ones. Standard input is empty, and only the first 64 KiB of output is kept.
 */
#include "platform/system/Spawn.h"

#include "tests/support/TestEnvironment.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace zr::platform;
using namespace std::chrono_literals;

TEST(RunProgram, CollectsOutputAndExitStatus) {
    // "two words" stays a single argument, so printf fills both %s from exactly two arguments.
    const auto run = RunProgram({"printf", "%s|%s", "one", "two words"}, 10s);
    EXPECT_TRUE(run.Succeeded());
    EXPECT_EQ(run.output, "one|two words");

    const auto failed = RunProgram({"sh", "-c", "exit 3"}, 10s);
    EXPECT_TRUE(failed.started);
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_FALSE(failed.Succeeded());
}

TEST(RunProgram, ArgumentsAreNeverInterpretedByAShell) {
    zr::test::TempDir dir;
    const auto marker = dir.path() / "marker";
    // If a shell saw this text, the $(...) would create the marker file; echo must print it
    // verbatim plus a newline.
    const std::string hostile = "$(touch " + marker.string() + "); `id` ; | & > *";
    const auto run = RunProgram({"echo", hostile}, 10s);
    ASSERT_TRUE(run.Succeeded());
    EXPECT_EQ(run.output, hostile + "\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(RunProgram, MissingProgramsAndEmptyCommandsDoNotStart) {
    EXPECT_FALSE(RunProgram({"zr-no-such-program-here"}, 10s).started);
    EXPECT_FALSE(RunProgram({}, 10s).started);
    EXPECT_FALSE(RunProgram({""}, 10s).started);
}

TEST(RunProgram, ProgramsRunningTooLongAreKilled) {
    const auto start = std::chrono::steady_clock::now();
    const auto run = RunProgram({"sleep", "30"}, 200ms);
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.timedOut);
    EXPECT_FALSE(run.Succeeded());
    // The 10 s bound only shows that the 30 s sleep was cut short, with wide slack over the 200 ms
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(RunProgram, ALingeringChildDoesNotHoldTheAnswer) {
    // The shell ends at once; its background child keeps the output open for a while.
    const auto start = std::chrono::steady_clock::now();
    const auto run = RunProgram({"sh", "-c", "echo done; sleep 5 &"}, 20s);
    EXPECT_TRUE(run.Succeeded());
    EXPECT_EQ(run.output, "done\n");
    // The background sleep keeps the pipe open for 5 s. Finishing under 4 s shows the answer comes
    // when the shell exits, not when the output closes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

TEST(RunProgram, EnvironmentEntriesReplaceInheritedOnes) {
    // The variable is set in this process first, so the run shows that the passed entry wins over
    // an inherited value.
    setenv("ZR_SPAWN_PROBE", "inherited", 1);
    const auto run = RunProgram({"sh", "-c", "printf %s \"$ZR_SPAWN_PROBE/$LC_ALL\""}, 10s,
                                {"ZR_SPAWN_PROBE=own", "LC_ALL=C"});
    unsetenv("ZR_SPAWN_PROBE");
    EXPECT_EQ(run.output, "own/C");
}

TEST(RunProgram, InputIsEmptyAndOutputIsCapped) {
    const auto cat = RunProgram({"cat"}, 10s);
    EXPECT_TRUE(cat.Succeeded());
    EXPECT_EQ(cat.output, "");

    const auto big = RunProgram({"head", "-c", "200000", "/dev/zero"}, 10s);
    EXPECT_TRUE(big.Succeeded());
    // 200,000 bytes are written, but only the first 65,536 are kept, and the run still counts as a
    // success.
    EXPECT_EQ(big.output.size(), 64u * 1024u);
}

TEST(FindProgram, SearchesThePath) {
    const auto sh = FindProgram("sh");
    ASSERT_TRUE(sh.has_value());
    EXPECT_EQ(sh->front(), '/');
    EXPECT_FALSE(FindProgram("zr-no-such-program-here"));
    // A name holding a slash is not searched for, so even an existing absolute path gives no
    // answer.
    EXPECT_FALSE(FindProgram("/bin/sh"));
    EXPECT_FALSE(FindProgram(""));
}

} // namespace
