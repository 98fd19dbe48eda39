/*
 * Reads and writes uncompressed 8-bit and 24-bit BMP images, keeping pixels as separate byte
 * planes, one per colour. Multi-byte header fields go through bmp_read_u16/u32 and
 * bmp_write_u16/u32, whose byte order follows the file-wide swapFlag: true, the default, means
 * least significant byte first. bmp_read reads both headers, checks size and format, reads the
 * rows into new[] arrays and hands them to the caller to free. The writers build the whole file in
 * an ostringstream and save it in one call. The readers and writers return true on failure and
 * print their messages to standard output.
 */
#include "media/ZR_BmpFile.h"

#include "foundation/ZR_Files.h"
#include "platform/media/StillImage.h"

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// Shared by every reader and writer, so changing it changes the byte order of all later fields.
bool swapFlag = true;
// Compared in file order whatever swapFlag is: 'B' is 66 and 'M' 77, so 66 x 256 + 77 = 16973.
constexpr uint16_t kMagic = 16973; // "BM" read as first byte x 256 + second byte

void Lines(std::initializer_list<const char*> lines) {
    // Each string goes out on its own line.
    for (const char* line : lines) {
        std::cout << line << '\n';
    }
}

// Opens `path` for reading, or reports it with the given first line.
bool OpenInput(const char* path, std::ifstream& in) {
    // A null path opens nothing and returns false.
    if (path) {
        in.open(path, std::ios::binary);
    }
    return path && in.is_open();
}

bool SaveStream(const char* path, const std::ostringstream& out) {
    // The whole file is handed over at once; a null path fails without saving.
    const std::string bytes = out.str();
    return path && ZR_FileSaveAtomically(CZR_Path(path), bytes.data(), bytes.size(), nullptr, true);
}

void ReadFailed(const char* what) {
    std::cout << '\n';
    Lines({"BMP_READ: Fatal error!", what});
}

struct Planes {
    // Owns the planes while they are read, so an early return frees them. bmp_read releases them
    // to the caller only on success.
    std::unique_ptr<unsigned char[]> red, green, blue;
};

} // namespace

bool bmp_swap_flag_get() {
    return swapFlag;
}
void bmp_swap_flag_set(bool swap) {
    swapFlag = swap;
}

bool bmp_read_u16(std::istream& in, uint16_t* value) {
    unsigned char b[2];
    if (!in.read(reinterpret_cast<char*>(b), 2)) {
        // True means the read failed, and `value` is then left untouched. With swapFlag set, bytes
        // 34 12 give 0x1234; with it clear, 0x3412.
        return true;
    }
    *value = swapFlag ? uint16_t(b[0] | b[1] << 8) : uint16_t(b[0] << 8 | b[1]);
    return false;
}

bool bmp_read_u32(std::istream& in, uint32_t* value) {
    uint16_t first = 0;
    uint16_t second = 0;
    // Two 16-bit halves, each read in swapFlag's order. With the flag set the first half is the
    // low one, so bytes 78 56 34 12 give 0x12345678.
    if (bmp_read_u16(in, &first) || bmp_read_u16(in, &second)) {
        return true;
    }
    *value = swapFlag ? uint32_t(first) | uint32_t(second) << 16 : uint32_t(first) << 16 | second;
    return false;
}

bool bmp_read_s32(std::istream& in, int32_t* value) {
    uint32_t u = 0;
    if (bmp_read_u32(in, &u)) {
        return true;
    }
    *value = int32_t(u);
    return false;
}

void bmp_write_u16(std::ostream& out, uint16_t value) {
    // With swapFlag set the low byte goes first, mirroring bmp_read_u16.
    const char b[2] = {char(value & 0xFF), char(value >> 8)};
    out.put(swapFlag ? b[0] : b[1]);
    out.put(swapFlag ? b[1] : b[0]);
}

void bmp_write_u32(std::ostream& out, uint32_t value) {
    bmp_write_u16(out, uint16_t(swapFlag ? value & 0xFFFF : value >> 16));
    bmp_write_u16(out, uint16_t(swapFlag ? value >> 16 : value & 0xFFFF));
}

void bmp_write_s32(std::ostream& out, int32_t value) {
    bmp_write_u32(out, uint32_t(value));
}

