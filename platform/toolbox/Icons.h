#pragma once

// The icon layer: icon images registered under a creator and a type, handed out as handles
// (IconRef) that button content and list cells carry. A registration holds one reference to its
// icon and each ReleaseIconRef drops one that was acquired; an icon's image lives while any
// reference does, so unregistering never pulls an image from under a control that still shows
// it. Registering a creator and type again replaces the old registration.

#include "platform/toolbox/Types.h"

#include <cstdint>
#include <vector>

namespace zr::tb {

using IconRef = uint64_t; // 0: none
constexpr OSStatus noSuchIconErr = -2582;

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // straight alpha, rows top to bottom
};

// Registers the image and answers a handle holding one more reference (the caller's).
OSStatus RegisterIconRefFromImage(OSType creator, OSType type, IconImage image, IconRef* out);
OSStatus UnregisterIconRef(OSType creator, OSType type);
// The icon registered under the creator and type; 0 for none.
IconRef GetRegisteredIconRef(OSType creator, OSType type);
OSStatus AcquireIconRef(IconRef icon);
OSStatus ReleaseIconRef(IconRef icon);
bool IsValidIconRef(IconRef icon);
// The icon's image; false for an unknown handle.
bool GetIconRefImage(IconRef icon, IconImage* out);
// Draws the icon scaled into the rectangle of the current port, blended by its alpha.
OSStatus PlotIconRef(const Rect& r, IconRef icon);

} // namespace zr::tb
