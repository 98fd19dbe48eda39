#pragma once

// Gestalt-style answers about the running system. The values are synthetic where Linux has no
// equivalent (system, toolbox and component versions) and read from the machine otherwise
// (processor clock, memory). Tests can force any answer, including a failure, to reach the
// paths meant for older systems.

#include "platform/files/FileTypes.h"

#include <cstdint>
#include <optional>
#include <string_view>

constexpr OSErr gestaltUndefSelectorErr = -5551;

namespace zr::platform {

// A four-character code from its text, first character in the high byte.
consteval OSType fourCC(std::string_view code) {
    OSType value = 0;
    for (char c : code) {
        value = (value << 8) | static_cast<unsigned char>(c);
    }
    return value;
}

constexpr OSType gestaltSystemVersion = fourCC("sysv");
constexpr OSType gestaltCarbonVersion = fourCC("cbon");
constexpr OSType gestaltColorPickerVersion = fourCC("cpkr");
constexpr OSType gestaltProcClkSpeedMHz = fourCC("mclk");
constexpr OSType gestaltPhysicalRAMSize = fourCC("ram ");
constexpr OSType gestaltPhysicalRAMSizeInMegabytes = fourCC("ramm");
constexpr OSType gestaltQuickTimeVersion = fourCC("qtim");

// What this platform answers for the system version: a Mac OS X-class system, so every
// "Mac OS X or later" path is taken.
constexpr int32_t kSystemVersion = 0x1049;
// The toolbox (CarbonLib) version answered for 'cbon'.
constexpr int32_t kCarbonVersion = 0x0160;
// The movie-toolkit version answered in the high 16 bits of 'qtim'; at least 4.0 (0x0400).
constexpr int32_t kQuickTimeVersion = 0x0710;

// Answers `selector` in `*response` and returns noErr, or returns gestaltUndefSelectorErr and
// leaves `*response` alone. Values wider than 32 bits are clamped to INT32_MAX.
OSErr Gestalt(OSType selector, int32_t* response);
// The same with the full 64-bit value (memory sizes above 2 GB).
OSErr Gestalt64(OSType selector, int64_t* response);

// Test hook: from now on `selector` answers `value`, or fails when `value` is empty.
void SetGestaltOverrideForTesting(OSType selector, std::optional<int64_t> value);
// Test hook: drops every forced answer.
void ClearGestaltOverridesForTesting();

} // namespace zr::platform
