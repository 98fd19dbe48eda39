#pragma once

#include <cstdint>
#include <fstream>

class CZR_Path;

namespace swftk::detail {

// Opens the file for binary input and gives its size; false when it does not open.
[[nodiscard]] bool OpenInput(const CZR_Path& path, std::fstream& stream, std::uint64_t& size);

} // namespace swftk::detail
