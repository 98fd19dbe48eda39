#pragma once

// Key codes of keyboard events and readable names for them.

#include "platform/toolbox/Events.h"

#include <cstdint>

// The event's virtual key code; 0 when it has none.
uint32_t ZR_GetEventKeyCode(zr::tb::EventRef* event);

// Room for the longest name ("Right Arrow") and its NUL.
constexpr int kZR_KeyNameSize = 12;
// The name of a special key, otherwise the one character the current layout types for it (empty
// for a key that types nothing). `out` holds at least kZR_KeyNameSize bytes.
void ZR_GetKeyName(uint16_t keyCode, char* out);
