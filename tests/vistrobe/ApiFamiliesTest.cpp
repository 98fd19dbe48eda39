// The Application, Api, Debug, Clipboard and System families answered through a projector
// window's request dispatcher, with the machine replaced by recording backends.

#include "foundation/ZR_Base64.h"
#include "foundation/ZR_System.h"
#include "platform/cf/CFURL.h"
#include "platform/system/Gestalt.h"
#include "platform/system/MediaEject.h"
#include "platform/system/SystemControl.h"
#include "platform/system/Volumes.h"
#include "platform/toolbox/Desktop.h"
#include "platform/toolbox/Windows.h"
#include "tests/vistrobe/ApiRequests.h"

#include <sys/statvfs.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace tb = zr::tb;
namespace zp = zr::platform;

namespace {

// Shared log that the recording backends and the attention service append to, in call order.
struct Recorded {
    std::vector<std::string> actions;
};

class RecordingPower : public zp::PowerBackend {
public:
    explicit RecordingPower(Recorded& log) : log(log) {}
    // kNames is indexed by the request's enum value, so its order must follow zp::PowerRequest;
    // every request reports success.
    bool Request(zp::PowerRequest request) override {
        static const char* const kNames[] = {"restart", "shutdown", "sleep", "logout"};
        log.actions.push_back(kNames[int(request)]);
        return true;
    }

private:
    Recorded& log;
};

class RecordingVolume : public zp::VolumeBackend {
public:
    explicit RecordingVolume(Recorded& log) : log(log) {}
    // Reports 0.25 and 0.5 on every call; the System rows expect the volume to be answered as 50
    // from this pair.
    std::optional<zp::StereoVolume> Get() override { return zp::StereoVolume{0.25f, 0.5f}; }
    // Two decimals make 0.4 read "volume 0.40", and 0 read "volume 0.00".
    bool Set(float volume) override {
        char text[32];
        std::snprintf(text, sizeof text, "volume %.2f", double(volume));
        log.actions.push_back(text);
        return true;
    }

private:
    Recorded& log;
};

class RecordingEject : public zp::EjectBackend {
public:
    explicit RecordingEject(Recorded& log) : log(log) {}
    // Every eject press is logged and reported as done.
    bool PressEjectKey() override {
        log.actions.push_back("eject");
        return true;
    }

private:
    Recorded& log;
};

// 8 << 30 is 8589934592; adding 5120 and 17 gives 8589939729 bytes. That is 8388613 KB once the 17
// leftover bytes are dropped.
constexpr int64_t kRamBytes = (int64_t(8) << 30) + 5 * 1024 + 17; // beyond 32 bits

} // namespace

class ApiFamiliesTest : public ApiRequestTest {
protected:
    void SetUp() override {
        ApiRequestTest::SetUp();
        // These are the values the System rows read back. 0x1049 is answered as "10.4.9" and as
        // the number 4169, and 2400 MHz is answered as 2.40 GHz.
        zp::SetGestaltOverrideForTesting(zp::gestaltPhysicalRAMSize, kRamBytes);
        zp::SetGestaltOverrideForTesting(zp::gestaltPhysicalRAMSizeInMegabytes, 8192);
        zp::SetGestaltOverrideForTesting(zp::gestaltSystemVersion, 0x1049);
        zp::SetGestaltOverrideForTesting(zp::gestaltProcClkSpeedMHz, 2400);
        // Each backend keeps a reference to recorded, which lives only as long as the fixture.
        zp::SetPowerBackend(std::make_unique<RecordingPower>(recorded));
        zp::SetVolumeBackend(std::make_unique<RecordingVolume>(recorded));
        zp::SetEjectBackend(std::make_unique<RecordingEject>(recorded));
        tb::SetAttentionService(
            [this](bool on) { recorded.actions.push_back(on ? "attention on" : "attention off"); });
        // A 1440 by 900 main screen for the screen-size rows.
        tb::SetMainScreenBoundsForTesting(tb::MakeRect(0, 0, 1440, 900));
        dataVolume = dir.path() / "Data Disk";
        // The folder must exist for the statvfs call in VolumeSpaceInEveryUnit. The mount table
        // below names it with its space written as \040, as mount tables write spaces.
        std::filesystem::create_directory(dataVolume);
        // Only disks and shares are volumes; the kernel's own file systems are left out.
        zp::SetMountTableForTesting("proc /proc proc rw 0 0\n"
                                    "/dev/sdb1 " +
                                    dir.str() +
                                    "/Data\\040Disk ext4 rw 0 0\n"
                                    "tmpfs /run tmpfs rw 0 0\n");
    }

