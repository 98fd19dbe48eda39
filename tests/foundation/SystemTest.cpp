/*
 * Tests the ZR system wrappers in two ways. Machine facts are checked by overriding single Gestalt
 * selectors and reading the version, clock, memory and name answers. Power and volume control are
 * checked by installing fake backends that record each request and accept or refuse it. Each
 * fixture's TearDown clears the overrides or removes the backend, so no state reaches the next
 * test.
 */
#include "foundation/ZR_System.h"

#include "platform/system/SystemControl.h"
#include "platform/system/SystemFacts.h"
#include "tests/support/CaseName.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zr::platform;

// Clears every Gestalt override after each test, so a forced old system or failing selector stays
// inside the test that set it.
class SystemTest : public testing::Test {
protected:
    void TearDown() override { ClearGestaltOverridesForTesting(); }
};

// ---- Versions ----

struct VersionCase {
    std::optional<int64_t> sysv; // empty: Gestalt fails
    const char* text;            // null: no text
    // Expected answers of both ZR_IsMacOSX and ZR_RunningOnMacOSX; the failing case expects false
    // here and for classic.
    bool macOSX;
    bool classic;
};

// Names each case by its system version in hex, such as 0x1049, so a failing case can be spotted
// in the test output.
void PrintTo(const VersionCase& c, std::ostream* out) {
    if (c.sysv) {
        *out << std::hex << "0x" << *c.sysv;
    } else {
        *out << "failure";
    }
}

class VersionTest : public testing::TestWithParam<VersionCase> {
protected:
    void TearDown() override { ClearGestaltOverridesForTesting(); }
};

TEST_P(VersionTest, TextAndTests) {
    const auto& c = GetParam();
    SetGestaltOverrideForTesting(gestaltSystemVersion, c.sysv);
    char buffer[64];
    // Fills the buffer with 'x' so a call that fails can be shown to have written nothing at all.
    std::memset(buffer, 'x', sizeof buffer);
    const bool answered = ZR_GetOSVersionString(buffer, sizeof buffer);
    if (c.text) {
        EXPECT_TRUE(answered);
        EXPECT_STREQ(buffer, c.text);
    } else {
        EXPECT_FALSE(answered);
        // Compares all 64 bytes rather than a C string, since on failure the buffer holds no
        // terminator.
        EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'x'));
    }
    EXPECT_EQ(ZR_IsMacOSX(), c.macOSX);
    EXPECT_EQ(ZR_RunningOnMacOSX(), c.macOSX);
    EXPECT_EQ(ZR_IsClassicMacOS(), c.classic);
    // The numeric version is the raw Gestalt value, or 0 when the selector fails.
    const int32_t expected = c.sysv ? static_cast<int32_t>(*c.sysv) : 0;
    EXPECT_EQ(ZR_GetSystemVersion(), expected);
    EXPECT_EQ(ZR_GetOSVersion(), expected);
}

// The expected texts show each part printed in decimal: 0x1049 gives 10.4.9 and 0x0FFF gives
// 15.15.15. 0x0FFF still counts as classic, while 0x1000 is the first value counted as Mac OS X.
INSTANTIATE_TEST_SUITE_P(Versions, VersionTest,
                         testing::Values(VersionCase{0x1049, "10.4.9", true, false},
                                         VersionCase{0x1039, "10.3.9", true, false},
                                         VersionCase{0x1000, "10.0.0", true, false},
                                         VersionCase{0x0FFF, "15.15.15", false, true},
                                         VersionCase{0x0922, "9.2.2", false, true},
                                         VersionCase{0x0860, "8.6.0", false, true},
                                         VersionCase{std::nullopt, nullptr, false, false}),
                         zr::test::CaseNamer{});

// With no override in place, the facts must describe Mac OS X 10.4.9 with a CarbonLib version
// above 0x105.
TEST_F(SystemTest, TheDefaultSystemPassesTheStartUpChecks) {
    EXPECT_GE(ZR_GetSystemVersion(), 0x1000);
    EXPECT_TRUE(ZR_IsMacOSX());
    EXPECT_FALSE(ZR_IsClassicMacOS());
    EXPECT_GT(ZR_GetCarbonLibVersion(), 0x105);
    char text[64] = {};
    EXPECT_TRUE(ZR_GetOSVersionString(text, sizeof text));
    EXPECT_STREQ(text, "10.4.9");
}

