/*
 * Answers questions about the running system by asking Gestalt again on each call, and passes
 * restart, shut-down, sleep, log-out and volume requests to platform backends. Numeric queries
 * turn a failed read into 0 through gestaltOrZero. The version tests use systemVersion instead, so
 * an unreadable version answers false. The four power wrappers all go through ZR_SendSystemEvent,
 * which maps the event id to a PowerRequest before any backend is touched. Names arrive as UTF-8
 * and are converted through a CFString into the caller's buffer.
 */
#include "foundation/ZR_System.h"

#include "foundation/ZR_CFString.h"
#include "platform/system/SystemControl.h"
#include "platform/system/SystemFacts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace {

using namespace zr::platform;

constexpr AEEventID kAERestart = fourCC("rest");
constexpr AEEventID kAEShutDown = fourCC("shut");
constexpr AEEventID kAESleep = fourCC("slep");
constexpr AEEventID kAEReallyLogOut = fourCC("rlgo");

// No process is there to take the request.
constexpr OSErr procNotFound = -600;
constexpr OSErr errAEEventNotHandled = -1708;
constexpr OSErr errAEEventFailed = -10000;

// A Gestalt answer, with 0 standing for a failure.
int32_t gestaltOrZero(OSType selector) {
    int32_t value = 0;
    Gestalt(selector, &value);
    return value;
}

// Unlike gestaltOrZero, this keeps a failed read apart from a real version, so the tests below can
// answer false.
bool systemVersion(int32_t& value) {
    return Gestalt(gestaltSystemVersion, &value) == noErr;
}

// Any error gives false, whether the event is unhandled, there is no backend, or the request was
// refused.
bool sendPower(AEEventID id) {
    return ZR_SendSystemEvent(id) == noErr;
}

// The system's UTF-8 name converted into the buffer. A name that does not fit leaves an empty
// text rather than an unterminated one.
bool copyName(const std::optional<std::string>& name, char* buffer, int size) {
    if (!name) {
        return false;
    }
    const CZR_CFString text(zr::cf::createFromUtf8(*name));
    if (text.GetCString(buffer, size)) {
        return true;
    }
    if (buffer && size > 0) {
        buffer[0] = '\0';
    }
    return false;
}

} // namespace

int32_t ZR_GetSystemVersion() {
    return gestaltOrZero(gestaltSystemVersion);
}

int32_t ZR_GetOSVersion() {
    return gestaltOrZero(gestaltSystemVersion);
}

bool ZR_IsMacOSX() {
    int32_t version = 0;
    // 0x1000 is the packed word for 10.0.0, so 0x1049 counts and 0x0922 does not.
    return systemVersion(version) && version >= 0x1000;
}

bool ZR_RunningOnMacOSX() {
    return ZR_IsMacOSX();
}

bool ZR_IsClassicMacOS() {
    int32_t version = 0;
    return systemVersion(version) && version < 0x1000;
}

// This window server has no hardware-composition query, so the answer is no whatever the
// version says.
bool ZR_HasQuartzExtreme() {
    return false;
}

bool ZR_HasCarbonLib() {
    return true;
}

int32_t ZR_GetCarbonLibVersion() {
    return gestaltOrZero(gestaltCarbonVersion);
}

int32_t ZR_GetColorPickerVersion() {
    return gestaltOrZero(gestaltColorPickerVersion);
}

bool ZR_IsMacintosh() {
    return true;
}

bool ZR_IsWindows() {
    return false;
}

bool ZR_IsLinux() {
    return false;
}

