/*
 * Decodes PNG streams held in memory with libpng and writes RGB or palette PNGs through it. libpng
 * reports errors through Fail, which jumps back to the setjmp in RunDecode or RunEncode. The
 * results live in a DecodeJob or EncodeJob owned by the caller, and PngRead or PngWrite frees the
 * libpng structures in the caller's frame on either outcome. Decode converts every accepted file
 * to 8-bit RGB or RGBA before handing the rows to the base image. ZR_SavePng collects the encoded
 * bytes in memory before saving them in one go.
 */
#include "media/ZR_PngImage.h"

#include "foundation/ZR_Files.h"
#include "platform/media/StillImage.h"

#include <csetjmp>
#include <cstring>
#include <png.h>
#include <vector>

namespace {

// A cursor over the caller's bytes; position never passes size, because ReadFromMemory checks each
// request against what is left.
struct Source {
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

void ReadFromMemory(png_structp png, png_bytep target, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // While position ≤ size the subtraction cannot underflow; a request past the end raises a
    // libpng error instead of reading out of bounds.
    if (length > source->size - source->position) {
        png_error(png, "truncated");
    }
    std::memcpy(target, source->data + source->position, length);
    source->position += length;
}

// Appends each encoded piece to the job's vector, so the whole file is in memory before it is
// saved.
void WriteToMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void FlushNothing(png_structp) {}

// A libpng error handler must not return, so this one jumps back to the setjmp in RunDecode or
// RunEncode, which then returns false.
[[noreturn]] void Fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
// Warnings are dropped; only errors stop a read or write.
void Ignore(png_structp, png_const_charp) {}

class PngRead {
public:
    PngRead() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
        info = png ? png_create_info_struct(png) : nullptr;
    }
    ~PngRead() {
        if (png) {
            // The info struct is passed only when it was made, since a failed
            // png_create_info_struct leaves it null.
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        }
    }
    PngRead(const PngRead&) = delete;
    PngRead& operator=(const PngRead&) = delete;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

class PngWrite {
public:
    PngWrite() {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
        info = png ? png_create_info_struct(png) : nullptr;
    }
    ~PngWrite() {
        if (png) {
            png_destroy_write_struct(&png, info ? &info : nullptr);
        }
    }
    PngWrite(const PngWrite&) = delete;
    PngWrite& operator=(const PngWrite&) = delete;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

// What a decode produces; kept outside the recovery point's frame.
struct DecodeJob {
    Source source;
    std::vector<unsigned char> rows;
    std::vector<png_bytep> rowPointers;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colourType = 0;
    int interlace = 0;
    int compression = 0;
    int filter = 0;
    int channels = 0;
    bool hasBackground = false;
    unsigned char background[3] = {};
};

// The setjmp is the recovery point for every libpng error below, including truncation reported by
// ReadFromMemory. Everything produced during the decode goes into *job, which lives in Decode's
// frame rather than in this one.
bool RunDecode(png_structp png, png_infop info, DecodeJob* job) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    // Over-large dimensions become a libpng error inside png_read_info, before any row memory is
    // sized from them.
    png_set_user_limits(png, zr::media::kMaxImageSide, zr::media::kMaxImageSide);
    png_set_read_fn(png, &job->source, ReadFromMemory);
    // Decode has already checked the eight signature bytes, and the source starts after them.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    int depth = 0;
    png_get_IHDR(png, info, &job->width, &job->height, &depth, &job->colourType, &job->interlace,
                 &job->compression, &job->filter);
    if (!zr::media::ImageSizeAllowed(job->width, job->height)) {
        return false;
    }
    // The transforms below bring every colour type to 8 bits per channel in RGB, with alpha only
    // where the file has it: 16-bit channels are stripped, palette, sub-8-bit and tRNS data are
    // expanded, and grey is widened to RGB.
    if (depth == 16) {
        png_set_strip_16(png);
    }
    if (job->colourType == PNG_COLOR_TYPE_PALETTE || depth < 8 ||
        png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_expand(png);
    }
    if (job->colourType == PNG_COLOR_TYPE_GRAY || job->colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    png_color_16p fileBackground = nullptr;
    if (png_get_bKGD(png, info, &fileBackground)) {
        // Alpha is composited onto the file's background colour, so such files come out with 3
        // channels and no alpha plane.
        png_set_background(png, fileBackground, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
        job->hasBackground = true;
        job->background[0] = uint8_t(fileBackground->red);
        job->background[1] = uint8_t(fileBackground->green);
        job->background[2] = uint8_t(fileBackground->blue);
    }
    double fileGamma = 0;
    if (png_get_gAMA(png, info, &fileGamma)) {
        // Corrects from the file's gamma to a display gamma of 2.2.
        png_set_gamma(png, 2.2, fileGamma);
    }
    // Lets png_read_image run every pass of an interlaced file into the full rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The header is read again after png_read_update_info to get the size and colour type after
    // the transforms.
    png_get_IHDR(png, info, &job->width, &job->height, &depth, &job->colourType, nullptr, nullptr,
                 nullptr);
    job->channels = png_get_channels(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    // Anything other than tightly packed 8-bit rows of 3 or 4 channels is refused; e.g. a
    // 100-pixel RGBA row must be exactly 400 bytes.
    if ((job->channels != 3 && job->channels != 4) || depth != 8 ||
        rowBytes != size_t(job->width) * job->channels) {
        return false;
    }
    // One contiguous buffer holds all rows; rowPointers gives libpng the start of each row in it.
    job->rows.resize(rowBytes * job->height);
    job->rowPointers.resize(job->height);
    for (png_uint_32 y = 0; y < job->height; ++y) {
        job->rowPointers[y] = job->rows.data() + y * rowBytes;
    }
    png_read_image(png, job->rowPointers.data());
    png_read_end(png, nullptr);
    return true;
}

struct EncodeJob {
    int width = 0;
    int height = 0;
    const unsigned char* pixels = nullptr;
    const unsigned char* palette = nullptr;
    int paletteCount = 0;
    std::vector<png_color> colours;
    std::vector<unsigned char> out;
};

// Recovery point for libpng errors during the write; the encoded bytes accumulate in job->out.
bool RunEncode(png_structp png, png_infop info, EncodeJob* job) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_write_fn(png, &job->out, WriteToMemory, FlushNothing);
    png_set_compression_level(png, 9);
    const bool indexed = job->palette != nullptr;
    if (indexed) {
        for (int i = 0; i < job->paletteCount; ++i) {
            const unsigned char* entry = job->palette + i * 4;
            // Palette entries are blue, green, red, unused, while png_color takes red, green,
            // blue, so bytes 2, 1 and 0 are used in that order.
            job->colours.push_back({entry[2], entry[1], entry[0]});
        }
        png_set_PLTE(png, info, job->colours.data(), job->paletteCount);
    } else {
        // The larger memory level is set only for RGB images.
        png_set_compression_mem_level(png, 9);
    }
    png_set_IHDR(png, info, png_uint_32(job->width), png_uint_32(job->height), 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are tightly packed, with one index byte or three RGB bytes per pixel.
    const size_t rowBytes = size_t(job->width) * (indexed ? 1 : 3);
    for (int y = 0; y < job->height; ++y) {
        png_write_row(png, job->pixels + y * rowBytes);
    }
    png_write_end(png, nullptr);
    return true;
}

bool EncodePng(EncodeJob* job) {
    // A null pixel pointer, a disallowed size or a palette outside 1 to 256 entries is refused
    // before libpng is set up.
    if (!job->pixels || !zr::media::ImageSizeAllowed(job->width, job->height) ||
        (job->palette && (job->paletteCount < 1 || job->paletteCount > 256))) {
        return false;
    }
    PngWrite write;
    // Fails when libpng could not make its structures.
    return write.info && RunEncode(write.png, write.info, job);
}

} // namespace

CZR_PngImage::~CZR_PngImage() {
    Clear();
}

void CZR_PngImage::Clear() {
    background.reset();
}

bool CZR_PngImage::Decode(const unsigned char* data, size_t length) {
    // Streams shorter than the 8-byte signature, or not starting with it, are refused without
    // calling into libpng.
    if (!data || length < 8 || png_sig_cmp(data, 0, 8) != 0) {
        return false;
    }
    PngRead read;
    if (!read.info) {
        return false;
    }
    DecodeJob job;
    // Reading starts at offset 8 because the signature has already been checked.
    job.source = {data, length, 8};
    if (!RunDecode(read.png, read.info, &job)) {
        // The qualified call runs CZR_Image's Clear, not the override here that only frees the
        // background.
        CZR_Image::Clear();
        return false;
    }
    colourType = job.colourType;
    interlaceMethod = job.interlace;
    compressionMethod = job.compression;
    filterMethod = job.filter;
    channels = job.channels;
    // channels is 3 or 4 here, so the image is 24 or 32 bits per pixel; the rows come from the
    // job's buffer.
    if (!Create(int(job.width), int(job.height), unsigned(channels * 8), job.rows.data(), true)) {
        return false;
    }
    if (job.hasBackground) {
        background = std::make_unique<unsigned char[]>(3);
        std::memcpy(background.get(), job.background, 3);
    }
    // Any plane from an earlier decode is dropped; a new one is built only for 4-channel results.
    alphaPlane.reset();
    if (channels == 4) {
        alphaPlane = std::make_unique<unsigned char[]>(size_t(width) * height);
        for (size_t i = 0; i < size_t(width) * height; ++i) {
            // Byte 3 of each RGBA pixel is its alpha.
            alphaPlane[i] = pixels[i * 4 + 3];
        }
    }
    return true;
}

bool CZR_PngImage::Load(const char* path) {
    zr::media::FileBytes bytes;
    // The whole file is read into memory and decoded as one stream.
    return path && zr::media::ReadImageFileBytes(path, &bytes) &&
           Decode(bytes.data(), bytes.size());
}

bool CZR_PngImage::Save(const char* path) const {
    // Only 24-bit images are written, as RGB without a palette.
    if (bitsPerPixel != 24) {
        return false;
    }
    return ZR_SavePng(width, height, pixels, path, nullptr, 0);
}

bool ZR_SavePng(int width, int height, const unsigned char* pixels, const char* path,
                const unsigned char* palette, int paletteCount) {
    EncodeJob job;
    job.width = width;
    job.height = height;
    job.pixels = pixels;
    job.palette = palette;
    job.paletteCount = paletteCount;
    // A null path fails before any encoding; encoding is done fully in memory first.
    if (!path || !EncodePng(&job)) {
        return false;
    }
    // The encoded bytes are saved in a single atomic write.
    return ZR_FileSaveAtomically(CZR_Path(path), job.out.data(), job.out.size(), nullptr, true);
}

bool ZR_SaveGWorldAsPng(GWorldPtr world, const char* path) {
    CZR_Image image;
    // The world is first converted into an image, whose pixels are then written as an RGB PNG.
    return image.FromGWorld(&world) &&
           ZR_SavePng(image.width, image.height, image.pixels, path, nullptr, 0);
}
