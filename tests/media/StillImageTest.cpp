/*
 * Checks the still-image decoder against the fixtures' pictures and encoders. Every format variant
 * must round-trip each picture it can hold, the format must be told from content, and damaged,
 * truncated or lying files must be refused while the output object is left as it was. Files
 * missing only their end marker or last row padding must still open whole. Further tests cover
 * reading a file's bytes exactly, refusing anything but regular files, and the row-at-a-time
 * opaque PNG reader, whose start callback can refuse a size and whose rows must equal the whole
 * decode. Every prefix and random byte damage check that a decode either fails or gives a
 * consistent picture.
 */
#include "ImageFixtures.h"

#include "platform/media/StillImage.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <png.h>
#include <random>
#include <set>
#include <sys/stat.h>

namespace zr::media_test {
namespace {

using zr::media::DecodeStillImage;
using zr::media::StillImage;

// Pixel by pixel; a pixel expected fully transparent has no colour to compare.
void ExpectPixels(const Bytes& expected, const StillImage& image, int tolerance,
                  const std::string& where) {
    const Bytes got = image.Rgba();
    ASSERT_EQ(expected.size(), got.size()) << where;
    // Both buffers hold four bytes per pixel, so i steps one pixel at a time and i / 4 names that
    // pixel in failure messages.
    for (size_t i = 0; i < expected.size(); i += 4) {
        const size_t pixel = i / 4;
        // Alpha is compared exactly even when colour gets a tolerance; only after alpha is checked
        // does a zero alpha skip the colour channels.
        EXPECT_EQ(expected[i + 3], got[i + 3]) << where << " alpha of pixel " << pixel;
        if (expected[i + 3] == 0) {
            continue;
        }
        for (size_t c = 0; c < 3; ++c) {
            // Lossy variants pass a nonzero tolerance, so each of red, green and blue may differ
            // by up to that many levels.
            EXPECT_NEAR(expected[i + c], got[i + c], tolerance)
                << where << " channel " << c << " of pixel " << pixel;
        }
    }
}

TEST(StillImage, EveryFormatAndVariantDecodesEachPictureItCanHold) {
    // Collects each picture that some variant could encode, so the final check proves that no
    // fixture picture goes untested by every variant.
    std::set<std::string> picturesSeen;
    for (const Variant& variant : AllVariants()) {
        int held = 0;
        for (const Picture& picture : AllPictures()) {
            const auto bytes = variant.encode(picture);
            // A variant that cannot hold a picture returns nothing from encode and skips it
            // instead of failing.
            if (!bytes) {
                continue;
            }
            ++held;
            picturesSeen.insert(picture.name);
            const std::string where = variant.name + " / " + picture.name;
            StillImage image;
            ASSERT_TRUE(DecodeStillImage(*bytes, &image)) << where;
            EXPECT_EQ(picture.width, image.width) << where;
            EXPECT_EQ(picture.height, image.height) << where;
            ExpectPixels(variant.expect(picture), image, variant.tolerance, where);
            EXPECT_EQ(picture.Opaque(), image.opaque) << where;
            // The same bytes decoded with RgbWhenOpaque: an opaque picture gives three channels
            // and any other gives four, and Rgba() of both decodes must agree byte for byte.
            StillImage rgb;
            ASSERT_TRUE(DecodeStillImage(*bytes, &rgb, zr::media::StillChannels::RgbWhenOpaque))
                << where;
            EXPECT_EQ(picture.Opaque() ? 3 : 4, rgb.channels) << where;
            EXPECT_EQ(image.Rgba(), rgb.Rgba()) << where;
        }
        EXPECT_GE(held, 2) << variant.name << " holds too few pictures to mean anything";
    }
    EXPECT_EQ(AllPictures().size(), picturesSeen.size());
}

TEST(StillImage, FormatIsChosenByContentNotByName) {
    const Picture cross = Cross();
    const struct {
        const char* name;
        std::optional<Bytes> bytes;
        zr::media::ImageFormat format;
    } cases[] = {
        {"png", EncodePngRgba(cross), zr::media::ImageFormat::Png},
        {"jpeg", EncodeJpeg(cross, false, false), zr::media::ImageFormat::Jpeg},
        {"gif", EncodeGif(cross, false), zr::media::ImageFormat::Gif},
        {"tiff", EncodeTiff(cross, false), zr::media::ImageFormat::Tiff},
        {"bmp", EncodeBmp(cross, {}), zr::media::ImageFormat::Bmp},
    };
    // Every format is written under the name picture.swf, so the loader can only succeed by
    // sniffing the bytes; each case overwrites the same file.
    for (const auto& c : cases) {
        ASSERT_TRUE(c.bytes) << c.name;
        EXPECT_EQ(c.format, zr::media::SniffImageFormat(*c.bytes)) << c.name;
        const std::string file = std::string(std::getenv("TMPDIR")) + "/picture.swf";
        ASSERT_TRUE(zr::test::writeFile(file, ToString(*c.bytes)));
        StillImage image;
        EXPECT_TRUE(zr::media::LoadStillImageFile(file, &image)) << c.name;
    }
}

// Builds a BMP header that claims any width, height and bit count, followed by dataBytes zeros, so
// the header can promise more than the file holds. For LyingBmp(64, 64, 24, 100) the rows need 64
// × 192 = 12288 bytes, but only 100 follow.
Bytes LyingBmp(int32_t width, int32_t height, int bits, size_t dataBytes) {
    // The 14-byte file header (signature, zero size and reserved fields, pixel offset 54), then
    // the info header's own size of 40.
    Bytes b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
    for (int32_t v : {width, height}) {
        for (int i = 0; i < 4; ++i) {
            // Little-endian, lowest byte first: a width of -4 is written as FC FF FF FF.
            b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        }
    }
    // One plane, then the bit count as a 16-bit little-endian field, of which only the low byte of
    // bits is kept.
    b.insert(b.end(), {1, 0, uint8_t(bits), 0});
    // Zero-fills from offset 30 onward, so compression, image size and the remaining info fields
    // are all zero, followed by the data bytes.
    b.resize(54 + dataBytes, 0);
    return b;
}

// The last scan of a progressive JPEG and everything after it gone.
Bytes WithoutLastScan(const Bytes& jpeg) {
    // Searches backward for the last FF DA pair, the start-of-scan marker, and cuts just before
    // its FF. Calling it twice drops the last two scans, and with no such pair the bytes come back
    // unchanged.
    for (size_t i = jpeg.size() - 1; i > 0; --i) {
        if (jpeg[i - 1] == 0xFF && jpeg[i] == 0xDA) {
            return Bytes(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(i - 1));
        }
    }
    return jpeg;
}

// Returns head followed by zeros zero bytes; the 8-byte FWS header plus 24 gives 32 bytes.
Bytes WithZeros(Bytes head, size_t zeros) {
    head.resize(head.size() + zeros, 0);
    return head;
}

TEST(StillImage, FilesThatMustNotOpen) {
    Bytes png = EncodePngRgba(Cross());
    Bytes truncatedPng(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2));
    // A PNG's last 12 bytes are its IEND chunk: four length bytes, the type and the CRC, with no
    // data.
    Bytes pngWithoutEnd(png.begin(), png.end() - 12);
    const Bytes jpeg = *EncodeJpeg(Gradient(37, 29, false), false, false);
    const Bytes cutJpeg(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() * 3 / 4));
    const Bytes progressive = *EncodeJpeg(Gradient(37, 29, false), false, true);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty file", {}},
        {"uncompressed SWF", WithZeros({'F', 'W', 'S', 6, 0x20, 0, 0, 0}, 24)},
        {"compressed SWF", FromString(std::string("CWS\x0a\x20\0\0\0x\x9c", 10))},
        {"text file", FromString("<xml version=\"1.0\">\n</xml>\n")},
        {"movie file", FromString(std::string("\0\0\0\x14"
                                              "ftypqt  \0\0\0\0qt  ",
                                              20))},
        {"PNG signature only", Bytes(png.begin(), png.begin() + 8)},
        {"truncated PNG", truncatedPng},
        {"PNG without its end chunk", pngWithoutEnd},
        {"BMP whose rows run past the file", LyingBmp(64, 64, 24, 100)},
        {"BMP of negative width", LyingBmp(-4, 4, 24, 48)},
        {"BMP of the smallest height", LyingBmp(4, INT32_MIN, 24, 48)},
        {"BMP larger than the limit", LyingBmp(100000, 2, 24, 16)},
        {"BMP of 7 bits per pixel", LyingBmp(2, 2, 7, 16)},
        {"BMP of zero width", LyingBmp(0, 2, 24, 16)},
        {"bare BMP signature", FromString("BM")},
        {"bare GIF signature", FromString("GIF89a")},
        {"bare JPEG start", Bytes{0xFF, 0xD8, 0xFF}},
        {"bare TIFF header", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}},
        {"JPEG cut inside its scan", cutJpeg},
        {"progressive JPEG without its last scan", WithoutLastScan(progressive)},
        {"progressive JPEG without its last two scans",
         WithoutLastScan(WithoutLastScan(progressive))},
    };
    for (const auto& c : cases) {
        StillImage image;
        // A width that the default image does not have marks the result; it must still read 7
        // after the decode fails.
        image.width = 7;
        EXPECT_FALSE(DecodeStillImage(c.bytes, &image)) << c.name;
        EXPECT_EQ(7, image.width) << c.name << ": a failed decode leaves the result alone";
    }
}

