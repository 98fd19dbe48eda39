/*
 * Runs the "System." family by mapping each method name to a member that calls the platform layer
 * for screen, sound, memory, OS, CPU, user, power, launching and volume queries, then wraps the
 * answer in the family's result helpers. The eight space methods share two helpers that select a
 * volume by its decoded name and read either whole byte or kilobyte counts or megabyte and
 * gigabyte figures sent with two decimals. A missing volume or a failed read answers 0.
 * Sixty-four-bit values go back split into a signed high half and an unsigned low half. The file
 * also defines the ZR_ screen-depth and screen-size functions on top of the toolbox.
 */
#include "runtime/ZR_ApiSystem.h"

#include "foundation/ZR_Files.h"
#include "foundation/ZR_System.h"
#include "foundation/ZR_Volume.h"
#include "platform/toolbox/Desktop.h"
#include "ui/ZR_Window.h"

#include <string>

namespace {

enum class Space { Total, Free };

// The volume the movie names; "null" and the empty name stand for the first volume.
bool SelectVolume(CZR_Volume& volume, const ZR_ApiArgs& args) {
    // Argument 0 is decoded first; the literal text "null" counts as no name, so SelectByName gets
    // an empty name.
    const auto name = CZR_ApiFamily::DecodeText(args, 0);
    const std::string text = name.get();
    return volume.SelectByName(text == "null" ? "" : text.c_str());
}

char* WholeSpace(const ZR_ApiArgs& args, Space which, bool kilobytes) {
    CZR_Volume volume;
    uint64_t total = 0;
    uint64_t free = 0;
    // total and free stay 0 when no volume matches and are reset to 0 when reading fails, so a
    // failure answers 0 rather than a partial value.
    if (SelectVolume(volume, args)) {
        const bool read =
            kilobytes ? volume.GetSizeKB(&total, &free) : volume.GetSizeBytes(&total, &free);
        if (!read) {
            total = free = 0;
        }
    }
    const uint64_t value = which == Space::Total ? total : free;
    // Example: 5368709120 bytes gives high half 1 and low half 1073741824.
    return CZR_ApiFamily::ResultInt64(int32_t(value >> 32), uint32_t(value));
}

char* FractionalSpace(const ZR_ApiArgs& args, Space which, bool gigabytes) {
    CZR_Volume volume;
    double total = 0;
    double free = 0;
    if (SelectVolume(volume, args)) {
        const bool read =
            gigabytes ? volume.GetSizeGB(&total, &free) : volume.GetSizeMB(&total, &free);
        if (!read) {
            total = free = 0;
        }
    }
    return CZR_ApiFamily::ResultTwoDecimals(which == Space::Total ? total : free);
}

char* Int64Result(int64_t value) {
    // Shifting the unsigned bit pattern keeps a negative value's sign in the high half: -1 gives
    // high -1 and low 4294967295.
    return CZR_ApiFamily::ResultInt64(int32_t(uint64_t(value) >> 32), uint32_t(value));
}

} // namespace

int ZR_GetScreenDepth() {
    return zr::tb::GetMainScreenDepth();
}

bool ZR_SetScreenDepth(int, int depth) {
    // Depths outside 1 to 64 are refused before the int16_t narrowing, then only depths HasDepth
    // reports are set; SetDepth's own answer is dropped, so true means the depth was asked for.
    if (depth < 1 || depth > 64 || !zr::tb::HasDepth(int16_t(depth))) {
        return false;
    }
    (void)zr::tb::SetDepth(int16_t(depth));
    return true;
}

bool ZR_SetScreenSize(int, int) {
    // Changing the screen size is not offered; every call answers false.
    return false;
}

