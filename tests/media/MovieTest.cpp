/*
 * Tests CZR_Movie on still images: a PNG, JPEG, GIF, TIFF or BMP file, including one without an
 * extension, opens as a movie of time scale 600 and duration 0 whose only frame is read back.
 * Fixtures come from the ImageFixtures encoders and are written by Files into a temporary folder;
 * each test opens one file with OpenFile and then reads frame 0 as a 24- or 32-bit CZR_Image, as
 * counted or scaled pixel buffers, or as alpha, or draws it into a GWorld with or without a mask.
 * Other tests cover damaged and non-image files, a file changed after opening, the QuickTime
 * checks under Gestalt overrides, and the duration text.
 */
#include "ImageFixtures.h"

#include "media/ZR_Movie.h"
#include "platform/system/Gestalt.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace zr::media_test {
namespace {

namespace tb = zr::tb;

// Writes the bytes to a file of the given name in a private folder and answers its path.
class Files {
public:
    // str(true) gives the folder's path with a trailing separator; a failed write is counted as a
    // test failure, but the path is still answered.
    std::string Put(const std::string& name, const Bytes& bytes) {
        const std::string path = dir_.str(true) + name;
        EXPECT_TRUE(zr::test::writeFile(path, ToString(bytes)));
        return path;
    }

private:
    zr::test::TempDir dir_{"movies"};
};

// The version is the high 16 bits of the Gestalt value, so 0x03FF << 16 reads back as 0x03FF; with
// the value removed, QuickTime counts as absent and the version as 0, until the overrides are
// cleared.
TEST(QuickTimeChecks, AnswerAModernToolkitUnlessTheTestForcesAnOldOne) {
    EXPECT_TRUE(ZR_IsQuickTimePresent());
    EXPECT_GE(ZR_GetQuickTimeVersion(), 0x0400);
    zr::platform::SetGestaltOverrideForTesting(zr::platform::gestaltQuickTimeVersion,
                                               int64_t{0x03FF} << 16);
    EXPECT_EQ(0x03FF, ZR_GetQuickTimeVersion());
    zr::platform::SetGestaltOverrideForTesting(zr::platform::gestaltQuickTimeVersion, std::nullopt);
    EXPECT_FALSE(ZR_IsQuickTimePresent());
    EXPECT_EQ(0, ZR_GetQuickTimeVersion());
    zr::platform::ClearGestaltOverridesForTesting();
    EXPECT_TRUE(ZR_IsQuickTimePresent());
}

TEST(Movie, AStillOfEveryFormatOpensAsAMovieOfDurationZero) {
    Files files;
    // 3 x 2 pixels of 4 bytes, every byte 255: opaque white.
    const Picture white = Make(3, 2, Bytes(3 * 2 * 4, 255));
    const struct {
        const char* name;
        std::optional<Bytes> bytes;
    } cases[] = {
        {"a.png", EncodePngRgba(white)},    {"a.jpg", EncodeJpeg(white, false, false)},
        {"a.gif", EncodeGif(white, false)}, {"a.tif", EncodeTiff(white, false)},
        {"a.bmp", EncodeBmp(white, {})},    {"no-extension", EncodeBmp(white, {124, 32, 3, false})},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.bytes) << c.name;
        CZR_Movie movie;
        ASSERT_TRUE(movie.OpenFile(files.Put(c.name, *c.bytes).c_str())) << c.name;
        int width = 0;
        int height = 0;
        movie.GetSize(&width, &height);
        EXPECT_EQ(3, width) << c.name;
        EXPECT_EQ(2, height) << c.name;
        // A 24-bit image of 3 x 2 pixels holds 18 bytes, all white.
        EXPECT_EQ(600, movie.GetTimeScale()) << c.name;
        EXPECT_EQ(0, movie.GetDuration()) << c.name;
        CZR_Image image;
        ASSERT_TRUE(movie.GetFrameImage(0, &image, nullptr, 24)) << c.name;
        EXPECT_EQ(24, image.bitsPerPixel);
        EXPECT_EQ(18, image.size);
        EXPECT_EQ(Bytes(18, 255), Bytes(image.pixels, image.pixels + image.size)) << c.name;
    }
}