TEST_F(SystemTest, OldSystemsCanBeForced) {
    SetGestaltOverrideForTesting(gestaltSystemVersion, 0x0922);
    SetGestaltOverrideForTesting(gestaltCarbonVersion, 0x0105);
    EXPECT_TRUE(ZR_IsClassicMacOS());
    EXPECT_EQ(ZR_GetCarbonLibVersion(), 0x0105);
    // A selector forced to fail makes its version read as 0 rather than keep the earlier override.
    SetGestaltOverrideForTesting(gestaltCarbonVersion, std::nullopt);
    EXPECT_EQ(ZR_GetCarbonLibVersion(), 0);
    EXPECT_EQ(ZR_GetColorPickerVersion(), 0);
}

TEST_F(SystemTest, VersionTextIsCutToTheBufferAndRefusesNoBuffer) {
    char small[4];
    // Four bytes hold three characters and the terminator, so "10.4.9" is cut to "10." and the
    // call still succeeds.
    EXPECT_TRUE(ZR_GetOSVersionString(small, sizeof small));
    EXPECT_STREQ(small, "10.");
    EXPECT_FALSE(ZR_GetOSVersionString(nullptr, 64));
    char untouched[4] = {'a', 'b', 'c', 'd'};
    // A zero or negative size is refused before anything is written, as the untouched first byte
    // shows.
    EXPECT_FALSE(ZR_GetOSVersionString(untouched, 0));
    EXPECT_FALSE(ZR_GetOSVersionString(untouched, -5));
    EXPECT_EQ(untouched[0], 'a');
}

// ---- Machine facts ----

TEST_F(SystemTest, ClockAndMemoryUnits) {
    SetGestaltOverrideForTesting(gestaltProcClkSpeedMHz, 2160);
    SetGestaltOverrideForTesting(gestaltPhysicalRAMSizeInMegabytes, 1536);
    EXPECT_EQ(ZR_GetCPUSpeedMHz(), 2160);
    // Gigahertz divide the megahertz by 1000 (2160 gives 2.16), while gigabytes divide megabytes
    // by 1024 (1536 gives 1.5).
    EXPECT_DOUBLE_EQ(ZR_GetCPUSpeedGHz(), 2.16);
    EXPECT_EQ(ZR_GetRAMSizeMB(), 1536);
    EXPECT_EQ(ZR_GetRAMSizeMegabytes(), 1536);
    EXPECT_DOUBLE_EQ(ZR_GetRAMSizeGB(), 1.5);
}

TEST_F(SystemTest, MemoryAbove2GBIsReportedWhole) {
    // 16 << 30 is 17179869184 bytes, beyond the 32-bit range, so the byte count must come back
    // whole in 64 bits.
    const int64_t sixteenGiB = int64_t{16} << 30;
    SetGestaltOverrideForTesting(gestaltPhysicalRAMSize, sixteenGiB);
    SetGestaltOverrideForTesting(gestaltPhysicalRAMSizeInMegabytes, 16384);
    EXPECT_EQ(ZR_GetRAMSize(), sixteenGiB);
    EXPECT_DOUBLE_EQ(ZR_GetRAMSizeGB(), 16.0);
}

TEST_F(SystemTest, FailingFactsGiveZero) {
    for (OSType selector :
         {gestaltProcClkSpeedMHz, gestaltPhysicalRAMSize, gestaltPhysicalRAMSizeInMegabytes}) {
        // Forces each selector to fail, so every unit derived from them must read as zero.
        SetGestaltOverrideForTesting(selector, std::nullopt);
    }
    EXPECT_EQ(ZR_GetCPUSpeedMHz(), 0);
    EXPECT_EQ(ZR_GetCPUSpeedGHz(), 0.0);
    EXPECT_EQ(ZR_GetRAMSize(), 0);
    EXPECT_EQ(ZR_GetRAMSizeMB(), 0);
    EXPECT_EQ(ZR_GetRAMSizeGB(), 0.0);
}

