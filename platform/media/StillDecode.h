#pragma once

// Between the still-picture decoders and their callers in this folder: a decode that writes
// each row where its caller says, so a picture can land straight in its final place.

#include "platform/media/StillImage.h"

#include <cstdio>
#include <functional>

namespace zr::media {

// `start` gets the size once the header is read and sets up the rows (false refuses the
// picture); `row(y)` is where row y goes. Rows may be asked for more than once (interlaced
// pictures come in passes), always top down within a pass.
struct PictureRows {
    std::function<bool(int width, int height)> start;
    std::function<uint8_t*(size_t y)> row;
};

// A,R,G,B bytes a pixel, straight alpha (255 for pictures without one); the same pixels as
// DecodePng/DecodeJpeg give, and the same failures. The FILE versions read as they decode.
[[nodiscard]] bool DecodeJpegArgbRows(std::span<const uint8_t> bytes, const PictureRows& rows);
[[nodiscard]] bool ReadJpegArgbRows(std::FILE* file, const PictureRows& rows);
// DecodeJpeg reading the file as it decodes; the caller has checked the format.
[[nodiscard]] bool ReadJpeg(std::FILE* file, StillImage* out, bool rgb);
[[nodiscard]] bool DecodePngArgbRows(std::span<const uint8_t> bytes, const PictureRows& rows);
[[nodiscard]] bool ReadPngArgbRows(std::FILE* file, const PictureRows& rows);
// OpaqueRows read as they decode; the caller has checked the format.
[[nodiscard]] bool ReadOpaquePngRows(std::FILE* file, const OpaqueRows& rows);
[[nodiscard]] bool ReadJpegRgbRows(std::FILE* file, const OpaqueRows& rows);

} // namespace zr::media