// The frame as a 24-bit image.
Bytes FrameRgb(const std::string& path) {
    CZR_Movie movie;
    CZR_Image image;
    if (!movie.OpenFile(path.c_str()) || !movie.GetFrameImage(0, &image, nullptr, 24)) {
        return {};
    }
    return Bytes(image.pixels, image.pixels + image.size);
}

// Files the formats' own tools read whole: a JPEG without its end marker, uncompressed tiles
// of a byte count the library's read buffer does not round to, a BMP without its last row's
// padding.
TEST(Movie, FilesTheFormatsOwnToolsReadOpenWhole) {
    Files files;
    const Picture picture = Gradient(37, 29, false);
    const Bytes rgb = picture.Rgb();
    const Bytes jpeg = *EncodeJpeg(picture, false, false);
    // JPEG is lossy, so the cut file is compared with the decoded whole file rather than with the
    // source pixels; the size check makes sure that decode worked.
    const Bytes wholeJpeg = FrameRgb(files.Put("whole.jpg", jpeg));
    ASSERT_EQ(rgb.size(), wholeJpeg.size());
    const struct {
        const char* name;
        Bytes bytes;
        const Bytes& expect;
    } cases[] = {
        {"no-end.jpg", WithoutJpegEnd(jpeg), wholeJpeg},
        {"tiles.tif", *EncodeTiledTiff(picture, 16, 16, false), rgb},
        {"no-padding.bmp", WithoutLastRowPadding(*EncodeBmp(picture, {}), 37, 24), rgb},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expect, FrameRgb(files.Put(c.name, c.bytes))) << c.name;
    }
}

TEST(Movie, FilesThatAreNoStillImagesDoNotOpen) {
    Files files;
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"movie.swf", FromString("FWS\x06"
                                 "0000000000000000")},
        {"notes.txt", FromString("a mask? no.\n")},
        {"empty.png", {}},
    };
    for (const auto& c : cases) {
        CZR_Movie movie;
        EXPECT_FALSE(movie.OpenFile(files.Put(c.name, c.bytes).c_str())) << c.name;
        EXPECT_FALSE(movie.IsOpen());
        CZR_Image image;
        EXPECT_FALSE(movie.GetFrameImage(0, &image, nullptr, 24));
        EXPECT_EQ(0, movie.GetFramePixels(0, nullptr, nullptr));
    }
    CZR_Movie movie;
    EXPECT_FALSE(movie.OpenFile("/no/such/file.png"));
    EXPECT_FALSE(movie.OpenFile(nullptr));
    // Opening a resource of that name fails, and Start and IsDone answer false with no movie open.
    EXPECT_FALSE(movie.OpenFromResource("swf"));
    EXPECT_FALSE(movie.Start(true));
    EXPECT_FALSE(movie.IsDone());
}

// A damaged JPEG fails when it is opened, not when it is first drawn.
TEST(Movie, DamagedJpegFilesDoNotOpen) {
    Files files;
    const Bytes jpeg = *EncodeJpeg(Gradient(37, 29, false), false, false);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"bare start", Bytes{0xFF, 0xD8, 0xFF}},
        {"cut after its header", Bytes(jpeg.begin(), jpeg.begin() + JpegScanStart(jpeg))},
        {"cut inside its scan",
         Bytes(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() * 3 / 4))},
        {"frame header of no components", WithJpegFrameComponents(jpeg, 0)},
        {"unknown marker inside its scan", WithMarkerInScan(jpeg)},
        {"CMYK", CmykJpeg()},
    };
    // Every case must fail at OpenFile and leave the movie closed, not fail later when a frame is
    // drawn.
    for (const auto& c : cases) {
        CZR_Movie movie;
        EXPECT_FALSE(movie.OpenFile(files.Put("damaged.jpg", c.bytes).c_str())) << c.name;
        EXPECT_FALSE(movie.IsOpen()) << c.name;
    }
}

