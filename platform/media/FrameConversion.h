#pragma once

// Decoded frames made into pictures: scaled into padded aligned rows, turned and mirrored as the
// display matrix says (FrameConversion.cpp). For the engine's own sources only.

#include "platform/media/AvHandles.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zr::media {

// Where swscale writes a packed picture: it stores whole vectors, so up to a vector's width past
// the end of a row, and wants aligned rows. The rows here are aligned and each has that slack, so
// a picture is converted here and copied out into tight rows.
class ScalerRows {
public:
    // Room for `height` rows of `rowLength` bytes; false when it cannot be had.
    [[nodiscard]] bool Reserve(size_t rowLength, int height);
    uint8_t* const* Planes() { return planes_; }
    const int* Strides() const { return strides_; }
    const uint8_t* Row(int y) const { return planes_[0] + ptrdiff_t(y) * strides_[0]; }
    // Copies `rows` rows from row `first` into rows `rowBytes` apart at `to`.
    void CopyOut(int first, int rows, uint8_t* to, long rowBytes) const;

    static constexpr size_t kAlign = 64;
    static constexpr size_t kSlack = 128;

private:
    std::unique_ptr<uint8_t, AvBufferFree> buffer_;
    size_t size_ = 0;
    size_t rowLength_ = 0;
    uint8_t* planes_[4] = {};
    int strides_[4] = {};
};

// Sets the scaler's YUV coefficients and ranges from what the frame is tagged with (HD movies:
// BT.709); untagged frames keep the scaler's default (BT.601).
void UseFrameColours(SwsContext* scaler, const AVFrame* frame);

// Converts the whole frame with `scaler` into `rows` (reserved for `rowLength` × `height`) and
// copies it out into `pixels`, rows `rowBytes` apart.
[[nodiscard]] bool ScaleInto(SwsContext* scaler, const AVFrame* frame, ScalerRows& rows,
                             size_t rowLength, int height, uint8_t* pixels, long rowBytes);

// Added to a count of quarter turns: the turned picture is then mirrored left to right.
constexpr int kMirrored = 4;

// How a video stream's pictures are shown: turned clockwise by `quarters` (0 to 3, from the
// display matrix, plus kMirrored when it mirrors too), at `width` × `height` (non-square pixels
// made square by widening or heightening, then turned).
struct ShownPicture {
    int quarters = 0;
    int width = 0;
    int height = 0;
};
ShownPicture ShowPicture(AVFormatContext* context, AVStream* stream, int width, int height);

// Copies a picture of `width` × `height` pixels of `pixelBytes` bytes, rows `fromRowBytes` apart,
// turned clockwise by `quarters` (and mirrored after, with kMirrored) into rows `toRowBytes`
// apart at `to`.
void TurnPixels(const uint8_t* from, long fromRowBytes, int width, int height, int pixelBytes,
                int quarters, uint8_t* to, long toRowBytes);

// ScaleInto for a picture shown turned: the scaler makes the unturned picture of
// `rowLength` × `height` (bytes × rows), which is copied out turned by `quarters`.
[[nodiscard]] bool ScaleTurnedInto(SwsContext* scaler, const AVFrame* frame, ScalerRows& rows,
                                   size_t rowLength, int height, int pixelBytes, int quarters,
                                   uint8_t* pixels, long rowBytes);

// libswscale reads outside its buffers when one pass shrinks or enlarges a picture too far (a
// 268 × 2 frame into a 1 × 300 port): it scales each way by at most this factor.
constexpr int kMaxScaleFactor = 8;
// The side the scaler makes of a picture side `from` on its way to `to`: `to`, or as near to it
// as kMaxScaleFactor allows.
int ScalableSide(int from, int to);

// ScaleTurnedInto for a port of any shape, in 4-byte pixels: the scaler makes the unturned
// picture at `scaledWidth` × `scaledHeight` (ScalableSide of `madeWidth` × `madeHeight`), which is
// stretched to `madeWidth` × `madeHeight` by the nearest pixel through `spare` and turned.
[[nodiscard]] bool ScaleAnyInto(SwsContext* scaler, const AVFrame* frame, ScalerRows& rows,
                                ScalerRows& spare, int scaledWidth, int scaledHeight, int madeWidth,
                                int madeHeight, int quarters, uint8_t* pixels, long rowBytes);

} // namespace zr::media