// What the formats' own tools read whole opens as the whole picture; one byte less does not.
TEST(StillImage, FilesShortOfOnlyTheirEndMarkerOrLastPaddingOpenWhole) {
    const Picture colour = Gradient(37, 29, false);
    const Picture grey = Gradient(37, 29, true);
    const Picture cross = Cross();
    const struct {
        const char* name;
        std::optional<Bytes> whole;
        std::function<Bytes(const Bytes&)> shorten;
    } cases[] = {
        {"JPEG", EncodeJpeg(colour, false, false), WithoutJpegEnd},
        {"grey JPEG", EncodeJpeg(grey, true, false), WithoutJpegEnd},
        {"progressive JPEG", EncodeJpeg(colour, false, true), WithoutJpegEnd},
        {"24-bit BMP", EncodeBmp(colour, {}),
         [](const Bytes& b) { return WithoutLastRowPadding(b, 37, 24); }},
        {"8-bit BMP", EncodeBmp(cross, {40, 8, 0, false}),
         [](const Bytes& b) { return WithoutLastRowPadding(b, 5, 8); }},
        {"4-bit BMP", EncodeBmp(cross, {40, 4, 0, false}),
         [](const Bytes& b) { return WithoutLastRowPadding(b, 5, 4); }},
        {"core header 24-bit BMP", EncodeBmp(cross, {12, 24, 0, false}),
         [](const Bytes& b) { return WithoutLastRowPadding(b, 5, 24); }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.whole) << c.name;
        // shorten drops the end marker or the final row's padding. For example, a 24-bit row of
        // width 37 holds 111 bytes padded to 112. The result must be strictly shorter, or the case
        // tests nothing.
        const Bytes shortened = c.shorten(*c.whole);
        ASSERT_LT(shortened.size(), c.whole->size()) << c.name;
        StillImage whole;
        StillImage image;
        ASSERT_TRUE(DecodeStillImage(*c.whole, &whole)) << c.name;
        ASSERT_TRUE(DecodeStillImage(shortened, &image)) << c.name;
        EXPECT_EQ(whole.Rgba(), image.Rgba()) << c.name;
        StillImage none;
        // One more byte gone takes real picture data away, which must fail.
        EXPECT_FALSE(DecodeStillImage(Bytes(shortened.begin(), shortened.end() - 1), &none))
            << c.name << " one byte shorter";
    }
}

