/*
 * Keeps windows reachable on the screen. ZR_KeepWindowOnScreen reads a window's content rectangle,
 * takes its frame widths and the main screen's bounds, and hands them to ZR_PlaceOnScreen, which
 * works on plain numbers in the room left after insetting the screen by the frame; the window
 * moves only when its corner changed.
 */
#include "ui/ZR_ScreenPlace.h"

#include <algorithm>

namespace tb = zr::tb;

namespace {

// The start of a span of that length moved within [low, high) as far as it fits.
int32_t PlaceWithin(int32_t start, int32_t length, int low, int high) {
    // The upper bound is raised to low when the span is longer than the room: with low 0 and high
    // 100, start 80 and length 40 becomes 60, and any start with length 150 becomes 0.
    return std::clamp<int32_t>(start, low, std::max(low, high - length));
}

bool TitleBarOnScreen(const ZR_ContentPlace& place, const tb::Rect& room, const tb::Rect& screen) {
    // The title bar is judged by the content's top edge: the whole width inside the room, the top
    // between the room's top and the screen's bottom; sums are taken in 64 bits so they cannot
    // overflow.
    return place.x >= room.left && int64_t(place.x) + place.width <= room.right &&
           place.y >= room.top && place.y <= screen.bottom;
}

bool WhollyOffScreen(const ZR_ContentPlace& place, const tb::Rect& room) {
    return int64_t(place.x) + place.width <= room.left || place.x >= room.right ||
           int64_t(place.y) + place.height <= room.top || place.y >= room.bottom;
}

} // namespace

tb::Rect ZR_WindowFrameWidths(tb::WindowRef window) {
    tb::Rect content;
    tb::Rect structure;
    if (tb::GetWindowBounds(window, tb::kWindowContentRgn, &content) != tb::noErr ||
        tb::GetWindowBounds(window, tb::kWindowStructureRgn, &structure) != tb::noErr) {
        return {};
    }
    // The Rect holds side widths, not a rectangle, with top as the title bar's height; when either
    // read fails all four are zero, so the window counts as untitled and frameless.
    return tb::Rect{int16_t(content.top - structure.top), int16_t(content.left - structure.left),
                    int16_t(structure.bottom - content.bottom),
                    int16_t(structure.right - content.right)};
}

void ZR_PlaceOnScreen(ZR_ContentPlace& place, const tb::Rect& frame, const tb::Rect& screen) {
    // The content's room: the screen less the frame, so that the frame ends on the screen too.
    const tb::Rect room{int16_t(screen.top + frame.top), int16_t(screen.left + frame.left),
                        int16_t(screen.bottom - frame.bottom), int16_t(screen.right - frame.right)};
    if (place.width >= room.Width())
        place.x = PlaceWithin(place.x, place.width, room.left, room.right);
    if (place.height >= room.Height())
        place.y = PlaceWithin(place.y, place.height, room.top, room.bottom);
    const bool titled = frame.top > 0;
    if (titled ? TitleBarOnScreen(place, room, screen) : !WhollyOffScreen(place, room))
        return;
    // Reached only when a title bar is partly off or an untitled window is wholly off; both axes
    // are then pulled in.
    place.x = PlaceWithin(place.x, place.width, room.left, room.right);
    place.y = PlaceWithin(place.y, place.height, room.top, room.bottom);
}

void ZR_KeepWindowOnScreen(tb::WindowRef window) {
    tb::Rect content;
    if (tb::GetWindowBounds(window, tb::kWindowContentRgn, &content) != tb::noErr)
        return;
    ZR_ContentPlace place{content.left, content.top, content.Width(), content.Height()};
    ZR_PlaceOnScreen(place, ZR_WindowFrameWidths(window), tb::GetMainScreenBounds());
    if (place.x != content.left || place.y != content.top)
        tb::MoveWindow(window, place.x, place.y, false);
}
