// Pictures decoded straight into a world of their size or a row at a time: the pixels and the
// failures of the whole-picture decode, from bytes and from files, whatever the format, variant
// or damage.

#include "ImageFixtures.h"

#include "platform/media/StillImage.h"
#include "platform/toolbox/QuickDraw.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <sys/stat.h>
// The library's header needs stdio first.
#include <jpeglib.h>

namespace zr::media_test {
namespace {

namespace tb = zr::tb;
using zr::media::StillImage;

struct Pixels {
    int width = 0;
    int height = 0;
    Bytes rgba;
    bool operator==(const Pixels&) const = default;
};

// The world's pixels as straight RGBA; the world goes.
Pixels TakeWorld(tb::GWorldPtr world) {
    const tb::Rect bounds = tb::GetPortBounds(world);
    Pixels out{bounds.Width(), bounds.Height(), {}};
    const uint8_t* base = tb::GetPixBaseAddr(world);
    const long rowBytes = tb::GetPixRowBytes(world);
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* p = base + y * rowBytes;
        for (int x = 0; x < out.width; ++x, p += 4) {
            out.rgba.insert(out.rgba.end(), {p[1], p[2], p[3], p[0]});
        }
    }
    tb::DisposeGWorld(world);
    return out;
}

std::optional<Pixels> WorldOfBytes(const Bytes& bytes) {
    tb::GWorldPtr world{};
    if (!zr::media::DecodeStillImageWorld(bytes, &world)) {
        EXPECT_FALSE(world) << "a failed decode leaves no world";
        return std::nullopt;
    }
    return TakeWorld(world);
}

std::optional<Pixels> WorldOfFile(const std::string& path) {
    tb::GWorldPtr world{};
    if (!zr::media::LoadStillImageWorld(path, &world)) {
        EXPECT_FALSE(world) << "a failed read leaves no world";
        return std::nullopt;
    }
    return TakeWorld(world);
}

std::optional<Pixels> Decoded(const Bytes& bytes) {
    StillImage image;
    if (!zr::media::DecodeStillImage(bytes, &image)) {
        return std::nullopt;
    }
    return Pixels{image.width, image.height, image.Rgba()};
}

// An opaque picture's rows one at a time from a file, with alpha 255 to compare as RGBA.
std::optional<Pixels> RowsOfFile(const std::string& path) {
    Pixels out;
    zr::media::OpaqueRows rows;
    rows.start = [&out](int width, int height) {
        out.width = width;
        out.height = height;
        return true;
    };
    rows.row = [&out](const uint8_t* rgb) {
        for (int x = 0; x < out.width; ++x, rgb += 3) {
            out.rgba.insert(out.rgba.end(), {rgb[0], rgb[1], rgb[2], 255});
        }
    };
    if (!zr::media::ReadOpaqueFileRows(path, rows)) {
        return std::nullopt;
    }
    return out;
}

bool ReadAsItDecodes(const Bytes& bytes) {
    const auto format = zr::media::SniffImageFormat(bytes);
    return format == zr::media::ImageFormat::Png || format == zr::media::ImageFormat::Jpeg;
}

// The same answer from the whole-picture decode, the world from bytes and the world from a file
// (only for the formats read from the file as they decode unless `everyFile`: the others read
// the whole file first). A JPEG's rows one at a time answer the same too; a PNG's where it
// gives them at all (not for alpha or interlacing).
class SameAnswers {
public:
    SameAnswers() : file_((dir_.path() / "picture.bin").string()) {}

