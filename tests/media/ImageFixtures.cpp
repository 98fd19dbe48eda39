/*
 * Builds the test pictures and encodes them into PNG, JPEG, GIF, TIFF and BMP bytes, so decoder
 * tests can compare decoded pixels with known ones. Each `Picture` is a name, a size and top-down
 * RGBA bytes, four a pixel; its helpers report whether it is opaque or grey and list its distinct
 * colours, which the palette encoders turn into index tables. Each encoder returns `std::nullopt`
 * when the format or its options cannot hold the picture, for example transparency in JPEG. The
 * JPEG helpers then damage encoded bytes in set ways. `AllVariants` pairs named encoder settings
 * with a function giving the pixels a decoder should return.
 */
#include "ImageFixtures.h"

#include "tests/support/TestEnvironment.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gif_lib.h>
#include <jpeglib.h>
#include <map>
#include <png.h>
#include <tiffio.h>

namespace zr::media_test {

namespace {

// Appends `value` little-endian in `bytes` bytes, low byte first: Put(out, 0x1234, 2) appends
// 0x34, 0x12. Higher bytes past `bytes` are dropped.
void Put(Bytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

// Each character of each row becomes one pixel coloured from `colours`. Width comes from the first
// row, so `rows` must not be empty and all rows should be that long. `colours.at` throws
// std::out_of_range for a character missing from the map.
Picture FromGrid(const std::string& name, const std::vector<std::string>& rows,
                 const std::map<char, std::array<uint8_t, 4>>& colours) {
    Picture p;
    p.name = name;
    p.height = int(rows.size());
    p.width = int(rows[0].size());
    for (const std::string& row : rows) {
        for (char c : row) {
            const auto& rgba = colours.at(c);
            p.rgba.insert(p.rgba.end(), rgba.begin(), rgba.end());
        }
    }
    return p;
}

// Pointer to the four RGBA bytes of pixel (x, y) in a row-major, top-down buffer; no bounds check.
// For width 5, pixel (2, 1) starts at byte (1*5 + 2)*4 = 28.
const uint8_t* PixelAt(const Picture& p, int x, int y) {
    return p.rgba.data() + (size_t(y) * p.width + x) * 4;
}

// Packs one RGBA pixel into 0xRRGGBBAA, so the low byte is alpha; the GIF and PNG palette code
// read alpha and colour back out of this layout.
uint32_t Pack(const uint8_t* px) {
    return uint32_t(px[0]) << 24 | uint32_t(px[1]) << 16 | uint32_t(px[2]) << 8 | px[3];
}

} // namespace

// Copies the first three bytes of every four-byte pixel, giving RGB with alpha dropped.
Bytes Picture::Rgb() const {
    Bytes out;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        out.insert(out.end(), rgba.begin() + std::ptrdiff_t(i),
                   rgba.begin() + std::ptrdiff_t(i + 3));
    }
    return out;
}

// Reads only every fourth byte (alpha); an empty picture counts as opaque.
bool Picture::Opaque() const {
    for (size_t i = 3; i < rgba.size(); i += 4) {
        if (rgba[i] != 255) {
            return false;
        }
    }
    return true;
}

// True when each pixel's red, green and blue are equal; alpha is ignored, and an empty picture
// counts as grey.
bool Picture::Grey() const {
    for (size_t i = 0; i < rgba.size(); i += 4) {
        if (rgba[i] != rgba[i + 1] || rgba[i] != rgba[i + 2]) {
            return false;
        }
    }
    return true;
}

// Distinct packed colours in the order first met scanning top-down; this order sets the palette
// index of each colour in the PNG, GIF and BMP encoders. The linear search makes this quadratic in
// the pixel count.
std::vector<uint32_t> Picture::Colours() const {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        uint32_t c = Pack(rgba.data() + i);
        if (std::find(out.begin(), out.end(), c) == out.end()) {
            out.push_back(c);
        }
    }
    return out;
}

Picture AllWhite() {
    return FromGrid("white", {"WWWWW", "WWWWW", "WWWWW", "WWWWW"}, {{'W', {255, 255, 255, 255}}});
}
Picture AllBlack() {
    return FromGrid("black", {"BBBBB", "BBBBB", "BBBBB", "BBBBB"}, {{'B', {0, 0, 0, 255}}});
}

// A 5x4 picture whose second row and middle column are black, with grey and white elsewhere.
Picture Cross() {
    return FromGrid(
        "cross", {"WGBGW", "BBBBB", "WGBGW", "WGBGW"},
        {{'W', {255, 255, 255, 255}}, {'G', {128, 128, 128, 255}}, {'B', {0, 0, 0, 255}}});
}

