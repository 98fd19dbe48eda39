#pragma once

#include "platform/toolbox/Windows.h"

#include <cstdint>

// Where a window goes on the screen, shared by the programs' windows.

// A window's content rectangle as a stored place gives it.
struct ZR_ContentPlace {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The widths of a window's frame on each side of its content (the title bar above); zero where
// it has none or they cannot be read.
zr::tb::Rect ZR_WindowFrameWidths(zr::tb::WindowRef window);

// Moves a place, its size kept, so that the window can be reached on `screen`: one as wide or as
// tall as the screen's room (the screen less the frame) is placed with it; a titled window (a
// frame with a top) whose title bar is not wholly on the screen, or an untitled one wholly off
// it, is brought within it as far as it fits; anything else stays where it was put.
void ZR_PlaceOnScreen(ZR_ContentPlace& place, const zr::tb::Rect& frame,
                      const zr::tb::Rect& screen);

// Moves a window whose place would leave its title bar off the main screen back onto it.
void ZR_KeepWindowOnScreen(zr::tb::WindowRef window);
