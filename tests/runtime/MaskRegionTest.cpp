// Mask pictures into window shapes: which pixels a picture keeps.

#include "media/ZR_BmpImage.h"
#include "media/ZR_PngImage.h"
#include "platform/toolbox/Region.h"
#include "runtime/ZR_MaskRegion.h"
#include "tests/support/MaskPictures.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace {

namespace tb = zr::tb;

// tb::Point's first member takes v, so At(h, v) swaps the arguments into place.
tb::Point At(int h, int v) {
    return tb::Point{int16_t(v), int16_t(h)};
}

class MaskRegion : public ::testing::Test {
protected:
    zr::test::TempDir dir_;
};

// The mask is 100 by 100. The expected bounds (10,10,80,80) place the disc at centre 50,50 with
// radius 40. At(15,15) lies about 49.5 from the centre, so it is outside; At(50,11) lies 39 away,
// so it is inside. The area must come within 100 of pi·40².
TEST_F(MaskRegion, DiscPictureKeepsTheDiscWithoutTheCorners) {
    const auto file = zr::test::writeDiscMask(dir_.path() / "disc.png", 100, 40);
    auto mask = ZR_MaskRegionFromFile(file.c_str());
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->frame, tb::MakeRect(0, 0, 100, 100));
    const tb::Region region = mask->ToRegion();
    for (const tb::Point corner : {At(0, 0), At(99, 0), At(0, 99), At(99, 99), At(15, 15)})
        EXPECT_FALSE(region.Contains(corner)) << corner.h << "," << corner.v;
    for (const tb::Point inside : {At(50, 50), At(50, 11), At(11, 50), At(88, 50)})
        EXPECT_TRUE(region.Contains(inside)) << inside.h << "," << inside.v;
    EXPECT_NEAR(double(region.Area()), std::numbers::pi * 40 * 40, 100.0);
    EXPECT_EQ(region.Bounds(), tb::MakeRect(10, 10, 80, 80));
}

// The same picture read row by row (PNG of colours or of a palette) or opened as a movie (BMP)
// gives the same mask: its dark pixels.
TEST_F(MaskRegion, EveryFileFormOfAPictureGivesTheSameMask) {
    // The dark pixels are a ring between radius 15 and 30 around 35,35, plus the diagonals where
    // (x+y)%9 is 0. Each dark pixel becomes a 1 by 1 rect, so the expected region is their union.
    constexpr int kSide = 70;
    std::vector<unsigned char> rgb;
    std::vector<unsigned char> indices;
    std::vector<tb::Rect> dark;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int r2 = (x - 35) * (x - 35) + (y - 35) * (y - 35);
            const bool black = (r2 <= 30 * 30 && r2 >= 15 * 15) || (x + y) % 9 == 0;
            rgb.insert(rgb.end(), 3, black ? 0 : 255);
            indices.push_back(black ? 0 : 1);
            if (black)
                dark.push_back(tb::MakeRect(x, y, 1, 1));
        }
    }
    // Two palette entries of four bytes each: index 0 is all zeros and index 1 is 255 in its first
    // three bytes.
    const unsigned char palette[] = {0, 0, 0, 0, 255, 255, 255, 0};
    const std::string colours = (dir_.path() / "colours.png").string();
    const std::string indexed = (dir_.path() / "indexed.png").string();
    const std::string bitmap = (dir_.path() / "bitmap.bmp").string();
    ASSERT_TRUE(ZR_SavePng(kSide, kSide, rgb.data(), colours.c_str(), nullptr, 0));
    ASSERT_TRUE(ZR_SavePng(kSide, kSide, indices.data(), indexed.c_str(), palette, 2));
    ASSERT_TRUE(ZR_SaveBmp(kSide, kSide, 24, rgb.data(), bitmap.c_str(), nullptr, 0));
    const tb::Region expected = tb::Region::FromRects(dark);
    for (const std::string& file : {colours, indexed, bitmap}) {
        auto mask = ZR_MaskRegionFromFile(file.c_str());
        ASSERT_TRUE(mask) << file;
        EXPECT_EQ(mask->frame, tb::MakeRect(0, 0, kSide, kSide)) << file;
        // The mask's pixel grid covers exactly the picture's frame.
        EXPECT_EQ(mask->pixels.Frame(), mask->frame) << file;
        EXPECT_EQ(mask->ToRegion(), expected) << file;
    }
}

