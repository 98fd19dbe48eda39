#pragma once

// Facts about the machine and the user, read from Linux each time they are asked for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zr::platform {

// Physical memory in bytes ("MemTotal" of /proc/meminfo).
std::optional<int64_t> PhysicalMemoryBytes();
// Processor clock in megahertz: the fastest "cpu MHz" of /proc/cpuinfo, else the highest
// frequency the kernel's frequency driver allows for the first processor.
std::optional<int64_t> ProcessorSpeedMHz();
// The machine's network host name.
std::optional<std::string> MachineName();
// The current user's full name from the user database, or the login name when the entry has
// no full name. UTF-8.
std::optional<std::string> UserFullName();

// The parsers behind the facts above, for texts in the kernel's formats.
std::optional<int64_t> ParseMemTotalBytes(std::string_view meminfo);
std::optional<int64_t> ParseCpuInfoMHz(std::string_view cpuinfo);
// The full name out of a user database comment field ("Full Name,room,phone,...").
std::string FullNameFromGecos(std::string_view gecos);

} // namespace zr::platform