// Red and green ramps run through alpha 0, 64, 128 and 255, so alpha is partial; GIF and the
// indexed BMP options reject it.
Picture Alpha() {
    return FromGrid("alpha", {"abcdd", "efghh", "iiiii", "zzzzz"},
                    {{'a', {200, 30, 40, 0}},
                     {'b', {200, 30, 40, 64}},
                     {'c', {200, 30, 40, 128}},
                     {'d', {200, 30, 40, 255}},
                     {'e', {20, 180, 60, 255}},
                     {'f', {20, 180, 60, 128}},
                     {'g', {20, 180, 60, 64}},
                     {'h', {20, 180, 60, 0}},
                     {'i', {10, 20, 220, 255}},
                     {'z', {0, 0, 0, 0}}});
}

// Opaque colours with fully transparent holes: what one transparent index can hold.
Picture Holes() {
    // 5x4 picture with three opaque colours and one fully transparent colour, which the GIF
    // encoder can mark as its single transparent index.
    return FromGrid("holes", {"rrzgg", "rzzzg", "bbzbb", "bbbbb"},
                    {{'r', {220, 20, 30, 255}},
                     {'g', {30, 200, 40, 255}},
                     {'b', {20, 40, 210, 255}},
                     {'z', {0, 0, 0, 0}}});
}

// Every named fixture picture, each 5 pixels wide and 4 high.
std::vector<Picture> AllPictures() {
    return {AllWhite(), AllBlack(), Cross(), Alpha(), Holes()};
}

// Red rises across the width and green down the height, each scaled to 0..255; the max with 1
// avoids dividing by zero for a one-pixel width or height. For width 5, x = 2 gives 2*255/4 = 127.
Picture Gradient(int width, int height, bool grey) {
    Picture p;
    p.name = grey ? "grey gradient" : "gradient";
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t r = uint8_t(x * 255 / std::max(width - 1, 1));
            const uint8_t g = grey ? r : uint8_t(y * 255 / std::max(height - 1, 1));
            // The cast wraps (x + y)*4 modulo 256, so blue repeats every 64 steps; the grey form
            // copies red into all three channels.
            const uint8_t b = grey ? r : uint8_t((x + y) * 4);
            p.rgba.insert(p.rgba.end(), {r, g, b, 255});
        }
    }
    return p;
}

// Removes a trailing 0xFF 0xD9 end-of-image marker if present; other bytes are left as they are.
Bytes WithoutJpegEnd(Bytes jpeg) {
    if (jpeg.size() >= 2 && jpeg[jpeg.size() - 2] == 0xFF && jpeg.back() == 0xD9) {
        jpeg.resize(jpeg.size() - 2);
    }
    return jpeg;
}

// Where the entropy-coded data of a JPEG's first scan starts.
std::ptrdiff_t JpegScanStart(const Bytes& jpeg) {
    // Looks for the start-of-scan marker 0xFF 0xDA from byte 2, past the start-of-image marker. If
    // none is found the whole length is returned.
    for (size_t i = 2; i + 3 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            // The two bytes after the marker are a big-endian segment length that counts
            // themselves, so marker at 100 with length 12 puts the data at 100 + 2 + 12 = 114.
            return std::ptrdiff_t(i + 2 + ((size_t(jpeg[i + 2]) << 8) | jpeg[i + 3]));
        }
    }
    return std::ptrdiff_t(jpeg.size());
}

// The frame header stating `count` components.
Bytes WithJpegFrameComponents(Bytes jpeg, uint8_t count) {
    // Finds the first baseline (0xC0) or progressive (0xC2) frame header; it needs nine bytes
    // after the marker to be present.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            // Nine bytes past the marker are the two marker bytes, a two-byte length, one
            // precision byte and two bytes each of height and width, so this is the component
            // count byte.
            jpeg[i + 9] = count;
            break;
        }
    }
    return jpeg;
}

// A marker no decoder knows halfway through the first scan's data.
Bytes WithMarkerInScan(Bytes jpeg) {
    // With no scan found, start equals the size and the midpoint is the end of the buffer.
    const auto start = size_t(JpegScanStart(jpeg));
    // Midpoint of the bytes from the scan start to the end of the buffer, which includes any
    // trailing marker.
    const size_t at = start + (jpeg.size() - start) / 2;
    jpeg[at] = 0xFF;
    jpeg[at + 1] = 0x28;
    return jpeg;
}

