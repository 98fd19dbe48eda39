/*
 * Answers mouse queries from the shared toolbox state S(). Position and button reads return the
 * state as it stands. StillDown and TrackMouseLocation first run the queue until the mouse serial
 * changes, and treat a run with no input as a release.
 */
#include "platform/toolbox/Mouse.h"

#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/State.h"

namespace zr::tb {

using namespace detail;

namespace {

// Runs the queue until the next mouse input; false when none came.
bool WaitForMouse() {
    uint64_t serial = S().mouseSerial;
    return RunUntil([serial] { return S().mouseSerial != serial; }, "mouse tracking");
}

} // namespace

void GetGlobalMouse(Point* out) {
    if (out)
        *out = S().mouse;
}

void GetMouse(Point* out) {
    if (!out)
        return;
    *out = S().mouse;
    GlobalToLocal(out);
}

bool Button() {
    return S().mouseDown;
}

bool StillDown() {
    if (!S().mouseDown)
        return false;
    // With no new input the loop is dry, so the button counts as released and a caller's tracking
    // loop ends.
    if (!WaitForMouse())
        S().mouseDown = false;
    return S().mouseDown;
}

OSStatus TrackMouseLocation(GrafPtr port, Point* outPoint, MouseTrackingResult* outResult) {
    bool wasDown = S().mouseDown;
    if (!WaitForMouse())
        S().mouseDown = false;
    MouseTrackingResult result = kMouseTrackingMouseMoved;
    // Compares the button before and after the wait; with no button change, a held button is a
    // drag and a free one a move.
    if (wasDown && !S().mouseDown)
        result = kMouseTrackingMouseUp;
    else if (!wasDown && S().mouseDown)
        result = kMouseTrackingMouseDown;
    else if (S().mouseDown)
        result = kMouseTrackingMouseDragged;
    if (outPoint) {
        GrafPtr saved = QDSwapPort(port ? port : GrafPtr(S().currentPort));
        GetMouse(outPoint);
        SetPort(saved);
    }
    if (outResult)
        *outResult = result;
    return noErr;
}

} // namespace zr::tb