    // Every service and backend that SetUp or a test installed is removed before the base
    // TearDown. This way none keeps a reference to recorded, or to a test's locals, after the
    // fixture ends.
    void TearDown() override {
        zp::SetMountTableForTesting(std::nullopt);
        tb::SetAttentionService(nullptr);
        tb::SetClipboardService({});
        tb::SetScreenDepthService(nullptr);
        zp::SetEjectBackend(nullptr);
        zp::SetVolumeBackend(nullptr);
        zp::SetPowerBackend(nullptr);
        zp::ClearGestaltOverridesForTesting();
        ApiRequestTest::TearDown();
    }

    Recorded recorded;
    std::filesystem::path dataVolume;
};

TEST_F(ApiFamiliesTest, ApplicationDebugAndClipboardAnswers) {
    const std::string bundlePath = bundle.string() + "/";
    // Application paths come from the fixture's bundle, with a trailing "/", and its folder, and
    // extra arguments are ignored. Without an installed clipboard service, text still stays
    // between requests. Copy and cut leave it alone, and copying empty text makes paste give an
    // empty string.
    const std::vector<RequestRow> rows = {
        {"Application.getFullPath", {}, String(bundlePath)},
        {"Application.getFolder", {}, String(dir.str())},
        {"Application.getFullPath", {"extra", "args"}, String(bundlePath)},
        {"Application.unknown", {}, std::nullopt},
        {"Debug.trace", {B64("hello")}, std::nullopt},
        {"Debug.trace", {}, std::nullopt},
        {"Debug.other", {}, std::nullopt},
        {"Clipboard.copyString", {B64("gr\xC3\xBC\xC3\x9F <x>")}, std::nullopt},
        {"Clipboard.paste", {}, String("gr\xC3\xBC\xC3\x9F <x>")},
        // Copy and cut belong to the movie's own selection: the clipboard stays.
        {"Clipboard.copy", {}, std::nullopt},
        {"Clipboard.cut", {}, std::nullopt},
        {"Clipboard.paste", {}, String("gr\xC3\xBC\xC3\x9F <x>")},
        {"Clipboard.clear", {}, std::nullopt},
        {"Clipboard.paste", {}, String("")},
        {"Clipboard.copyString", {B64("again")}, std::nullopt},
        {"Clipboard.copyString", {B64("")}, std::nullopt},
        {"Clipboard.paste", {}, String("")},
        {"Clipboard.copyString", {}, std::nullopt},
        {"Clipboard.paste", {"ignored"}, String("")},
        {"Clipboard.pasteAll", {}, std::nullopt},
    };
    // Stdout is captured to see what Debug.trace prints: its text and a newline, or an empty line
    // when no text is given.
    testing::internal::CaptureStdout();
    CheckRows(rows);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello\n\n");
}

TEST_F(ApiFamiliesTest, ClipboardGoesThroughTheInstalledService) {
    std::vector<std::string> writes;
    std::optional<std::string> system;
    // This service reads from and writes to system, recording each write as "set <text>", or
    // "clear" for no text.
    tb::SetClipboardService({[&] { return system; },
                             [&](const std::optional<std::string>& text) {
                                 writes.push_back(text ? "set " + *text : "clear");
                                 system = text;
                             }});
    // When the service has no text, paste gives no answer at all rather than an empty string.
    EXPECT_EQ(Request("Clipboard.paste", {}), std::nullopt) << "no text, no answer";
    EXPECT_EQ(Request("Clipboard.copyString", {B64("abc")}), std::nullopt);
    // Paste reads the service on each request, so text set outside the dispatcher is seen.
    system = "from elsewhere";
    EXPECT_EQ(Request("Clipboard.paste", {}), String("from elsewhere"));
    EXPECT_EQ(Request("Clipboard.clear", {}), std::nullopt);
    EXPECT_EQ(writes, (std::vector<std::string>{"clear", "set abc", "clear", "set "}));
}