enum class Afterwards { Kept, Removed, RenamedOver, WrittenOverInPlace };

struct AfterwardsCase {
    const char* name;
    Afterwards change;
    bool decodesAgain;
};

// Lets googletest print a case by its name.
void PrintTo(const AfterwardsCase& c, std::ostream* out) {
    *out << c.name;
}

class JpegDecodedAgain : public ::testing::TestWithParam<AfterwardsCase> {};

// A JPEG's frame handed to an image is decoded again from the file the movie holds: as it was
// when opened, whatever became of its name, and never as another picture written over it.
TEST_P(JpegDecodedAgain, FromTheFileAsItWasOpened) {
    Files files;
    const std::string path = files.Put("picture.jpg", *EncodeJpeg(Cross(), false, false));
    const Bytes other = *EncodeJpeg(Gradient(37, 29, false), false, false);
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(path.c_str()));
    CZR_Image first;
    ASSERT_TRUE(movie.GetFrameImage(0, &first, nullptr, 24));
    // Removing the file or renaming another over its name leaves the frame readable from the file
    // as opened; writing other bytes into the same file makes decoding fail.
    switch (GetParam().change) {
    case Afterwards::Kept:
        break;
    case Afterwards::Removed:
        ASSERT_EQ(0, std::remove(path.c_str()));
        break;
    case Afterwards::RenamedOver:
        ASSERT_EQ(0, std::rename(files.Put("other.jpg", other).c_str(), path.c_str()));
        break;
    case Afterwards::WrittenOverInPlace:
        ASSERT_TRUE(zr::test::writeFile(path, ToString(other)));
        break;
    }
    CZR_Image second;
    ASSERT_EQ(GetParam().decodesAgain, movie.GetFrameImage(0, &second, nullptr, 24));
    if (GetParam().decodesAgain) {
        EXPECT_EQ(Bytes(first.pixels, first.pixels + first.size),
                  Bytes(second.pixels, second.pixels + second.size));
    }
    // The size stays the one read when opening, whatever happened to the file.
    int width = 0;
    int height = 0;
    movie.GetSize(&width, &height);
    EXPECT_EQ(first.width, width);
    EXPECT_EQ(first.height, height);
}

const AfterwardsCase kAfterwardsCases[] = {
    {"kept", Afterwards::Kept, true},
    {"removed", Afterwards::Removed, true},
    {"renamedOver", Afterwards::RenamedOver, true},
    {"writtenOverInPlace", Afterwards::WrittenOverInPlace, false},
};

// Names each instance after its case, such as "kept".
INSTANTIATE_TEST_SUITE_P(Changes, JpegDecodedAgain, ::testing::ValuesIn(kAfterwardsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Movie, OpeningAgainReplacesTheMovieHeld) {
    Files files;
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(files.Put("cross.png", EncodePngRgba(Cross())).c_str()));
    // A failed open leaves no movie open; a later open works again.
    EXPECT_FALSE(movie.OpenFile(files.Put("bad.png", FromString("nothing")).c_str()));
    EXPECT_FALSE(movie.IsOpen());
    ASSERT_TRUE(movie.OpenFile(files.Put("white.bmp", *EncodeBmp(AllWhite(), {})).c_str()));
    int width = 0;
    movie.GetSize(&width, nullptr);
    EXPECT_EQ(5, width);
}