bool bmp_header1_read(std::istream& in, uint16_t* type, uint32_t* size, uint16_t* reserved1,
                      uint16_t* reserved2, uint32_t* offset) {
    unsigned char magic[2];
    if (!in.read(reinterpret_cast<char*>(magic), 2)) {
        return true;
    }
    *type = uint16_t(magic[0] << 8 | magic[1]);
    return bmp_read_u32(in, size) || bmp_read_u16(in, reserved1) || bmp_read_u16(in, reserved2) ||
           bmp_read_u32(in, offset);
}

bool bmp_header2_read(std::istream& in, uint32_t* headerSize, int32_t* width, int32_t* height,
                      uint16_t* planes, uint16_t* bitsPerPixel, uint32_t* compression,
                      uint32_t* imageSize, uint32_t* horizontalResolution,
                      uint32_t* verticalResolution, uint32_t* coloursUsed,
                      uint32_t* coloursImportant) {
    // Fields in file order after the 14-byte file header; the || chain stops at the first failed
    // read and yields true.
    return bmp_read_u32(in, headerSize) || bmp_read_s32(in, width) || bmp_read_s32(in, height) ||
           bmp_read_u16(in, planes) || bmp_read_u16(in, bitsPerPixel) ||
           bmp_read_u32(in, compression) || bmp_read_u32(in, imageSize) ||
           bmp_read_u32(in, horizontalResolution) || bmp_read_u32(in, verticalResolution) ||
           bmp_read_u32(in, coloursUsed) || bmp_read_u32(in, coloursImportant);
}

bool bmp_palette_read(std::istream& in, uint32_t count, unsigned char* blue, unsigned char* green,
                      unsigned char* red, unsigned char* alpha) {
    // Each palette entry is four bytes, stored blue, green, red and a fourth byte kept in `alpha`.
    // Entry i of each plane gets its byte.
    unsigned char* planes[4] = {blue, green, red, alpha};
    const char* names = "BGRA";
    for (uint32_t i = 0; i < count; ++i) {
        for (int c = 0; c < 4; ++c) {
            char byte = 0;
            if (!in.get(byte)) {
                std::cout << '\n'
                          << "BMP_PALETTE_READ: Fatal error!\n"
                          << "  Failed reading " << names[c] << " for palette color " << i << ".\n";
                return true;
            }
            planes[c][i] = static_cast<unsigned char>(byte);
        }
    }
    return false;
}

namespace {

// Reads a row's padding; a missing byte ends reading early with a warning, not an error.
bool ReadPadding(std::istream& in, int count, int32_t row, const char* who, bool* stop) {
    // The result is false on every path; whether reading should stop comes back through `stop`.
    for (int k = 0; k < count; ++k) {
        char byte = 0;
        if (!in.get(byte)) {
            std::cout << '\n'
                      << who << " - Warning!\n"
                      << "  Failed while reading padding character " << k << '\n'
                      << "  of total " << count << " characters\n"
                      << "  at the end of line " << row << '\n'
                      << '\n'
                      << "  This is a minor error.\n";
            *stop = true;
            return false;
        }
    }
    return false;
}

} // namespace

bool bmp_08_data_read(std::istream& in, int32_t width, int32_t height, unsigned char* plane) {
    // A negative height still means |height| rows, stored in the order they are read.
    const int32_t rows = height < 0 ? -height : height;
    // Rows are padded to a multiple of four bytes: width 5 needs 3 padding bytes, width 8 none.
    const int padding = int((4 - width % 4) % 4);
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            char byte = 0;
            if (!in.get(byte)) {
                std::cout << '\n'
                          << "BMP_08_DATA_READ: Fatal error!\n"
                          << "  Failed reading R for pixel (" << x << "," << y << ").\n";
                return true;
            }
            // Pixel (x, y) goes at y x width + x in the plane.
            plane[size_t(y) * width + x] = static_cast<unsigned char>(byte);
        }
        bool stop = false;
        // A short padding read ends reading with success; rows not reached keep the zeros
        // bmp_read's arrays start with.
        ReadPadding(in, padding, y, "BMP_08_DATA_READ", &stop);
        if (stop) {
            return false;
        }
    }
    return false;
}

