#pragma once

// Mask pictures for masked-window tests and benchmarks, written as PNG files.

#include <filesystem>
#include <functional>

namespace zr::test {

// A white square picture of `size` pixels with a black disc of `radius` at its centre.
std::filesystem::path writeDiscMask(const std::filesystem::path& file, int size, int radius);
// A square picture of `size` pixels, black where `dark(x, y)` holds and white elsewhere.
std::filesystem::path writeMaskPicture(const std::filesystem::path& file, int size,
                                       const std::function<bool(int x, int y)>& dark);
// A picture of one grey level (0 black ... 255 white).
std::filesystem::path writeGreyPicture(const std::filesystem::path& file, int width, int height,
                                       int level);

} // namespace zr::test