TEST(Movie, TransparentPixelsRenderOverWhite) {
    Files files;
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(files.Put("alpha.png", EncodePngRgba(Alpha())).c_str()));
    CZR_Image rgb;
    ASSERT_TRUE(movie.GetFrameImage(0, &rgb, nullptr, 24));
    // Alpha 128 over white gives c * 128 / 255 + 255 * 127 / 255, that is c * 128 / 255 + 127: 200
    // gives 227, 30 gives 142 and 40 gives 147.
    const struct {
        int x, y;
        Bytes expected;
    } pixels[] = {
        {0, 0, {255, 255, 255}}, // alpha 0: white
        {2, 0, {227, 142, 147}}, // (200, 30, 40) at alpha 128 over white
        {3, 0, {200, 30, 40}},   // opaque
        {0, 3, {255, 255, 255}}, // transparent row
    };
    for (const auto& p : pixels) {
        const unsigned char* at = rgb.GetPixelAddress(p.x, p.y);
        EXPECT_EQ(p.expected, Bytes(at, at + 3)) << p.x << "," << p.y;
    }
    CZR_Image rgba;
    ASSERT_TRUE(movie.GetFrameImage(0, &rgba, nullptr, 32));
    // At 32 bits every alpha byte is 255, since transparency is already laid over white.
    for (int i = 0; i < rgba.width * rgba.height; ++i) {
        EXPECT_EQ(255, rgba.pixels[i * 4 + 3]);
    }
}

TEST(Movie, FrameImageOfAPartAndItsLimits) {
    Files files;
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(files.Put("cross.bmp", *EncodeBmp(Cross(), {})).c_str()));
    // Columns 1 to 3 and rows 0 and 1 of the 5 x 4 cross.
    const Rect part = tb::MakeRect(1, 0, 3, 2);
    CZR_Image image;
    ASSERT_TRUE(movie.GetFrameImage(0, &image, &part, 24));
    EXPECT_EQ(3, image.width);
    EXPECT_EQ(2, image.height);
    EXPECT_EQ((Bytes{128, 128, 128, 0, 0, 0, 128, 128, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
              Bytes(image.pixels, image.pixels + image.size));

    // Starts at column 4, row 3 and reaches past the 5 x 4 frame, so it is refused, and a count
    // for it is 0.
    const Rect outside = tb::MakeRect(4, 3, 2, 2);
    EXPECT_FALSE(movie.GetFrameImage(0, &image, &outside, 24));
    EXPECT_FALSE(movie.GetFrameImage(0, &image, nullptr, 16)) << "only 24 and 32 bits";
    EXPECT_FALSE(movie.GetFrameImage(0, &image, nullptr, 8));
    // With a null buffer the count is of bytes at 4 a pixel: 5 * 4 * 4 = 80 for the whole frame, 3
    // * 2 * 4 = 24 for the part.
    EXPECT_EQ(5 * 4 * 4, movie.GetFramePixels(0, nullptr, nullptr));
    EXPECT_EQ(3 * 2 * 4, movie.GetFramePixels(0, nullptr, &part));
    EXPECT_EQ(0, movie.GetFramePixels(0, nullptr, &outside));
}

TEST(Movie, TheFrameSurvivesBeingHandedToAnImage) {
    Files files;
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(files.Put("cross.jpg", *EncodeJpeg(Cross(), false, false)).c_str()));
    CZR_Image first;
    CZR_Image second;
    ASSERT_TRUE(movie.GetFrameImage(0, &first, nullptr, 24));
    ASSERT_TRUE(movie.GetFrameImage(0, &second, nullptr, 24));
    // Each image gets its own buffer holding the same bytes, and the movie still draws afterwards.
    EXPECT_NE(first.pixels, second.pixels);
    EXPECT_EQ(Bytes(first.pixels, first.pixels + first.size),
              Bytes(second.pixels, second.pixels + second.size));
    GWorldPtr target;
    ASSERT_EQ(tb::noErr, tb::NewGWorld(&target, 32, tb::MakeRect(0, 0, 5, 4)));
    ASSERT_TRUE(movie.DrawToGWorld(&target, nullptr));
    // Bits 16 to 23 of the 32-bit pixel hold red, the first byte of a 24-bit image.
    EXPECT_EQ(first.pixels[0], tb::GetPixel32(target, 0, 0) >> 16 & 0xFF);
    tb::DisposeGWorld(target);
}

