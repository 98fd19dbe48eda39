#pragma once

#include "foundation/ZR_Path.h"

#include <cstdint>
#include <fstream>

namespace swftk::detail {

// The path with a relative POSIX text taken from the working folder, as the file opening calls
// take it; other paths as given.
CZR_Path FromWorkingFolder(const CZR_Path& path);

// Opens the file for binary input and gives its size; false when it does not open.
[[nodiscard]] bool OpenInput(const CZR_Path& path, std::fstream& stream, std::uint64_t& size);

} // namespace swftk::detail