TEST_F(ApiFamiliesTest, DockRequestIsInstalledOnceForTheProcess) {
    // Seven requests reach the attention service only four times, and the final "yes" leaves
    // attention off.
    const std::vector<RequestRow> rows = {
        {"Application.bounceDockIcon", {"true"}, std::nullopt},
        {"Application.bounceDockIcon", {"TRUE"}, std::nullopt},
        {"Application.bounceDockIcon", {"false"}, std::nullopt},
        {"Application.bounceDockIcon", {"false"}, std::nullopt},
        {"Application.bounceDockIcon", {}, std::nullopt},
        {"Application.bounceDockIcon", {"True"}, std::nullopt},
        {"Application.bounceDockIcon", {"yes"}, std::nullopt},
    };
    CheckRows(rows);
    EXPECT_EQ(recorded.actions, (std::vector<std::string>{"attention on", "attention off",
                                                          "attention on", "attention off"}));
    EXPECT_FALSE(tb::IsAttentionRequested());
}

TEST_F(ApiFamiliesTest, SystemMachineFacts) {
    // Expected names come from the machine through ZR_GetUserName and ZR_GetComputerName; a failed
    // read leaves an empty string.
    char user[256] = {};
    char host[256] = {};
    (void)ZR_GetUserName(user, sizeof user);
    (void)ZR_GetComputerName(host, sizeof host);
    // Size comes from the bounds set in SetUp. Depth without a service is 32, and setting it
    // succeeds only for that same depth. Setting the volume logs 0.40 for "40" and 0.00 with no
    // argument, and balance requests get no answer. The RAM rows follow kRamBytes, and the GB row
    // shows 8.00.
    const std::vector<RequestRow> rows = {
        {"System.getScreenSize",
         {},
         "<object><property id='w'><number>1440</number></property><property id='h'>"
         "<number>900</number></property></object>"},
        {"System.getScreenWidth", {}, "<number>1440</number>"},
        {"System.getScreenHeight", {}, "<number>900</number>"},
        {"System.getScreenDepth", {}, "<number>32</number>"},
        {"System.setScreenDepth", {"32"}, "<true/>"},
        {"System.setScreenDepth", {"16"}, "<false/>"},
        {"System.setScreenDepth", {}, "<false/>"},
        {"System.getOutputSoundVolume", {}, "<number>50</number>"},
        {"System.setOutputSoundVolume", {"40"}, "<true/>"},
        {"System.setOutputSoundVolume", {}, "<true/>"},
        {"System.getOutputSoundBalance", {}, std::nullopt},
        {"System.setOutputSoundBalance", {"10"}, std::nullopt},
        {"System.getRAMSizeBytes", {}, "<number>8589939729</number>"},
        {"System.getRAMSizeKBytes", {}, "<number>8388613</number>"},
        {"System.getRAMSizeMBytes", {}, "<number>8192</number>"},
        {"System.getRAMSizeGBytes", {}, "<number>8.00</number>"},
        {"System.getOSVersionString", {}, String("10.4.9")},
        {"System.getOSVersionNumber", {}, "<number>4169</number>"},
        {"System.getCPUSpeedMhz", {}, "<number>2400</number>"},
        {"System.getCPUSpeedGhz", {}, "<number>2.40</number>"},
        {"System.isMacintosh", {}, "<true/>"},
        {"System.isWindows", {}, "<false/>"},
        {"System.isLinux", {}, "<false/>"},
        {"System.getUserName", {}, String(user)},
        {"System.getComputerName", {}, String(host)},
        {"System.getSomething", {}, std::nullopt},
    };
    CheckRows(rows);
    EXPECT_EQ(recorded.actions, (std::vector<std::string>{"volume 0.40", "volume 0.00"}));
}

