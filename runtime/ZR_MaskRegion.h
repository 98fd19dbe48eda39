#pragma once

// Mask pictures of masked windows: a picture's dark pixels with the picture's frame, from which a
// window's shape is made at the window's size.

#include "foundation/ZR_Path.h"
#include "platform/toolbox/Region.h"

#include <memory>

struct ZR_MaskRecord {
    zr::tb::PixelMask pixels; // the picture's dark pixels
    zr::tb::Rect frame;       // the picture's bounds, at the origin
    // The dark pixels as a region in the picture's coordinates.
    zr::tb::Region ToRegion() const { return pixels.ToRegion(frame); }
};

// The mask of a picture file in any still-image format the movie toolkit opens: every pixel that
// would not come out white at one bit per pixel (luminance below one half; transparent pixels
// count as white). Null when the file cannot be opened as a picture.
std::unique_ptr<ZR_MaskRecord> ZR_MaskRegionFromFile(const CZR_Path& path);

// Whether a file that gave no mask would open only as a movie file, which cannot be opened here
// (the movie engine is missing): the file is there and is no still picture.
bool ZR_MaskNeedsMovies(const CZR_Path& path);
