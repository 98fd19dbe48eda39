#pragma once

// Classic event records: the form older event consumers (the movie controller) take. A Carbon
// event converts into one when it has a classic twin; everything else reads as a null event.

#include "platform/toolbox/Events.h"

namespace zr::tb {

// Record kinds ('what').
constexpr UInt16 nullEvent = 0;
constexpr UInt16 mouseDown = 1;
constexpr UInt16 mouseUp = 2;
constexpr UInt16 keyDown = 3;
constexpr UInt16 keyUp = 4;
constexpr UInt16 autoKey = 5;
constexpr UInt16 updateEvt = 6;
constexpr UInt16 activateEvt = 8;

// The message of a key record: the character in the low byte, the key code in the next.
constexpr UInt32 charCodeMask = 0x000000FF;
constexpr UInt32 keyCodeMask = 0x0000FF00;
// The modifiers of an activate record: set when the window becomes active.
constexpr UInt16 activeFlag = 0x0001;

struct EventRecord {
    UInt16 what = nullEvent;
    UInt32 message = 0;
    UInt32 when = 0; // ticks (1/60 s)
    Point where;     // global
    UInt16 modifiers = 0;
};

// Fills `out` from the event: mouse presses and releases, raw keys, window updates and
// (de)activation. False, with a null record carrying the time and mouse location, for the rest.
bool ConvertEventRefToEventRecord(EventRef event, EventRecord* out);

} // namespace zr::tb