bool bmp_24_data_read(std::istream& in, int32_t width, int32_t height, unsigned char* red,
                      unsigned char* green, unsigned char* blue) {
    const int32_t rows = height < 0 ? -height : height;
    // A 24-bit row is 3 x width bytes, and its padding to a multiple of four equals width % 4.
    // Width 5 gives 15 bytes and 1 padding byte; width 6 gives 18 and 2.
    const int padding = int(width % 4);
    // Pixel bytes are stored blue, green, red, so the planes are listed in that order.
    unsigned char* planes[3] = {blue, green, red};
    const char* names = "BGR";
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                char byte = 0;
                if (!in.get(byte)) {
                    std::cout << '\n'
                              << "BMP_24_DATA_READ: Fatal error!\n"
                              << "  Failed reading " << names[c] << " for pixel (" << x << "," << y
                              << ").\n";
                    return true;
                }
                planes[c][size_t(y) * width + x] = static_cast<unsigned char>(byte);
            }
        }
        bool stop = false;
        ReadPadding(in, padding, y, "BMP_24_DATA_READ", &stop);
        if (stop) {
            return false;
        }
    }
    return false;
}

bool bmp_read(const char* path, int32_t* width, int32_t* height, unsigned char** red,
              unsigned char** green, unsigned char** blue) {
    std::ifstream in;
    if (!OpenInput(path, in)) {
        std::cout << '\n';
        Lines({"BMP_READ - Fatal error!", "  Could not open the input file."});
        return true;
    }
    uint16_t type = 0, reserved1 = 0, reserved2 = 0, planes = 0, bits = 0;
    uint32_t fileSize = 0, offset = 0, headerSize = 0, compression = 0, imageSize = 0, xres = 0,
             yres = 0, used = 0, important = 0;
    int32_t w = 0, h = 0;
    // Each failing step prints its lines and returns true without writing any output pointer.
    if (bmp_header1_read(in, &type, &fileSize, &reserved1, &reserved2, &offset)) {
        ReadFailed("  BMP_HEADER1_READ failed.");
        return true;
    }
    if (type != kMagic) {
        std::cout << '\n'
                  << "BMP_READ: Fatal error!\n"
                  << "  The file's internal magic number is not \"BM\".\n"
                  << "  with the numeric value " << kMagic << '\n'
                  << '\n'
                  << "  Instead, it is \"" << char(type >> 8) << char(type & 0xFF) << "\".\n"
                  << "  with the numeric value " << type << '\n'
                  << '\n'
                  << "  (Perhaps you need to reverse the byte swapping option!)\n";
        return true;
    }
    if (bmp_header2_read(in, &headerSize, &w, &h, &planes, &bits, &compression, &imageSize, &xres,
                         &yres, &used, &important)) {
        ReadFailed("  BMP_HEADER2_READ failed.");
        return true;
    }
    // The row count is taken as int64_t, so negating the lowest int32_t height cannot overflow
    // before the size check.
    const int64_t rows = h < 0 ? -int64_t(h) : int64_t(h);
    if (!zr::media::ImageSizeAllowed(w, rows)) {
        ReadFailed("  The image size is out of range.");
        return true;
    }
    // Compressed images and info headers shorter than 40 bytes are refused before any pixel is
    // read.
    if (compression != 0 || headerSize < 40) {
        ReadFailed("  Only uncompressed files with a 40-byte or larger header are read.");
        return true;
    }
    if (used != 0) {
        // Palettes of more than 256 entries are refused before four vectors are sized from `used`.
        if (used > 256) {
            ReadFailed("  BMP_PALETTE_READ failed.");
            return true;
        }
        // The palette starts after the 14-byte file header and the info header, which may be
        // longer than 40 bytes.
        in.seekg(std::streamoff(14 + headerSize));
        std::vector<unsigned char> b(used), g(used), r(used), a(used);
        if (bmp_palette_read(in, used, b.data(), g.data(), r.data(), a.data())) {
            ReadFailed("  BMP_PALETTE_READ failed.");
            return true;
        }
    }
    // The pixels start at the data offset, whatever header and palette stand in front.
    in.seekg(std::streamoff(offset != 0 ? offset : 14 + headerSize + 4 * used));
    // Bytes per plane; make_unique value-initialises the arrays, so they start as zeros.
    const size_t count = size_t(w) * size_t(rows);
    Planes out;
    // For 8 bits one plane of indices is made and the same pointer goes out as red, green and
    // blue. The caller must free it once, as bmp_read_and_release does.
    if (bits == 8) {
        out.red = std::make_unique<unsigned char[]>(count);
        if (bmp_08_data_read(in, w, h, out.red.get())) {
            ReadFailed("  BMP_08_DATA_READ failed.");
            return true;
        }
        *red = *green = *blue = out.red.release();
    } else if (bits == 24) {
        // For 24 bits three separate arrays are made, each to be freed with delete[].
        out.red = std::make_unique<unsigned char[]>(count);
        out.green = std::make_unique<unsigned char[]>(count);
        out.blue = std::make_unique<unsigned char[]>(count);
        if (bmp_24_data_read(in, w, h, out.red.get(), out.green.get(), out.blue.get())) {
            ReadFailed("  BMP_24_DATA_READ failed.");
            return true;
        }
        *red = out.red.release();
        *green = out.green.release();
        *blue = out.blue.release();
    } else {
        // Every depth other than 8 or 24 is refused.
        std::cout << '\n'
                  << "BMP_READ: Fatal error!\n"
                  << "  Unrecognized value of BITSPERPIXEL = " << bits << '\n';
        return true;
    }
    *width = w;
    *height = h;
    return false;
}

