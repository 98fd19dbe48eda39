/*
 * Loads BMP and JPEG files, or JPEG bytes in memory, through the media layer's decoders into
 * 24-bit CZR_Image pixels, and writes JPEG or BMP byte streams that ZR_FileSaveAtomically saves
 * whole. Every decode path ends in LoadRgb, which either hands the decoded buffer to the image or
 * copies three bytes per pixel out of it. JPEG encoding runs libjpeg into a memory buffer owned by
 * a Compressor, and library errors become a false result through a longjmp back into RunCompress.
 * The quality last passed to any CZR_JpegImage::SetQuality is kept in one module-wide value, and
 * ZR_SaveJpeg uses that value.
 */
#include "media/ZR_BmpImage.h"

#include "foundation/ZR_Files.h"
#include "platform/media/StillImage.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <vector>

namespace {

// Shared by every CZR_JpegImage and by ZR_SaveJpeg. It starts equal to the per-object default of
// 80 and changes only through SetQuality.
int processQuality = 80;

// Takes the decoded buffer over when it already holds red, green, blue; otherwise copies.
bool LoadRgb(zr::media::StillImage& still, CZR_Image* image) {
    if (still.channels == 3) {
        return image->Create(still.width, still.height, 24, still.pixels.release(), false);
    }
    if (!image->Create(still.width, still.height, 24, nullptr, false)) {
        return false;
    }
    // For a 4-channel buffer, pixel i starts at byte 4*i, and its first three bytes go to byte 3*i
    // of the image. Any further channels are dropped.
    const size_t count = size_t(still.width) * still.height;
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(image->pixels + i * 3, still.pixels.get() + i * size_t(still.channels), 3);
    }
    return true;
}

// Appends the low bytes of value, least significant first, which is the byte order BMP fields use.
// For example, 54 over 4 bytes gives 36 00 00 00.
void PutLE(std::vector<unsigned char>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

// The library keeps only a pointer to manager. Because manager is the first member, that pointer
// also addresses the whole struct, and CompressFailed relies on this to reach jump.
struct CompressErrors {
    jpeg_error_mgr manager{};
    jmp_buf jump{};
};

// Installed as error_exit. Instead of ending the process, it jumps back to the setjmp in
// RunCompress, which then returns false.
[[noreturn]] void CompressFailed(j_common_ptr info) {
    longjmp(reinterpret_cast<CompressErrors*>(info->err)->jump, 1);
}
// Drops the library's warning and trace messages.
void Quiet(j_common_ptr, int) {}

class Compressor {
public:
    Compressor() {
        std::memset(&info, 0, sizeof info);
        // libjpeg needs the error manager in place before jpeg_create_compress is called, so it is
        // wired here, ahead of RunCompress.
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = CompressFailed;
        errors.manager.emit_message = Quiet;
    }
    // Runs both after success and after a longjmp out of RunCompress, so the library state and the
    // output buffer are released on either path. jpeg_mem_dest allocates the buffer, which is why
    // it is released with free.
    ~Compressor() {
        jpeg_destroy_compress(&info);
        std::free(buffer);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    jpeg_compress_struct info;
    CompressErrors errors;
    unsigned char* buffer = nullptr; // grown by the library
    unsigned long length = 0;
};

bool RunCompress(Compressor* c, int width, int height, const unsigned char* rgb, int quality) {
    // setjmp returns 0 on the first pass. A longjmp from CompressFailed brings control back here
    // with 1.
    if (setjmp(c->errors.jump)) {
        return false;
    }
    jpeg_create_compress(&c->info);
    // The library allocates and grows c->buffer itself, and it writes the final stream length to
    // c->length when compression finishes.
    jpeg_mem_dest(&c->info, &c->buffer, &c->length);
    c->info.image_width = JDIMENSION(width);
    c->info.image_height = JDIMENSION(height);
    c->info.input_components = 3;
    c->info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c->info);
    jpeg_set_quality(&c->info, quality, TRUE);
    jpeg_start_compress(&c->info, TRUE);
    // Rows are fed one at a time, top row first. Each row is width*3 bytes with no padding, so in
    // a 10-pixel-wide image row 2 starts at byte 60.
    while (c->info.next_scanline < c->info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(c->info.next_scanline) * width * 3);
        jpeg_write_scanlines(&c->info, &row, 1);
    }
    jpeg_finish_compress(&c->info);
    return true;
}

// The JPEG stream of RGB pixels.
bool CompressRgb(int width, int height, const unsigned char* rgb, int quality,
                 std::vector<unsigned char>* out) {
    if (!rgb || !zr::media::ImageSizeAllowed(width, height)) {
        return false;
    }
    Compressor c;
    if (!RunCompress(&c, width, height, rgb, quality)) {
        return false;
    }
    // The bytes must be copied out here, because the destructor of c frees the buffer when this
    // function returns.
    out->assign(c.buffer, c.buffer + c.length);
    return true;
}

} // namespace

CZR_BmpImage::~CZR_BmpImage() {
    Clear();
}

void CZR_BmpImage::Clear() {
    CZR_Image::Clear();
    width = 0;
    height = 0;
    bitsPerPixel = 0;
}

bool CZR_BmpImage::Load(const char* path) {
    zr::media::FileBytes bytes;
    zr::media::StillImage still;
    if (!path || !zr::media::ReadImageFileBytes(path, &bytes) ||
        !zr::media::DecodeBmp(bytes, &still)) {
        return false;
    }
    return LoadRgb(still, this);
}

bool CZR_JpegImage::Load(const char* path) {
    zr::media::StillImage still;
    return path && zr::media::LoadJpegFile(path, &still, /*rgb=*/true) && LoadRgb(still, this);
}

