// Decoded frames made into pictures: scaled in passes the scaler handles, into padded aligned
// rows, turned and mirrored as the display matrix says.

#include "platform/media/FrameConversion.h"

#include "platform/media/StillImage.h"

extern "C" {
#include <libavutil/display.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace zr::media {

namespace {

// A frame's colour field as its number: decoders copy a file's colour description into it
// unchecked, so it may name no member, and reading it as the enum would be undefined.
template <typename Enum> int Numbered(const Enum& field) {
    // Copying the bytes into the underlying integer reads any stored value, even one outside the
    // enum's members.
    std::underlying_type_t<Enum> value;
    std::memcpy(&value, &field, sizeof value);
    return int(value);
}

} // namespace

bool ScalerRows::Reserve(size_t rowLength, int height) {
    // The bound leaves room for the slack and rounding below, so the stride still fits the int
    // that swscale takes.
    if (height <= 0 || rowLength == 0 || rowLength > size_t(INT32_MAX) - 2 * kAlign) {
        return false;
    }
    // Rounds the row plus its slack up to a multiple of kAlign: a rowLength of 1000 gives (1000 +
    // 128 + 63) / 64 * 64 = 1152.
    const size_t stride = (rowLength + kSlack + kAlign - 1) / kAlign * kAlign;
    const size_t size = stride * size_t(height) + kSlack;
    // The buffer only grows; a smaller request reuses it, and size_ stays the capacity rather than
    // the last request.
    if (size_ < size) {
        buffer_.reset(static_cast<uint8_t*>(av_malloc(size)));
        // On failure size_ drops to 0, so the next Reserve tries again.
        size_ = buffer_ ? size : 0;
        if (!buffer_) {
            return false;
        }
    }
    rowLength_ = rowLength;
    planes_[0] = buffer_.get();
    strides_[0] = int(stride);
    return true;
}

// Copies only rowLength_ bytes of each row, leaving the alignment padding and slack behind.
void ScalerRows::CopyOut(int first, int rows, uint8_t* to, long rowBytes) const {
    for (int y = 0; y < rows; ++y) {
        std::memcpy(to + ptrdiff_t(y) * rowBytes, Row(first + y), rowLength_);
    }
}

void UseFrameColours(SwsContext* scaler, const AVFrame* frame) {
    int* inTable = nullptr;
    int* outTable = nullptr;
    int inFull = 0;
    int outFull = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    if (sws_getColorspaceDetails(scaler, &inTable, &inFull, &outTable, &outFull, &brightness,
                                 &contrast, &saturation) < 0) {
        return; // no YUV input
    }
    // The scaler takes a space it does not know for its default.
    const int colorspace = Numbered(frame->colorspace);
    const int space = colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : colorspace;
    const int* table = sws_getCoefficients(space);
    // Full range when the frame is tagged JPEG range or the scaler already had full-range input;
    // the output table, range and adjustments read above are passed back as they were.
    const bool full = Numbered(frame->color_range) == AVCOL_RANGE_JPEG || inFull;
    (void)sws_setColorspaceDetails(scaler, table, full, outTable, outFull, brightness, contrast,
                                   saturation);
}

bool ScaleInto(SwsContext* scaler, const AVFrame* frame, ScalerRows& rows, size_t rowLength,
               int height, uint8_t* pixels, long rowBytes) {
    UseFrameColours(scaler, frame);
    // sws_scale returns the number of output rows written; anything but `height` counts as
    // failure.
    if (!rows.Reserve(rowLength, height) ||
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, rows.Planes(),
                  rows.Strides()) != height) {
        return false;
    }
    rows.CopyOut(0, height, pixels, rowBytes);
    return true;
}