// Drops the row padding of the last row stored in a BMP, which is the final row of pixel data.
Bytes WithoutLastRowPadding(Bytes bmp, int width, int bits) {
    // Row holds the bits rounded up to whole bytes; stride rounds the bits up to whole 32-bit
    // words. Width 5 at 24 bits gives 15 and 16, removing 1 byte; at 1 bit it gives 1 and 4,
    // removing 3.
    const size_t row = (size_t(width) * bits + 7) / 8;
    const size_t stride = (size_t(width) * bits + 31) / 32 * 4;
    bmp.resize(bmp.size() - (stride - row));
    return bmp;
}

// Byte-for-byte conversions between Bytes and std::string, with no text encoding applied.
std::string ToString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}
Bytes FromString(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// --- PNG ----------------------------------------------------------------------------------------

namespace {

// Defaults describe 8-bit RGBA without interlace or a background chunk; background, when set,
// points at an RGB triple.
struct PngOptions {
    int colourType = PNG_COLOR_TYPE_RGBA;
    int depth = 8;
    bool interlaced = false;
    const uint8_t* background = nullptr;
};

// libpng output callback: appends each chunk to the Bytes registered as the IO pointer; flushing
// has nothing to do since all output stays in memory.
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void PngFlush(png_structp) {}

// Refuses pictures the colour type cannot hold: colour in a grey type, transparency without an
// alpha channel or palette, or more than 256 colours for a palette.
std::optional<Bytes> EncodePng(const Picture& p, const PngOptions& o) {
    const bool palette = o.colourType == PNG_COLOR_TYPE_PALETTE;
    const bool grey = (o.colourType & PNG_COLOR_MASK_COLOR) == 0;
    const bool alpha = (o.colourType & PNG_COLOR_MASK_ALPHA) != 0;
    const auto colours = p.Colours();
    if ((grey && !p.Grey()) || (!alpha && !palette && !p.Opaque()) ||
        (palette && colours.size() > 256)) {
        return std::nullopt;
    }
    // Neither creation call is checked for failure before use.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    std::vector<std::vector<uint8_t>> rows(size_t(p.height));
    std::vector<png_color> plte;
    std::vector<png_byte> trns;
    // libpng reports errors by jumping back to this point, which then frees the structs and
    // returns no result. The vectors above are declared first so the jump does not skip their
    // construction.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, p.width, p.height, o.depth, o.colourType,
                 o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_16 backgroundColour{};
    if (o.background) {
        backgroundColour.red = o.background[0];
        backgroundColour.green = o.background[1];
        backgroundColour.blue = o.background[2];
        // Grey colour types read the grey field of the background, so it takes the first (red)
        // value.
        backgroundColour.gray = o.background[0];
        png_set_bKGD(png, info, &backgroundColour);
    }
    // Palette entries follow the order from `Colours`, and each entry's tRNS value is that
    // colour's alpha from the packed low byte.
    if (palette) {
        for (uint32_t c : colours) {
            plte.push_back({png_byte(c >> 24), png_byte(c >> 16), png_byte(c >> 8)});
            trns.push_back(png_byte(c));
        }
        png_set_PLTE(png, info, plte.data(), int(plte.size()));
        // A tRNS chunk is written only when some pixel is not fully opaque.
        if (!p.Opaque()) {
            png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
        }
    }
    const int channels = palette ? 1 : (grey ? 1 : 3) + (alpha ? 1 : 0);
    const int sampleBytes = o.depth / 8;
    for (int y = 0; y < p.height; ++y) {
        auto& row = rows[size_t(y)];
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = PixelAt(p, x, y);
            std::vector<uint8_t> samples;
            if (palette) {
                // Index of the pixel's colour in the palette; it fits a byte because more than 256
                // colours were refused above.
                samples.push_back(
                    uint8_t(std::find(colours.begin(), colours.end(), Pack(px)) - colours.begin()));
            } else if (grey) {
                samples.push_back(px[0]);
            } else {
                samples = {px[0], px[1], px[2]};
            }
            if (alpha) {
                samples.push_back(px[3]);
            }
            for (uint8_t s : samples) {
                for (int b = 0; b < sampleBytes; ++b) {
                    row.push_back(s); // 16-bit samples are v * 257
                }
            }
        }
        (void)channels;
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) {
        pointers.push_back(row.data());
    }
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

// Plain 8-bit RGBA with the default options, which accept any picture.
Bytes EncodePngRgba(const Picture& picture) {
    return *EncodePng(picture, {});
}

// Non-interlaced encoding with a caller-chosen colour type, bit depth and optional background;
// returns nullopt on the same refusals as EncodePng.
std::optional<Bytes> EncodePngAs(const Picture& picture, int colourType, int depth,
                                 const uint8_t* background) {
    return EncodePng(picture, {colourType, depth, false, background});
}

// --- JPEG ---------------------------------------------------------------------------------------

namespace {

// Describes one compression: size, samples per pixel and their colour space, quality and scan
// mode. Unset quality and progressive keep the defaults given here.
struct JpegShape {
    int width = 0;
    int height = 0;
    int components = 3;
    J_COLOR_SPACE space = JCS_RGB;
    int quality = 75; // the library's default
    bool progressive = false;
};

// `samples` holds the rows top down, `components` bytes a pixel, no padding.
Bytes CompressJpeg(const JpegShape& shape, const std::vector<uint8_t>& samples) {
    // Errors go to libjpeg's standard error manager, with no recovery in this function.
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    // libjpeg allocates the output buffer and sets its length during compression; the buffer is
    // released with std::free after copying.
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(shape.width);
    info.image_height = JDIMENSION(shape.height);
    info.input_components = shape.components;
    info.in_color_space = shape.space;
    // jpeg_set_defaults picks settings from in_color_space, so it must follow the space, and
    // quality and progression must follow it or be reset.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, shape.quality, TRUE);
    if (shape.progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = size_t(shape.width) * size_t(shape.components);
    for (int y = 0; y < shape.height; ++y) {
        JSAMPROW r = const_cast<uint8_t*>(samples.data() + size_t(y) * rowBytes);
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + length);
    // The buffer from jpeg_mem_dest is malloc-owned, hence std::free after the copy into `out`.
    std::free(buffer);
    return out;
}

} // namespace

// JPEG has no alpha, so transparent pictures are refused; grey output needs equal channels. The
// first one or three RGBA bytes of each pixel become the samples.
std::optional<Bytes> EncodeJpeg(const Picture& p, bool grey, bool progressive) {
    if (!p.Opaque() || (grey && !p.Grey())) {
        return std::nullopt;
    }
    const int components = grey ? 1 : 3;
    std::vector<uint8_t> samples;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = PixelAt(p, x, y);
            samples.insert(samples.end(), px, px + components);
        }
    }
    // Quality 100 keeps losses small, though JPEG still changes some pixels.
    return CompressJpeg(
        {p.width, p.height, components, grey ? JCS_GRAYSCALE : JCS_RGB, 100, progressive}, samples);
}

// A two-by-one picture in four CMYK components at the default quality.
Bytes CmykJpeg() {
    return CompressJpeg({2, 1, 4, JCS_CMYK}, {0, 255, 255, 0, 255, 0, 0, 0});
}

// --- GIF ----------------------------------------------------------------------------------------

namespace {

// giflib output callback: appends to the Bytes passed as user data and reports all bytes written.
int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

} // namespace

// GIF stores only on/off transparency, so every alpha must be 0 or 255, and at most 255 distinct
// colours are accepted.
std::optional<Bytes> EncodeGif(const Picture& p, bool interlaced) {
    const auto colours = p.Colours();
    for (uint32_t c : colours) {
        if ((c & 0xFF) != 0 && (c & 0xFF) != 255) {
            return std::nullopt;
        }
    }
    if (colours.size() > 255) {
        return std::nullopt;
    }
    // The table always has 256 entries; entries past the picture's colours stay zero.
    std::vector<GifColorType> table(256);
    int transparent = NO_TRANSPARENT_COLOR;
    for (size_t i = 0; i < colours.size(); ++i) {
        table[i] = {GifByteType(colours[i] >> 24), GifByteType(colours[i] >> 16),
                    GifByteType(colours[i] >> 8)};
        // The transparent index is the last colour found with alpha 0.
        if ((colours[i] & 0xFF) == 0) {
            transparent = int(i);
        }
    }
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    ColorMapObject* map = GifMakeMapObject(256, table.data());
    // Asks for the GIF89 version, which has graphics control extensions, the block used for
    // transparency.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, p.width, p.height, 8, 0, map);
    // A graphics control extension holding the transparent index is written only when a fully
    // transparent colour exists.
    if (transparent != NO_TRANSPARENT_COLOR) {
        GraphicsControlBlock control{};
        control.TransparentColor = transparent;
        GifByteType extension[4];
        size_t length = EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension);
    }
    EGifPutImageDesc(gif, 0, 0, p.width, p.height, interlaced, nullptr);
    std::vector<int> order;
    // Interlaced GIF stores rows in four passes: every 8th from 0, every 8th from 4, every 4th
    // from 2, then every 2nd from 1. For height 4 the order is 0, 2, 1, 3.
    if (interlaced) {
        const int starts[] = {0, 4, 2, 1};
        const int steps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int y = starts[pass]; y < p.height; y += steps[pass]) {
                order.push_back(y);
            }
        }
    } else {
        for (int y = 0; y < p.height; ++y) {
            order.push_back(y);
        }
    }
    std::vector<GifPixelType> line(size_t(p.width));
    // Each row becomes palette indices in `Colours` order and is written in the order built above.
    for (int y : order) {
        for (int x = 0; x < p.width; ++x) {
            line[size_t(x)] =
                GifPixelType(std::find(colours.begin(), colours.end(), Pack(PixelAt(p, x, y))) -
                             colours.begin());
        }
        EGifPutLine(gif, line.data(), p.width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// --- TIFF ---------------------------------------------------------------------------------------

std::optional<Bytes> EncodeTiff(const Picture& p, bool withAlpha) {
    if (!withAlpha && !p.Opaque()) {
        return std::nullopt;
    }
    // libtiff writes to a file path, so the picture goes through a temporary file that is read
    // back and removed; the counter gives each call in the process its own name.
    static int serial = 0;
    const auto file = std::filesystem::temp_directory_path() /
                      ("fixture" + std::to_string(++serial) + (withAlpha ? "a" : "") + ".tif");
    TIFF* tiff = TIFFOpen(file.c_str(), withAlpha ? "w" : "wb"); // "wb": big-endian
    if (!tiff) {
        return std::nullopt;
    }
    const int channels = withAlpha ? 4 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(p.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(p.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Two rows a strip, so a 4-row picture is stored as two strips.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(2));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, withAlpha ? COMPRESSION_LZW : COMPRESSION_NONE);
    if (withAlpha) {
        // Marks the fourth sample as unassociated alpha, meaning colours are stored without being
        // premultiplied.
        uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    std::vector<uint8_t> row;
    for (int y = 0; y < p.height; ++y) {
        row.clear();
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = PixelAt(p, x, y);
            // Copies three or four bytes of each RGBA pixel, so the RGB form drops alpha.
            row.insert(row.end(), px, px + channels);
        }
        TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
    }
    TIFFClose(tiff);
    // readFile returns text, which FromString turns back into bytes.
    Bytes out = FromString(zr::test::readFile(file));
    std::filesystem::remove(file);
    return out;
}

// Opaque pictures only; grey output needs equal channels and keeps one sample a pixel. The file is
// written, read back and removed like the strip form.
std::optional<Bytes> EncodeTiledTiff(const Picture& p, int tileWidth, int tileLength, bool grey) {
    if (!p.Opaque() || (grey && !p.Grey())) {
        return std::nullopt;
    }
    static int serial = 0;
    const auto file =
        std::filesystem::temp_directory_path() / ("tiled" + std::to_string(++serial) + ".tif");
    TIFF* tiff = TIFFOpen(file.c_str(), "w");
    if (!tiff) {
        return std::nullopt;
    }
    const int channels = grey ? 1 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(p.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(p.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(tileWidth));
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(tileLength));
    // Each tile is whole, the part past the picture's edge zero.
    std::vector<uint8_t> tile(size_t(tileWidth) * tileLength * channels);
    // Tiles run left to right within each band, top band first; for a 5x4 picture and 16x16 tiles
    // there is one tile whose first 5 columns of the first 4 rows hold pixels.
    for (int top = 0; top < p.height; top += tileLength) {
        for (int left = 0; left < p.width; left += tileWidth) {
            // Zeroing before each tile clears pixels left from the tile before it in the parts
            // past the picture's edge.
            std::fill(tile.begin(), tile.end(), 0);
            for (int y = top; y < std::min(p.height, top + tileLength); ++y) {
                for (int x = left; x < std::min(p.width, left + tileWidth); ++x) {
                    std::memcpy(&tile[(size_t(y - top) * tileWidth + (x - left)) * channels],
                                PixelAt(p, x, y), size_t(channels));
                }
            }
            // The library finds the tile holding (left, top) and writes the whole tile buffer.
            TIFFWriteTile(tiff, tile.data(), uint32_t(left), uint32_t(top), 0, 0);
        }
    }
    TIFFClose(tiff);
    Bytes out = FromString(zr::test::readFile(file));
    std::filesystem::remove(file);
    return out;
}

// --- BMP ----------------------------------------------------------------------------------------

namespace {

// Palette index of each pixel, row-major top-down, in the colour order passed in.
std::vector<uint8_t> Indices(const Picture& p, const std::vector<uint32_t>& colours) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        out.push_back(uint8_t(std::find(colours.begin(), colours.end(), Pack(p.rgba.data() + i)) -
                              colours.begin()));
    }
    return out;
}

// One row of run-length data: the first three pixels as an absolute run, the rest as runs.
void RunLengthRow(Bytes& out, const uint8_t* idx, int width, bool four) {
    int x = 0;
    // In BMP run-length data a 0 then a count below 3 is an escape, so an absolute run needs at
    // least 3 pixels and narrower rows use encoded runs only.
    if (width >= 3) {
        out.push_back(0);
        out.push_back(3);
        if (four) {
            out.push_back(uint8_t(idx[0] << 4 | idx[1]));
            // Four-bit indices pack two a byte with the first in the high nibble; three indices
            // take two bytes, already the even length absolute runs need.
            out.push_back(uint8_t(idx[2] << 4));
        } else {
            // Three 8-bit indices are padded with one zero so the run ends on a two-byte boundary.
            out.insert(out.end(), {idx[0], idx[1], idx[2], 0});
        }
        x = 3;
    }
    while (x < width) {
        int run = 1;
        // Counts equal neighbours, at most 255 since the count is one byte.
        while (x + run < width && idx[x + run] == idx[x] && run < 255) {
            ++run;
        }
        out.push_back(uint8_t(run));
        // In four-bit runs the byte's two nibbles alternate, so the index goes in both to repeat
        // one colour.
        out.push_back(four ? uint8_t(idx[x] << 4 | idx[x]) : idx[x]);
        x += run;
    }
    // 0, 0 ends the row.
    out.push_back(0);
    out.push_back(0);
}

} // namespace

