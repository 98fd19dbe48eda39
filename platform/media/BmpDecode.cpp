/*
 * Decodes a BMP file held in memory into a StillImage of four bytes a pixel, red, green, blue,
 * then alpha. ReadHeader checks the file and info headers, works out the channel masks, where the
 * palette sits and where the pixel data starts, and refuses any pair of depth and compression not
 * read here. DecodeBmp then allocates the image and hands it to ReadRunLength for RLE8 and RLE4,
 * or to ReadUncompressed for the rest. Both read the palette through ReadPalette and place each
 * row through RowOf, and the caller's image is replaced only when every step succeeded.
 */
#include "platform/media/StillImage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>

namespace zr::media {

namespace {

// Values of the info header's compression field that this decoder reads; 3 and 4 mean something
// else in two-dimensional headers, which ReadHeader refuses.
constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;
// The file header's size; the info header starts right after it, and its first four bytes give its
// own size.
constexpr size_t kFileHeaderBytes = 14;

// Little-endian reads; callers keep at + 1 (at + 3 for U32) inside the span.
uint32_t U16(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
}
uint32_t U32(std::span<const uint8_t> b, size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    // shift is the mask's lowest set bit and max is its field's largest value: 0x7C00 gives shift
    // 10 and max 31.
    explicit Channel(uint32_t m = 0) : mask(m) {
        if (m != 0) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    // Scales the field to 0..255: under 0x7C00 a field of 16 gives 16 * 255 / 31 = 131; a zero
    // mask always gives 0.
    uint8_t From(uint32_t value) const {
        return max == 0 ? 0 : uint8_t(((value & mask) >> shift) * 255 / max);
    }
};

// What ReadHeader learns; offsets count from the file's first byte, and the masks are set only for
// 16- and 32-bit pixels.
struct BmpHeader {
    int64_t width = 0;
    int64_t height = 0; // always positive here
    bool topDown = false;
    uint32_t bits = 0;
    uint32_t compression = kRgb;
    uint32_t coloursUsed = 0;
    size_t paletteAt = 0;
    size_t paletteEntryBytes = 4;
    size_t dataAt = 0;
    Channel red, green, blue, alpha;
};

// Fills *h and returns whether the file is one this decoder reads; the first 18 bytes must hold
// the data offset (at 10) and the info header's size (at 14).
bool ReadHeader(std::span<const uint8_t> bytes, BmpHeader* h) {
    if (bytes.size() < kFileHeaderBytes + 4) {
        return false;
    }
    const uint32_t dataOffset = U32(bytes, 10);
    const uint32_t infoBytes = U32(bytes, kFileHeaderBytes);
    const size_t info = kFileHeaderBytes;
    // The whole info header must lie inside the bytes, so every read made within infoBytes of it
    // stays in range.
    if (infoBytes < 12 || infoBytes > bytes.size() - kFileHeaderBytes) {
        return false;
    }
    int64_t height = 0;
    // A 12-byte core header holds 16-bit unsigned width and height, and its palette entries are 3
    // bytes each.
    if (infoBytes == 12) {
        h->width = U16(bytes, info + 4);
        height = U16(bytes, info + 6);
        h->bits = U16(bytes, info + 10);
        h->paletteEntryBytes = 3;
    } else {
        if (infoBytes < 16) {
            return false;
        }
        // Larger headers hold signed 32-bit sizes, where a negative height means rows stored top
        // down; fields the header is too short to hold keep their defaults.
        h->width = int32_t(U32(bytes, info + 4));
        height = int32_t(U32(bytes, info + 8));
        h->bits = U16(bytes, info + 14);
        h->compression = infoBytes >= 20 ? U32(bytes, info + 16) : kRgb;
        h->coloursUsed = infoBytes >= 36 ? U32(bytes, info + 32) : 0;
        // The two-dimensional headers give 3 and 4 other meanings (Huffman, 24-bit runs).
        bool twoDimensional = infoBytes == 16 || infoBytes == 64;
        if (twoDimensional && (h->compression == 3 || h->compression == 4)) {
            return false;
        }
    }
    if (height == INT32_MIN) {
        return false;
    }
    h->topDown = height < 0;
    h->height = height < 0 ? -height : height;
    if (!ImageSizeAllowed(h->width, h->height)) {
        return false;
    }
    // Masks sit inside a header of at least 40 bytes plus 4 a mask, from offset 40; otherwise they
    // follow the header and maskBytes moves the palette past them. A 40-byte header with
    // kBitFields reads its masks at 54 and its palette at 66.
    size_t masksAt = info + infoBytes;
    size_t maskBytes = 0;
    if (h->compression == kBitFields || h->compression == kAlphaBitFields) {
        if (h->bits != 16 && h->bits != 32) {
            return false;
        }
        size_t count = h->compression == kAlphaBitFields ? 4 : 3;
        if (infoBytes >= 40 + 4 * count) {
            masksAt = info + 40;
        } else {
            maskBytes = 4 * count;
        }
        if (masksAt + 4 * count > bytes.size()) {
            return false;
        }
        h->red = Channel(U32(bytes, masksAt));
        h->green = Channel(U32(bytes, masksAt + 4));
        h->blue = Channel(U32(bytes, masksAt + 8));
        // A header of 56 bytes or more carries an alpha mask at offset 52 even when only three
        // masks are in use.
        if (count == 4 || infoBytes >= 56) {
            h->alpha = Channel(U32(bytes, count == 4 ? masksAt + 12 : info + 52));
        }
    } else if (h->bits == 16) {
        h->red = Channel(0x7C00);
        h->green = Channel(0x03E0);
        h->blue = Channel(0x001F);
    } else if (h->bits == 32) {
        h->red = Channel(0xFF0000);
        h->green = Channel(0xFF00);
        h->blue = Channel(0xFF);
    }
    h->paletteAt = info + infoBytes + maskBytes;
    // A zero data offset falls back to paletteAt; the pixel data must start inside the bytes.
    h->dataAt = dataOffset != 0 ? dataOffset : h->paletteAt;
    if (h->dataAt >= bytes.size()) {
        return false;
    }
    // Only these pairs are read: RLE8 only at 8 bits, RLE4 only at 4, and masks only at 16 and 32
    // (four masks not at 24).
    switch (h->bits) {
    case 1:
    case 4:
    case 8:
        return h->compression == kRgb || (h->compression == kRle8 && h->bits == 8) ||
               (h->compression == kRle4 && h->bits == 4);
    case 16:
    case 24:
    case 32:
        return h->compression == kRgb || h->compression == kBitFields ||
               (h->compression == kAlphaBitFields && h->bits != 24);
    default:
        return false;
    }
}

using Palette = std::array<std::array<uint8_t, 3>, 256>;

// Takes 2^bits entries, or fewer when coloursUsed says so, stored blue first and turned red first.
// Entries past the bytes and beyond the count stay black, and depths above 8 get an all-black
// palette they never use.
Palette ReadPalette(std::span<const uint8_t> bytes, const BmpHeader& h) {
    Palette palette{};
    if (h.bits > 8) {
        return palette;
    }
    size_t count = size_t(1) << h.bits;
    if (h.coloursUsed != 0 && h.coloursUsed < count) {
        count = h.coloursUsed;
    }
    for (size_t i = 0; i < count; ++i) {
        size_t at = h.paletteAt + i * h.paletteEntryBytes;
        if (at + 3 > bytes.size()) {
            break;
        }
        palette[i] = {bytes[at + 2], bytes[at + 1], bytes[at]};
    }
    return palette;
}

// Bottom-up files store the last row first: at height 10, stored row 0 lands in image row 9.
uint8_t* RowOf(StillImage* out, const BmpHeader& h, int64_t fileRow) {
    int64_t row = h.topDown ? fileRow : h.height - 1 - fileRow;
    return out->pixels.get() + size_t(row) * size_t(h.width) * 4;
}

void PutIndex(uint8_t* pixel, const Palette& palette, unsigned index) {
    pixel[0] = palette[index][0];
    pixel[1] = palette[index][1];
    pixel[2] = palette[index][2];
    pixel[3] = 255;
}

bool ReadUncompressed(std::span<const uint8_t> bytes, const BmpHeader& h, StillImage* out) {
    // Rows are padded to whole 4-byte words: width 3 at 24 bits takes 72 bits, so 12 bytes a row,
    // of which the last row needs only 9.
    const int64_t stride = (h.width * h.bits + 31) / 32 * 4;
    // Writers may leave out the last row's padding, which holds no pixels.
    const int64_t lastRow = (h.width * h.bits + 7) / 8;
    // With those numbers, height 2 needs 12 + 9 = 21 bytes from dataAt.
    if (stride * (h.height - 1) + lastRow > int64_t(bytes.size() - h.dataAt)) {
        return false;
    }
    const Palette palette = ReadPalette(bytes, h);
    bool anyAlpha = false;
    for (int64_t r = 0; r < h.height; ++r) {
        const uint8_t* src = bytes.data() + h.dataAt + size_t(r * stride);
        uint8_t* dst = RowOf(out, h, r);
        for (int64_t x = 0; x < h.width; ++x, dst += 4) {
            switch (h.bits) {
            case 1:
                // Indices are packed from the high bits: at 1 bit pixel 0 is bit 7, and at 4 bits
                // the high nibble comes first.
                PutIndex(dst, palette, (src[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
                PutIndex(dst, palette, (src[x / 2] >> (x % 2 ? 0 : 4)) & 15);
                break;
            case 8:
                PutIndex(dst, palette, src[x]);
                break;
            // Stored blue, green, red.
            case 24:
                dst[0] = src[x * 3 + 2];
                dst[1] = src[x * 3 + 1];
                dst[2] = src[x * 3];
                dst[3] = 255;
                break;
            default: {
                // A little-endian pixel value, split apart by the channel masks.
                uint32_t v = h.bits == 16 ? uint32_t(src[x * 2]) | uint32_t(src[x * 2 + 1]) << 8
                                          : uint32_t(src[x * 4]) | uint32_t(src[x * 4 + 1]) << 8 |
                                                uint32_t(src[x * 4 + 2]) << 16 |
                                                uint32_t(src[x * 4 + 3]) << 24;
                dst[0] = h.red.From(v);
                dst[1] = h.green.From(v);
                dst[2] = h.blue.From(v);
                dst[3] = h.alpha.mask ? h.alpha.From(v) : 255;
                anyAlpha = anyAlpha || dst[3] != 0;
            }
            }
        }
    }
    // Writers that declare an alpha mask but leave it zero mean an opaque picture.
    if (h.alpha.mask && !anyAlpha) {
        for (size_t i = 3; i < out->Size(); i += 4) {
            out->pixels[i] = 255;
        }
    }
    return true;
}

// Copies the first `pattern` bytes at `to` over the rest of its `total` bytes, doubling what is
// copied each time: a run costs a few copies however long it is.
void RepeatPattern(uint8_t* to, size_t pattern, size_t total) {
    // With pattern 8 and total 40, copies of 8, 16 and 8 bytes fill 16, 32 and then 40 bytes; a
    // total no larger than the pattern copies nothing.
    for (size_t done = std::min(pattern, total); done < total; done *= 2) {
        std::memcpy(to + done, to, std::min(done, total - done));
    }
}

// Run-length coded rows, bottom up; pixels the runs skip stay transparent. Runs and literal
// pixels past the row's end are dropped. Each command costs one clipped copy into its row, so the
// work is linear in the bytes read plus the pixels written.
bool ReadRunLength(std::span<const uint8_t> bytes, const BmpHeader& h, StillImage* out) {
    // Run-length rows are read bottom up only; a top-down header is refused.
    if (h.topDown) {
        return false;
    }
    const Palette palette = ReadPalette(bytes, h);
    // Each palette colour as a ready four-byte pixel, so every pixel written is one copy.
    std::array<std::array<uint8_t, 4>, 256> colours{};
    for (size_t i = 0; i < colours.size(); ++i) {
        colours[i] = {palette[i][0], palette[i][1], palette[i][2], 255};
    }
    const bool four = h.compression == kRle4;
    size_t at = h.dataAt;
    int64_t x = 0;
    int64_t y = 0;
    // The pixels of the current row a command of `count` pixels reaches, from x on.
    auto room = [&](unsigned count) -> size_t {
        return x >= h.width ? 0 : size_t(std::min<int64_t>(count, h.width - x));
    };
    // Running out of commands before the last row fails; an end of line or a move that takes y
    // past the last row ends reading as success.
    while (y < h.height) {
        if (at + 2 > bytes.size()) {
            return false;
        }
        const unsigned count = bytes[at];
        const unsigned value = bytes[at + 1];
        at += 2;
        if (count > 0) {
            // One index repeated, or two alternating from the high nibble on.
            if (const size_t n = room(count)) {
                uint8_t* to = RowOf(out, h, y) + x * 4;
                // The first two pixels form the 8-byte pattern RepeatPattern spreads; in RLE8 both
                // are the same colour.
                std::memcpy(to, colours[four ? value >> 4 : value].data(), 4);
                if (n > 1) {
                    std::memcpy(to + 4, colours[four ? value & 15 : value].data(), 4);
                }
                RepeatPattern(to, 8, n * 4);
            }
            // x moves on by the full count even past the row's end, so later commands on that row
            // clip to nothing.
            x += count;
            continue;
        }
        // Escapes: 0 ends the row, 1 ends the picture, and 2 moves x and y on by the next two
        // bytes.
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (at + 2 > bytes.size()) {
                return false;
            }
            x += bytes[at];
            y += bytes[at + 1];
            at += 2;
        } else {
            // `value` literal indices, padded to a whole number of 16-bit words.
            const size_t dataBytes = four ? (value + 1) / 2 : value;
            // RLE4 with 5 indices uses 3 bytes, padded to 4.
            const size_t padded = (dataBytes + 1) & ~size_t(1);
            if (at + padded > bytes.size()) {
                return false;
            }
            if (const size_t n = room(value)) {
                const uint8_t* from = bytes.data() + at;
                uint8_t* to = RowOf(out, h, y) + x * 4;
                for (size_t i = 0; i < n; ++i, to += 4) {
                    const unsigned index =
                        four ? (i % 2 ? from[i / 2] & 15 : from[i / 2] >> 4) : from[i];
                    std::memcpy(to, colours[index].data(), 4);
                }
            }
            x += value;
            at += padded;
        }
    }
    return true;
}

} // namespace

// On any failure *out keeps what it held; the decoded image is moved in only once everything
// succeeded.
bool DecodeBmp(std::span<const uint8_t> bytes, StillImage* out) {
    if (SniffImageFormat(bytes) != ImageFormat::Bmp) {
        return false;
    }
    BmpHeader header;
    if (!ReadHeader(bytes, &header)) {
        return false;
    }
    StillImage image;
    image.Allocate(int(header.width), int(header.height), 4);
    const bool runLength = header.compression == kRle8 || header.compression == kRle4;
    // Run-length pictures start transparent; every other picture sets every pixel.
    if (runLength) {
        std::memset(image.pixels.get(), 0, image.Size());
    }
    if (!(runLength ? ReadRunLength(bytes, header, &image)
                    : ReadUncompressed(bytes, header, &image))) {
        return false;
    }
    UpdateOpacity(&image);
    *out = std::move(image);
    return true;
}

} // namespace zr::media
