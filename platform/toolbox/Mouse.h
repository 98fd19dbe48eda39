#pragma once

// The mouse as input left it: position, button, and tracking loops that run inside a handler.
// Tracking processes the queue (so scripted or real mouse input arrives) until the mouse moves or
// its button changes; without a backend a tracking loop with no input left fails like a dry loop
// and answers as if the button had been released.

#include "platform/toolbox/Types.h"

namespace zr::tb {

void GetGlobalMouse(Point* out);
// In the current port's window coordinates.
void GetMouse(Point* out);
bool Button();
// Waits for the next mouse input; true while the button stays down.
bool StillDown();

enum MouseTrackingResult : UInt16 {
    kMouseTrackingMouseDown = 1,
    kMouseTrackingMouseUp = 2,
    kMouseTrackingMouseDragged = 5,
    kMouseTrackingMouseMoved = 9,
};
// Waits for the next mouse input and answers where it went (local to the port's window).
OSStatus TrackMouseLocation(GrafPtr port, Point* outPoint, MouseTrackingResult* outResult);

} // namespace zr::tb
