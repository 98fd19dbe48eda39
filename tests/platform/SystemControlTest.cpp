/*
 * Tests the desktop power and volume backends against FakeRunner instead of real helper programs,
 * so only the command lines built and the parsing of their output are checked.
 * LoginManagerPowerBackend takes an availability check, a runner and a session id, and turns each
 * PowerRequest into one systemctl or loginctl command. ParsePulseVolume and ParsePipeWireVolume
 * turn sound-server reports into left and right fractions. SoundServerVolumeBackend picks pactl or
 * wpctl by what is installed and falls back from pactl to wpctl.
 */
#include "platform/system/SystemControl.h"
#include "platform/system/DesktopSystemControl.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace zr::platform;
using Command = std::vector<std::string>;

// Stands in for the helper programs: records every command line and answers from a script.
struct FakeRunner {
    std::vector<Command> commands;
    std::set<std::string> failing; // programs that exit with status 1
    std::string output;

    // The lambda captures this, so the FakeRunner must outlive the runner. Every call is recorded,
    // even failing ones; failure is decided by the program name in argv.front(), and every run
    // returns the same output.
    CommandRunner runner() {
        return [this](const Command& argv) {
            commands.push_back(argv);
            ProgramRun run;
            run.started = true;
            run.exitCode = failing.count(argv.front()) ? 1 : 0;
            run.output = output;
            return run;
        };
    }
};

TEST(SystemControl, NoBackendIsInstalledUnlessAskedFor) {
    // Before any setup, neither getter returns a backend.
    EXPECT_EQ(GetPowerBackend(), nullptr);
    EXPECT_EQ(GetVolumeBackend(), nullptr);
}

struct PowerCase {
    PowerRequest request;
    Command command;
};

void PrintTo(const PowerCase& c, std::ostream* out) {
    *out << c.command.back();
}

class LoginManagerCommandTest : public testing::TestWithParam<PowerCase> {};

TEST_P(LoginManagerCommandTest, RunsTheMatchingCommand) {
    FakeRunner fake;
    // The session id given here must appear as the last argument of terminate-session.
    LoginManagerPowerBackend backend([] { return true; }, fake.runner(), "c42");
    EXPECT_TRUE(backend.Request(GetParam().request));
    ASSERT_EQ(fake.commands.size(), 1u);
    EXPECT_EQ(fake.commands[0], GetParam().command);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, LoginManagerCommandTest,
    testing::Values(PowerCase{PowerRequest::Restart, {"systemctl", "--no-ask-password", "reboot"}},
                    PowerCase{PowerRequest::ShutDown,
                              {"systemctl", "--no-ask-password", "poweroff"}},
                    PowerCase{PowerRequest::Sleep, {"systemctl", "--no-ask-password", "suspend"}},
                    PowerCase{PowerRequest::LogOut,
                              {"loginctl", "--no-ask-password", "terminate-session", "c42"}}),
    zr::test::CaseNamer{});

TEST(LoginManagerPower, WithoutTheLoginManagerNothingRuns) {
    FakeRunner fake;
    // When the availability check says no, Request fails without running anything.
    LoginManagerPowerBackend backend([] { return false; }, fake.runner(), "1");
    EXPECT_FALSE(backend.Request(PowerRequest::Restart));
    EXPECT_FALSE(backend.Request(PowerRequest::LogOut));
    EXPECT_TRUE(fake.commands.empty());
}

TEST(LoginManagerPower, ARefusedRequestFails) {
    FakeRunner fake;
    fake.failing = {"systemctl", "loginctl"};
    // Exit status 1 makes Request fail, but both commands still run, so two are recorded.
    LoginManagerPowerBackend backend([] { return true; }, fake.runner(), "1");
    EXPECT_FALSE(backend.Request(PowerRequest::ShutDown));
    EXPECT_FALSE(backend.Request(PowerRequest::LogOut));
    EXPECT_EQ(fake.commands.size(), 2u);
}

TEST(LoginManagerPower, LogOutNeedsAPlainSessionId) {
    // Each id that is empty, starts with a dash or holds a space, slash or shell characters is
    // rejected before any command runs.
    for (const char* id : {"", "-h", "1 2", "../x", "$(id)"}) {
        FakeRunner fake;
        LoginManagerPowerBackend backend([] { return true; }, fake.runner(), id);
        EXPECT_FALSE(backend.Request(PowerRequest::LogOut)) << id;
        EXPECT_TRUE(fake.commands.empty()) << id;
    }
}

// ---- Volume ----

struct ReportCase {
    const char* report;
    // Expected left and right fractions, or nullopt when the report must be rejected.
    std::optional<std::pair<float, float>> volume;
};

void PrintTo(const ReportCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.report);
}

class PulseReportTest : public testing::TestWithParam<ReportCase> {};

TEST_P(PulseReportTest, Parses) {
    const auto parsed = ParsePulseVolume(GetParam().report);
    ASSERT_EQ(parsed.has_value(), GetParam().volume.has_value());
    if (parsed) {
        EXPECT_FLOAT_EQ(parsed->left, GetParam().volume->first);
        EXPECT_FLOAT_EQ(parsed->right, GetParam().volume->second);
    }
}

