/*
 * Checks CZR_Image on small pictures whose bytes can be predicted: creation limits, fills at both
 * depths, buffer reuse on resizing, flips and quarter turns, the resampler's exact output, drawing
 * into and reading from a GWorld, clipped copies and blends. Numbered and MakeGrey build 24-bit
 * images with known bytes, and Pixels and Grey read them back as byte vectors, so each check
 * compares whole buffers or single channels.
 */
#include "media/ZR_Image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A 24-bit image whose pixel i is (i, 100 + i, 200 + i).
void Numbered(CZR_Image& image, int width, int height) {
    // The values wrap at 256 through uint8_t. The first channel holds the pixel's index, which
    // lets later checks tell where a pixel came from; pixel 3, for example, is (3, 103, 203).
    ASSERT_TRUE(image.Create(width, height, 24, nullptr, false));
    for (int i = 0; i < width * height; ++i) {
        image.pixels[i * 3] = uint8_t(i);
        image.pixels[i * 3 + 1] = uint8_t(100 + i);
        image.pixels[i * 3 + 2] = uint8_t(200 + i);
    }
}

// Copies exactly `size` bytes from the start of the buffer.
Bytes Pixels(const CZR_Image& image) {
    return Bytes(image.pixels, image.pixels + image.size);
}

// One channel of a grey 24-bit image, row by row.
Bytes Grey(const CZR_Image& image) {
    Bytes out;
    for (int i = 0; i < image.width * image.height; ++i) {
        out.push_back(image.pixels[i * 3]);
    }
    return out;
}

void MakeGrey(CZR_Image& image, int width, int height, const Bytes& values) {
    ASSERT_TRUE(image.Create(width, height, 24, nullptr, false));
    for (size_t i = 0; i < values.size(); ++i) {
        // Each grey value goes into all three channels of its pixel, so Grey can read channel 0
        // alone.
        std::memset(image.pixels + i * 3, values[i], 3);
    }
}

TEST(Image, CreateChecksDepthAndSize) {
    CZR_Image image;
    EXPECT_TRUE(image.Create(2, 2, 24, nullptr, false));
    // size is width × height × bytes per pixel: 2 × 2 × 3 = 12 and 3 × 1 × 4 = 12. A refused depth
    // leaves pixels null.
    EXPECT_EQ(12, image.size);
    EXPECT_TRUE(image.Create(3, 1, 32, nullptr, false));
    EXPECT_EQ(12, image.size);
    EXPECT_FALSE(image.Create(2, 2, 16, nullptr, false));
    EXPECT_EQ(nullptr, image.pixels);
    EXPECT_FALSE(image.Create(-1, 2, 24, nullptr, false));
    // (1 << 15) squared is 2^30 pixels, which is refused even though both sides are positive.
    EXPECT_FALSE(image.Create(1 << 15, 1 << 15, 32, nullptr, false)) << "beyond the pixel limit";
}

TEST(Image, FillWritesBothDepths) {
    CZR_Image image;
    ASSERT_TRUE(image.Create(2, 1, 32, nullptr, false));
    // The colour's lowest byte goes to the first channel, and at 32 bits the fourth byte comes out
    // as 255.
    image.Fill(64 | 128 << 8 | 255 << 16);
    EXPECT_EQ((Bytes{64, 128, 255, 255, 64, 128, 255, 255}), Pixels(image));
    ASSERT_TRUE(image.Create(2, 1, 24, nullptr, false));
    image.Fill(1 | 2 << 8 | 3 << 16);
    EXPECT_EQ((Bytes{1, 2, 3, 1, 2, 3}), Pixels(image));
}

TEST(Image, SetSizeKeepsALargeEnoughBuffer) {
    CZR_Image image;
    ASSERT_TRUE(image.Create(4, 4, 24, nullptr, false));
    unsigned char* buffer = image.pixels;
    // Shrinking reuses the same buffer and sets size to 2 × 2 × 3; growing to 5 × 5 gives 75.
    ASSERT_TRUE(image.SetSize(2, 2));
    EXPECT_EQ(buffer, image.pixels);
    EXPECT_EQ(12, image.size);
    ASSERT_TRUE(image.SetSize(5, 5));
    EXPECT_EQ(75, image.size);
}

