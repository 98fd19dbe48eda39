/*
 * Reads machine and user facts on every call, with no caching, from kernel files, the host name
 * and the user database. The public readers load a whole file and hand the text to the exposed
 * parsers. Those parsers walk "key: value" lines with forEachField and parse numbers with
 * from_chars, so they also work on fixed texts. Every fact is optional: an unreadable file or
 * unparsable value gives nullopt.
 */
#include "platform/system/SystemFacts.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <fstream>
#include <limits>
#include <pwd.h>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace zr::platform {
namespace {

// Kernel files report a size of 0 and must be read to their end.
std::optional<std::string> readSmallFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    // Streaming the buffer reads to end of file regardless of the reported size.
    text << in.rdbuf();
    return text.str();
}

std::string_view trim(std::string_view text) {
    // A text of only whitespace, or an empty one, gives an empty view.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Calls `visit(key, value)` for each "key: value" line, both trimmed.
template <typename Visit> void forEachField(std::string_view text, Visit visit) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = text.substr(0, end);
        // A last line without a newline is still visited.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            visit(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
        }
    }
}

std::optional<int64_t> parseInteger(std::string_view text) {
    int64_t value = 0;
    const auto* end = text.data() + text.size();
    // from_chars stops at the first non-digit, so "16318452 kB" yields 16318452 and the unit is
    // ignored.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr == text.data()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseDecimal(std::string_view text) {
    double value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Infinities are refused, so a huge value such as "1e400" never reaches the callers' range
    // checks.
    if (ec != std::errc{} || ptr == text.data() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<int64_t> cpufreqMaxMHz() {
    const auto text = readSmallFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    if (!text) {
        return std::nullopt;
    }
    const auto kHz = parseInteger(trim(*text));
    if (!kHz || *kHz <= 0) {
        return std::nullopt;
    }
    // The file holds kilohertz, rounded to the nearest megahertz: 2399999 kHz gives (2399999 +
    // 500) / 1000 = 2400.
    return (*kHz + 500) / 1000;
}

// The returned entry's strings point into storage, so the caller owns storage and must keep it
// alive while using them.
std::optional<passwd> currentUser(std::vector<char>& storage) {
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    storage.resize(hint > 0 ? static_cast<size_t>(hint) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    // The buffer doubles on each ERANGE and gives up once it has reached 1 MiB.
    while (getpwuid_r(getuid(), &entry, storage.data(), storage.size(), &found) == ERANGE) {
        if (storage.size() >= (1u << 20)) {
            return std::nullopt;
        }
        storage.resize(storage.size() * 2);
    }
    // No entry for the user is reported through found being null rather than through the return
    // code.
    if (!found) {
        return std::nullopt;
    }
    return entry;
}

} // namespace

std::optional<int64_t> ParseMemTotalBytes(std::string_view meminfo) {
    std::optional<int64_t> bytes;
    forEachField(meminfo, [&](std::string_view key, std::string_view value) {
        // Only the first MemTotal line counts; later duplicates are ignored.
        if (bytes || key != "MemTotal") {
            return;
        }
        // The value is "<n> kB".
        const auto kB = parseInteger(value);
        // The bound keeps the multiplication by 1024 from overflowing int64.
        if (kB && *kB > 0 && *kB <= std::numeric_limits<int64_t>::max() / 1024) {
            bytes = *kB * 1024;
        }
    });
    return bytes;
}

std::optional<int64_t> ParseCpuInfoMHz(std::string_view cpuinfo) {
    std::optional<double> fastest;
    forEachField(cpuinfo, [&](std::string_view key, std::string_view value) {
        if (key != "cpu MHz") {
            return;
        }
        const auto mhz = parseDecimal(value);
        // The fastest core wins: lines of "2400.000" and "3600.123" give 3600 after rounding.
        if (mhz && *mhz > 0 && *mhz < 1e9 && (!fastest || *mhz > *fastest)) {
            fastest = mhz;
        }
    });
    if (!fastest) {
        return std::nullopt;
    }
    return std::llround(*fastest);
}

std::string FullNameFromGecos(std::string_view gecos) {
    // Text before the first comma, trimmed: "  Full Name ,room" gives "Full Name"; a field without
    // commas is used whole.
    return std::string(trim(gecos.substr(0, gecos.find(','))));
}

std::optional<int64_t> PhysicalMemoryBytes() {
    const auto text = readSmallFile("/proc/meminfo");
    return text ? ParseMemTotalBytes(*text) : std::nullopt;
}

std::optional<int64_t> ProcessorSpeedMHz() {
    // Falls back to the frequency driver when cpuinfo is unreadable or has no usable "cpu MHz"
    // line.
    if (const auto text = readSmallFile("/proc/cpuinfo")) {
        if (auto mhz = ParseCpuInfoMHz(*text)) {
            return mhz;
        }
    }
    return cpufreqMaxMHz();
}

std::optional<std::string> MachineName() {
    char name[HOST_NAME_MAX + 1] = {};
    // Passing one byte less than the zeroed buffer keeps a terminating zero even if the name is
    // cut short.
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
        return std::nullopt;
    }
    return std::string(name);
}

std::optional<std::string> UserFullName() {
    std::vector<char> storage;
    const auto user = currentUser(storage);
    if (!user) {
        return std::nullopt;
    }
    // A missing comment field counts as empty, which leads to the login name.
    auto full = FullNameFromGecos(user->pw_gecos ? user->pw_gecos : "");
    if (!full.empty()) {
        return full;
    }
    if (user->pw_name && user->pw_name[0] != '\0') {
        return std::string(user->pw_name);
    }
    return std::nullopt;
}

} // namespace zr::platform