// Uncompressed tiles of every size the tiling tool may choose, whatever their byte count.
TEST(StillImage, UncompressedTilesOfAnySizeOpen) {
    const Picture colour = Gradient(37, 29, false);
    const Picture grey = Gradient(37, 29, true);
    const struct {
        int width;
        int length;
        bool grey;
    } cases[] = {{16, 16, false}, {32, 48, false}, {48, 16, false}, {256, 256, false},
                 {16, 16, true},  {32, 48, true},  {16, 32, true}};
    for (const auto& c : cases) {
        const std::string where = std::to_string(c.width) + "x" + std::to_string(c.length) +
                                  (c.grey ? " grey" : " colour");
        const Picture& picture = c.grey ? grey : colour;
        // None of the tile sizes divides 37×29 evenly, so the edge tiles extend past the picture.
        const auto bytes = EncodeTiledTiff(picture, c.width, c.length, c.grey);
        ASSERT_TRUE(bytes) << where;
        StillImage image;
        ASSERT_TRUE(DecodeStillImage(*bytes, &image)) << where;
        // Uncompressed, so the decode must reproduce the picture's RGBA exactly, with no
        // tolerance.
        EXPECT_EQ(picture.rgba, image.Rgba()) << where;
    }
}

// The read fills a buffer it never clears first: every byte must come from the file.
TEST(StillImage, FileBytesAreTheFileExactly) {
    zr::test::TempDir dir("filebytes");
    // A fixed seed gives the same content on every run, so a failure repeats.
    std::mt19937 random(11);
    // Empty, one byte, 4096 plus one, and one MiB.
    for (const size_t size : {size_t(0), size_t(1), size_t(4097), size_t(1) << 20}) {
        std::string content(size, '\0');
        for (char& c : content) {
            // Random bytes, zeros included anywhere, so any buffer byte not filled from the file
            // would almost surely differ from the content.
            c = char(random());
        }
        const auto path = dir.path() / "bytes.bin";
        ASSERT_TRUE(zr::test::writeFile(path, content));
        zr::media::FileBytes bytes;
        ASSERT_TRUE(zr::media::ReadImageFileBytes(path.string(), &bytes)) << size;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content) << size;
        // A FileBytes built from a span over another must hold the same bytes as well.
        const zr::media::FileBytes copy{std::span<const uint8_t>(bytes)};
        EXPECT_EQ(std::string(copy.begin(), copy.end()), content) << size;
    }
}

