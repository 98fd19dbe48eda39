// Decoding a large picture through the movie wrapper and the JPEG image class against the image
// library's own decode into a buffer, and building a mask region against one pass over the mask's
// pixels.

#include "media/ZR_BmpImage.h"
#include "media/ZR_Movie.h"
#include "projector_model/ZR_Region.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <jpeglib.h>
#include <memory>
#include <png.h>
#include <vector>

namespace {

// 4096 × 4096 pixels at 3 bytes each is 50,331,648 bytes per RGB buffer.
constexpr int kSide = 4096;

// A photograph-like picture: smooth gradients with some noise, so both codecs work for real.
std::vector<uint8_t> MakeRgb() {
    std::vector<uint8_t> rgb(size_t(kSide) * kSide * 3);
    uint32_t seed = 12345;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // A linear congruential step, wrapping modulo 2^32 through uint32_t; the fixed seed
            // gives the same picture on every run.
            seed = seed * 1664525 + 1013904223;
            // The top 4 bits give noise from 0 to 15.
            const int noise = int(seed >> 28);
            uint8_t* p = rgb.data() + (size_t(y) * kSide + x) * 3;
            // Red rises by one every 16 columns, green every 16 rows, blue every 32 steps along
            // the diagonal, each wrapping at 256; at x = 40 with noise 5, red is 2 + 5 = 7.
            p[0] = uint8_t((x / 16 + noise) & 0xFF);
            p[1] = uint8_t((y / 16 + noise) & 0xFF);
            p[2] = uint8_t(((x + y) / 32) & 0xFF);
        }
    }
    return rgb;
}

std::string TempFile(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

const std::string& PngFile() {
    // Written once, on first use, into the system temporary folder; PngFile and JpegFile each
    // build the RGB picture anew.
    static const std::string path = [] {
        const std::string file = TempFile("zr_bench_media.png");
        const auto rgb = MakeRgb();
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kSide;
        image.height = kSide;
        image.format = PNG_FORMAT_RGB;
        // A row stride of 0 lets libpng derive it from width and format; no colormap is passed.
        png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 0, nullptr);
        return file;
    }();
    return path;
}

const std::string& JpegFile() {
    static const std::string path = [] {
        const std::string file = TempFile("zr_bench_media.jpg");
        const auto rgb = MakeRgb();
        jpeg_compress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        FILE* out = std::fopen(file.c_str(), "wb");
        jpeg_stdio_dest(&info, out);
        info.image_width = kSide;
        info.image_height = kSide;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        // Quality 90, with the tables forced to baseline values.
        jpeg_set_quality(&info, 90, TRUE);
        jpeg_start_compress(&info, TRUE);
        // One scanline per call; each row starts next_scanline × 4096 × 3 bytes into the buffer.
        while (info.next_scanline < info.image_height) {
            JSAMPROW row =
                const_cast<JSAMPROW>(rgb.data() + size_t(info.next_scanline) * kSide * 3);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::fclose(out);
        return file;
    }();
    return path;
}

// Each iteration opens the file anew and takes frame 0 as a 24-bit image, so opening and header
// parsing are timed with the decode.
void DecodeThroughMovie(benchmark::State& state, const std::string& file) {
    for (auto _ : state) {
        CZR_Movie movie;
        if (!movie.OpenFile(file.c_str())) {
            state.SkipWithError("cannot open");
            return;
        }
        CZR_Image image;
        if (!movie.GetFrameImage(0, &image, nullptr, 24)) {
            state.SkipWithError("no frame");
            return;
        }
        benchmark::DoNotOptimize(image.pixels);
    }
}

void BM_PngLibraryDecode(benchmark::State& state) {
    const std::string& file = PngFile();
    for (auto _ : state) {
        // A fresh buffer, as a decode into a new picture has.
        std::unique_ptr<uint8_t[]> rgb(new uint8_t[size_t(kSide) * kSide * 3]);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        // The format is set after the header is read, so finish_read converts to 8-bit RGB
        // whatever the file holds.
        png_image_begin_read_from_file(&image, file.c_str());
        image.format = PNG_FORMAT_RGB;
        png_image_finish_read(&image, nullptr, rgb.get(), 0, nullptr);
        benchmark::DoNotOptimize(rgb.get());
    }
}
BENCHMARK(BM_PngLibraryDecode)->Unit(benchmark::kMillisecond);

void BM_PngMovieDecode(benchmark::State& state) {
    DecodeThroughMovie(state, PngFile());
}
BENCHMARK(BM_PngMovieDecode)->Unit(benchmark::kMillisecond);

void BM_JpegLibraryDecode(benchmark::State& state) {
    const std::string& file = JpegFile();
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> rgb(new uint8_t[size_t(kSide) * kSide * 3]);
        // The whole file is read into memory inside the loop, so reading it is timed along with
        // the decode.
        std::ifstream in(file, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes.data(), bytes.size());
        jpeg_read_header(&info, TRUE);
        // The output colour space must be set before start_decompress, which fixes the output
        // format.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            // Rows are placed at a stride of 4096 × 3 bytes, the width the picture was written
            // with.
            JSAMPROW row = rgb.get() + size_t(info.output_scanline) * kSide * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(rgb.get());
    }
}
BENCHMARK(BM_JpegLibraryDecode)->Unit(benchmark::kMillisecond);

