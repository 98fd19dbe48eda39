#pragma once

// Basic types of the toolbox model: four-character codes, statuses, geometry, colours and the
// validity-checked handles of every object the model hands out.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zr::tb {

using OSType = uint32_t;
using OSStatus = int32_t;
using UInt32 = uint32_t;
using SInt32 = int32_t;
using SInt16 = int16_t;
using UInt16 = uint16_t;
using MenuID = int16_t;
using MenuItemIndex = uint16_t;
using MenuCommand = uint32_t;
using EventClass = uint32_t;
using EventKind = uint32_t;
using EventParamName = uint32_t;
using EventModifiers = uint32_t;
using EventTime = double; // seconds
using WindowClass = uint32_t;
using WindowAttributes = uint32_t;
using WindowRegionCode = uint16_t;
using ControlPartCode = int16_t;

// 'abcd' as a number; four bytes, the first in the high byte.
constexpr OSType FourCC(const char (&s)[5]) {
    return (OSType(uint8_t(s[0])) << 24) | (OSType(uint8_t(s[1])) << 16) |
           (OSType(uint8_t(s[2])) << 8) | OSType(uint8_t(s[3]));
}
// The four characters of a code; for diagnostics and the nib file.
std::string FourCCString(OSType code);

// Statuses.
constexpr OSStatus noErr = 0;
constexpr OSStatus paramErr = -50;
constexpr OSStatus memFullErr = -108;
constexpr OSStatus eventNotHandledErr = -9874;
constexpr OSStatus eventLoopTimedOutErr = -9875;
constexpr OSStatus eventLoopQuitErr = -9876;
constexpr OSStatus eventParameterNotFoundErr = -9870;
constexpr OSStatus eventInternalErr = -9868;
constexpr OSStatus errUnknownControl = -30584;
constexpr OSStatus errDataNotSupported = -30583;
constexpr OSStatus errInvalidWindowRef = -5600;
constexpr OSStatus errWindowPropertyNotFound = -5604;
constexpr OSStatus errWindowNotFound = -5610;
constexpr OSStatus windowWrongStateErr = -5615;
constexpr OSStatus errInvalidWindowRegionCode = -30593;
constexpr OSStatus menuNotFoundErr = -5623;
constexpr OSStatus menuItemNotFoundErr = -5620;
constexpr OSStatus controlPropertyNotFoundErr = -5603;
constexpr OSStatus errDataBrowserItemNotFound = -4971;
constexpr OSStatus errDataBrowserPropertyNotFound = -4972;
constexpr OSStatus userCanceledErr = -128;
// Our own: a nib file or an item in it is missing or malformed.
constexpr OSStatus errNibNotFound = -10960;
constexpr OSStatus errNibItemNotFound = -10961;
// Our own: a loop without a backend had nothing left to do and was not quit (a test fault).
constexpr OSStatus errEventLoopRanDry = -10970;

struct Point {
    int16_t v = 0;
    int16_t h = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// QuickDraw rectangle: top, left, bottom, right; right and bottom are outside.
struct Rect {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
    int Width() const { return int(right) - int(left); }
    int Height() const { return int(bottom) - int(top); }
    bool IsEmpty() const { return bottom <= top || right <= left; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A rectangle from its left, top, width and height (coordinates cut to 16 bits).
Rect MakeRect(int left, int top, int width, int height);
void SetRect(Rect* r, int left, int top, int right, int bottom);
void OffsetRect(Rect* r, int dh, int dv);
void InsetRect(Rect* r, int dh, int dv);
bool SectRect(const Rect& a, const Rect& b, Rect* out);
void UnionRect(const Rect& a, const Rect& b, Rect* out);
bool PtInRect(Point p, const Rect& r);

// 16-bit channels.
struct RGBColor {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    friend bool operator==(const RGBColor&, const RGBColor&) = default;
};

// A handle the model hands out for one of its objects. Ids are never reused, so a handle to a
// disposed object stays invalid for ever; the null handle is 0.
template <class Tag> class Handle {
public:
    constexpr Handle() = default;
    constexpr Handle(std::nullptr_t) {}
    constexpr explicit Handle(uint64_t id) : id_(id) {}
    constexpr uint64_t Id() const { return id_; }
    constexpr explicit operator bool() const { return id_ != 0; }
    friend constexpr bool operator==(Handle, Handle) = default;
    friend constexpr auto operator<=>(Handle, Handle) = default;

private:
    uint64_t id_ = 0;
};

using WindowRef = Handle<struct WindowTag>;
using ControlRef = Handle<struct ControlTag>;
using MenuRef = Handle<struct MenuTag>;
using MenuBarHandle = Handle<struct MenuBarTag>;
using EventHandlerRef = Handle<struct HandlerTag>;
using EventLoopTimerRef = Handle<struct TimerTag>;
using NibRef = Handle<struct NibTag>;
using GrafPtr = Handle<struct PortTag>; // a window port or an offscreen world
using CGrafPtr = GrafPtr;
using GWorldPtr = GrafPtr;

struct ControlID {
    OSType signature = 0;
    SInt32 id = 0;
    friend bool operator==(const ControlID&, const ControlID&) = default;
};

struct EventTypeSpec {
    EventClass eventClass = 0;
    EventKind eventKind = 0;
    friend bool operator==(const EventTypeSpec&, const EventTypeSpec&) = default;
};

// The command of a menu item or control.
struct HICommand {
    UInt32 attributes = 0; // kHICommandFromMenu, kHICommandFromControl, kHICommandFromWindow
    UInt32 commandID = 0;
    MenuRef menuRef;
    MenuItemIndex menuItemIndex = 0;
    ControlRef control;
    WindowRef window;
};
constexpr UInt32 kHICommandFromMenu = 1u << 0;
constexpr UInt32 kHICommandFromControl = 1u << 1;
constexpr UInt32 kHICommandFromWindow = 1u << 2;

// Keyboard modifiers ('kmod').
constexpr EventModifiers cmdKey = 0x0100;
constexpr EventModifiers shiftKey = 0x0200;
constexpr EventModifiers alphaLock = 0x0400;
constexpr EventModifiers optionKey = 0x0800;
constexpr EventModifiers controlKey = 0x1000;

} // namespace zr::tb
