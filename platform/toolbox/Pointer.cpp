/*
 * Keeps the pointer's hidden flag and position in the shared model. Hiding or showing tells the
 * backend, if one is installed, and warping asks the installed warper to move the real pointer.
 */
#include "platform/toolbox/Pointer.h"

#include "platform/toolbox/Backend.h"
#include "platform/toolbox/State.h"

#include <algorithm>
#include <cmath>

namespace zr::tb {

using namespace detail;

namespace {

// The one display id the calls here accept; any other id is an illegal argument.
constexpr CGDirectDisplayID kMainDisplay = 1;

PointerWarper& Warper() {
    static PointerWarper warper;
    return warper;
}

CGError SetHidden(CGDirectDisplayID display, bool hidden) {
    if (display != kMainDisplay)
        return kCGErrorIllegalArgument;
    S().pointerHidden = hidden;
    if (Backend* backend = GetBackend())
        backend->CursorChanged();
    return kCGErrorSuccess;
}

int16_t Coordinate(double value) {
    if (std::isnan(value))
        return 0;
    return int16_t(std::clamp(std::round(value), -32768.0, 32767.0));
}

} // namespace

CGDirectDisplayID CGMainDisplayID() {
    return kMainDisplay;
}

CGError CGDisplayHideCursor(CGDirectDisplayID display) {
    return SetHidden(display, true);
}

CGError CGDisplayShowCursor(CGDirectDisplayID display) {
    return SetHidden(display, false);
}

bool IsPointerHidden() {
    return S().pointerHidden;
}

CGError CGWarpMouseCursorPosition(CGPoint where) {
    // Point takes the vertical coordinate first, so y comes before x.
    const Point global{Coordinate(where.y), Coordinate(where.x)};
    // The model's mouse moves even when the warper then refuses.
    S().mouse = global;
    if (Warper() && !Warper()(global))
        return kCGErrorCannotComplete;
    return kCGErrorSuccess;
}

void SetPointerWarper(PointerWarper warper) {
    Warper() = std::move(warper);
}

} // namespace zr::tb