// A JPEG is read a row at a time: the mask of the picture it decodes to, and no mask at all
// for a file cut short.
TEST_F(MaskRegion, JpegRowsGiveTheMaskOfTheDecodedPicture) {
    // The sizes are odd, and the third channel alternates between 0 and 255 with x+y, so the mask
    // is neither empty nor full. The expected mask comes from decoding the same file, because JPEG
    // compression changes pixel values.
    constexpr int kWidth = 61;
    constexpr int kHeight = 37;
    std::vector<unsigned char> rgb;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            rgb.insert(rgb.end(), {(unsigned char)(x * 4), (unsigned char)(y * 7),
                                   (unsigned char)((x + y) % 2 ? 255 : 0)});
        }
    }
    const std::string file = (dir_.path() / "picture.jpg").string();
    ASSERT_TRUE(ZR_SaveJpeg(kWidth, kHeight, rgb.data(), file.c_str()));
    CZR_JpegImage decoded;
    ASSERT_TRUE(decoded.Load(file.c_str()));
    const tb::PixelMask expected = tb::RgbToPixelMask(decoded.pixels, kWidth, kHeight);
    auto mask = ZR_MaskRegionFromFile(file.c_str());
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->frame, tb::MakeRect(0, 0, kWidth, kHeight));
    const tb::Region region = mask->ToRegion();
    EXPECT_EQ(region, expected.ToRegion(mask->frame));
    EXPECT_GT(region.Area(), 0);
    EXPECT_LT(region.Area(), kWidth * kHeight);

    const std::string whole = zr::test::readFile(file);
    const std::string cut = (dir_.path() / "cut.jpg").string();
    // Cut to two thirds of its bytes, the file must give no mask rather than a partial one.
    zr::test::writeFile(cut, whole.substr(0, whole.size() * 2 / 3));
    EXPECT_FALSE(ZR_MaskRegionFromFile(cut.c_str()));
}

struct GreyCase {
    const char* name;
    int level;
    bool kept; // the whole picture belongs to the window
};

// Lets gtest print a case by its name.
void PrintTo(const GreyCase& c, std::ostream* out) {
    *out << c.name;
}

// Pixels that come out black at one bit per pixel belong to the window: the dark half.
const GreyCase kGreyCases[] = {
    {"black", 0, true},           {"dark", 100, true},
    {"justBelowHalf", 127, true}, {"justAboveHalf", 128, false},
    {"light", 200, false},        {"white", 255, false},
};

class MaskGrey : public MaskRegion, public ::testing::WithParamInterface<GreyCase> {};

// A 30 by 20 picture in one grey level is kept whole (area 600) or not at all, with the threshold
// between 127 and 128.
TEST_P(MaskGrey, KeepsDarkPixelsOnly) {
    const auto file =
        zr::test::writeGreyPicture(dir_.path() / "grey.png", 30, 20, GetParam().level);
    auto mask = ZR_MaskRegionFromFile(file.c_str());
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->frame, tb::MakeRect(0, 0, 30, 20));
    EXPECT_EQ(mask->ToRegion().Area(), GetParam().kept ? 30 * 20 : 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, MaskGrey, ::testing::ValuesIn(kGreyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MaskRegion, FilesThatAreNoPictureGiveNoMask) {
    zr::test::writeFile(dir_.path() / "text.png", "not a picture at all");
    zr::test::writeFile(dir_.path() / "empty.png", "");
    const std::string truncated =
        zr::test::readFile(zr::test::writeDiscMask(dir_.path() / "whole.png", 40, 10));
    zr::test::writeFile(dir_.path() / "cut.png", truncated.substr(0, truncated.size() / 2));
    // "" names the temp folder itself, and the empty CZR_Path names no file at all.
    for (const char* name : {"text.png", "empty.png", "cut.png", "missing.png", ""})
        EXPECT_FALSE(ZR_MaskRegionFromFile((dir_.path() / name).c_str())) << name;
    EXPECT_FALSE(ZR_MaskRegionFromFile(CZR_Path()));
}

} // namespace
