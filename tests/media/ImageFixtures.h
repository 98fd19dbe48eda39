#pragma once

// Small pictures and writers that encode them in every format and variant the loader reads,
// made with the image libraries or by hand, so no opaque binary is committed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zr::media_test {

using Bytes = std::vector<uint8_t>;

// Straight RGBA, rows top to bottom.
struct Picture {
    std::string name;
    int width = 0;
    int height = 0;
    Bytes rgba;
    bool Opaque() const;
    // Red, green and blue of every pixel.
    Bytes Rgb() const;
    bool Grey() const;
    // Distinct colours (RGBA), in first-seen order.
    std::vector<uint32_t> Colours() const;
};

Picture AllWhite();
Picture AllBlack();
// A black cross on white whose edges are grey (anti-aliased).
Picture Cross();
// Red, green and blue with alpha 0, 64, 128, 255 across, and a fully transparent row.
Picture Alpha();
// Opaque colours with fully transparent holes.
Picture Holes();
// A picture from rows of RGBA pixels.
Picture Make(int width, int height, const Bytes& rgba);
std::vector<Picture> AllPictures();
// Smooth opaque colours (or greys) over several JPEG blocks and TIFF tiles.
Picture Gradient(int width, int height, bool grey);

struct Variant {
    std::string name;
    // The encoded file, or nothing when the variant cannot hold the picture.
    std::function<std::optional<Bytes>(const Picture&)> encode;
    // What the loader must give back (the picture itself unless the format quantizes).
    std::function<Bytes(const Picture&)> expect;
    int tolerance = 0; // per channel
};

std::vector<Variant> AllVariants();

// BMP writers by hand.
struct BmpOptions {
    int headerBytes = 40; // 12, 40, 52, 56, 64, 108, 124
    int bits = 24;        // 1, 4, 8, 16, 24, 32
    int compression = 0;  // 0, 1 (RLE8), 2 (RLE4), 3 (bit fields), 6 (with alpha)
    bool topDown = false;
};
std::optional<Bytes> EncodeBmp(const Picture& picture, const BmpOptions& options);

Bytes EncodePngRgba(const Picture& picture);
// colourType and depth as in the PNG header; a background colour (red, green, blue) adds bKGD.
std::optional<Bytes> EncodePngAs(const Picture& picture, int colourType, int depth,
                                 const uint8_t* background = nullptr);
std::optional<Bytes> EncodeJpeg(const Picture& picture, bool grey, bool progressive);
// A two-pixel JPEG coded in CMYK, which the readers refuse.
Bytes CmykJpeg();
std::optional<Bytes> EncodeGif(const Picture& picture, bool interlaced);
std::optional<Bytes> EncodeTiff(const Picture& picture, bool withAlpha);
// Uncompressed tiles of the given size, each written whole as the library's copying tool does;
// `grey` keeps one channel.
std::optional<Bytes> EncodeTiledTiff(const Picture& picture, int tileWidth, int tileLength,
                                     bool grey);

// Files as some writers leave them, which the formats' own tools still read whole: a JPEG
// without its end-of-image marker; a BMP without its last row's padding.
Bytes WithoutJpegEnd(Bytes jpeg);
Bytes WithoutLastRowPadding(Bytes bmp, int width, int bits);

// JPEG damage: where the entropy-coded data of the first scan starts (cut there, the file is its
// headers alone), a frame header stating `count` components, and a marker no decoder knows
// halfway through the first scan's data.
std::ptrdiff_t JpegScanStart(const Bytes& jpeg);
Bytes WithJpegFrameComponents(Bytes jpeg, uint8_t count);
Bytes WithMarkerInScan(Bytes jpeg);

std::string ToString(const Bytes& bytes);
Bytes FromString(const std::string& text);

} // namespace zr::media_test
