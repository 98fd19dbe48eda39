/*
 * Writes square mask pictures and flat grey pictures as PNG files for tests. Each public function
 * hands WritePicture a level for every pixel, and WritePicture copies that level into all three
 * colour channels, saves the picture and returns the path; a failed save is recorded as a test
 * failure.
 */
#include "tests/support/MaskPictures.h"

#include "media/ZR_PngImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace zr::test {
namespace {

template <class Level>
std::filesystem::path WritePicture(const std::filesystem::path& file, int width, int height,
                                   Level level) {
    // Three bytes a pixel, rows from the top.
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(size_t(y) * width + x) * 3 + c] = (unsigned char)level(x, y);
    EXPECT_TRUE(ZR_SavePng(width, height, rgb.data(), file.c_str(), nullptr, 0)) << file;
    return file;
}

} // namespace

std::filesystem::path writeDiscMask(const std::filesystem::path& file, int size, int radius) {
    const double centre = size / 2.0;
    return WritePicture(file, size, size, [&](int x, int y) {
        // Measured from pixel centres: with size 4 (centre 2.0) and radius 1, only the middle 2x2
        // pixels are dark.
        const double dx = x + 0.5 - centre, dy = y + 0.5 - centre;
        return dx * dx + dy * dy <= double(radius) * radius ? 0 : 255;
    });
}

std::filesystem::path writeMaskPicture(const std::filesystem::path& file, int size,
                                       const std::function<bool(int x, int y)>& dark) {
    return WritePicture(file, size, size, [&](int x, int y) { return dark(x, y) ? 0 : 255; });
}

std::filesystem::path writeGreyPicture(const std::filesystem::path& file, int width, int height,
                                       int level) {
    return WritePicture(file, width, height, [&](int, int) { return level; });
}

} // namespace zr::test