TEST(Movie, FrameImageMovesTheBoxToTheOrigin) {
    Files files;
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(files.Put("cross.gif", *EncodeGif(Cross(), false)).c_str()));
    // The box is moved to (10, 20), and reading a frame image puts it back at the origin.
    tb::OffsetRect(&movie.movie->box, 10, 20);
    CZR_Image image;
    ASSERT_TRUE(movie.GetFrameImage(0, &image, nullptr, 24));
    EXPECT_EQ(tb::MakeRect(0, 0, 5, 4), movie.movie->box);
}

TEST(Movie, ScaledReadersCountAndScale) {
    Files files;
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(files.Put("cross.png", EncodePngRgba(Cross())).c_str()));
    const Rect destination = tb::MakeRect(0, 0, 10, 8);
    // A null buffer answers the byte count, 10 * 8 * 3 = 240; at double size column 2 shows source
    // column 1 (grey) and column 4 shows source column 2 (black).
    EXPECT_EQ(10 * 8 * 3, movie.GetFramePixelsScaled(0, nullptr, &destination, nullptr, 24));
    Bytes scaled(10 * 8 * 3);
    movie.GetFramePixelsScaled(0, scaled.data(), &destination, nullptr, 24);
    EXPECT_EQ(128, scaled[2 * 3]) << "column 2 of the double size shows column 1";
    EXPECT_EQ(0, scaled[4 * 3]);
    Bytes alpha(10 * 8);
    // The alpha reader answers one byte a pixel, 80 for 10 x 8, all opaque.
    EXPECT_EQ(80, movie.GetFrameAlpha(0, alpha.data(), &destination, nullptr));
    EXPECT_EQ(Bytes(80, 255), alpha);
}

TEST(Movie, MaskBytesMarkOnlyOpaqueWhite) {
    Files files;
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(files.Put("cross.png", EncodePngRgba(Cross())).c_str()));
    GWorldPtr target;
    GWorldPtr mask;
    ASSERT_EQ(tb::noErr, tb::NewGWorld(&target, 32, tb::MakeRect(0, 0, 6, 4)));
    ASSERT_EQ(tb::noErr, tb::NewGWorld(&mask, 32, tb::MakeRect(0, 0, 6, 4)));
    // Column 5 lies outside the 5-wide picture, so the mask there depends only on what the target
    // held.
    tb::SetPixel32(target, 5, 0, 0x00FFFFFF); // white but not opaque, outside the picture
    tb::SetPixel32(target, 5, 1, 0xFFFFFFFF);
    ASSERT_TRUE(movie.DrawToGWorldWithMask(&target, nullptr, &mask));
    const uint8_t* m = tb::GetPixBaseAddr(mask);
    const long row = tb::GetPixRowBytes(mask);
    // 0 marks opaque white in the target and 255 anything else, so white without the opaque
    // leading byte counts as not white.
    EXPECT_EQ(0, m[0]) << "white";
    EXPECT_EQ(255, m[1]) << "grey";
    EXPECT_EQ(255, m[2]) << "black";
    EXPECT_EQ(255, m[5]) << "0x00FFFFFF";
    EXPECT_EQ(0, m[row + 5]) << "0xFFFFFFFF";
    // The black centre column of the cross is drawn opaque into the target.
    EXPECT_EQ(0xFF000000u, tb::GetPixel32(target, 2, 0));
    tb::DisposeGWorld(target);
    tb::DisposeGWorld(mask);
}

