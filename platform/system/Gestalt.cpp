/*
 * Answers selectors from a process-wide table of forced answers first, then from fixed version
 * constants or machine queries. Gestalt64 does the lookup; Gestalt calls it and narrows the result
 * to 32 bits.
 */
#include "platform/system/Gestalt.h"

#include "platform/system/SystemFacts.h"

#include <limits>
#include <map>

namespace zr::platform {
namespace {

// Maps a selector to a forced answer; an entry holding nothing forces gestaltUndefSelectorErr even
// for selectors the machine can answer.
std::map<OSType, std::optional<int64_t>>& overrides() {
    static std::map<OSType, std::optional<int64_t>> table;
    return table;
}

std::optional<int64_t> machineAnswer(OSType selector) {
    switch (selector) {
    case gestaltSystemVersion:
        return kSystemVersion;
    case gestaltCarbonVersion:
        return kCarbonVersion;
    case gestaltQuickTimeVersion:
        // The version sits in the high 16 bits: 0x0710 becomes 0x07100000.
        return int64_t{kQuickTimeVersion} << 16;
    case gestaltProcClkSpeedMHz:
        return ProcessorSpeedMHz();
    case gestaltPhysicalRAMSize:
        return PhysicalMemoryBytes();
    case gestaltPhysicalRAMSizeInMegabytes:
        if (auto bytes = PhysicalMemoryBytes()) {
            // Whole megabytes, rounded down: 3.5 GiB in bytes gives 3584.
            return *bytes / (1024 * 1024);
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<int64_t> answer(OSType selector) {
    const auto& forced = overrides();
    if (auto it = forced.find(selector); it != forced.end()) {
        return it->second;
    }
    return machineAnswer(selector);
}

} // namespace

OSErr Gestalt(OSType selector, int32_t* response) {
    int64_t wide = 0;
    const OSErr err = Gestalt64(selector, &wide);
    if (err == noErr && response) {
        // Clamps in both directions, so 6 GiB in bytes becomes 2147483647; on error the response
        // is left untouched.
        constexpr int64_t top = std::numeric_limits<int32_t>::max();
        constexpr int64_t bottom = std::numeric_limits<int32_t>::min();
        *response = static_cast<int32_t>(wide > top ? top : (wide < bottom ? bottom : wide));
    }
    return err;
}

OSErr Gestalt64(OSType selector, int64_t* response) {
    const auto value = answer(selector);
    if (!value) {
        return gestaltUndefSelectorErr;
    }
    if (response) {
        *response = *value;
    }
    return noErr;
}

void SetGestaltOverrideForTesting(OSType selector, std::optional<int64_t> value) {
    overrides()[selector] = value;
}

void ClearGestaltOverridesForTesting() {
    overrides().clear();
}

} // namespace zr::platform