bool CZR_JpegImage::LoadFromMemory(const unsigned char* data, int length) {
    zr::media::StillImage still;
    if (!data || length <= 0 ||
        !zr::media::DecodeJpeg({data, size_t(length)}, &still, /*rgb=*/true)) {
        return false;
    }
    return LoadRgb(still, this);
}

void CZR_JpegImage::SetQuality(int value) {
    // Also stores the value into the module-wide quality, so every later ZR_SaveJpeg call uses it.
    // For example, SetQuality(130) stores 100 in both places.
    quality = std::clamp(value, 0, 100);
    processQuality = quality;
}

bool CZR_JpegImage::Compress(int w, int h, const unsigned char* rgbPixels) {
    std::vector<unsigned char> stream;
    if (!CompressRgb(w, h, rgbPixels, quality, &stream)) {
        return false;
    }
    // From here on, pixels holds compressed bytes rather than image pixels. size and
    // compressedSize both give the stream length.
    delete[] pixels;
    pixels = new unsigned char[stream.size()];
    std::memcpy(pixels, stream.data(), stream.size());
    size = int32_t(stream.size());
    compressedSize = size;
    return true;
}

bool ZR_SaveJpeg(int width, int height, const unsigned char* rgbPixels, const char* path) {
    std::vector<unsigned char> stream;
    return path && CompressRgb(width, height, rgbPixels, processQuality, &stream) &&
           ZR_FileSaveAtomically(CZR_Path(path), stream.data(), stream.size(), nullptr, true);
}

// Scans byte by byte for the FF D8 start marker and the FF D9 end marker. A later start marker
// replaces the candidate, so FF D8 … FF D8 … FF D9 returns the second start. An end marker seen
// before any start is stepped over. A start at offset 10 with an end marker at offset 40 gives
// streamLength 32, counting both end bytes. Null data, or a length of 0 or less, returns null.
const unsigned char* ZR_FindJpegStream(const unsigned char* data, int length, int* streamLength) {
    if (!data) {
        return nullptr;
    }
    const unsigned char* candidate = nullptr;
    int i = 0;
    while (i < length) {
        if (data[i] == 0xFF && i + 1 < length && data[i + 1] == 0xD8) {
            candidate = data + i;
            i += 2;
        } else if (data[i] == 0xFF && i + 1 < length && data[i + 1] == 0xD9) {
            if (candidate) {
                if (streamLength) {
                    *streamLength = int(data + i + 2 - candidate);
                }
                return candidate;
            }
            i += 2;
        } else {
            ++i;
        }
    }
    return nullptr;
}

bool ZR_SaveBmp(int width, int height, int bitsPerPixel, const unsigned char* pixels,
                const char* path, const unsigned char* palette, int paletteCount) {
    // When paletteCount is above 0, palette must hold 4*paletteCount bytes. An 8-bit file may also
    // be written with no palette at all.
    if (!path || !pixels || (bitsPerPixel != 8 && bitsPerPixel != 24) ||
        !zr::media::ImageSizeAllowed(width, height) || paletteCount < 0 || paletteCount > 256 ||
        (paletteCount > 0 && !palette)) {
        return false;
    }
    const size_t pixelBytes = size_t(bitsPerPixel / 8);
    const size_t rowBytes = size_t(width) * pixelBytes;
    // Rows are padded to a multiple of four bytes. At width 5, a 24-bit row is 15 + 1 bytes and an
    // 8-bit row is 5 + 3 bytes.
    const size_t padding = (4 - rowBytes % 4) % 4;
    std::vector<unsigned char> out;
    out.reserve(54 + 4 * size_t(paletteCount) + (rowBytes + padding) * height);
    // 14 bytes of file header plus 40 bytes of info header make 54. The size field and both
    // reserved words are written as zero, and pixel data starts right after the palette.
    out.push_back('B');
    out.push_back('M');
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    PutLE(out, uint32_t(54 + 4 * paletteCount), 4);
    PutLE(out, 40, 4);
    PutLE(out, uint32_t(width), 4);
    PutLE(out, uint32_t(height), 4);
    PutLE(out, 1, 2);
    PutLE(out, uint32_t(bitsPerPixel), 2);
    // Compression, image size, resolutions, colours used and important: all 0.
    out.insert(out.end(), 24, 0);
    if (paletteCount > 0) {
        out.insert(out.end(), palette, palette + 4 * paletteCount);
    }
    // The height is written positive, which stores rows bottom-up, so the last source row is
    // written first.
    for (int y = height - 1; y >= 0; --y) {
        const unsigned char* row = pixels + y * rowBytes;
        if (pixelBytes == 1) {
            out.insert(out.end(), row, row + rowBytes);
        } else {
            for (int x = 0; x < width; ++x) {
                // The source pixels are red, green, blue, while BMP stores each pixel as blue,
                // green, red.
                out.push_back(row[x * 3 + 2]);
                out.push_back(row[x * 3 + 1]);
                out.push_back(row[x * 3]);
            }
        }
        out.insert(out.end(), padding, 0);
    }
    return ZR_FileSaveAtomically(CZR_Path(path), out.data(), out.size(), nullptr, true);
}

// The GWorld is converted into a CZR_Image first and then saved as 24-bit with no palette.
bool ZR_SaveGWorldAsBmp(GWorldPtr world, const char* path) {
    CZR_Image image;
    return image.FromGWorld(&world) &&
           ZR_SaveBmp(image.width, image.height, 24, image.pixels, path, nullptr, 0);
}