TEST_F(SystemTest, ThisMachinesFactsAreSane) {
    const int64_t bytes = ZR_GetRAMSize();
    // Runs on the real machine: more than 64 MiB of memory is expected.
    EXPECT_GT(bytes, int64_t{64} << 20);
    // Megabytes are whole bytes divided by 1048576, so any remainder is dropped.
    EXPECT_EQ(ZR_GetRAMSizeMB(), bytes / (1024 * 1024));
    EXPECT_NEAR(ZR_GetRAMSizeGB(), static_cast<double>(ZR_GetRAMSizeMB()) / 1024.0, 1e-9);
    EXPECT_GE(ZR_GetCPUSpeedMHz(), 0);
}

TEST_F(SystemTest, NamesComeFromTheSystem) {
    char user[256];
    char host[256];
    ASSERT_TRUE(ZR_GetUserName(user, sizeof user));
    ASSERT_TRUE(ZR_GetComputerName(host, sizeof host));
    // value_or("?") makes a name that the platform cannot supply fail the comparison instead of
    // matching an empty text.
    EXPECT_EQ(std::string(user), UserFullName().value_or("?"));
    EXPECT_EQ(std::string(host), MachineName().value_or("?"));
}

TEST_F(SystemTest, NamesThatDoNotFitLeaveAnEmptyText) {
    // A one-byte buffer has room only for the terminator, so neither name fits; the call fails but
    // still leaves an empty text.
    char tiny[1] = {'x'};
    EXPECT_FALSE(ZR_GetUserName(tiny, sizeof tiny));
    EXPECT_EQ(tiny[0], '\0');
    tiny[0] = 'x';
    EXPECT_FALSE(ZR_GetComputerName(tiny, sizeof tiny));
    EXPECT_EQ(tiny[0], '\0');
    EXPECT_FALSE(ZR_GetUserName(nullptr, 64));
    EXPECT_FALSE(ZR_GetComputerName(tiny, 0));
}

// ---- System control ----

// Records every request; the machine is never asked.
class RecordingPower : public PowerBackend {
public:
    // Holds the log by reference, so the log must outlive the backend; PowerTest owns it and
    // TearDown removes the backend.
    explicit RecordingPower(std::vector<PowerRequest>& log, bool accept)
        : log_(log), accept_(accept) {}
    bool Request(PowerRequest request) override {
        // Logs before answering, so refused requests are recorded too.
        log_.push_back(request);
        return accept_;
    }

private:
    std::vector<PowerRequest>& log_;
    bool accept_;
};

class PowerTest : public testing::Test {
protected:
    void install(bool accept) { SetPowerBackend(std::make_unique<RecordingPower>(log, accept)); }
    // Removes the backend so the next test starts with none installed.
    void TearDown() override { SetPowerBackend(nullptr); }
    std::vector<PowerRequest> log;
};

TEST_F(PowerTest, EachCallSendsItsRequest) {
    install(true);
    EXPECT_TRUE(ZR_Restart());
    EXPECT_TRUE(ZR_ShutDown());
    EXPECT_TRUE(ZR_Sleep());
    EXPECT_TRUE(ZR_LogOut());
    EXPECT_EQ(log, (std::vector<PowerRequest>{PowerRequest::Restart, PowerRequest::ShutDown,
                                              PowerRequest::Sleep, PowerRequest::LogOut}));
}

TEST_F(PowerTest, SystemEventsByCode) {
    install(true);
    // Only the "rest" and "rlgo" codes map to requests; "quit" and 0 fail without reaching the
    // backend, so the log holds just two entries.
    EXPECT_EQ(ZR_SendSystemEvent(fourCC("rest")), noErr);
    EXPECT_EQ(ZR_SendSystemEvent(fourCC("rlgo")), noErr);
    EXPECT_NE(ZR_SendSystemEvent(fourCC("quit")), noErr);
    EXPECT_NE(ZR_SendSystemEvent(0), noErr);
    EXPECT_EQ(log, (std::vector<PowerRequest>{PowerRequest::Restart, PowerRequest::LogOut}));
}

