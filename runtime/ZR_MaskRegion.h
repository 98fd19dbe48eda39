#pragma once

// Mask pictures of masked windows: the region of a picture's dark pixels with the picture's
// frame, and that region scaled onto a window's content.

#include "platform/toolbox/Region.h"

#include <memory>

struct ZR_MASK {
    zr::tb::Region region; // in the picture's coordinates
    zr::tb::Rect frame;    // the picture's bounds, at the origin
};

// The mask of a picture file in any still-image format the movie toolkit opens: every pixel that
// would not come out white at one bit per pixel (luminance below one half; transparent pixels
// count as white). Null when the file cannot be opened as a picture.
std::unique_ptr<ZR_MASK> ZR_MaskRegionFromFile(const char* path);

// The mask's region mapped from its frame onto a content area of the given size (window-local
// coordinates), so that the shape scales with the window.
zr::tb::Region ZR_MaskShapeForSize(const ZR_MASK& mask, int width, int height);
