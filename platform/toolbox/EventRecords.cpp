/*
 * Turns a toolbox Event into a classic EventRecord: RecordKind maps class and kind to a record
 * kind, and ConvertEventRefToEventRecord fills in time, location and modifiers, then adds a key
 * message or the active flag where the kind calls for it.
 */
#include "platform/toolbox/EventRecords.h"

#include "platform/toolbox/Mouse.h"

namespace zr::tb {

namespace {

// Mouse moves and drags, other window kinds and all other classes fall through to nullEvent.
UInt16 RecordKind(EventRef event) {
    const EventClass eventClass = GetEventClass(event);
    const EventKind kind = GetEventKind(event);
    if (eventClass == kEventClassMouse) {
        return kind == kEventMouseDown ? mouseDown : kind == kEventMouseUp ? mouseUp : nullEvent;
    }
    if (eventClass == kEventClassKeyboard) {
        switch (kind) {
        case kEventRawKeyDown:
            return keyDown;
        case kEventRawKeyRepeat:
            return autoKey;
        case kEventRawKeyUp:
            return keyUp;
        default:
            return nullEvent;
        }
    }
    if (eventClass == kEventClassWindow &&
        (kind == kEventWindowActivated || kind == kEventWindowDeactivated)) {
        return activateEvt;
    }
    if (eventClass == kEventClassWindow && kind == kEventWindowUpdate) {
        return updateEvt;
    }
    return nullEvent;
}

} // namespace

bool ConvertEventRefToEventRecord(EventRef event, EventRecord* out) {
    if (!out) {
        return false;
    }
    *out = EventRecord{};
    if (!event) {
        return false;
    }
    // Seconds to ticks: a time of 2.5 becomes 150.
    out->when = UInt32(event->Time() * 60.0);
    // Without a location parameter, the current global mouse position is used.
    if (GetEventParameter(event, kEventParamMouseLocation, &out->where) != noErr) {
        GetGlobalMouse(&out->where);
    }
    EventModifiers modifiers = 0;
    (void)GetEventParameter(event, kEventParamKeyModifiers, &modifiers);
    out->modifiers = UInt16(modifiers);
    out->what = RecordKind(event);
    if (out->what == keyDown || out->what == autoKey || out->what == keyUp) {
        UInt32 keyCode = 0;
        char charCode = 0;
        (void)GetEventParameter(event, kEventParamKeyCode, &keyCode);
        (void)GetEventParameter(event, kEventParamKeyMacCharCodes, &charCode);
        // The shift binds before the mask, so key code 0x31 with character 0x20 gives 0x3120.
        out->message = (keyCode << 8 & keyCodeMask) | UInt32(uint8_t(charCode));
    } else if (out->what == activateEvt && GetEventKind(event) == kEventWindowActivated) {
        out->modifiers = UInt16(out->modifiers | activeFlag);
    }
    return out->what != nullEvent;
}

} // namespace zr::tb