namespace {

// The turn of a display matrix: quarter turns clockwise, plus kMirrored when the turned picture
// is then mirrored left to right (a matrix of negative determinant: a front camera's
// transposition). A mirrored matrix is a mirror first, then a rotation, which ends as that
// rotation's opposite, then the mirror.
int MatrixTurn(const int32_t* matrix) {
    // The determinant of the top-left 2 × 2 is taken in double, since products of two 32-bit
    // entries can overflow an int.
    const bool mirrored = double(matrix[0]) * matrix[4] - double(matrix[1]) * matrix[3] < 0;
    int32_t rotation[9];
    std::memcpy(rotation, matrix, sizeof rotation);
    // Negating matrix[0] and matrix[1] flips the determinant's sign, leaving a pure rotation for
    // av_display_rotation_get to read.
    if (mirrored) {
        rotation[0] = -rotation[0];
        rotation[1] = -rotation[1];
    }
    const double degrees = av_display_rotation_get(rotation);
    // A degenerate matrix gives no finite angle; the picture is then shown unturned.
    if (!std::isfinite(degrees)) {
        return 0;
    }
    // The matrix turns counterclockwise; quarters count clockwise.
    const int quarters = int(((-std::lround(degrees / 90)) % 4 + 4) % 4);
    // A mirrored matrix whose rotation reads 1 quarter gives (4 - 1) % 4 + kMirrored = 7.
    return mirrored ? (4 - quarters) % 4 + kMirrored : quarters;
}

} // namespace

ShownPicture ShowPicture(AVFormatContext* context, AVStream* stream, int width, int height) {
    ShownPicture shown{0, width, height};
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // Side data shorter than nine 32-bit entries is ignored, and the picture stays unturned.
    if (matrix && size >= 9 * sizeof(int32_t)) {
        int32_t values[9];
        std::memcpy(values, matrix, sizeof values);
        shown.quarters = MatrixTurn(values);
    }
    const AVRational sar = av_guess_sample_aspect_ratio(context, stream, nullptr);
    // Only a known, non-square sample aspect ratio changes the size.
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den) {
        const double ratio = av_q2d(sar);
        // The picture only grows: a 720 × 576 frame with ratio 16/15 becomes 768 wide, while a
        // ratio below 1 heightens it instead; either side is capped at kMaxImageSide.
        if (ratio > 1) {
            shown.width = int(std::min<double>(std::lround(width * ratio), kMaxImageSide));
        } else {
            shown.height = int(std::min<double>(std::lround(height / ratio), kMaxImageSide));
        }
        shown.width = std::max(shown.width, 1);
        shown.height = std::max(shown.height, 1);
    }
    // An odd number of quarter turns swaps width and height; the mirror flag in bit 2 does not
    // affect this test.
    if (shown.quarters % 2) {
        std::swap(shown.width, shown.height);
    }
    return shown;
}

void TurnPixels(const uint8_t* from, long fromRowBytes, int width, int height, int pixelBytes,
                int quarters, uint8_t* to, long toRowBytes) {
    const size_t step = size_t(pixelBytes);
    const bool mirrored = quarters & kMirrored;
    quarters &= 3;
    // Output dimensions follow the turn, while width and height stay those of the source.
    const int outWidth = quarters % 2 ? height : width;
    const int outHeight = quarters % 2 ? width : height;
    for (int y = 0; y < outHeight; ++y) {
        uint8_t* out = to + ptrdiff_t(y) * toRowBytes;
        for (int column = 0; column < outWidth; ++column) {
            // The mirror is applied to the output column before the turn's mapping, which makes it
            // a mirror after the turn.
            const int x = mirrored ? outWidth - 1 - column : column;
            int sx = x;
            int sy = y;
            // For one quarter turn of a 4 × 2 source, output (0, 0) reads source (0, 1): the
            // bottom-left pixel ends up top-left, a clockwise turn.
            if (quarters == 1) {
                sx = y;
                sy = height - 1 - x;
            } else if (quarters == 2) {
                sx = width - 1 - x;
                sy = height - 1 - y;
            } else if (quarters == 3) {
                sx = width - 1 - y;
                sy = x;
            }
            std::memcpy(out + size_t(column) * step,
                        from + ptrdiff_t(sy) * fromRowBytes + size_t(sx) * step, step);
        }
    }
}

