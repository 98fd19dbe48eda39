/*
 * Tests the CZR_BmpImage and CZR_JpegImage loaders, the ZR_SaveBmp, ZR_SaveGWorldAsBmp and
 * ZR_SaveJpeg savers, ZR_FindJpegStream and the clamping of JPEG quality. Inputs come from the
 * ImageFixtures encoders (Make, Gradient, Cross, EncodeBmp, EncodeJpeg) or are written by the
 * savers themselves. They are loaded back and compared as raw bytes through PixelsOf. The loaded
 * pixels are 24-bit RGB with the top row first, whatever order the file stores its rows in.
 */
#include "ImageFixtures.h"

#include "media/ZR_BmpImage.h"
#include "tests/support/TestEnvironment.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace zr::media_test {
namespace {

// Copies exactly `size` bytes from `pixels`, which is the whole loaded picture.
Bytes PixelsOf(const CZR_Image& image) {
    return Bytes(image.pixels, image.pixels + image.size);
}

TEST(BmpImage, BottomUpRowsLoadTopFirst) {
    zr::test::TempDir dir("bmp");
    // Top row blue, bottom row red, stored bottom row first.
    const Picture picture = Make(3, 2, {0,   0, 255, 255, 0,   0, 255, 255, 0,   0, 255, 255,
                                        255, 0, 0,   255, 255, 0, 0,   255, 255, 0, 0,   255});
    const std::string path = dir.str(true) + "rows.bmp";
    ASSERT_TRUE(zr::test::writeFile(path, ToString(*EncodeBmp(picture, {}))));
    CZR_BmpImage image;
    ASSERT_TRUE(image.Load(path.c_str()));
    EXPECT_EQ(24, image.bitsPerPixel);
    // The first three bytes are the top row's blue pixel as R, G, B, with no alpha, although the
    // file stores that row last.
    EXPECT_EQ((Bytes{0, 0, 255}), Bytes(image.pixels, image.pixels + 3));
    // Clear must reset the size fields and leave pixels null.
    image.Clear();
    EXPECT_EQ(0, image.width);
    EXPECT_EQ(nullptr, image.pixels);
}

TEST(BmpImage, SaverLayoutAndRoundTrips) {
    zr::test::TempDir dir("bmp");
    const std::string path = dir.str(true) + "one.bmp";
    const unsigned char column[6] = {1, 2, 3, 4, 5, 6};
    // A 1 × 2 picture at 24 bits with no palette: each 3-byte row is padded to 4, giving 54 + 8
    // bytes.
    ASSERT_TRUE(ZR_SaveBmp(1, 2, 24, column, path.c_str(), nullptr, 0));
    const std::string file = zr::test::readFile(path);
    ASSERT_EQ(54u + 2 * 4, file.size()) << "a row of one pixel is padded to 4 bytes";
    EXPECT_EQ("BM", file.substr(0, 2));
    EXPECT_EQ(std::string("\0\0\0\0", 4), file.substr(2, 4)) << "file size field 0";
    // Bytes 10 to 17 hold the data offset 54 (0x36) and the info header size 40 (0x28), both
    // little-endian.
    EXPECT_EQ(std::string("\x36\0\0\0\x28\0\0\0", 8), file.substr(10, 8));
    // The bottom pixel (4, 5, 6) comes first, stored as 6, 5, 4 and then a padding byte, followed
    // by the top pixel in the same way.
    EXPECT_EQ(std::string("\x06\x05\x04\0\x03\x02\x01\0", 8), file.substr(54))
        << "bottom row first, blue first";

    // A 3-pixel 24-bit row is 9 bytes padded to 12, and it must load back unchanged. In the 8-bit
    // case the palette has two BGR0 entries (count = 8 / 4 = 2), so index 1 loads as AA BB CC and
    // index 0 loads as 10 20 30.
    const struct {
        const char* name;
        int width, height, bits;
        Bytes pixels;
        Bytes palette;
        Bytes expected;
    } cases[] = {
        {"24-bit, odd width",
         3,
         2,
         24,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         {},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {"8-bit with a short palette",
         3,
         1,
         8,
         {1, 0, 1},
         {0x30, 0x20, 0x10, 0, 0xCC, 0xBB, 0xAA, 0},
         {0xAA, 0xBB, 0xCC, 0x10, 0x20, 0x30, 0xAA, 0xBB, 0xCC}},
    };
    for (const auto& c : cases) {
        const std::string out = dir.str(true) + "round.bmp";
        ASSERT_TRUE(ZR_SaveBmp(c.width, c.height, c.bits, c.pixels.data(), out.c_str(),
                               c.palette.empty() ? nullptr : c.palette.data(),
                               int(c.palette.size() / 4)))
            << c.name;
        CZR_BmpImage back;
        ASSERT_TRUE(back.Load(out.c_str())) << c.name;
        EXPECT_EQ(c.expected, PixelsOf(back)) << c.name;
    }
    // The saver refuses a depth of 32 bits and a zero width.
    EXPECT_FALSE(ZR_SaveBmp(1, 1, 32, column, path.c_str(), nullptr, 0));
    EXPECT_FALSE(ZR_SaveBmp(0, 1, 24, column, path.c_str(), nullptr, 0));
}

TEST(BmpImage, OffscreenSavesAs24Bits) {
    zr::test::TempDir dir("bmp");
    GWorldPtr world;
    ASSERT_EQ(zr::tb::noErr, zr::tb::NewGWorld(&world, 32, zr::tb::MakeRect(0, 0, 2, 2)));
    // The 32-bit value 0xFF0A0B0C must load back at the same coordinates as 0A 0B 0C, with its top
    // byte dropped.
    zr::tb::SetPixel32(world, 0, 1, 0xFF0A0B0C);
    const std::string path = dir.str(true) + "world.bmp";
    ASSERT_TRUE(ZR_SaveGWorldAsBmp(world, path.c_str()));
    CZR_BmpImage back;
    ASSERT_TRUE(back.Load(path.c_str()));
    EXPECT_EQ((Bytes{0x0A, 0x0B, 0x0C}),
              Bytes(back.GetPixelAddress(0, 1), back.GetPixelAddress(0, 1) + 3));
    zr::tb::DisposeGWorld(world);
}

// Each case gives the expected offset of the stream's FF D8 and its length up to and including FF
// D9. An FF D9 before any FF D8 is skipped, a later FF D8 restarts the stream (offset 3 in the
// third case), and data with no FF D8 … FF D9 pair gives null.
TEST(JpegImage, FindStream) {
    const struct {
        Bytes data;
        int start;
        int length;
    } cases[] = {
        {{0x00, 0xFF, 0xD8, 0x11, 0xFF, 0xD9, 0x22}, 1, 5},
        {{0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xD9}, 2, 4},
        {{0xFF, 0xD8, 0x01, 0xFF, 0xD8, 0xFF, 0xD9}, 3, 4},
        {{0x01, 0x02, 0xFF, 0xD9}, -1, 0},
        {{0xFF, 0xD8, 0x00}, -1, 0},
        {{0xFF}, -1, 0},
    };
    for (const auto& c : cases) {
        int length = 0;
        const unsigned char* found = ZR_FindJpegStream(c.data.data(), int(c.data.size()), &length);
        if (c.start < 0) {
            EXPECT_EQ(nullptr, found);
            continue;
        }
        EXPECT_EQ(c.data.data() + c.start, found);
        EXPECT_EQ(c.length, length);
    }
}

// Quality starts at 80 and is clamped to the range 0 to 100.
TEST(JpegImage, QualityIsClamped) {
    CZR_JpegImage image;
    EXPECT_EQ(80, image.quality);
    image.SetQuality(150);
    EXPECT_EQ(100, image.quality);
    image.SetQuality(-5);
    EXPECT_EQ(0, image.quality);
    image.SetQuality(80);
}

// Compress puts the JPEG bytes in pixels and their count in compressedSize and leaves width at 0;
// the compressed picture is expected to be smaller than 12 pixel bytes plus 1024.
TEST(JpegImage, CompressAndLoadBack) {
    // Greys: colour detail of a tiny picture is averaged away by chroma subsampling.
    const Bytes rgb = {20, 20, 20, 200, 200, 200, 90, 90, 90, 128, 128, 128};
    CZR_JpegImage image;
    image.SetQuality(100);
    ASSERT_TRUE(image.Compress(2, 2, rgb.data()));
    EXPECT_EQ(0, image.width) << "width and height are not changed";
    EXPECT_GT(image.compressedSize, 0);
    EXPECT_LT(image.compressedSize, 2 * 2 * 3 + 1024);
    CZR_JpegImage back;
    ASSERT_TRUE(back.LoadFromMemory(image.pixels, image.compressedSize));
    ASSERT_EQ(12, back.size);
    for (size_t i = 0; i < rgb.size(); ++i) {
        // At quality 100, each decoded channel must be within 8 of its input.
        EXPECT_NEAR(rgb[i], back.pixels[i], 8) << i;
    }
    EXPECT_FALSE(back.LoadFromMemory(image.pixels, image.compressedSize / 2)) << "truncated";

    zr::test::TempDir dir("jpeg");
    const std::string path = dir.str(true) + "saved.jpg";
    ASSERT_TRUE(ZR_SaveJpeg(2, 2, rgb.data(), path.c_str()));
    CZR_JpegImage loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    EXPECT_EQ(2, loaded.width);
    EXPECT_EQ(24, loaded.bitsPerPixel);
}

// Files the formats' own tools read whole load whole through the image classes as well.
TEST(BmpJpegImage, FilesShortOfOnlyTheirEndMarkerOrLastPaddingLoad) {
    zr::test::TempDir dir("short");
    // A 37-pixel row at 24 bits is 111 bytes, padded by one byte to 112, so the BMP here lacks
    // only that last byte.
    const Picture picture = Gradient(37, 29, false);
    const Bytes jpeg = *EncodeJpeg(picture, false, false);
    const std::string wholePath = dir.str(true) + "whole.jpg";
    const std::string jpegPath = dir.str(true) + "no-end.jpg";
    const std::string bmpPath = dir.str(true) + "no-padding.bmp";
    ASSERT_TRUE(zr::test::writeFile(wholePath, ToString(jpeg)));
    ASSERT_TRUE(zr::test::writeFile(jpegPath, ToString(WithoutJpegEnd(jpeg))));
    ASSERT_TRUE(zr::test::writeFile(
        bmpPath, ToString(WithoutLastRowPadding(*EncodeBmp(picture, {}), 37, 24))));

    CZR_JpegImage whole;
    CZR_JpegImage withoutEnd;
    ASSERT_TRUE(whole.Load(wholePath.c_str()));
    ASSERT_TRUE(withoutEnd.Load(jpegPath.c_str()));
    EXPECT_EQ(37, withoutEnd.width);
    EXPECT_EQ(29, withoutEnd.height);
    // A JPEG without its end marker must decode to the same pixels as the whole file.
    EXPECT_EQ(PixelsOf(whole), PixelsOf(withoutEnd));

    CZR_BmpImage bmp;
    ASSERT_TRUE(bmp.Load(bmpPath.c_str()));
    EXPECT_EQ(picture.Rgb(), PixelsOf(bmp));
}

// A file is read as it decodes: the pixels are those of the same bytes in memory, and what is
// no whole JPEG is refused from the file as from memory.
TEST(JpegImage, FileLoadsAsItsBytesDoAndRefusesWhatTheyRefuse) {
    zr::test::TempDir dir("jpeg-file");
    const Bytes sequential = *EncodeJpeg(Gradient(211, 67, false), false, false);
    const Bytes progressive = *EncodeJpeg(Gradient(211, 67, false), false, true);
    // Half the bytes of the sequential JPEG, which ends inside its scan.
    const Bytes cut(sequential.begin(), sequential.begin() + long(sequential.size() / 2));
    struct Case {
        const char* name;
        Bytes bytes;
        bool loads;
    };
    const Case cases[] = {
        {"sequential", sequential, true},
        {"progressive", progressive, true},
        {"grey", *EncodeJpeg(Cross(), true, false), true},
        {"cut in its scan", cut, false},
        {"png", EncodePngRgba(Cross()), false},
        {"cmyk", CmykJpeg(), false},
        {"empty", {}, false},
    };
    // The result of loading from the file must match the expectation; when it loads, size and
    // pixels must equal those of the same bytes loaded from memory.
    for (const Case& c : cases) {
        const std::string path = dir.str(true) + c.name + ".jpg";
        ASSERT_TRUE(zr::test::writeFile(path, ToString(c.bytes))) << c.name;
        CZR_JpegImage fromFile;
        CZR_JpegImage fromMemory;
        EXPECT_EQ(c.loads, fromFile.Load(path.c_str())) << c.name;
        if (!c.loads) {
            continue;
        }
        ASSERT_TRUE(fromMemory.LoadFromMemory(c.bytes.data(), int(c.bytes.size()))) << c.name;
        EXPECT_EQ(fromMemory.width, fromFile.width) << c.name;
        EXPECT_EQ(fromMemory.height, fromFile.height) << c.name;
        EXPECT_EQ(PixelsOf(fromMemory), PixelsOf(fromFile)) << c.name;
    }
    CZR_JpegImage image;
    // Both a folder and a missing file are refused.
    EXPECT_FALSE(image.Load(dir.str(true).c_str()));
    EXPECT_FALSE(image.Load((dir.str(true) + "missing.jpg").c_str()));
}

TEST(JpegImage, GreyLoadsAsRgbAndFourComponentsAreRefused) {
    const Bytes grey = *EncodeJpeg(Cross(), true, false);
    CZR_JpegImage image;
    ASSERT_TRUE(image.LoadFromMemory(grey.data(), int(grey.size())));
    EXPECT_EQ(24, image.bitsPerPixel);
    // A grey JPEG loads as RGB: the 5 × 4 cross gives 3 bytes per pixel, 60 in all.
    EXPECT_EQ(5 * 4 * 3, image.size);
    const Bytes cmyk = CmykJpeg();
    EXPECT_FALSE(image.LoadFromMemory(cmyk.data(), int(cmyk.size())));
    EXPECT_FALSE(image.LoadFromMemory(nullptr, 10));
}

} // namespace
} // namespace zr::media_test
