#pragma once

// Pictures: a 'PICT' resource of the current resource chain holds a still image file (any format
// the still-image decoders read). Its frame is {0, 0, height, width}. Pictures are decoded once
// and kept for the process: asking again for the same bytes answers the same handle.

#include "platform/toolbox/Types.h"

namespace zr::tb {

struct Picture;
using PicHandle = const Picture*;

// Null when no file of the chain holds the picture or its bytes are not an image.
PicHandle GetPicture(int16_t id);
Rect GetPictureFrame(PicHandle picture);
// Draws the picture into the current port, scaled to the rectangle (nearest pixel).
void DrawPicture(PicHandle picture, const Rect& destination);

} // namespace zr::tb