char* CZR_ApiSystem::Handle(std::string_view method, const ZR_ApiArgs& args) {
    using S = CZR_ApiSystem;
    static const ZR_ApiMethod<S> kMethods[] = {
        {"openCDTray", &S::OpenCDTray},
        {"closeCDTray", &S::CloseCDTray},
        {"getScreenSize", &S::GetScreenSize},
        {"getScreenWidth", &S::GetScreenWidth},
        {"getScreenHeight", &S::GetScreenHeight},
        {"getScreenDepth", &S::GetScreenDepth},
        {"setScreenDepth", &S::SetScreenDepth},
        {"getOutputSoundVolume", &S::GetOutputSoundVolume},
        {"setOutputSoundVolume", &S::SetOutputSoundVolume},
        {"getOutputSoundBalance", &S::Nothing},
        {"setOutputSoundBalance", &S::Nothing},
        {"getRAMSizeBytes", &S::GetRAMSizeBytes},
        {"getRAMSizeKBytes", &S::GetRAMSizeKBytes},
        {"getRAMSizeMBytes", &S::GetRAMSizeMBytes},
        {"getRAMSizeGBytes", &S::GetRAMSizeGBytes},
        {"getOSVersionString", &S::GetOSVersionString},
        {"getOSVersionNumber", &S::GetOSVersionNumber},
        {"getCPUSpeedMhz", &S::GetCPUSpeedMhz},
        {"getCPUSpeedGhz", &S::GetCPUSpeedGhz},
        {"isMacintosh", &S::True},
        {"isWindows", &S::False},
        {"isLinux", &S::False},
        {"getUserName", &S::GetUserName},
        {"getComputerName", &S::GetComputerName},
        {"restart", &S::Restart},
        {"shutdown", &S::Shutdown},
        {"logOff", &S::LogOff},
        {"sleep", &S::Sleep},
        {"launchApplication", &S::LaunchApplication},
        {"launchDocument", &S::LaunchDocument},
        {"getTotalSpaceBytes", &S::GetTotalSpaceBytes},
        {"getTotalSpaceKBytes", &S::GetTotalSpaceKBytes},
        {"getTotalSpaceMBytes", &S::GetTotalSpaceMBytes},
        {"getTotalSpaceGBytes", &S::GetTotalSpaceGBytes},
        {"getFreeSpaceBytes", &S::GetFreeSpaceBytes},
        {"getFreeSpaceKBytes", &S::GetFreeSpaceKBytes},
        {"getFreeSpaceMBytes", &S::GetFreeSpaceMBytes},
        {"getFreeSpaceGBytes", &S::GetFreeSpaceGBytes},
        {"getNumberOfVolumes", &S::GetNumberOfVolumes},
        {"getVolumes", &S::GetVolumes},
        {"getVolumeName", &S::GetVolumeName},
    };
    return ZR_ApiCallMethod(*this, kMethods, method, args);
}

char* CZR_ApiSystem::OpenCDTray(const ZR_ApiArgs&) {
    return ResultBool(ZR_OpenCDTray());
}

char* CZR_ApiSystem::CloseCDTray(const ZR_ApiArgs&) {
    return ResultBool(ZR_CloseCDTray());
}

char* CZR_ApiSystem::GetScreenSize(const ZR_ApiArgs&) {
    int width = 0;
    int height = 0;
    ZR_GetScreenSize(&width, &height);
    // Width and height go back as one pair under the keys "w" and "h".
    return ZR_ApiResultPair("w", width, "h", height);
}

char* CZR_ApiSystem::GetScreenWidth(const ZR_ApiArgs&) {
    int width = 0;
    ZR_GetScreenSize(&width, nullptr);
    return ResultInt(width);
}

char* CZR_ApiSystem::GetScreenHeight(const ZR_ApiArgs&) {
    int height = 0;
    ZR_GetScreenSize(nullptr, &height);
    return ResultInt(height);
}

char* CZR_ApiSystem::GetScreenDepth(const ZR_ApiArgs&) {
    return ResultInt(ZR_GetScreenDepth());
}

char* CZR_ApiSystem::SetScreenDepth(const ZR_ApiArgs& args) {
    // ZR_SetScreenDepth ignores its first parameter, so 0 is passed.
    return ResultBool(ZR_SetScreenDepth(0, ToInt(args, 0)));
}

char* CZR_ApiSystem::GetOutputSoundVolume(const ZR_ApiArgs&) {
    // Scaled by 100 and truncated toward zero: 0.756 gives 75.
    return ResultInt(int32_t(ZR_GetOutputVolume() * 100.0));
}

char* CZR_ApiSystem::SetOutputSoundVolume(const ZR_ApiArgs& args) {
    // The whole percent is divided by 100.0, so 75 gives 0.75.
    return ResultBool(ZR_SetOutputVolume(ToInt(args, 0) / 100.0));
}

char* CZR_ApiSystem::Nothing(const ZR_ApiArgs&) {
    // The two balance methods are listed in the table but answer no result.
    return nullptr;
}

char* CZR_ApiSystem::GetRAMSizeBytes(const ZR_ApiArgs&) {
    return Int64Result(ZR_GetRAMSize());
}

char* CZR_ApiSystem::GetRAMSizeKBytes(const ZR_ApiArgs&) {
    // Integer division truncates: 1536 bytes give 1.
    return Int64Result(ZR_GetRAMSize() / 1024);
}

char* CZR_ApiSystem::GetRAMSizeMBytes(const ZR_ApiArgs&) {
    return ResultInt(ZR_GetRAMSizeMB());
}

char* CZR_ApiSystem::GetRAMSizeGBytes(const ZR_ApiArgs&) {
    return ResultTwoDecimals(ZR_GetRAMSizeGB());
}

char* CZR_ApiSystem::GetOSVersionString(const ZR_ApiArgs&) {
    char buffer[64] = {};
    if (!ZR_GetOSVersionString(buffer, sizeof buffer)) {
        // On failure the buffer is emptied, so an empty string goes back instead of partial text.
        buffer[0] = '\0';
    }
    return ResultString(buffer, true);
}