bool bmp_read_and_release(const char* path) {
    int32_t w = 0, h = 0;
    unsigned char *r = nullptr, *g = nullptr, *b = nullptr;
    if (bmp_read(path, &w, &h, &r, &g, &b)) {
        return true;
    }
    // Equal pointers mean the 8-bit case, where one array stands behind all three.
    if (g != r) {
        delete[] g;
        delete[] b;
    }
    delete[] r;
    return false;
}

namespace {

void WriteHeaders(std::ostream& out, int32_t width, int32_t height, uint16_t bits,
                  uint32_t rowBytes, uint32_t paletteBytes) {
    // Rows as an unsigned count for the size field; the signed height itself is written below,
    // keeping its sign.
    const uint32_t rows = uint32_t(height < 0 ? -int64_t(height) : height);
    out.write("BM", 2);
    // 54 is the 14-byte file header plus the 40-byte info header. Example: 24 bits at 200 x 200
    // gives rows of 600 bytes, and 600 x 200 + 54 = 120054 bytes.
    bmp_write_u32(out, rowBytes * rows + 54 + paletteBytes);
    bmp_write_u16(out, 0);
    bmp_write_u16(out, 0);
    bmp_write_u32(out, 54 + paletteBytes);
    bmp_write_u32(out, 40);
    bmp_write_s32(out, width);
    bmp_write_s32(out, height);
    bmp_write_u16(out, 1);
    bmp_write_u16(out, bits);
    // Compression, image size and the two resolutions, all written as 0.
    for (int i = 0; i < 4; ++i) {
        bmp_write_u32(out, 0);
    }
    // Colours used: 1024 palette bytes give 256 entries, none gives 0; colours important is 0.
    bmp_write_u32(out, paletteBytes / 4);
    bmp_write_u32(out, 0);
}

// Returns true so a writer can report failure in one statement.
bool WriteFailed(const char* who) {
    std::cout << '\n'
              << who << " - Fatal error!\n"
              << "  Could not open the output file.\n";
    return true;
}

bool SizeUsable(int32_t width, int32_t height) {
    // The size check uses |height| rows, as the readers do.
    return zr::media::ImageSizeAllowed(width, height < 0 ? -int64_t(height) : int64_t(height));
}

} // namespace

bool bmp_24_write(const char* path, int32_t width, int32_t height, const unsigned char* red,
                  const unsigned char* green, const unsigned char* blue) {
    if (!SizeUsable(width, height) || !red || !green || !blue) {
        return WriteFailed("BMP_24_WRITE");
    }
    std::ostringstream out;
    // The same padding rule as bmp_24_data_read: 3 x width + width % 4 is a multiple of four.
    const uint32_t padding = uint32_t(width % 4);
    WriteHeaders(out, width, height, 24, uint32_t(width) * 3 + padding, 0);
    const int32_t rows = height < 0 ? -height : height;
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // The planes hold rows in the caller's order, width bytes each.
            const size_t i = size_t(y) * width + x;
            out.put(char(blue[i]));
            out.put(char(green[i]));
            out.put(char(red[i]));
        }
        for (uint32_t k = 0; k < padding; ++k) {
            out.put(0);
        }
    }
    // Nothing reaches the path until the whole image is built; only the save can fail here.
    return SaveStream(path, out) ? false : WriteFailed("BMP_24_WRITE");
}

