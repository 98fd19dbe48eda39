/*
 * Exercises CZR_PngImage decoding from memory and from files, and the ZR_SavePng and
 * ZR_SaveGWorldAsPng writers. Pictures built by the fixtures are encoded as PNG in a chosen colour
 * type and decoded. The resulting bitsPerPixel, channels, pixels, alphaPlane and background are
 * compared with expected bytes. Saving tests write into a temporary folder and load the file back,
 * so one round trip checks both directions. One test also reads the raw PLTE chunk to pin the byte
 * order on disk.
 */
#include "ImageFixtures.h"

#include "media/ZR_PngImage.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <png.h>

namespace zr::media_test {
namespace {

// Copies exactly image.size bytes starting at pixels, so comparisons include every byte the image
// reports, padding included.
Bytes PixelsOf(const CZR_Image& image) {
    return Bytes(image.pixels, image.pixels + image.size);
}

// Passes the buffer's data and length together, so each case decodes the whole encoded file.
bool Decode(CZR_PngImage& image, const Bytes& bytes) {
    return image.Decode(bytes.data(), bytes.size());
}

// A 2×1 grey picture is encoded five ways, and each result must decode to 8 bits per channel.
// 16-bit samples are reduced, so 10 and 200 come back as 10 and 200. Only grey with alpha keeps a
// fourth channel.
TEST(PngImage, DecodesEveryColourTypeToRgbOrRgba) {
    const Picture grey = Make(2, 1, {10, 10, 10, 255, 200, 200, 200, 255});
    const struct {
        const char* name;
        std::optional<Bytes> bytes;
        int bits;
        Bytes pixels;
    } cases[] = {
        {"grey", EncodePngAs(grey, PNG_COLOR_TYPE_GRAY, 8), 24, {10, 10, 10, 200, 200, 200}},
        {"grey 16-bit",
         EncodePngAs(grey, PNG_COLOR_TYPE_GRAY, 16),
         24,
         {10, 10, 10, 200, 200, 200}},
        {"rgb 16-bit", EncodePngAs(grey, PNG_COLOR_TYPE_RGB, 16), 24, {10, 10, 10, 200, 200, 200}},
        {"grey with alpha",
         EncodePngAs(grey, PNG_COLOR_TYPE_GRAY_ALPHA, 8),
         32,
         {10, 10, 10, 255, 200, 200, 200, 255}},
        {"palette", EncodePngAs(grey, PNG_COLOR_TYPE_PALETTE, 8), 24, {10, 10, 10, 200, 200, 200}},
    };
    // EncodePngAs yields an empty optional when it cannot make the requested colour type, so the
    // case fails here rather than dereferencing nothing.
    for (const auto& c : cases) {
        ASSERT_TRUE(c.bytes) << c.name;
        CZR_PngImage image;
        ASSERT_TRUE(Decode(image, *c.bytes)) << c.name;
        EXPECT_EQ(c.bits, image.bitsPerPixel) << c.name;
        EXPECT_EQ(c.pixels, PixelsOf(image)) << c.name;
        // Channels must agree with the bit depth: 24 bits gives 3 and 32 gives 4.
        EXPECT_EQ(c.bits / 8, image.channels) << c.name;
    }
}

// The first pixel has alpha 128 and the second is opaque, so both a half-covered result and an
// untouched one are visible.
TEST(PngImage, AlphaGivesAnAlphaPlaneUnlessABackgroundIsGiven) {
    const Picture picture = Make(2, 1, {200, 30, 40, 128, 0, 0, 255, 255});
    CZR_PngImage plain;
    ASSERT_TRUE(Decode(plain, *EncodePngAs(picture, PNG_COLOR_TYPE_RGBA, 8)));
    EXPECT_EQ(32, plain.bitsPerPixel);
    ASSERT_TRUE(plain.alphaPlane);
    EXPECT_EQ(128, plain.alphaPlane[0]);
    EXPECT_EQ(255, plain.alphaPlane[1]);
    EXPECT_FALSE(plain.background);

    const uint8_t black[3] = {0, 0, 0};
    CZR_PngImage composed;
    // With a black background attached, decoding composes onto it and drops alpha, giving 24 bits
    // per pixel while keeping the background colour.
    ASSERT_TRUE(Decode(composed, *EncodePngAs(picture, PNG_COLOR_TYPE_RGBA, 8, black)));
    EXPECT_EQ(24, composed.bitsPerPixel);
    ASSERT_TRUE(composed.background);
    EXPECT_EQ((Bytes{0, 0, 0}), Bytes(composed.background.get(), composed.background.get() + 3));
    // 200 × 128/255 is about 100.4, hence 100 within 1.
    EXPECT_NEAR(100, composed.pixels[0], 1) << "200 at half alpha over black";
    // The opaque blue pixel is left as it was by the composition.
    EXPECT_EQ((Bytes{0, 0, 255}), Bytes(composed.pixels + 3, composed.pixels + 6));
}

// The same object takes every refusal and must still decode the good data at the end.
TEST(PngImage, RefusesForeignDamagedAndTruncatedData) {
    const Bytes good = EncodePngRgba(Cross());
    CZR_PngImage image;
    EXPECT_FALSE(image.Decode(nullptr, 10));
    EXPECT_FALSE(Decode(image, FromString("GIF89a..........")));
    // Seven bytes cannot hold the eight-byte PNG signature.
    EXPECT_FALSE(image.Decode(good.data(), 7));
    // Cuts from 8 bytes upward in steps of 3, each shorter than the whole file, must all be
    // refused.
    for (size_t n = 8; n < good.size(); n += 3) {
        EXPECT_FALSE(image.Decode(good.data(), n)) << "cut at " << n;
    }
    Bytes damaged = good;
    damaged[20] ^= 0x55; // inside the header chunk: its check sum fails
    EXPECT_FALSE(Decode(image, damaged));
    ASSERT_TRUE(Decode(image, good));
    EXPECT_EQ(5, image.width);
}

TEST(PngImage, SaveAndLoadRoundTrip) {
    zr::test::TempDir dir("png");
    CZR_PngImage image;
    // 18 bytes make 3×2 RGB pixels, including the extremes 0 and 255.
    const Bytes rgb = {1, 2, 3, 250, 251, 252, 7, 8, 9, 100, 0, 50, 0, 0, 0, 255, 255, 255};
    ASSERT_TRUE(image.Create(3, 2, 24, const_cast<unsigned char*>(rgb.data()), true));
    const std::string path = dir.str(true) + "out.png";
    ASSERT_TRUE(image.Save(path.c_str()));
    CZR_PngImage back;
    ASSERT_TRUE(back.Load(path.c_str()));
    EXPECT_EQ(3, back.width);
    EXPECT_EQ(rgb, PixelsOf(back));

    CZR_PngImage rgba;
    ASSERT_TRUE(rgba.Create(1, 1, 32, nullptr, false));
    EXPECT_FALSE(rgba.Save(path.c_str())) << "only 24-bit images are saved";
    // Saving into a folder that does not exist, and loading a file that does not exist, both
    // report failure.
    EXPECT_FALSE(back.Save((dir.str(true) + "missing/folder/x.png").c_str()));
    EXPECT_FALSE(back.Load((dir.str(true) + "nothing.png").c_str()));
}

TEST(PngImage, PaletteFileHoldsTheColoursInRedGreenBlueOrder) {
    zr::test::TempDir dir("png");
    const std::string path = dir.str(true) + "palette.png";
    // Two palette entries of four bytes each. The file must hold each entry's first three bytes
    // reversed, so 30 20 10 is written as 10 20 30 and CC BB AA as AA BB CC.
    const unsigned char palette[8] = {0x30, 0x20, 0x10, 0, 0xCC, 0xBB, 0xAA, 0};
    const unsigned char indices[4] = {0, 1, 1, 0};
    ASSERT_TRUE(ZR_SavePng(2, 2, indices, path.c_str(), palette, 2));
    const std::string file = zr::test::readFile(path);
    const size_t plte = file.find("PLTE");
    ASSERT_NE(std::string::npos, plte);
    // The four bytes before the chunk type are its big-endian length: 6, for two colours of three
    // bytes.
    EXPECT_EQ(std::string("\0\0\0\x06", 4), file.substr(plte - 4, 4));
    EXPECT_EQ(std::string("\x10\x20\x30\xAA\xBB\xCC"), file.substr(plte + 4, 6));
    CZR_PngImage back;
    ASSERT_TRUE(back.Load(path.c_str()));
    // Indices 0, 1, 1, 0 expand through the palette into four RGB pixels.
    EXPECT_EQ((Bytes{0x10, 0x20, 0x30, 0xAA, 0xBB, 0xCC, 0xAA, 0xBB, 0xCC, 0x10, 0x20, 0x30}),
              PixelsOf(back));
    // A count of 0, and a count of 300 (beyond the 256 entries a PNG palette can hold), are both
    // refused.
    EXPECT_FALSE(ZR_SavePng(2, 2, indices, path.c_str(), palette, 0));
    EXPECT_FALSE(ZR_SavePng(2, 2, indices, path.c_str(), palette, 300));
}

// A new 2×1 offscreen starts white, and only pixel (1,0) is set, to 0xFF102030. The saved file
// holds its three colour bytes without the leading alpha byte.
TEST(PngImage, OffscreenSavesItsColours) {
    zr::test::TempDir dir("png");
    GWorldPtr world;
    ASSERT_EQ(zr::tb::noErr, zr::tb::NewGWorld(&world, 32, zr::tb::MakeRect(0, 0, 2, 1)));
    zr::tb::SetPixel32(world, 1, 0, 0xFF102030);
    const std::string path = dir.str(true) + "world.png";
    ASSERT_TRUE(ZR_SaveGWorldAsPng(world, path.c_str()));
    CZR_PngImage back;
    ASSERT_TRUE(back.Load(path.c_str()));
    EXPECT_EQ((Bytes{255, 255, 255, 0x10, 0x20, 0x30}), PixelsOf(back));
    zr::tb::DisposeGWorld(world);
}

} // namespace
} // namespace zr::media_test