char* CZR_ApiSystem::GetOSVersionNumber(const ZR_ApiArgs&) {
    return ResultInt(ZR_GetOSVersion());
}

char* CZR_ApiSystem::GetCPUSpeedMhz(const ZR_ApiArgs&) {
    return ResultInt(ZR_GetCPUSpeedMHz());
}

char* CZR_ApiSystem::GetCPUSpeedGhz(const ZR_ApiArgs&) {
    return ResultTwoDecimals(ZR_GetCPUSpeedGHz());
}

char* CZR_ApiSystem::True(const ZR_ApiArgs&) {
    // Fixed answers: the table sends isMacintosh here and isWindows and isLinux to False.
    return ResultBool(true);
}

char* CZR_ApiSystem::False(const ZR_ApiArgs&) {
    return ResultBool(false);
}

char* CZR_ApiSystem::GetUserName(const ZR_ApiArgs&) {
    char buffer[256] = {};
    if (!ZR_GetUserName(buffer, sizeof buffer)) {
        buffer[0] = '\0';
    }
    return ResultString(buffer, true);
}

char* CZR_ApiSystem::GetComputerName(const ZR_ApiArgs&) {
    char buffer[256] = {};
    if (!ZR_GetComputerName(buffer, sizeof buffer)) {
        buffer[0] = '\0';
    }
    return ResultString(buffer, true);
}

char* CZR_ApiSystem::Restart(const ZR_ApiArgs&) {
    (void)ZR_Restart();
    return nullptr;
}

char* CZR_ApiSystem::Shutdown(const ZR_ApiArgs&) {
    (void)ZR_ShutDown();
    return nullptr;
}

char* CZR_ApiSystem::LogOff(const ZR_ApiArgs&) {
    (void)ZR_LogOut();
    return nullptr;
}

char* CZR_ApiSystem::Sleep(const ZR_ApiArgs&) {
    (void)ZR_Sleep();
    return nullptr;
}

char* CZR_ApiSystem::LaunchApplication(const ZR_ApiArgs& args) {
    // The path is decoded from argument 0; no further argument is passed to the launch.
    return ResultBool(ZR_LaunchApplication(DecodePath(args, 0), nullptr));
}

char* CZR_ApiSystem::LaunchDocument(const ZR_ApiArgs& args) {
    return ResultBool(ZR_FileOpenWithFinder(DecodePath(args, 0)));
}

char* CZR_ApiSystem::GetTotalSpaceBytes(const ZR_ApiArgs& args) {
    return WholeSpace(args, Space::Total, false);
}

char* CZR_ApiSystem::GetTotalSpaceKBytes(const ZR_ApiArgs& args) {
    return WholeSpace(args, Space::Total, true);
}

char* CZR_ApiSystem::GetTotalSpaceMBytes(const ZR_ApiArgs& args) {
    return FractionalSpace(args, Space::Total, false);
}

char* CZR_ApiSystem::GetTotalSpaceGBytes(const ZR_ApiArgs& args) {
    return FractionalSpace(args, Space::Total, true);
}

char* CZR_ApiSystem::GetFreeSpaceBytes(const ZR_ApiArgs& args) {
    return WholeSpace(args, Space::Free, false);
}

char* CZR_ApiSystem::GetFreeSpaceKBytes(const ZR_ApiArgs& args) {
    return WholeSpace(args, Space::Free, true);
}

char* CZR_ApiSystem::GetFreeSpaceMBytes(const ZR_ApiArgs& args) {
    return FractionalSpace(args, Space::Free, false);
}

char* CZR_ApiSystem::GetFreeSpaceGBytes(const ZR_ApiArgs& args) {
    return FractionalSpace(args, Space::Free, true);
}

char* CZR_ApiSystem::GetNumberOfVolumes(const ZR_ApiArgs&) {
    return ResultInt(CZR_Volume::GetCount());
}

char* CZR_ApiSystem::GetVolumes(const ZR_ApiArgs&) {
    CZR_ApiCompositeText array = CZR_ApiCompositeText::Array();
    int position = 0;
    // Keys are consecutive positions "0", "1" and so on whatever the volume indexes are: indexes 1
    // and 3 give "0" to 1 and "1" to 3.
    for (const int index : CZR_Volume::ListIndexes()) {
        array.AddNumber(std::to_string(position++), index);
    }
    return array.Finish();
}

char* CZR_ApiSystem::GetVolumeName(const ZR_ApiArgs& args) {
    CZR_Volume volume;
    // An index with no volume answers null, as does a volume whose name is empty.
    if (!volume.SelectByIndex(ToInt(args, 0))) {
        return ResultNull();
    }
    const std::string name = volume.GetName();
    return name.empty() ? ResultNull() : ResultString(name.c_str(), true);
}