bool bmp_08_write(const char* path, int32_t width, int32_t height, const unsigned char* indices) {
    if (!SizeUsable(width, height) || !indices) {
        return WriteFailed("BMP_08_WRITE");
    }
    std::ostringstream out;
    const uint32_t padding = uint32_t((4 - width % 4) % 4);
    // The 8-bit file carries a 256-entry palette, 1024 bytes, between the headers and the pixels.
    WriteHeaders(out, width, height, 8, uint32_t(width) + padding, 1024);
    // Entry i is grey level i with a zero fourth byte, so each index shows as the matching grey.
    for (int i = 0; i < 256; ++i) {
        const char grey = char(i);
        out.put(grey);
        out.put(grey);
        out.put(grey);
        out.put(0);
    }
    const int32_t rows = height < 0 ? -height : height;
    for (int32_t y = 0; y < rows; ++y) {
        // Each row of indices goes out whole, then zero bytes up to a multiple of four.
        out.write(reinterpret_cast<const char*>(indices + size_t(y) * width), width);
        for (uint32_t k = 0; k < padding; ++k) {
            out.put(0);
        }
    }
    return SaveStream(path, out) ? false : WriteFailed("BMP_08_WRITE");
}

void bmp_print_file_header(uint16_t type, uint32_t size, uint16_t reserved1, uint16_t reserved2,
                           uint32_t offset) {
    std::cout << '\n'
              << "  Contents of BMP file header:\n"
              << '\n'
              << "    FILETYPE =     " << type << '\n'
              << "    FILESIZE =     " << size << '\n'
              << "    RESERVED1 =    " << reserved1 << '\n'
              << "    RESERVED2 =    " << reserved2 << '\n'
              << "    BITMAPOFFSET = " << offset << '\n';
}

void bmp_print_info_header(uint32_t headerSize, int32_t width, int32_t height, uint16_t planes,
                           uint16_t bitsPerPixel, uint32_t compression, uint32_t imageSize,
                           uint32_t horizontalResolution, uint32_t verticalResolution,
                           uint32_t coloursUsed, uint32_t coloursImportant) {
    std::cout << '\n'
              << "  Contents of BMP file bitmap header:\n"
              << '\n'
              << "    SIZE =            " << headerSize << '\n'
              << "    WIDTH =           " << width << '\n'
              << "    HEIGHT =          " << height << '\n'
              << "    PLANES =          " << planes << '\n'
              << "    BITSPERPIXEL =    " << bitsPerPixel << '\n'
              << "    COMPRESSION =     " << compression << '\n'
              << "    SIZEOFBITMAP =    " << imageSize << '\n'
              << "    HORZRESOLUTION =  " << horizontalResolution << '\n'
              << "    VERTRESOLUTION =  " << verticalResolution << '\n'
              << "    COLORSUSED =      " << coloursUsed << '\n'
              << "    COLORSIMPORTANT = " << coloursImportant << '\n';
}

void bmp_print_palette(uint32_t count, const unsigned char* blue, const unsigned char* green,
                       const unsigned char* red, const unsigned char* alpha) {
    std::cout << '\n' << "  Palette information from BMP file:\n" << '\n';
    // Zero entries print a note instead of the table.
    if (count == 0) {
        std::cout << "    There are NO colors defined for the palette.\n";
        return;
    }
    std::cout << " Color    Blue   Green     Red   Trans\n" << '\n';
    for (uint32_t i = 0; i < count; ++i) {
        // One row per entry: its number and four bytes, right-aligned in columns of six.
        std::cout << std::setw(6) << i << "  " << std::setw(6) << int(blue[i]) << "  "
                  << std::setw(6) << int(green[i]) << "  " << std::setw(6) << int(red[i]) << "  "
                  << std::setw(6) << int(alpha[i]) << '\n';
    }
}