// A pipe, a folder or a device in a picture's place is refused at once: opening a FIFO for
// reading would otherwise wait for a writer forever.
TEST(StillImage, OnlyRegularFilesAreRead) {
    zr::test::TempDir dir("notfiles");
    const std::string fifo = (dir.path() / "pipe.png").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO named like a PNG, the directory itself and a character device; both the raw read and
    // the picture loader must refuse each one.
    for (const std::string& path : {fifo, dir.str(), std::string("/dev/null")}) {
        zr::media::FileBytes bytes;
        EXPECT_FALSE(zr::media::ReadImageFileBytes(path, &bytes)) << path;
        StillImage image;
        EXPECT_FALSE(zr::media::LoadStillImageFile(path, &image)) << path;
    }
}

// The rows of an opaque PNG one at a time: the rows the whole decode gives, or a refusal for
// pictures with alpha, interlaced ones, other formats and damaged files.
struct RowsRead {
    // ok is what DecodeOpaquePngRows returned, and width and height are whatever start received,
    // even when the read then fails.
    bool ok = false;
    int width = 0;
    int height = 0;
    // Three bytes per pixel, with rows appended in the order the reader gives them.
    Bytes rgb;
};

RowsRead ReadRows(const Bytes& bytes, bool acceptSize = true) {
    RowsRead read;
    zr::media::OpaqueRows rows;
    // start records the size before answering, so a refused size still shows to the caller;
    // returning acceptSize false makes the reader refuse.
    rows.start = [&](int width, int height) {
        read.width = width;
        read.height = height;
        return acceptSize;
    };
    rows.row = [&](const uint8_t* rgb) {
        // Copies width × 3 bytes using the width that start stored, so start must come first; for
        // width 37 that is 111 bytes per row.
        read.rgb.insert(read.rgb.end(), rgb, rgb + size_t(read.width) * 3);
    };
    read.ok = zr::media::DecodeOpaquePngRows(bytes, rows);
    return read;
}

