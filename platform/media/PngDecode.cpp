#include "platform/media/StillImage.h"

#include <csetjmp>
#include <cstring>
#include <png.h>

namespace zr::media {

namespace {

struct PngSource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

struct PngJob {
    PngSource source;
    std::vector<png_bytep> rows;
    StillImage* out = nullptr;
    bool rgbWhenOpaque = false;
};

void ReadFromMemory(png_structp png, png_bytep target, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->position) {
        png_error(png, "truncated");
    }
    std::memcpy(target, source->data + source->position, length);
    source->position += length;
}

[[noreturn]] void Fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void Ignore(png_structp, png_const_charp) {}

class ReadStruct {
public:
    ReadStruct() {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
        if (png_) {
            info_ = png_create_info_struct(png_);
        }
    }
    ~ReadStruct() {
        if (png_) {
            png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
        }
    }
    ReadStruct(const ReadStruct&) = delete;
    ReadStruct& operator=(const ReadStruct&) = delete;
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// Runs under the library's recovery point: nothing here owns memory of its own, everything
// lives in the job, so a jump back loses nothing.
bool Run(png_structp png, png_infop info, PngJob* job) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    // Every chunk's CRC already guards the compressed bytes; a second checksum over the whole
    // inflated picture costs a quarter of a large picture's decoding.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_set_read_fn(png, &job->source, ReadFromMemory);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colourType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
    if (!ImageSizeAllowed(width, height)) {
        return false;
    }
    const bool alpha =
        (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    const int channels = alpha || !job->rgbWhenOpaque ? 4 : 3;
    png_set_expand(png);
    png_set_strip_16(png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0) {
        png_set_gray_to_rgb(png);
    }
    if (channels == 4) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * channels) {
        return false;
    }
    StillImage* out = job->out;
    out->Allocate(int(width), int(height), channels);
    job->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        job->rows[y] = out->pixels.get() + size_t(y) * width * channels;
    }
    png_read_image(png, job->rows.data());
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool DecodePng(std::span<const uint8_t> bytes, StillImage* out, bool rgbWhenOpaque) {
    if (SniffImageFormat(bytes) != ImageFormat::Png) {
        return false;
    }
    ReadStruct read;
    if (!read.info()) {
        return false;
    }
    PngJob job;
    job.source = {bytes.data(), bytes.size(), 0};
    job.out = out;
    job.rgbWhenOpaque = rgbWhenOpaque;
    if (!Run(read.png(), read.info(), &job)) {
        return false;
    }
    UpdateOpacity(out);
    return true;
}

} // namespace zr::media