TEST(Image, FlipsAndQuarterTurns) {
    CZR_Image image;
    Numbered(image, 3, 2);
    const Bytes original = Pixels(image);

    const struct {
        const char* name;
        void (*apply)(CZR_Image&);
    } identities[] = {
        {"flip vertical twice", [](CZR_Image& i) { i.FlipVertical()->FlipVertical(); }},
        {"flip horizontal twice", [](CZR_Image& i) { i.FlipHorizontal()->FlipHorizontal(); }},
        {"four clockwise turns",
         [](CZR_Image& i) {
             for (int k = 0; k < 4; ++k)
                 i.RotateQuarter(90);
         }},
        {"half turn twice",
         [](CZR_Image& i) {
             i.RotateQuarter(180);
             i.RotateQuarter(-180);
         }},
        {"clockwise then counter-clockwise",
         [](CZR_Image& i) {
             i.RotateQuarter(-270);
             i.RotateQuarter(-90);
         }},
        {"no turn",
         [](CZR_Image& i) {
             i.RotateQuarter(0);
             i.Rotate(0);
         }},
        {"an angle that is no quarter", [](CZR_Image& i) { i.RotateQuarter(45); }},
        {"half turn is both flips",
         [](CZR_Image& i) {
             i.RotateQuarter(180);
             i.FlipHorizontal()->FlipVertical();
         }},
    };
    // Each entry works on its own copy and must leave that 3 × 2 copy exactly as it was, width
    // included.
    for (const auto& c : identities) {
        CZR_Image copy;
        ASSERT_TRUE(copy.CopyFrom(image));
        c.apply(copy);
        EXPECT_EQ(3, copy.width) << c.name;
        EXPECT_EQ(original, Pixels(copy)) << c.name;
    }

    // A clockwise turn of a 3 × 2 image gives 2 × 3. Because the first channel holds the old
    // index, index 0 ends up at (1, 0) and index 3, the old bottom-left, ends up at (0, 0).
    image.RotateQuarter(90);
    ASSERT_EQ(2, image.width);
    ASSERT_EQ(3, image.height);
    EXPECT_EQ(0, image.GetPixelAddress(1, 0)[0]) << "the old top-left pixel is now top right";
    EXPECT_EQ(3, image.GetPixelAddress(0, 0)[0]) << "the old bottom-left pixel is now top left";
    // A further 270 completes the full turn.
    image.RotateQuarter(270);
    EXPECT_EQ(original, Pixels(image));
}

// Flipping across a dimension of one pixel must leave the bytes as they are.
TEST(Image, FlipsOfOneRowOrColumnChangeNothing) {
    CZR_Image row;
    Numbered(row, 4, 1);
    const Bytes before = Pixels(row);
    row.FlipVertical();
    EXPECT_EQ(before, Pixels(row));
    CZR_Image column;
    Numbered(column, 1, 4);
    const Bytes beforeColumn = Pixels(column);
    column.FlipHorizontal();
    EXPECT_EQ(beforeColumn, Pixels(column));
}

TEST(Image, ResamplerOnSmallPictures) {
    const struct {
        const char* name;
        int width, height;
        Bytes grey;
        int toWidth, toHeight;
        Bytes expected;
    } cases[] = {
        {"one pixel to four", 1, 1, {77}, 2, 2, {77, 77, 77, 77}},
        {"ramp stretched", 2, 1, {0, 255}, 4, 1, {0, 128, 255, 255}},
        {"stripes shrunk", 4, 1, {0, 255, 0, 255}, 2, 1, {85, 128}},
        {"checkerboard stretched",
         2,
         2,
         {0, 255, 255, 0},
         4,
         4,
         {0, 128, 255, 255, 128, 128, 128, 128, 255, 128, 0, 0, 255, 128, 0, 0}},
        {"checkerboard shrunk",
         4,
         4,
         {0, 255, 0, 255, 255, 0, 255, 0, 0, 255, 0, 255, 255, 0, 255, 0},
         2,
         2,
         {113, 128, 128, 128}},
    };
    // The expected values pin the resampler's rounding and its edges. For the ramp, stretching 0,
    // 255 to four pixels gives 0, 128, 255, 255, with the last pixel repeating the edge.
    for (const auto& c : cases) {
        CZR_Image image;
        MakeGrey(image, c.width, c.height, c.grey);
        image.Scale(c.toWidth, c.toHeight);
        EXPECT_EQ(c.toWidth, image.width) << c.name;
        // The new size must be toWidth × toHeight × 3 bytes.
        EXPECT_EQ(c.toHeight * c.toWidth * 3, image.size) << c.name;
        EXPECT_EQ(c.expected, Grey(image)) << c.name;
    }
}