bool ScaleTurnedInto(SwsContext* scaler, const AVFrame* frame, ScalerRows& rows, size_t rowLength,
                     int height, int pixelBytes, int quarters, uint8_t* pixels, long rowBytes) {
    // No turn needs no intermediate copy, so the plain path is used.
    if (quarters == 0) {
        return ScaleInto(scaler, frame, rows, rowLength, height, pixels, rowBytes);
    }
    UseFrameColours(scaler, frame);
    if (!rows.Reserve(rowLength, height) ||
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, rows.Planes(),
                  rows.Strides()) != height) {
        return false;
    }
    // The scaler wrote the unturned picture, so its width in pixels is the row length divided by
    // the pixel size.
    TurnPixels(rows.Row(0), rows.Strides()[0], int(rowLength / size_t(pixelBytes)), height,
               pixelBytes, quarters, pixels, rowBytes);
    return true;
}

int ScalableSide(int from, int to) {
    // Each side may shrink or grow by at most kMaxScaleFactor: from 268 towards 1 gives (268 + 7)
    // / 8 = 34, and from 2 towards 300 gives 16.
    const int least = std::max((from + kMaxScaleFactor - 1) / kMaxScaleFactor, 1);
    return std::clamp(to, least, std::max(from, 1) * kMaxScaleFactor);
}

namespace {

// Copies `width` × `height` 4-byte pixels, rows `fromRowBytes` apart, stretched to `toWidth` ×
// `toHeight` by the nearest pixel into rows `toRowBytes` apart.
void StretchPixels(const uint8_t* from, long fromRowBytes, int width, int height, uint8_t* to,
                   long toRowBytes, int toWidth, int toHeight) {
    // Source columns are worked out once per call and reused for every output row.
    std::vector<int> columns(static_cast<size_t>(toWidth));
    for (int x = 0; x < toWidth; ++x) {
        // The 64-bit product keeps x * width from overflowing for large sides; 34 columns
        // stretched to 1 read column 0.
        columns[size_t(x)] = int(int64_t(x) * width / toWidth);
    }
    for (int y = 0; y < toHeight; ++y) {
        const uint8_t* row = from + ptrdiff_t(int64_t(y) * height / toHeight) * fromRowBytes;
        uint8_t* out = to + ptrdiff_t(y) * toRowBytes;
        for (int x = 0; x < toWidth; ++x) {
            std::memcpy(out + size_t(x) * 4, row + size_t(columns[size_t(x)]) * 4, 4);
        }
    }
}

} // namespace

bool ScaleAnyInto(SwsContext* scaler, const AVFrame* frame, ScalerRows& rows, ScalerRows& spare,
                  int scaledWidth, int scaledHeight, int madeWidth, int madeHeight, int quarters,
                  uint8_t* pixels, long rowBytes) {
    // When the scaler can reach the port's size itself, no nearest-pixel stretch is needed.
    if (scaledWidth == madeWidth && scaledHeight == madeHeight) {
        return ScaleTurnedInto(scaler, frame, rows, size_t(madeWidth) * 4, madeHeight, 4, quarters,
                               pixels, rowBytes);
    }
    UseFrameColours(scaler, frame);
    if (!rows.Reserve(size_t(scaledWidth) * 4, scaledHeight) ||
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, rows.Planes(),
                  rows.Strides()) != scaledHeight) {
        return false;
    }
    // Without a turn the stretch writes straight into the caller's pixels.
    if (quarters == 0) {
        StretchPixels(rows.Row(0), rows.Strides()[0], scaledWidth, scaledHeight, pixels, rowBytes,
                      madeWidth, madeHeight);
        return true;
    }
    // With a turn, the stretched picture needs a place of its own to be turned from, so `spare`
    // holds it between the two steps.
    if (!spare.Reserve(size_t(madeWidth) * 4, madeHeight)) {
        return false;
    }
    StretchPixels(rows.Row(0), rows.Strides()[0], scaledWidth, scaledHeight, spare.Planes()[0],
                  spare.Strides()[0], madeWidth, madeHeight);
    TurnPixels(spare.Row(0), spare.Strides()[0], madeWidth, madeHeight, 4, quarters, pixels,
               rowBytes);
    return true;
}

} // namespace zr::media