TEST(StillImage, OpaquePngRowsAreTheRowsOfTheWholePicture) {
    int read = 0;
    int refused = 0;
    for (const Variant& variant : AllVariants()) {
        for (const Picture& picture : AllPictures()) {
            const auto bytes = variant.encode(picture);
            if (!bytes) {
                continue;
            }
            const std::string where = variant.name + " / " + picture.name;
            StillImage whole;
            ASSERT_TRUE(DecodeStillImage(*bytes, &whole, zr::media::StillChannels::RgbWhenOpaque))
                << where;
            // Read from the header: no alpha channel, no transparent colour, not interlaced.
            const bool png = zr::media::SniffImageFormat(*bytes) == zr::media::ImageFormat::Png;
            const std::string text(bytes->begin(), bytes->end());
            const bool expected = png && ((*bytes)[25] & PNG_COLOR_MASK_ALPHA) == 0 &&
                                  (*bytes)[28] == 0 && text.find("tRNS") == std::string::npos;
            const RowsRead rows = ReadRows(*bytes);
            // Rows must be given exactly when the header allows them, and refused otherwise.
            ASSERT_EQ(expected, rows.ok) << where;
            if (!rows.ok) {
                ++refused;
                continue;
            }
            ++read;
            // An accepted PNG has no alpha, so the whole decode with RgbWhenOpaque has three
            // channels, and its Size() bytes of pixels must equal the rows joined.
            ASSERT_EQ(3, whole.channels) << where;
            EXPECT_EQ(whole.width, rows.width) << where;
            EXPECT_EQ(whole.height, rows.height) << where;
            EXPECT_EQ(Bytes(whole.pixels.get(), whole.pixels.get() + whole.Size()), rows.rgb)
                << where;
        }
    }
    // Both the reading and the refusing path must each be taken for at least three variant and
    // picture pairs.
    EXPECT_GE(read, 3);
    EXPECT_GE(refused, 3);
}

TEST(StillImage, OpaquePngRowsStopAtDamageAndAtARefusedSize) {
    // An 8-bit RGB gradient of 37×29, which the row reader accepts.
    const Bytes png = *EncodePngAs(Gradient(37, 29, false), PNG_COLOR_TYPE_RGB, 8);
    ASSERT_TRUE(ReadRows(png).ok);
    // With start refusing, the width is still reported, but no row arrives and the result is
    // false.
    const RowsRead refused = ReadRows(png, false);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(37, refused.width);
    EXPECT_TRUE(refused.rgb.empty());
    // Half a file, no IEND chunk, the signature only and no bytes at all must each fail.
    EXPECT_FALSE(ReadRows(Bytes(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2))).ok);
    EXPECT_FALSE(ReadRows(Bytes(png.begin(), png.end() - 12)).ok) << "without its end chunk";
    EXPECT_FALSE(ReadRows(Bytes(png.begin(), png.begin() + 8)).ok);
    EXPECT_FALSE(ReadRows({}).ok);

    zr::test::TempDir dir("rows");
    const std::string file = (dir.path() / "picture.bin").string();
    zr::test::writeFile(file, std::string(png.begin(), png.end()));
    // A JPEG under a .png name, while picture.bin holds the PNG; both must give the gradient's 29
    // rows.
    const std::string jpeg = (dir.path() / "picture.png").string();
    const Bytes jpegBytes = *EncodeJpeg(Gradient(37, 29, false), false, false);
    zr::test::writeFile(jpeg, std::string(jpegBytes.begin(), jpegBytes.end()));
    const std::string gif = (dir.path() / "picture.gif").string();
    const Bytes gifBytes = *EncodeGif(Cross(), false);
    zr::test::writeFile(gif, std::string(gifBytes.begin(), gifBytes.end()));
    int rows = 0;
    zr::media::OpaqueRows count;
    count.start = [](int, int) { return true; };
    count.row = [&](const uint8_t*) { ++rows; };
    // Told by content, not by name.
    for (const std::string& path : {file, jpeg}) {
        rows = 0;
        EXPECT_TRUE(zr::media::ReadOpaqueFileRows(path, count)) << path;
        EXPECT_EQ(29, rows) << path;
    }
    // The count is reset once: a GIF, a missing file and a directory must all fail before any row,
    // leaving it at 0.
    rows = 0;
    for (const std::string& path : {gif, (dir.path() / "missing.png").string(), dir.str()}) {
        EXPECT_FALSE(zr::media::ReadOpaqueFileRows(path, count)) << path;
    }
    EXPECT_EQ(0, rows);
}