bool bmp_print_file(const char* path) {
    std::ifstream in;
    if (!OpenInput(path, in)) {
        std::cout << '\n'
                  << "BMP_PRINT_TEST - Fatal error!\n"
                  << "  Could not open the input file.\n";
        return true;
    }
    auto failed = [](const char* what) {
        std::cout << '\n' << "BMP_PRINT_TEST: Fatal error!\n" << what << '\n';
        return true;
    };
    std::cout << '\n'
              << "BMP_PRINT_TEST:\n"
              << "  Contents of BMP file \"" << path << "\"\n";
    uint16_t type = 0, reserved1 = 0, reserved2 = 0, planes = 0, bits = 0;
    uint32_t fileSize = 0, offset = 0, headerSize = 0, compression = 0, imageSize = 0, xres = 0,
             yres = 0, used = 0, important = 0;
    int32_t w = 0, h = 0;
    // Each header is printed as soon as it is read, so a failure in the second still leaves the
    // first on screen.
    if (bmp_header1_read(in, &type, &fileSize, &reserved1, &reserved2, &offset)) {
        return failed("  BMP_HEADER1_READ failed.");
    }
    bmp_print_file_header(type, fileSize, reserved1, reserved2, offset);
    if (bmp_header2_read(in, &headerSize, &w, &h, &planes, &bits, &compression, &imageSize, &xres,
                         &yres, &used, &important)) {
        return failed("  BMP_HEADER2_READ failed.");
    }
    bmp_print_info_header(headerSize, w, h, planes, bits, compression, imageSize, xres, yres, used,
                          important);
    // The same 256-entry cap as bmp_read; here the palette is read right after the info header,
    // with no seek.
    if (used > 256) {
        return failed("  BMP_PALETTE_READ failed.");
    }
    std::vector<unsigned char> b(used), g(used), r(used), a(used);
    if (bmp_palette_read(in, used, b.data(), g.data(), r.data(), a.data())) {
        return failed("  BMP_PALETTE_READ failed.");
    }
    bmp_print_palette(used, b.data(), g.data(), r.data(), a.data());
    // The whole image is then read through bmp_read and freed, so pixel errors are reported too;
    // the result is that read's.
    return bmp_read_and_release(path);
}

bool bmp_24_write_sample(const char* path) {
    constexpr int32_t side = 200;
    // 200 is a multiple of four, so the rows carry no padding.
    std::vector<unsigned char> r(side * side), g(side * side), b(side * side);
    for (int32_t i = 0; i < side; ++i) {
        for (int32_t j = 0; j < side; ++j) {
            const size_t k = size_t(i) * side + j;
            // Diagonals split three regions: j <= side - i is red, the rest is blue where j >= i
            // and green otherwise. Example: row 150, column 100 is above 200 - 150 = 50 and below
            // 150, so it is green.
            const int colour = j <= side - i ? 0 : j >= i ? 2 : 1;
            r[k] = colour == 0 ? 255 : 0;
            g[k] = colour == 1 ? 255 : 0;
            b[k] = colour == 2 ? 255 : 0;
        }
    }
    if (bmp_24_write(path, side, side, r.data(), g.data(), b.data())) {
        std::cout << '\n'
                  << "BMP_24_WRITE_TEST - Fatal error!\n"
                  << "  The test failed.\n";
        return true;
    }
    return false;
}

bool bmp_08_write_sample(const char* path) {
    // 255 is not a multiple of four, so each row gets one padding byte.
    constexpr int32_t side = 255;
    std::vector<unsigned char> indices(side * side);
    for (int32_t row = 0; row < side; ++row) {
        for (int32_t j = 0; j < side; ++j) {
            // Index j % (row + 1) cycles through 0..row along each row: row 0 is all 0, row 3 runs
            // 0, 1, 2, 3, 0 and on.
            indices[size_t(row) * side + j] = static_cast<unsigned char>(j % (row + 1));
        }
    }
    if (bmp_08_write(path, side, side, indices.data())) {
        std::cout << '\n'
                  << "BMP_08_WRITE_TEST - Fatal error!\n"
                  << "  The test failed.\n";
        return true;
    }
    return false;
}