TEST(Image, ResamplerKeepsAlphaAndAnswersNothingForTheSameSize) {
    const Rect same = zr::tb::MakeRect(0, 0, 2, 2);
    const unsigned char pixels[16] = {};
    // Equal source and destination rectangles give no new buffer at all.
    EXPECT_EQ(nullptr, ZR_ResamplePixels(pixels, &same, &same, 32));

    CZR_Image image;
    unsigned char one[4] = {10, 20, 30, 40};
    ASSERT_TRUE(image.Create(1, 1, 32, one, true));
    // One 32-bit pixel scaled to 3 × 2 gives 6 × 4 = 24 bytes, and every pixel keeps its alpha of
    // 40.
    image.Scale(3, 2);
    ASSERT_EQ(24, image.size);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ((Bytes{10, 20, 30, 40}), Bytes(image.pixels + i * 4, image.pixels + i * 4 + 4));
    }
}

TEST(Image, DrawToGWorldCutsAtEveryEdge) {
    GWorldPtr world;
    ASSERT_EQ(zr::tb::noErr, zr::tb::NewGWorld(&world, 32, zr::tb::MakeRect(0, 0, 3, 2)));
    CZR_Image image;
    Numbered(image, 4, 4);
    // The 4 × 4 picture placed at (1, 0) in a 3 × 2 world lands only in columns 1 and 2 of both
    // rows. World pixel (1, 1) takes picture pixel 4, which is (4, 104, 204) and reads as
    // 0xFF0468CC.
    image.DrawToGWorld(&world, 1, 0);
    EXPECT_EQ(0xFF0064C8u, zr::tb::GetPixel32(world, 1, 0)) << "alpha 255, then red, green, blue";
    EXPECT_EQ(0xFF0165C9u, zr::tb::GetPixel32(world, 2, 0));
    EXPECT_EQ(0xFF0468CCu, zr::tb::GetPixel32(world, 1, 1));
    // The world starts white, so untouched pixels read 0xFFFFFFFF.
    EXPECT_EQ(0xFFFFFFFFu, zr::tb::GetPixel32(world, 0, 0)) << "left of the picture: untouched";
    const uint32_t before = zr::tb::GetPixel32(world, 0, 1);
    image.DrawToGWorld(&world, -1, 0);
    EXPECT_EQ(before, zr::tb::GetPixel32(world, 0, 1)) << "a negative place draws nothing";

    CZR_Image back;
    // Reading back gives a 24-bit image as wide as the world, so pixel (1, 0) loses its alpha
    // byte.
    ASSERT_TRUE(back.FromGWorld(&world));
    EXPECT_EQ(3, back.width);
    EXPECT_EQ(24, back.bitsPerPixel);
    EXPECT_EQ((Bytes{0, 100, 200}),
              Bytes(back.GetPixelAddress(1, 0), back.GetPixelAddress(1, 0) + 3));
    zr::tb::DisposeGWorld(world);
}

TEST(Image, CopyIntoIsCutToTheTarget) {
    CZR_Image source;
    Numbered(source, 2, 2);
    CZR_Image target;
    MakeGrey(target, 3, 3, Bytes(9, 9));
    // At (−1, −1) only source pixel (1, 1), index 3, lands, and it lands at target (0, 0). The
    // next target pixel keeps its grey of 9.
    source.CopyInto(target, -1, -1);
    EXPECT_EQ((Bytes{3, 103, 203}), Bytes(target.pixels, target.pixels + 3));
    EXPECT_EQ(9, target.pixels[3]);
    // At (2, 2) only source pixel (0, 0) fits, in the target's bottom-right corner.
    source.CopyInto(target, 2, 2);
    EXPECT_EQ(0, target.GetPixelAddress(2, 2)[0]);
}

TEST(Image, BlendMixesOnlyMatchingImages) {
    CZR_Image a;
    CZR_Image b;
    MakeGrey(a, 1, 1, {200});
    MakeGrey(b, 1, 1, {100});
    // A weight of 128 mixes 200 and 100 into their midpoint, 150.
    ASSERT_TRUE(a.Blend(b, 128));
    EXPECT_EQ(150, a.pixels[0]);
    CZR_Image wide;
    MakeGrey(wide, 2, 1, {1, 2});
    // A blend with an image of another size is refused and leaves the pixel at 150.
    EXPECT_FALSE(a.Blend(wide, 10));
    EXPECT_EQ(150, a.pixels[0]);
}

} // namespace