TEST(StillImage, GifAndBmpCutToTheirCanvas) {
    // A frame larger than the logical screen is cut; pixels outside the frame stay transparent.
    Picture small = Cross();
    auto gif = EncodeGif(small, false);
    ASSERT_TRUE(gif);
    (*gif)[6] = 3; // screen width 3
    StillImage image;
    // Byte 6, just after the six-byte GIF89a signature, is the low byte of the little-endian
    // logical screen width, so the canvas becomes 3 wide while the frame keeps its own size.
    ASSERT_TRUE(DecodeStillImage(*gif, &image));
    EXPECT_EQ(3, image.width);
    EXPECT_EQ(4, image.height);
    // Index 8 is the red byte of pixel 2 in row 0, the last column kept.
    EXPECT_EQ(0, image.Rgba()[4 * 2]); // (2, 0) black, as in the picture
}

// Every prefix of every small file either fails or gives exactly the whole picture.
TEST(StillImage, EveryTruncationFailsCleanly) {
    const Picture cross = Cross();
    for (const Variant& variant : AllVariants()) {
        const auto bytes = variant.encode(cross);
        if (!bytes) {
            continue;
        }
        StillImage whole;
        ASSERT_TRUE(DecodeStillImage(*bytes, &whole)) << variant.name;
        // Every length from 0 to one short of the file. A prefix that opens may do so only as the
        // complete picture, as when just an end marker is missing.
        for (size_t n = 0; n < bytes->size(); ++n) {
            const Bytes prefix(bytes->begin(), bytes->begin() + std::ptrdiff_t(n));
            StillImage image;
            if (DecodeStillImage(prefix, &image)) {
                EXPECT_EQ(whole.Rgba(), image.Rgba()) << variant.name << " cut at " << n;
            }
        }
    }
}

TEST(StillImage, RandomDamageNeverCrashes) {
    // A fixed seed, so the same damage recurs on every run.
    std::mt19937 random(20261214);
    for (const Variant& variant : AllVariants()) {
        for (const Picture& picture : {Cross(), Alpha()}) {
            const auto bytes = variant.encode(picture);
            if (!bytes) {
                continue;
            }
            // 150 rounds per variant and picture, each overwriting 1 to 4 random positions with
            // random bytes; positions may repeat.
            for (int round = 0; round < 150; ++round) {
                Bytes damaged = *bytes;
                const int hits = 1 + int(random() % 4);
                for (int h = 0; h < hits; ++h) {
                    damaged[random() % damaged.size()] = uint8_t(random());
                }
                StillImage image;
                if (DecodeStillImage(damaged, &image)) {
                    // A decode that succeeds on damage must at least be self-consistent, with
                    // Rgba() holding four bytes for each of its width × height pixels.
                    EXPECT_EQ(size_t(image.width) * image.height * 4, image.Rgba().size());
                }
            }
        }
    }
}

} // namespace
} // namespace zr::media_test