// With no volume backend, no eject backend and no system version, the volume reads 100 and cannot
// be set. Opening the tray still answers true. The version answers "" and 0, and depth comes from
// the installed screen-depth service.
TEST_F(ApiFamiliesTest, SystemFallbacksWithoutBackends) {
    zp::SetVolumeBackend(nullptr);
    zp::SetEjectBackend(nullptr);
    zp::SetGestaltOverrideForTesting(zp::gestaltSystemVersion, std::nullopt);
    tb::SetScreenDepthService([] { return 24; });
    const std::vector<RequestRow> rows = {
        {"System.getOutputSoundVolume", {}, "<number>100</number>"},
        {"System.setOutputSoundVolume", {"50"}, "<false/>"},
        {"System.openCDTray", {}, "<true/>"},
        {"System.getOSVersionString", {}, String("")},
        {"System.getOSVersionNumber", {}, "<number>0</number>"},
        {"System.getScreenDepth", {}, "<number>24</number>"},
        {"System.setScreenDepth", {"24"}, "<true/>"},
        {"System.setScreenDepth", {"32"}, "<false/>"},
    };
    CheckRows(rows);
}

TEST_F(ApiFamiliesTest, SystemRequestsReachOnlyTheBackends) {
    const std::filesystem::path plain = dir.path() / "notes.txt";
    WriteFile(plain, "text");
    // Opening and closing the tray both press the eject key. Each power request is logged under
    // its backend name, with logOff logged as "logout".
    const std::vector<RequestRow> rows = {
        {"System.openCDTray", {}, "<true/>"},
        {"System.closeCDTray", {}, "<true/>"},
        {"System.restart", {}, std::nullopt},
        {"System.shutdown", {}, std::nullopt},
        {"System.logOff", {}, std::nullopt},
        {"System.sleep", {}, std::nullopt},
        // Neither a missing program nor a document is started as an application.
        {"System.launchApplication", {B64(dir.str() + "/missing")}, "<false/>"},
        {"System.launchApplication", {B64(plain.string())}, "<false/>"},
        {"System.launchApplication", {}, "<false/>"},
        {"System.launchDocument", {B64(dir.str() + "/missing.txt")}, "<false/>"},
        {"System.launchDocument", {}, "<false/>"},
    };
    CheckRows(rows);
    EXPECT_EQ(recorded.actions, (std::vector<std::string>{"eject", "eject", "restart", "shutdown",
                                                          "logout", "sleep"}));
}

TEST_F(ApiFamiliesTest, VolumesListAndNames) {
    // The root volume is number 1 and Data Disk is number 2, while proc and tmpfs are not counted.
    // Numbers outside 1 to 2, or no number, answer null.
    const std::vector<RequestRow> rows = {
        {"System.getNumberOfVolumes", {}, "<number>2</number>"},
        {"System.getVolumes",
         {},
         "<array><property id='0'><number>1</number></property><property id='1'><number>2"
         "</number></property></array>"},
        {"System.getVolumeName", {"1"}, String(zr::cf::rootVolumeName())},
        {"System.getVolumeName", {"2"}, String("Data Disk")},
        {"System.getVolumeName", {"3"}, "<null/>"},
        {"System.getVolumeName", {"0"}, "<null/>"},
        {"System.getVolumeName", {"-1"}, "<null/>"},
        {"System.getVolumeName", {}, "<null/>"},
    };
    CheckRows(rows);
}