TEST_F(PowerTest, ARefusalIsAFailure) {
    install(false);
    EXPECT_FALSE(ZR_Restart());
    EXPECT_FALSE(ZR_ShutDown());
    EXPECT_FALSE(ZR_Sleep());
    EXPECT_FALSE(ZR_LogOut());
    EXPECT_NE(ZR_SendSystemEvent(fourCC("shut")), noErr);
    // Four calls plus the "shut" event make five entries: a refusal still reaches the backend
    // before it fails.
    EXPECT_EQ(log.size(), 5u);
}

// Nothing is installed here, so every call runs without a backend.
TEST_F(PowerTest, WithoutABackendEverythingFails) {
    EXPECT_FALSE(ZR_Restart());
    EXPECT_FALSE(ZR_ShutDown());
    EXPECT_FALSE(ZR_Sleep());
    EXPECT_FALSE(ZR_LogOut());
    EXPECT_NE(ZR_SendSystemEvent(fourCC("slep")), noErr);
}

// ---- Output volume ----

class FakeVolume : public VolumeBackend {
public:
    // Get always answers the given volume; each Set is appended to the caller's vector, which must
    // outlive this object.
    FakeVolume(std::optional<StereoVolume> current, bool accept, std::vector<float>& sets)
        : current_(current), accept_(accept), sets_(sets) {}
    std::optional<StereoVolume> Get() override { return current_; }
    bool Set(float volume) override {
        sets_.push_back(volume);
        return accept_;
    }

private:
    std::optional<StereoVolume> current_;
    bool accept_;
    std::vector<float>& sets_;
};

class VolumeTest : public testing::Test {
protected:
    void install(std::optional<StereoVolume> current, bool accept = true) {
        SetVolumeBackend(std::make_unique<FakeVolume>(current, accept, sets));
    }
    void TearDown() override { SetVolumeBackend(nullptr); }
    std::vector<float> sets;
};

// The answer is the louder of the two channels: 0.25/0.75 and 0.75/0.25 both give 0.75.
TEST_F(VolumeTest, TheLouderChannelIsAnswered) {
    const struct {
        float left, right;
        double expected;
    } cases[] = {{0.25f, 0.75f, 0.75}, {0.5f, 0.5f, 0.5}, {0.75f, 0.25f, 0.75}, {0, 0, 0}};
    for (const auto& c : cases) {
        install(StereoVolume{c.left, c.right});
        EXPECT_DOUBLE_EQ(ZR_GetOutputVolume(), c.expected) << c.left << "/" << c.right;
    }
}

TEST_F(VolumeTest, AnUnreadableVolumeIsFull) {
    // With no backend, and then with one that cannot read, the volume reads as full.
    EXPECT_EQ(ZR_GetOutputVolume(), 1.0);
    install(std::nullopt);
    EXPECT_EQ(ZR_GetOutputVolume(), 1.0);
}

TEST_F(VolumeTest, SettingPassesScalarsAndReportsRefusal) {
    install(StereoVolume{}, true);
    EXPECT_TRUE(ZR_SetOutputVolume(0.42));
    // Out-of-range values are clamped before they reach the backend: 1e300 becomes 1.0 and -3
    // becomes 0.0.
    EXPECT_TRUE(ZR_SetOutputVolume(1e300));
    EXPECT_TRUE(ZR_SetOutputVolume(-3));
    // NaN is refused before the backend sees it, so only three values are recorded.
    EXPECT_FALSE(ZR_SetOutputVolume(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(sets, (std::vector<float>{0.42f, 1.0f, 0.0f}));

    install(StereoVolume{}, false);
    EXPECT_FALSE(ZR_SetOutputVolume(0.5));
    // Removing the backend makes setting fail as well.
    SetVolumeBackend(nullptr);
    EXPECT_FALSE(ZR_SetOutputVolume(0.5));
}

} // namespace