void BM_JpegMovieDecode(benchmark::State& state) {
    DecodeThroughMovie(state, JpegFile());
}
BENCHMARK(BM_JpegMovieDecode)->Unit(benchmark::kMillisecond);

void BM_JpegImageLoad(benchmark::State& state) {
    const std::string& file = JpegFile();
    for (auto _ : state) {
        CZR_JpegImage image;
        if (!image.Load(file.c_str())) {
            state.SkipWithError("cannot load");
            return;
        }
        benchmark::DoNotOptimize(image.pixels);
    }
}
BENCHMARK(BM_JpegImageLoad)->Unit(benchmark::kMillisecond);

// A 2048 x 2048 mask: a black disc with a hole on white.
const CZR_Image& Mask() {
    // Built once: pixels is null only before the first Create.
    static CZR_Image mask;
    if (!mask.pixels) {
        const int side = 2048;
        (void)mask.Create(side, side, 24, nullptr, false);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const int dx = x - side / 2;
                const int dy = y - side / 2;
                const int d = dx * dx + dy * dy;
                // Pixels in the ring with radius between 300 and 1000, both ends excluded, are
                // black; the rest are white; (1524, 1024) has d = 250,000 and is black, while the
                // centre has d = 0 and is white.
                const bool window = d < 1000 * 1000 && d > 300 * 300;
                std::memset(mask.GetPixelAddress(x, y), window ? 0 : 255, 3);
            }
        }
    }
    return mask;
}

void BM_MaskOnePass(benchmark::State& state) {
    const CZR_Image& mask = Mask();
    for (auto _ : state) {
        size_t window = 0;
        const unsigned char* p = mask.pixels;
        // Counts the pixels that are not pure white in one pass over width × height three-byte
        // pixels, the same white passed to BuildMaskRegion below.
        for (int i = 0; i < mask.width * mask.height; ++i, p += 3) {
            window += p[0] != 255 || p[1] != 255 || p[2] != 255;
        }
        benchmark::DoNotOptimize(window);
    }
}
BENCHMARK(BM_MaskOnePass)->Unit(benchmark::kMillisecond);

void BM_MaskRegion(benchmark::State& state) {
    const CZR_Image& mask = Mask();
    for (auto _ : state) {
        CZR_RectList list;
        int32_t length = 0;
        // A fresh rectangle list each iteration, so every pass builds the region from nothing.
        auto data = BuildMaskRegion(list, mask, 255, 255, 255, &length);
        benchmark::DoNotOptimize(data.get());
    }
}
BENCHMARK(BM_MaskRegion)->Unit(benchmark::kMillisecond);

} // namespace
