#pragma once

// Mask pictures for masked-window tests, written as PNG files.

#include <filesystem>

namespace zr::test {

// A white square picture of `size` pixels with a black disc of `radius` at its centre.
std::filesystem::path writeDiscMask(const std::filesystem::path& file, int size, int radius);
// A picture of one grey level (0 black ... 255 white).
std::filesystem::path writeGreyPicture(const std::filesystem::path& file, int width, int height,
                                       int level);

} // namespace zr::test