TEST(Movie, DrawingAtABoxLeavesTheBoxAlone) {
    Files files;
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(files.Put("black.png", EncodePngRgba(AllBlack())).c_str()));
    GWorldPtr target;
    ASSERT_EQ(tb::noErr, tb::NewGWorld(&target, 32, tb::MakeRect(0, 0, 4, 4)));
    // A 5 x 4 box at (2, 2) runs past the 4 x 4 port and is cut there; (1, 1) keeps the white the
    // GWorld began with.
    const Rect box = tb::MakeRect(2, 2, 5, 4);
    ASSERT_TRUE(movie.DrawToGWorld(&target, &box));
    EXPECT_EQ(0xFFFFFFFFu, tb::GetPixel32(target, 1, 1));
    EXPECT_EQ(0xFF000000u, tb::GetPixel32(target, 2, 2));
    EXPECT_EQ(0xFF000000u, tb::GetPixel32(target, 3, 3)) << "cut at the port";
    EXPECT_EQ(tb::MakeRect(0, 0, 5, 4), movie.movie->box);
    tb::DisposeGWorld(target);
}

// An opaque still drawn at its own size takes every pixel as it is, whatever the width leaves
// over from the runs of pixels converted together (four or sixteen).
TEST(Movie, AnOpaqueStillDrawnAtItsSizeGivesEveryPixel) {
    Files files;
    // Widths around 4, 16, 32 and 64, so every remainder that a run of four or sixteen pixels
    // leaves is met.
    for (const int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 64, 67}) {
        const int height = 2;
        Bytes rgba;
        for (int i = 0; i < width * height; ++i) {
            // Each pixel's bytes come from its index, wrapping at 256, so pixels taken from the
            // wrong place show up.
            rgba.insert(rgba.end(), {uint8_t(i * 7 + 1), uint8_t(200 - i), uint8_t(i * 29), 255});
        }
        CZR_Movie movie;
        ASSERT_TRUE(movie.OpenFile(
            files
                .Put("w" + std::to_string(width) + ".png", EncodePngRgba(Make(width, height, rgba)))
                .c_str()));
        GWorldPtr target;
        ASSERT_EQ(tb::noErr, tb::NewGWorld(&target, 32, tb::MakeRect(0, 0, width, height)));
        ASSERT_TRUE(movie.DrawToGWorld(&target, nullptr));
        for (int i = 0; i < width * height; ++i) {
            const uint8_t* p = &rgba[size_t(i) * 4];
            EXPECT_EQ(0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2],
                      tb::GetPixel32(target, i % width, i / width))
                << width << " wide, pixel " << i;
        }
        tb::DisposeGWorld(target);
    }
}

TEST(Movie, DurationText) {
    const struct {
        TimeValue duration;
        TimeScale scale;
        const char* text;
    } cases[] = {
        {0, 600, "00:00:00.00"},
        {900, 600, "00:00:01.50"},
        {73950, 600, "00:02:03.25"},
        {3, 600, "00:00:00.01"},
        {597, 600, "00:00:01.00"},           // 995 ms carries into the next second
        {75 * 60 * 600, 600, "01:15:00.00"}, // minutes carry into hours
        {600, 0, "00:00:00.00"},             // no time scale
        {-600, 600, "00:00:00.00"},
    };
    // Text is hours:minutes:seconds.hundredths, rounded: 900 / 600 is 1.5 s, 73950 / 600 is 123.25
    // s or 2:03.25, 3 / 600 is 5 ms and shows as .01, and a scale of 0 or a negative duration
    // gives zeros.
    for (const auto& c : cases) {
        char text[32] = {};
        ZR_FormatDuration(c.duration, c.scale, text);
        EXPECT_STREQ(c.text, text) << c.duration << "/" << c.scale;
    }
    CZR_Movie empty;
    char text[32] = {};
    // A movie with nothing open still answers true and a duration of zeros.
    ASSERT_TRUE(empty.GetDurationText(text));
    EXPECT_STREQ("00:00:00.00", text);
}

} // namespace
} // namespace zr::media_test