bool ZR_GetOSVersionString(char* buffer, int size) {
    int32_t value = 0;
    if (!buffer || size <= 0 || !systemVersion(value)) {
        return false;
    }
    // Worked example: 0x1049 gives 1, 0, 4 and 9, printed as "10.4.9". For 0x0922 the first digit
    // is 0, so the short form "9.2.2" is printed. snprintf cuts the text to size but still ends it
    // with NUL.
    const int d1 = (value >> 12) & 15;
    const int d2 = (value >> 8) & 15;
    const int d3 = (value >> 4) & 15;
    const int d4 = value & 15;
    const auto room = static_cast<size_t>(size);
    if (d1 != 0) {
        std::snprintf(buffer, room, "%d%d.%d.%d", d1, d2, d3, d4);
    } else {
        std::snprintf(buffer, room, "%d.%d.%d", d2, d3, d4);
    }
    return true;
}

bool ZR_GetComputerName(char* buffer, int size) {
    return copyName(MachineName(), buffer, size);
}

bool ZR_GetUserName(char* buffer, int size) {
    return copyName(UserFullName(), buffer, size);
}

int32_t ZR_GetCPUSpeedMHz() {
    return gestaltOrZero(gestaltProcClkSpeedMHz);
}

double ZR_GetCPUSpeedGHz() {
    // Example: 2000 MHz gives 2.0. The value goes through uint32_t first, so the clock word is
    // read as unsigned.
    return static_cast<double>(static_cast<uint32_t>(gestaltOrZero(gestaltProcClkSpeedMHz))) /
           1000.0;
}

int64_t ZR_GetRAMSize() {
    int64_t bytes = 0;
    Gestalt64(gestaltPhysicalRAMSize, &bytes);
    return bytes;
}

int32_t ZR_GetRAMSizeMB() {
    return gestaltOrZero(gestaltPhysicalRAMSizeInMegabytes);
}

int32_t ZR_GetRAMSizeMegabytes() {
    return ZR_GetRAMSizeMB();
}

double ZR_GetRAMSizeGB() {
    // 0.0009765625 is exactly 1/1024, so 2048 MB gives 2.0.
    return static_cast<double>(gestaltOrZero(gestaltPhysicalRAMSizeInMegabytes)) * 0.0009765625;
}

OSErr ZR_SendSystemEvent(AEEventID id) {
    // Each handled case sets request; any other case returns before request is read.
    PowerRequest request;
    switch (id) {
    case kAERestart:
        request = PowerRequest::Restart;
        break;
    case kAEShutDown:
        request = PowerRequest::ShutDown;
        break;
    case kAESleep:
        request = PowerRequest::Sleep;
        break;
    case kAEReallyLogOut:
        request = PowerRequest::LogOut;
        break;
    default:
        return errAEEventNotHandled;
    }
    PowerBackend* backend = GetPowerBackend();
    // The event id is checked first, so an unknown event is answered as unhandled even when there
    // is no backend.
    if (!backend) {
        return procNotFound;
    }
    return backend->Request(request) ? noErr : errAEEventFailed;
}

bool ZR_Restart() {
    return sendPower(kAERestart);
}

bool ZR_ShutDown() {
    return sendPower(kAEShutDown);
}

bool ZR_Sleep() {
    return sendPower(kAESleep);
}

bool ZR_LogOut() {
    return sendPower(kAEReallyLogOut);
}

bool ZR_SetOutputVolume(double volume) {
    VolumeBackend* backend = GetVolumeBackend();
    // NaN is rejected here because std::clamp would pass it through unchanged.
    if (!backend || std::isnan(volume)) {
        return false;
    }
    // The device takes scalars from 0 to 1; clamping first keeps the float conversion defined.
    return backend->Set(static_cast<float>(std::clamp(volume, 0.0, 1.0)));
}

double ZR_GetOutputVolume() {
    VolumeBackend* backend = GetVolumeBackend();
    // A missing backend and a failed read both end as nullopt and share the 1.0 answer.
    const auto volume = backend ? backend->Get() : std::nullopt;
    if (!volume) {
        return 1.0;
    }
    // Example: left 0.3, right 0.7 gives 0.7. When both are equal, left is returned.
    return volume->right > volume->left ? volume->right : volume->left;
}

bool ZR_InitToolbox() {
    return true;
}

bool ZR_TermToolbox() {
    return true;
}