std::optional<Bytes> EncodeBmp(const Picture& p, const BmpOptions& o) {
    // Bit depths of 8 or less store palette indices. Alpha is kept when compression is 6 or a
    // 32-bit bit-field file has a header of at least 56 bytes, room for an alpha mask.
    const bool indexed = o.bits <= 8;
    const bool alphaMask =
        o.compression == 6 || (o.bits == 32 && o.compression == 3 && o.headerBytes >= 56);
    const auto colours = p.Colours();
    // Indexed forms need opacity and at most 2^bits colours, so 16 for 4-bit; direct forms need
    // opacity unless alpha is kept.
    if ((indexed && (!p.Opaque() || colours.size() > (size_t(1) << o.bits))) ||
        (!indexed && !alphaMask && !p.Opaque())) {
        return std::nullopt;
    }
    // Masks are 5-6-5 for 16 bits and alpha, red, green, blue bytes from high to low for 32 bits;
    // they are written only for compression 3 or 6.
    uint32_t masks[4] = {0, 0, 0, 0};
    if (o.bits == 16) {
        masks[0] = 0xF800;
        masks[1] = 0x07E0;
        masks[2] = 0x001F;
    } else if (o.bits == 32) {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
        masks[3] = 0xFF000000;
    }
    const bool bitFields = o.compression == 3 || o.compression == 6;
    const int maskCount = o.compression == 6 ? 4 : 3;
    // Masks go after the header when it is too short to hold them: header 40 with compression 3
    // needs 52, so three masks follow it; header 56 holds them inside.
    const bool masksOutside = bitFields && o.headerBytes < 40 + 4 * maskCount;
    // The 12-byte core header uses three-byte palette entries; the longer headers use four.
    const int paletteEntry = o.headerBytes == 12 ? 3 : 4;
    const int paletteCount = indexed ? int(colours.size()) : 0;

    Bytes data;
    const std::vector<uint8_t> idx = indexed ? Indices(p, colours) : std::vector<uint8_t>{};
    // Run-length rows are always written bottom-up, whatever topDown says, and 0, 1 marks the end
    // of the bitmap.
    if (o.compression == 1 || o.compression == 2) {
        for (int r = p.height - 1; r >= 0; --r) {
            RunLengthRow(data, idx.data() + size_t(r) * p.width, p.width, o.compression == 2);
        }
        data.push_back(0);
        data.push_back(1);
    } else {
        for (int i = 0; i < p.height; ++i) {
            // Uncompressed rows are stored bottom-up unless topDown is set.
            const int y = o.topDown ? i : p.height - 1 - i;
            Bytes row;
            uint32_t acc = 0;
            int accBits = 0;
            for (int x = 0; x < p.width; ++x) {
                const uint8_t* px = PixelAt(p, x, y);
                if (indexed) {
                    // Indices build up high bits first and a byte is flushed at eight bits, so two
                    // four-bit indices 1, 2 give 0x12.
                    acc = acc << o.bits | idx[size_t(y) * p.width + x];
                    accBits += o.bits;
                    if (accBits == 8) {
                        row.push_back(uint8_t(acc));
                        acc = 0;
                        accBits = 0;
                    }
                } else if (o.bits == 24) {
                    row.insert(row.end(), {px[2], px[1], px[0]});
                } else if (o.bits == 16) {
                    // White is 0xFFFF in 5-6-5 and 0x7FFF in 5-5-5, where the top bit is unused.
                    uint32_t v = bitFields ? (px[0] >> 3) << 11 | (px[1] >> 2) << 5 | px[2] >> 3
                                           : (px[0] >> 3) << 10 | (px[1] >> 3) << 5 | px[2] >> 3;
                    Put(row, v, 2);
                } else {
                    // Put writes low byte first, so this comes out as blue, green, red, alpha;
                    // alpha is 0 unless the alpha mask is in use.
                    Put(row,
                        uint32_t(px[2]) | uint32_t(px[1]) << 8 | uint32_t(px[0]) << 16 |
                            uint32_t(alphaMask ? px[3] : 0) << 24,
                        4);
                }
            }
            // A final partial byte is shifted up so its pixels sit in the high bits: width 5 at 1
            // bit leaves 5 bits, shifted left by 3.
            if (accBits > 0) {
                row.push_back(uint8_t(acc << (8 - accBits)));
            }
            // Pads every row to a multiple of four bytes; width 5 at 24 bits grows from 15 to 16.
            while (row.size() % 4) {
                row.push_back(0);
            }
            data.insert(data.end(), row.begin(), row.end());
        }
    }

    Bytes header;
    // The 12-byte core header holds only 16-bit width, height, planes and bit count, with no
    // compression or palette-count fields.
    if (o.headerBytes == 12) {
        Put(header, 12, 4);
        Put(header, uint32_t(p.width), 2);
        Put(header, uint32_t(p.height), 2);
        Put(header, 1, 2);
        Put(header, uint32_t(o.bits), 2);
    } else {
        Put(header, uint32_t(o.headerBytes), 4);
        Put(header, uint32_t(p.width), 4);
        // A negative height marks top-down rows; the cast stores it in two's complement.
        Put(header, uint32_t(o.topDown ? -p.height : p.height), 4);
        Put(header, 1, 2);
        Put(header, uint32_t(o.bits), 2);
        Put(header, uint32_t(o.compression), 4);
        // Size of the pixel data, padding or run-length bytes included.
        Put(header, uint32_t(data.size()), 4);
        // The two resolution fields, followed by the palette count and a zero important-colour
        // count.
        Put(header, 2835, 4);
        Put(header, 2835, 4);
        Put(header, uint32_t(paletteCount), 4);
        Put(header, 0, 4);
        // Writes masks until the header size is reached, so a 52-byte header takes three and a
        // 56-byte or longer one all four.
        if (bitFields && !masksOutside) {
            for (int i = 0; i < 4 && header.size() < size_t(o.headerBytes); ++i) {
                Put(header, masks[i], 4);
            }
        }
        // Pads a longer header with zeros up to its stated size, or trims masks that overran it.
        header.resize(size_t(o.headerBytes), 0);
    }
    if (masksOutside) {
        for (int i = 0; i < maskCount; ++i) {
            Put(header, masks[i], 4);
        }
    }
    // Palette entries are stored blue, green, red, plus a zero byte for four-byte entries.
    for (int i = 0; i < paletteCount; ++i) {
        const uint32_t c = colours[size_t(i)];
        header.insert(header.end(), {uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)});
        if (paletteEntry == 4) {
            header.push_back(0);
        }
    }
    // The 14-byte file header: signature, total size, a zero reserved field and the offset of the
    // pixel data. A 5x4 24-bit picture with a 40-byte header gives offset 54 and size 54 + 64 =
    // 118.
    Bytes file = {'B', 'M'};
    Put(file, uint32_t(14 + header.size() + data.size()), 4);
    Put(file, 0, 4);
    Put(file, uint32_t(14 + header.size()), 4);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// --- The table ----------------------------------------------------------------------------------

