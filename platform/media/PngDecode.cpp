#include "platform/media/StillDecode.h"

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

// What each pixel becomes: R,G,B,A; R,G,B when the picture has no alpha; A,R,G,B.
enum class Layout { Rgba, RgbWhenOpaque, Argb };

struct PngJob {
    PngSource source;
    std::FILE* file = nullptr; // read instead of `source` when set
    std::vector<png_bytep> rows;
    Layout layout = Layout::Rgba;
    int channels = 0; // of each pixel, once the header is read
    std::vector<png_byte> row;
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

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int channels = 0;
    int passes = 0;
};

// Reads the header and sets the transforms to 8-bit pixels of the job's layout; false for a size
// outside the limits. Runs under the caller's recovery point.
bool ReadHeader(png_structp png, png_infop info, PngJob* job, PngHeader* header) {
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    // Every chunk's CRC already guards the compressed bytes; a second checksum over the whole
    // inflated picture costs a large part of a large picture's decoding.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    if (job->file) {
        png_init_io(png, job->file);
    } else {
        png_set_read_fn(png, &job->source, ReadFromMemory);
    }
    png_read_info(png, info);
    int depth = 0;
    int colourType = 0;
    png_get_IHDR(png, info, &header->width, &header->height, &depth, &colourType, nullptr, nullptr,
                 nullptr);
    if (!ImageSizeAllowed(header->width, header->height)) {
        return false;
    }
    const bool alpha =
        (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    header->channels = alpha || job->layout != Layout::RgbWhenOpaque ? 4 : 3;
    png_set_expand(png);
    png_set_strip_16(png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0) {
        png_set_gray_to_rgb(png);
    }
    if (job->layout == Layout::Argb && alpha) {
        png_set_swap_alpha(png);
    } else if (header->channels == 4) {
        png_set_filler(png, 0xFF,
                       job->layout == Layout::Argb ? PNG_FILLER_BEFORE : PNG_FILLER_AFTER);
    }
    header->passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == size_t(header->width) * size_t(header->channels);
}

// Reads the header and runs `body` on it under the library's recovery point: nothing there owns
// memory of its own, everything lives in the job, so a jump back loses nothing.
template <class Body> bool Guarded(png_structp png, png_infop info, PngJob* job, Body body) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    PngHeader h;
    if (!ReadHeader(png, info, job, &h)) {
        return false;
    }
    return body(h);
}

bool Run(png_structp png, png_infop info, PngJob* job, const PictureRows& rows) {
    return Guarded(png, info, job, [png, job, &rows](const PngHeader& h) {
        job->channels = h.channels;
        if (!rows.start(int(h.width), int(h.height))) {
            return false;
        }
        job->rows.resize(h.height);
        for (png_uint_32 y = 0; y < h.height; ++y) {
            job->rows[y] = rows.row(y);
        }
        png_read_image(png, job->rows.data());
        png_read_end(png, nullptr);
        return true;
    });
}

// The same for a picture given a row at a time; the row buffer lives in the job too.
bool RunRows(png_structp png, png_infop info, PngJob* job, const OpaqueRows& rows) {
    return Guarded(png, info, job, [png, job, &rows](const PngHeader& h) {
        if (h.channels != 3 || h.passes != 1 || !rows.start(int(h.width), int(h.height))) {
            return false;
        }
        job->row.resize(size_t(h.width) * 3);
        for (png_uint_32 y = 0; y < h.height; ++y) {
            png_read_row(png, job->row.data(), nullptr);
            rows.row(job->row.data());
        }
        png_read_end(png, nullptr);
        return true;
    });
}

// Runs `run` on the job with a reader; false when the reader cannot be made.
template <class Runner> bool ReadPng(PngJob* job, Runner run) {
    ReadStruct read;
    if (!read.info()) {
        return false;
    }
    return run(read.png(), read.info(), job);
}

// The same over bytes, which must be a PNG.
template <class Runner> bool ReadPng(std::span<const uint8_t> bytes, PngJob* job, Runner run) {
    if (SniffImageFormat(bytes) != ImageFormat::Png) {
        return false;
    }
    job->source = {bytes.data(), bytes.size(), 0};
    return ReadPng(job, run);
}

bool ReadArgbRows(PngJob* job, const PictureRows& rows) {
    job->layout = Layout::Argb;
    return ReadPng(job, [&rows](png_structp png, png_infop info, PngJob* each) {
        return Run(png, info, each, rows);
    });
}

} // namespace

bool DecodePng(std::span<const uint8_t> bytes, StillImage* out, bool rgbWhenOpaque) {
    PngJob job;
    job.layout = rgbWhenOpaque ? Layout::RgbWhenOpaque : Layout::Rgba;
    PictureRows rows;
    rows.start = [out, &job](int width, int height) {
        out->Allocate(width, height, job.channels);
        return true;
    };
    rows.row = [out](size_t y) {
        return out->pixels.get() + y * size_t(out->width) * out->channels;
    };
    if (!ReadPng(bytes, &job, [&rows](png_structp png, png_infop info, PngJob* each) {
            return Run(png, info, each, rows);
        })) {
        return false;
    }
    UpdateOpacity(out);
    return true;
}

bool DecodePngArgbRows(std::span<const uint8_t> bytes, const PictureRows& rows) {
    if (SniffImageFormat(bytes) != ImageFormat::Png) {
        return false;
    }
    PngJob job;
    job.source = {bytes.data(), bytes.size(), 0};
    return ReadArgbRows(&job, rows);
}

bool ReadPngArgbRows(std::FILE* file, const PictureRows& rows) {
    PngJob job;
    job.file = file;
    return ReadArgbRows(&job, rows);
}

bool DecodeOpaquePngRows(std::span<const uint8_t> bytes, const OpaqueRows& rows) {
    if (!rows.start || !rows.row) {
        return false;
    }
    PngJob job;
    job.layout = Layout::RgbWhenOpaque;
    return ReadPng(bytes, &job, [&rows](png_structp png, png_infop info, PngJob* each) {
        return RunRows(png, info, each, rows);
    });
}

bool ReadOpaquePngRows(std::FILE* file, const OpaqueRows& rows) {
    if (!rows.start || !rows.row) {
        return false;
    }
    PngJob job;
    job.layout = Layout::RgbWhenOpaque;
    job.file = file;
    return ReadPng(&job, [&rows](png_structp png, png_infop info, PngJob* each) {
        return RunRows(png, info, each, rows);
    });
}

} // namespace zr::media