TEST_F(ApiFamiliesTest, VolumeSpaceInEveryUnit) {
    struct statvfs root {};
    struct statvfs data {};
    ASSERT_EQ(statvfs("/", &root), 0);
    ASSERT_EQ(statvfs(dataVolume.c_str(), &data), 0);
    // A size in bytes is a block count times the fragment size f_frsize.
    const auto bytes = [](uint64_t blocks, const struct statvfs& info) {
        return blocks * info.f_frsize;
    };
    const auto number = [](uint64_t value) {
        return "<number>" + std::to_string(value) + "</number>";
    };
    const auto twoDecimals = [](double value) {
        char text[64];
        std::snprintf(text, sizeof text, "<number>%.2f</number>", value);
        return std::string(text);
    };
    const uint64_t rootTotal = bytes(root.f_blocks, root);
    const uint64_t dataTotal = bytes(data.f_blocks, data);
    const std::string rootName = B64(zr::cf::rootVolumeName());
    // A name of "null", an empty name or no name means the root volume. KB is bytes shifted right
    // by 10, and MB and GB divide that KB count by 1024 and 1048576, with two decimals. For
    // example, 1610612736 bytes give 1572864 KB and "1.50" GB.
    const std::vector<RequestRow> rows = {
        {"System.getTotalSpaceBytes", {B64("null")}, number(rootTotal)},
        {"System.getTotalSpaceBytes", {B64("")}, number(rootTotal)},
        {"System.getTotalSpaceBytes", {}, number(rootTotal)},
        {"System.getTotalSpaceBytes", {rootName}, number(rootTotal)},
        {"System.getTotalSpaceKBytes", {rootName}, number(rootTotal >> 10)},
        {"System.getTotalSpaceMBytes", {rootName}, twoDecimals(double(rootTotal >> 10) / 1024)},
        {"System.getTotalSpaceGBytes", {rootName}, twoDecimals(double(rootTotal >> 10) / 1048576)},
        {"System.getTotalSpaceBytes", {B64("Data Disk")}, number(dataTotal)},
        {"System.getTotalSpaceKBytes", {B64("Data Disk")}, number(dataTotal >> 10)},
        // Names are exact: another letter case or an unknown name gives nothing.
        {"System.getTotalSpaceBytes", {B64("data disk")}, "<number>0</number>"},
        {"System.getFreeSpaceKBytes", {B64("Nowhere")}, "<number>0</number>"},
        {"System.getTotalSpaceMBytes", {B64("Nowhere")}, "<number>0.00</number>"},
        {"System.getFreeSpaceGBytes", {B64("Nowhere")}, "<number>0.00</number>"},
    };
    CheckRows(rows);
    // Free space moves while others write, so it is compared within a margin, in every unit.
    const double dataFree = double(bytes(data.f_bavail, data));
    // The margin is 256 MiB plus one unit, so the two-decimal rounding of the larger units also
    // fits.
    const double margin = 256.0 * 1024 * 1024;
    const std::vector<std::pair<std::string, double>> units = {
        {"System.getFreeSpaceBytes", 1},
        {"System.getFreeSpaceKBytes", 1024},
        {"System.getFreeSpaceMBytes", 1048576},
        {"System.getFreeSpaceGBytes", 1073741824}};
    for (const auto& [name, unit] : units) {
        const auto answer = Request(name, {B64("Data Disk")});
        ASSERT_TRUE(answer) << name;
        ASSERT_EQ(answer->rfind("<number>", 0), 0u) << *answer;
        // The answer is scaled back to bytes before the comparison.
        const double value = std::strtod(answer->c_str() + 8, nullptr) * unit;
        EXPECT_NEAR(value, dataFree, margin + unit) << name << ": " << *answer;
    }
}

TEST_F(ApiFamiliesTest, OnInitAnnouncesTheMainWindowAndItsSubWindows) {
    // Callbacks builds up over the run, so only the entries after before belong to onInit.
    const size_t before = Callbacks().size();
    EXPECT_EQ(Request("Api.onInit", {}), std::nullopt);
    const std::vector<std::string> all = Callbacks();
    ASSERT_GE(all.size(), before);
    // Each callback is written as its name followed by a one-element list holding a string value.
    const auto call = [](const std::string& name, const std::string& text) {
        return name + "[{\"type\":\"string\",\"value\":\"" + text + "\"}]";
    };
    // One level of sub-windows only: "Deep" is not announced.
    EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()),
              (std::vector<std::string>{
                  call("addWindowForm", "Main"), call("addWindowForm", "First"),
                  call("addWindowForm", "Second"), call("setThisWindowForm", "WindowForm")}));
    // An unknown Api name gets no answer.
    EXPECT_EQ(Request("Api.other", {}), std::nullopt);
}
