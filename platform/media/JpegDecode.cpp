#include "platform/media/StillDecode.h"

#include "platform/cf/heap/HugePages.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>
// The library's headers need stdio first.
#include <jerror.h>
#include <jpeglib.h>

namespace zr::media {

namespace {

struct JpegErrors {
    jpeg_error_mgr manager{};
    jmp_buf jump{};
    bool ranOut = false;   // the data ended before the end-of-image marker
    bool cutShort = false; // and something still wanted data after that
};

[[noreturn]] void Fail(j_common_ptr info) {
    longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Silent. When the data ends, the library reads an end-of-image marker in its place; that is
// the whole picture when only the marker was missing. A scan wanting more data after that, a
// restart marker lost there, or a second read past the end means the picture was cut short
// and the rest would be grey rows.
void Note(j_common_ptr info, int level) {
    if (level >= 0) {
        return;
    }
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    const int code = info->err->msg_code;
    if (code == JWRN_JPEG_EOF) {
        errors->cutShort = errors->cutShort || errors->ranOut;
        errors->ranOut = true;
    } else if (errors->ranOut && (code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC)) {
        errors->cutShort = true;
    }
}

// Whether the scans read so far give every coefficient of the picture: always so for a single
// scan; a progressive picture has every coefficient refined to its last bit. Non-interleaved
// sequential scans do not say which components are still to come.
bool ScansComplete(jpeg_decompress_struct* info) {
    if (!jpeg_has_multiple_scans(info)) {
        return true;
    }
    if (!info->progressive_mode || !info->coef_bits) {
        return false;
    }
    for (int c = 0; c < info->num_components; ++c) {
        for (int k = 0; k < DCTSIZE2; ++k) {
            if (info->coef_bits[c][k] != 0) {
                return false;
            }
        }
    }
    return true;
}

// The coefficients a progressive or multi-scan picture is decoded into, kept whole: megabytes the
// library would fault in a small page at a time, here made at once on huge pages. Mapped memory
// is zero, as the library asks of these arrays. Blocks last as long as the decompressor, which
// decodes one picture; the library longjmps out of these functions, so none holds anything that
// must be destroyed when it fails.
class CoefficientArrays {
public:
    // After jpeg_create_decompress: the library asks for and reaches its arrays through these.
    void Take(jpeg_decompress_struct* info) {
        info->client_data = this;
        info->mem->request_virt_barray = Request;
        info->mem->access_virt_barray = Access;
        realizeOthers_ = info->mem->realize_virt_arrays;
        info->mem->realize_virt_arrays = Realize;
    }

private:
    struct Array {
        JDIMENSION blocksPerRow = 0;
        JDIMENSION rows = 0;
        JDIMENSION mostRows = 0;
        JBLOCKARRAY at = nullptr;
    };

    static CoefficientArrays* Of(j_common_ptr info) {
        return static_cast<CoefficientArrays*>(info->client_data);
    }

    static jvirt_barray_ptr Request(j_common_ptr info, int, boolean, JDIMENSION blocksPerRow,
                                    JDIMENSION rows, JDIMENSION mostRows) {
        CoefficientArrays* self = Of(info);
        if (self->count_ == kMostArrays) {
            ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
        }
        Array& array = self->arrays_[self->count_++];
        array = Array{blocksPerRow, rows, mostRows, nullptr};
        return reinterpret_cast<jvirt_barray_ptr>(&array);
    }

    static void Realize(j_common_ptr info) {
        CoefficientArrays* self = Of(info);
        self->realizeOthers_(info);
        size_t total = 0;
        for (size_t i = 0; i < self->count_; ++i) {
            const Array& array = self->arrays_[i];
            total += size_t(array.blocksPerRow) * array.rows * sizeof(JBLOCK);
        }
        // The library's own limit on what its arrays may hold.
        if (total > size_t(info->mem->max_memory_to_use)) {
            ERREXIT(info, JERR_NO_BACKING_STORE);
        }
        for (size_t i = 0; i < self->count_; ++i) {
            Array& array = self->arrays_[i];
            if (array.at) {
                continue;
            }
            const size_t rowBlocks = array.blocksPerRow;
            self->blocks_[i] = cf::MapHugePages(rowBlocks * array.rows * sizeof(JBLOCK));
            auto* first = static_cast<JBLOCKROW>(self->blocks_[i].data());
            auto* rows = static_cast<JBLOCKARRAY>(info->mem->alloc_small(
                info, JPOOL_IMAGE, std::max<size_t>(array.rows, 1) * sizeof(JBLOCKROW)));
            if (!first) {
                ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
            }
            cf::PrefaultPages(first, rowBlocks * array.rows * sizeof(JBLOCK));
            for (JDIMENSION row = 0; row < array.rows; ++row) {
                rows[row] = first + row * rowBlocks;
            }
            array.at = rows;
        }
    }

    static JBLOCKARRAY Access(j_common_ptr info, jvirt_barray_ptr handle, JDIMENSION first,
                              JDIMENSION count, boolean) {
        const Array* array = reinterpret_cast<const Array*>(handle);
        if (!array->at || count > array->mostRows || first > array->rows ||
            count > array->rows - first) {
            ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
        }
        return array->at + first;
    }

    static constexpr size_t kMostArrays = MAX_COMPONENTS;
    std::array<Array, kMostArrays> arrays_{};
    std::array<cf::HugePageBlock, kMostArrays> blocks_{};
    size_t count_ = 0;
    void (*realizeOthers_)(j_common_ptr) = nullptr;
};

class Decompressor {
public:
    Decompressor() {
        std::memset(&info_, 0, sizeof info_);
        info_.err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = Fail;
        errors_.manager.emit_message = Note;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info_); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
    jpeg_decompress_struct* info() { return &info_; }
    JpegErrors* errors() { return &errors_; }
    CoefficientArrays* coefficients() { return &coefficients_; }

private:
    // Destroyed after the library lets go of the arrays in them.
    CoefficientArrays coefficients_;
    jpeg_decompress_struct info_;
    JpegErrors errors_;
};

// Rows written where the caller's PictureRows say, up to 16 a call.
class PlacedRows {
public:
    explicit PlacedRows(const PictureRows& rows) : rows_(rows) {}
    bool Start(int width, int height) { return rows_.start(width, height); }
    JDIMENSION Read(jpeg_decompress_struct* info) {
        JSAMPROW at[16];
        const JDIMENSION first = info->output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(16, info->output_height - first);
        for (JDIMENSION i = 0; i < count; ++i) {
            at[i] = rows_.row(first + i);
        }
        return jpeg_read_scanlines(info, at, count);
    }

private:
    const PictureRows& rows_;
};

// Rows handed to the caller one at a time through one reused row.
class PassedRows {
public:
    explicit PassedRows(const OpaqueRows& rows) : rows_(rows) {}
    bool Start(int width, int height) {
        row_.resize(size_t(width) * 3);
        return rows_.start(width, height);
    }
    JDIMENSION Read(jpeg_decompress_struct* info) {
        JSAMPROW at = row_.data();
        const JDIMENSION read = jpeg_read_scanlines(info, &at, 1);
        if (read == 1) {
            rows_.row(at);
        }
        return read;
    }

private:
    const OpaqueRows& rows_;
    std::vector<uint8_t> row_;
};

// Runs under the recovery point; owns nothing (the sink lives in the caller's frame). The source
// is set on `info` already.
template <class Sink>
bool Run(jpeg_decompress_struct* info, JpegErrors* errors, Sink* sink, J_COLOR_SPACE space) {
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK || errors->ranOut) {
        return false;
    }
    if (!ImageSizeAllowed(info->image_width, info->image_height) ||
        info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK) {
        return false;
    }
    info->out_color_space = space;
    jpeg_start_decompress(info);
    if (!sink->Start(int(info->output_width), int(info->output_height))) {
        return false;
    }
    while (info->output_scanline < info->output_height && !errors->cutShort) {
        if (sink->Read(info) == 0) {
            return false;
        }
    }
    // The scan state goes with the decompression's end.
    const bool complete = ScansComplete(info);
    if (errors->cutShort) {
        return false;
    }
    jpeg_finish_decompress(info);
    return !errors->ranOut || (complete && !errors->cutShort);
}

// Sets the source under the recovery point, then decodes.
template <class Source, class Sink>
bool Decode(const Source& source, Sink* sink, J_COLOR_SPACE space) {
    Decompressor decompressor;
    jpeg_decompress_struct* info = decompressor.info();
    JpegErrors* errors = decompressor.errors();
    if (setjmp(errors->jump)) {
        return false;
    }
    jpeg_create_decompress(info);
    info->mem->max_memory_to_use = 512L * 1024 * 1024;
    decompressor.coefficients()->Take(info);
    source(info);
    return Run(info, errors, sink, space);
}

template <class Source>
bool Decode(const Source& source, const PictureRows& rows, J_COLOR_SPACE space) {
    PlacedRows sink(rows);
    return Decode(source, &sink, space);
}

// Rows of `out`, allocated once the header gives the size; RGB or RGBA (always opaque).
template <class Source> bool DecodeStill(const Source& source, StillImage* out, bool rgb) {
    const int channels = rgb ? 3 : 4;
    PictureRows rows;
    rows.start = [out, channels](int width, int height) {
        out->Allocate(width, height, channels);
        return true;
    };
    rows.row = [out](size_t y) {
        return out->pixels.get() + y * size_t(out->width) * out->channels;
    };
    if (!Decode(source, rows, rgb ? JCS_RGB : JCS_EXT_RGBA)) {
        return false;
    }
    out->opaque = true;
    return true;
}

} // namespace

bool DecodeJpeg(std::span<const uint8_t> bytes, StillImage* out, bool rgb) {
    if (SniffImageFormat(bytes) != ImageFormat::Jpeg) {
        return false;
    }
    return DecodeStill(
        [bytes](jpeg_decompress_struct* info) {
            jpeg_mem_src(info, bytes.data(), static_cast<unsigned long>(bytes.size()));
        },
        out, rgb);
}

bool ReadJpeg(std::FILE* file, StillImage* out, bool rgb) {
    return DecodeStill([file](jpeg_decompress_struct* info) { jpeg_stdio_src(info, file); }, out,
                       rgb);
}

bool ReadJpegRgbRows(std::FILE* file, const OpaqueRows& rows) {
    if (!rows.start || !rows.row) {
        return false;
    }
    PassedRows sink(rows);
    return Decode([file](jpeg_decompress_struct* info) { jpeg_stdio_src(info, file); }, &sink,
                  JCS_RGB);
}

bool DecodeJpegArgbRows(std::span<const uint8_t> bytes, const PictureRows& rows) {
    return Decode(
        [bytes](jpeg_decompress_struct* info) {
            jpeg_mem_src(info, bytes.data(), static_cast<unsigned long>(bytes.size()));
        },
        rows, JCS_EXT_ARGB);
}

bool ReadJpegArgbRows(std::FILE* file, const PictureRows& rows) {
    return Decode([file](jpeg_decompress_struct* info) { jpeg_stdio_src(info, file); }, rows,
                  JCS_EXT_ARGB);
}

} // namespace zr::media