namespace {

// Expected pixels for lossless formats: the picture's own RGBA.
Bytes Same(const Picture& p) {
    return p.rgba;
}

// 16-bit pixels keep 5 (or 6) bits a channel.
Bytes Quantized(const Picture& p, int greenBits) {
    // Keeps the top bits of each colour channel and scales back to 0..255, leaving alpha: 200 at 5
    // bits is 200>>3 = 25, then 25*255/31 = 205.
    Bytes out = p.rgba;
    auto q = [](uint8_t v, int bits) {
        const int max = (1 << bits) - 1;
        return uint8_t((v >> (8 - bits)) * 255 / max);
    };
    for (size_t i = 0; i < out.size(); i += 4) {
        out[i] = q(out[i], 5);
        out[i + 1] = q(out[i + 1], greenBits);
        out[i + 2] = q(out[i + 2], 5);
    }
    return out;
}

// The options are copied into the encoder, so each table entry keeps its own settings.
Variant Png(const std::string& name, PngOptions o) {
    return {name, [o](const Picture& p) { return EncodePng(p, o); }, Same, 0};
}

// Only 16-bit BMPs lose bits, so only they expect quantised pixels.
Variant Bmp(const std::string& name, BmpOptions o) {
    std::function<Bytes(const Picture&)> expect = Same;
    if (o.bits == 16) {
        // Bit-field 16-bit files use the 5-6-5 layout, with six green bits; the others are 5-5-5.
        const int green = o.compression == 3 ? 6 : 5;
        expect = [green](const Picture& p) { return Quantized(p, green); };
    }
    return {name, [o](const Picture& p) { return EncodeBmp(p, o); }, expect, 0};
}

} // namespace

