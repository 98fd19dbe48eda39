/*
 * Keeps registered icon images in one process-wide table keyed by handle, each with a reference
 * count, plus a map from creator and type to handle. Registering, acquiring and releasing move the
 * count; Drop erases the image once the count reaches zero. The registration map is edited only by
 * register and unregister. Handles come from a counter that only increases, so a freed handle is
 * not handed out again. PlotIconRef reads the image straight from the table and composites it into
 * the current port.
 */
#include "platform/toolbox/Icons.h"

#include "platform/toolbox/QuickDraw.h"

#include <map>

namespace zr::tb {

namespace {

struct IconEntry {
    IconImage image;
    int references = 0;
};

struct IconTable {
    std::map<IconRef, IconEntry> icons;
    std::map<std::pair<OSType, OSType>, IconRef> registrations;
    IconRef next = 1;
};

IconTable& Table() {
    static IconTable table;
    return table;
}

// A count at or below zero erases the entry, so any later call with that handle treats it as
// unknown.
void Drop(IconRef icon) {
    auto it = Table().icons.find(icon);
    if (it != Table().icons.end() && --it->second.references <= 0)
        Table().icons.erase(it);
}

// Straight-alpha mix rounded to nearest: over 200, under 100, alpha 128 gives 38427 / 255 = 150;
// alpha 255 gives over, and alpha 0 gives under.
uint8_t Blend(uint8_t under, uint8_t over, uint8_t alpha) {
    return uint8_t((over * alpha + under * (255 - alpha) + 127) / 255);
}

} // namespace

OSStatus RegisterIconRefFromImage(OSType creator, OSType type, IconImage image, IconRef* out) {
    if (!out || image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
        return paramErr;
    // Replacing a registration drops the old one's reference first, so the old image survives only
    // while the caller still holds its own.
    UnregisterIconRef(creator, type);
    IconRef icon = Table().next++;
    Table().icons[icon] = IconEntry{std::move(image), 2}; // the registration's and the caller's
    Table().registrations[{creator, type}] = icon;
    *out = icon;
    return noErr;
}

OSStatus UnregisterIconRef(OSType creator, OSType type) {
    auto it = Table().registrations.find({creator, type});
    if (it == Table().registrations.end())
        return noSuchIconErr;
    Drop(it->second);
    Table().registrations.erase(it);
    return noErr;
}

IconRef GetRegisteredIconRef(OSType creator, OSType type) {
    auto it = Table().registrations.find({creator, type});
    return it == Table().registrations.end() ? 0 : it->second;
}

OSStatus AcquireIconRef(IconRef icon) {
    auto it = Table().icons.find(icon);
    if (it == Table().icons.end())
        return paramErr;
    ++it->second.references;
    return noErr;
}

OSStatus ReleaseIconRef(IconRef icon) {
    if (!IsValidIconRef(icon))
        return paramErr;
    Drop(icon);
    return noErr;
}

bool IsValidIconRef(IconRef icon) {
    return Table().icons.count(icon) != 0;
}

bool GetIconRefImage(IconRef icon, IconImage* out) {
    auto it = Table().icons.find(icon);
    if (it == Table().icons.end() || !out)
        return false;
    *out = it->second.image;
    return true;
}

OSStatus PlotIconRef(const Rect& r, IconRef icon) {
    auto it = Table().icons.find(icon);
    if (it == Table().icons.end())
        return paramErr;
    const IconImage& image = it->second.image;
    GrafPtr port;
    GetPort(&port);
    int width = r.Width();
    int height = r.Height();
    for (int y = 0; y < height; ++y) {
        // Nearest-sample scaling: a 32-pixel image drawn into a 16-pixel rectangle reads every
        // second row and column; an empty rectangle draws nothing.
        int sy = y * image.height / height;
        for (int x = 0; x < width; ++x) {
            int sx = x * image.width / width;
            const uint8_t* px = &image.rgba[(size_t(sy) * image.width + sx) * 4];
            uint32_t under = GetPixel32(port, r.left + x, r.top + y);
            // The port's pixel stays opaque whatever the icon's alpha.
            uint32_t argb = 0xFF000000u |
                            uint32_t(Blend(uint8_t(under >> 16), px[0], px[3])) << 16 |
                            uint32_t(Blend(uint8_t(under >> 8), px[1], px[3])) << 8 |
                            Blend(uint8_t(under), px[2], px[3]);
            SetPixel32(port, r.left + x, r.top + y, argb);
        }
    }
    return noErr;
}

} // namespace zr::tb
