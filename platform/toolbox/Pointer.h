#pragma once

// The pointer on screen, as the program moves, hides and shows it (the display calls). The model
// keeps whether it is hidden and tells the backend (CursorChanged); moving it sets the model's
// mouse position and asks the installed warper (the backend's) to move the real pointer.

#include "platform/toolbox/Types.h"

#include <functional>

namespace zr::tb {

using CGError = int32_t;
constexpr CGError kCGErrorSuccess = 0;
constexpr CGError kCGErrorFailure = 1000;
constexpr CGError kCGErrorIllegalArgument = 1001;
constexpr CGError kCGErrorCannotComplete = 1004;

using CGDirectDisplayID = uint32_t;
struct CGPoint {
    double x = 0;
    double y = 0;
};

CGDirectDisplayID CGMainDisplayID();
// Only the main display exists; another id is an illegal argument.
CGError CGDisplayHideCursor(CGDirectDisplayID display);
CGError CGDisplayShowCursor(CGDirectDisplayID display);
bool IsPointerHidden();
// Global coordinates, cut to the 16-bit range of the model's points. Cannot complete when the
// warper refuses (a platform that does not let programs move the pointer).
CGError CGWarpMouseCursorPosition(CGPoint where);

// Moves the real pointer (global point); answers whether it moved. Null: none (the model alone).
using PointerWarper = std::function<bool(Point global)>;
void SetPointerWarper(PointerWarper warper);

} // namespace zr::tb