// Every encoding setting tested, each with the pixels a correct decoder should produce. The BMP
// values read as header bytes, bits a pixel, compression and top-down, as their names show.
std::vector<Variant> AllVariants() {
    std::vector<Variant> v = {
        Png("png rgba", {PNG_COLOR_TYPE_RGBA, 8, false}),
        Png("png rgb", {PNG_COLOR_TYPE_RGB, 8, false}),
        Png("png rgb 16-bit interlaced", {PNG_COLOR_TYPE_RGB, 16, true}),
        Png("png rgba 16-bit", {PNG_COLOR_TYPE_RGBA, 16, false}),
        Png("png grey", {PNG_COLOR_TYPE_GRAY, 8, false}),
        Png("png grey alpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false}),
        Png("png palette with transparency", {PNG_COLOR_TYPE_PALETTE, 8, true}),
        {"jpeg colour", [](const Picture& p) { return EncodeJpeg(p, false, false); }, Same, 6},
        {"jpeg grey", [](const Picture& p) { return EncodeJpeg(p, true, false); }, Same, 6},
        {"jpeg progressive", [](const Picture& p) { return EncodeJpeg(p, false, true); }, Same, 6},
        {"gif", [](const Picture& p) { return EncodeGif(p, false); }, Same, 0},
        {"gif interlaced", [](const Picture& p) { return EncodeGif(p, true); }, Same, 0},
        {"tiff rgb big-endian", [](const Picture& p) { return EncodeTiff(p, false); }, Same, 0},
        // The library hands out premultiplied colours; undoing that loses low bits.
        {"tiff rgba lzw", [](const Picture& p) { return EncodeTiff(p, true); }, Same, 4},
        {"tiff rgb tiled 16x16", [](const Picture& p) { return EncodeTiledTiff(p, 16, 16, false); },
         Same, 0},
        {"tiff grey tiled 32x48", [](const Picture& p) { return EncodeTiledTiff(p, 32, 48, true); },
         Same, 0},
        Bmp("bmp core header 24-bit", {12, 24, 0, false}),
        Bmp("bmp core header 8-bit", {12, 8, 0, false}),
        Bmp("bmp 24-bit", {40, 24, 0, false}),
        Bmp("bmp 24-bit top-down", {40, 24, 0, true}),
        Bmp("bmp 8-bit", {40, 8, 0, false}),
        Bmp("bmp 4-bit", {40, 4, 0, false}),
        Bmp("bmp 1-bit", {40, 1, 0, false}),
        Bmp("bmp 8-bit run-length", {40, 8, 1, false}),
        Bmp("bmp 4-bit run-length", {40, 4, 2, false}),
        Bmp("bmp 16-bit 5-5-5", {40, 16, 0, false}),
        Bmp("bmp 16-bit 5-6-5 fields", {40, 16, 3, false}),
        Bmp("bmp 32-bit", {40, 32, 0, false}),
        Bmp("bmp 32-bit alpha fields", {40, 32, 6, false}),
        Bmp("bmp v2 header 32-bit fields", {52, 32, 3, true}),
        Bmp("bmp v3 header 32-bit alpha", {56, 32, 3, false}),
        Bmp("bmp two-dimensional header 8-bit", {64, 8, 0, false}),
        Bmp("bmp v4 header 32-bit alpha", {108, 32, 3, false}),
        Bmp("bmp v5 header 32-bit alpha", {124, 32, 3, true}),
        Bmp("bmp v5 header 24-bit", {124, 24, 0, false}),
    };
    return v;
}

} // namespace zr::media_test

namespace zr::media_test {
// Wraps caller bytes without checks; `rgba` must hold width*height*4 bytes for PixelAt and the
// encoders to stay in range.
Picture Make(int width, int height, const Bytes& rgba) {
    Picture p;
    p.name = "made";
    p.width = width;
    p.height = height;
    p.rgba = rgba;
    return p;
}
} // namespace zr::media_test