    void Check(const Bytes& bytes, const std::string& where, bool expectOpen,
               bool everyFile = true) {
        const std::optional<Pixels> decoded = Decoded(bytes);
        ASSERT_EQ(expectOpen, decoded.has_value()) << where;
        EXPECT_EQ(decoded, WorldOfBytes(bytes)) << where << " from bytes";
        if (!everyFile && !ReadAsItDecodes(bytes)) {
            return;
        }
        ASSERT_TRUE(zr::test::writeFile(file_, ToString(bytes))) << where;
        EXPECT_EQ(decoded, WorldOfFile(file_)) << where << " from a file";
        const std::optional<Pixels> rows = RowsOfFile(file_);
        if (rows || zr::media::SniffImageFormat(bytes) == zr::media::ImageFormat::Jpeg) {
            EXPECT_EQ(decoded, rows) << where << " a row at a time";
        }
    }
    // Either both fail or both give the same picture.
    void CheckAsDecoded(const Bytes& bytes, const std::string& where, bool everyFile) {
        Check(bytes, where, Decoded(bytes).has_value(), everyFile);
    }

private:
    zr::test::TempDir dir_{"world"};
    std::string file_;
};

std::vector<Picture> Pictures() {
    std::vector<Picture> pictures = AllPictures();
    // Odd sizes over several JPEG block rows and PNG filter rows.
    pictures.push_back(Gradient(101, 67, false));
    pictures.push_back(Gradient(33, 19, true));
    return pictures;
}

TEST(StillWorld, EveryFormatAndVariantGivesThePixelsOfTheWholeDecode) {
    SameAnswers same;
    int compared = 0;
    for (const Variant& variant : AllVariants()) {
        for (const Picture& picture : Pictures()) {
            const auto bytes = variant.encode(picture);
            if (!bytes) {
                continue;
            }
            same.Check(*bytes, variant.name + " / " + picture.name, true);
            ++compared;
        }
    }
    EXPECT_GE(compared, 100);
}

// The library's own decode to RGB, without anything of ours between.
Bytes LibraryJpegRgb(const Bytes& bytes, int* width, int* height) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    (void)jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    *width = int(info.output_width);
    *height = int(info.output_height);
    Bytes rgb(size_t(*width) * size_t(*height) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb.data() + size_t(info.output_scanline) * size_t(*width) * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return rgb;
}

TEST(StillWorld, JpegPixelsAreTheLibrarysOwn) {
    const Picture colour = Gradient(101, 67, false);
    const Picture grey = Gradient(33, 19, true);
    const struct {
        const char* name;
        std::optional<Bytes> bytes;
    } cases[] = {
        {"baseline", EncodeJpeg(colour, false, false)},
        {"progressive", EncodeJpeg(colour, false, true)},
        {"grey", EncodeJpeg(grey, true, false)},
        {"grey progressive", EncodeJpeg(grey, true, true)},
        {"without its end marker", WithoutJpegEnd(*EncodeJpeg(colour, false, true))},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.bytes) << c.name;
        int width = 0;
        int height = 0;
        const Bytes rgb = LibraryJpegRgb(*c.bytes, &width, &height);
        const std::optional<Pixels> world = WorldOfBytes(*c.bytes);
        ASSERT_TRUE(world) << c.name;
        ASSERT_EQ(width, world->width) << c.name;
        ASSERT_EQ(height, world->height) << c.name;
        Bytes expected;
        for (size_t i = 0; i < rgb.size(); i += 3) {
            expected.insert(expected.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
        }
        EXPECT_EQ(expected, world->rgba) << c.name;
    }
}

TEST(StillWorld, RefusedAndDamagedFilesGiveNoWorld) {
    const Bytes jpeg = *EncodeJpeg(Gradient(37, 29, false), false, false);
    const Bytes png = EncodePngRgba(Cross());
    SameAnswers same;
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty file", {}},
        {"text file", FromString("<xml version=\"1.0\">\n</xml>\n")},
        {"CMYK JPEG", CmykJpeg()},
        {"bare JPEG start", Bytes{0xFF, 0xD8, 0xFF}},
        {"JPEG cut inside its scan",
         Bytes(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() * 3 / 4))},
        {"JPEG cut after its header", Bytes(jpeg.begin(), jpeg.begin() + JpegScanStart(jpeg))},
        {"JPEG of no components", WithJpegFrameComponents(jpeg, 0)},
        {"JPEG with an unknown marker inside its scan", WithMarkerInScan(jpeg)},
        {"PNG signature only", Bytes(png.begin(), png.begin() + 8)},
        {"truncated PNG", Bytes(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2))},
        {"PNG without its end chunk", Bytes(png.begin(), png.end() - 12)},
        {"bare GIF signature", FromString("GIF89a")},
    };
    for (const auto& c : cases) {
        same.Check(c.bytes, c.name, false);
    }
}

// Every prefix of every small file: the world fails exactly where the whole decode fails, and
// where both open they hold the same picture.
TEST(StillWorld, EveryTruncationAnswersAsTheWholeDecode) {
    SameAnswers same;
    for (const Variant& variant : AllVariants()) {
        for (const Picture& picture : {Cross(), Alpha()}) {
            const auto bytes = variant.encode(picture);
            if (!bytes) {
                continue;
            }
            for (size_t n = 0; n < bytes->size(); ++n) {
                same.CheckAsDecoded(
                    Bytes(bytes->begin(), bytes->begin() + std::ptrdiff_t(n)),
                    variant.name + " / " + picture.name + " cut at " + std::to_string(n), false);
            }
        }
    }
}

TEST(StillWorld, RandomDamageAnswersAsTheWholeDecode) {
    std::mt19937 random(20261215);
    SameAnswers same;
    for (const Variant& variant : AllVariants()) {
        const auto bytes = variant.encode(Gradient(37, 29, false));
        if (!bytes) {
            continue;
        }
        for (int round = 0; round < 60; ++round) {
            Bytes damaged = *bytes;
            const int hits = 1 + int(random() % 4);
            for (int h = 0; h < hits; ++h) {
                damaged[random() % damaged.size()] = uint8_t(random());
            }
            same.CheckAsDecoded(damaged, variant.name + " round " + std::to_string(round), false);
        }
    }
}

// A pipe, a folder or a device in a picture's place is refused at once.
TEST(StillWorld, OnlyRegularFilesAreRead) {
    zr::test::TempDir dir("notfiles");
    const std::string fifo = (dir.path() / "pipe.jpg").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path :
         {fifo, dir.str(), std::string("/dev/null"), (dir.path() / "missing.png").string()}) {
        EXPECT_FALSE(WorldOfFile(path)) << path;
    }
}

} // namespace
} // namespace zr::media_test
