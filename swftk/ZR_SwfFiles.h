#pragma once

#include <cstdint>
#include <fstream>

class CZR_Path;

namespace swftk::detail {

// Opens the file for binary input and gives its size; false when it does not open.
bool OpenInput(const CZR_Path& path, std::fstream& stream, std::uint64_t& size);
// Expands a compressed movie into the work folder's temporary file, removing any earlier
// copy first so that a failed expansion can never leave another movie's bytes to be read.
bool ExpandToTempFile(const CZR_Path& source, CZR_Path& expanded);
// The path of the temporary file of an expanded movie.
void TempFilePath(CZR_Path& out);
void DeleteFile(const CZR_Path& path);

} // namespace swftk::detail