// Raw values are divided by 65536: 16384 gives 0.25 and 49152 gives 0.75. A mono channel serves
// both sides, aux0 and aux1 stand in when no front pair exists, and negative or non-numeric values
// are rejected.
INSTANTIATE_TEST_SUITE_P(
    Reports, PulseReportTest,
    testing::Values(
        ReportCase{"Volume: front-left: 16384 /  25% / -36.12 dB,   front-right: 49152 /  75% / "
                   "-7.50 dB\n        balance 0.50\n",
                   std::pair{0.25f, 0.75f}},
        ReportCase{"Volume: mono: 65536 / 100% / 0.00 dB\n        balance 0.00\n",
                   std::pair{1.0f, 1.0f}},
        // Channel order is not fixed; the front pair is what counts.
        ReportCase{"Volume: rear-left: 0 / 0%, front-right: 32768 / 50%, front-left: 65536 / "
                   "100%\n",
                   std::pair{1.0f, 0.5f}},
        ReportCase{"Volume: aux0: 32768 / 50%, aux1: 16384 / 25%\n", std::pair{0.5f, 0.25f}},
        ReportCase{"Connection failure: Connection refused\n", std::nullopt},
        ReportCase{"Volume:\n", std::nullopt},
        ReportCase{"Volume: front-left: loud / 50%\n", std::nullopt},
        ReportCase{"Volume: front-left: -5 / 0%\n", std::nullopt}),
    zr::test::CaseNamer{});

class PipeWireReportTest : public testing::TestWithParam<ReportCase> {};

TEST_P(PipeWireReportTest, Parses) {
    const auto parsed = ParsePipeWireVolume(GetParam().report);
    ASSERT_EQ(parsed.has_value(), GetParam().volume.has_value());
    if (parsed) {
        EXPECT_FLOAT_EQ(parsed->left, GetParam().volume->first);
        EXPECT_FLOAT_EQ(parsed->right, GetParam().volume->second);
    }
}

// The single fraction goes to both channels, a [MUTED] suffix is ignored, and NaN, negative or
// empty reports are rejected.
INSTANTIATE_TEST_SUITE_P(
    Reports, PipeWireReportTest,
    testing::Values(ReportCase{"Volume: 0.40\n", std::pair{0.4f, 0.4f}},
                    ReportCase{"Volume: 0.40 [MUTED]\n", std::pair{0.4f, 0.4f}},
                    ReportCase{"Volume: nan\n", std::nullopt},
                    ReportCase{"Volume: -1\n", std::nullopt}, ReportCase{"", std::nullopt}),
    zr::test::CaseNamer{});

struct SoundServerFixture : testing::Test {
    FakeRunner fake;
    std::set<std::string> installed{"pactl", "wpctl"};

    // Each call builds a new backend, but all of them share fake, and installed answers their
    // check for which programs exist.
    SoundServerVolumeBackend backend() {
        return SoundServerVolumeBackend(
            [this](std::string_view name) { return installed.count(std::string(name)) > 0; },
            fake.runner());
    }
};

TEST_F(SoundServerFixture, ReadsTheDefaultSinkThroughPulseFirst) {
    fake.output = "Volume: front-left: 16384 / 25%, front-right: 49152 / 75%\n";
    const auto volume = backend().Get();
    ASSERT_TRUE(volume.has_value());
    EXPECT_FLOAT_EQ(volume->right, 0.75f);
    // pactl succeeded, so wpctl was never run.
    ASSERT_EQ(fake.commands.size(), 1u);
    EXPECT_EQ(fake.commands[0], (Command{"pactl", "get-sink-volume", "@DEFAULT_SINK@"}));
}

TEST_F(SoundServerFixture, FallsBackToPipeWireWhenPulseFails) {
    fake.failing = {"pactl"};
    fake.output = "Volume: 0.30\n";
    const auto volume = backend().Get();
    ASSERT_TRUE(volume.has_value());
    EXPECT_FLOAT_EQ(volume->left, 0.3f);
    ASSERT_EQ(fake.commands.size(), 2u);
    EXPECT_EQ(fake.commands[1], (Command{"wpctl", "get-volume", "@DEFAULT_AUDIO_SINK@"}));
}

// With nothing installed no command is run; with both installed but failing, Get and Set still
// fail.
TEST_F(SoundServerFixture, WithoutASoundServerEverythingFails) {
    installed.clear();
    EXPECT_FALSE(backend().Get().has_value());
    EXPECT_FALSE(backend().Set(0.5f));
    EXPECT_TRUE(fake.commands.empty());

    installed = {"pactl", "wpctl"};
    fake.failing = {"pactl", "wpctl"};
    EXPECT_FALSE(backend().Get().has_value());
    EXPECT_FALSE(backend().Set(0.5f));
}

TEST_F(SoundServerFixture, SetsBothChannelsInOneRequest) {
    // 0.5 becomes 32768 of 65536; 1.7 is clamped to 65536 and -0.2 to 0, while NaN is rejected
    // without running, leaving three commands.
    EXPECT_TRUE(backend().Set(0.5f));
    EXPECT_TRUE(backend().Set(1.7f));
    EXPECT_TRUE(backend().Set(-0.2f));
    EXPECT_FALSE(backend().Set(std::numeric_limits<float>::quiet_NaN()));
    ASSERT_EQ(fake.commands.size(), 3u);
    EXPECT_EQ(fake.commands[0], (Command{"pactl", "set-sink-volume", "@DEFAULT_SINK@", "32768"}));
    EXPECT_EQ(fake.commands[1].back(), "65536");
    EXPECT_EQ(fake.commands[2].back(), "0");

    fake.commands.clear();
    installed = {"wpctl"};
    EXPECT_TRUE(backend().Set(0.25f));
    ASSERT_EQ(fake.commands.size(), 1u);
    // wpctl takes a fraction written with four decimals.
    EXPECT_EQ(fake.commands[0], (Command{"wpctl", "set-volume", "@DEFAULT_AUDIO_SINK@", "0.2500"}));
}

} // namespace
