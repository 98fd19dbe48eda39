/*
 * Keeps text objects in a private registry keyed by ids that count up from 1, each holding its
 * window, frame, UTF-16 text, selection and view offset. Every public call finds its object by the
 * handle's id, and once TXNDeleteObject has erased it the call does nothing or returns
 * errTextObjectNotFound. Setting the text or the selection goes through ClampSelection, so offsets
 * stay inside the text; both TXNDraw's substr and the typing replace rely on that. TXNDraw
 * converts each line to UTF-8 and paints it into the window's port, then restores the port, clip
 * and background colour it changed.
 */
#include "platform/toolbox/TextObjects.h"

#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Windows.h"

#include <algorithm>
#include <map>

namespace zr::tb {

namespace {

// After every clamp, selStart <= selEnd <= text size and shown <= text size. shown is the offset
// TXNDraw starts painting from.
struct TextObject {
    WindowRef window;
    Rect frame;
    TXNFrameOptions options = 0;
    std::u16string text;
    bool readOnly = false;
    RGBColor background{65535, 65535, 65535};
    TXNMargins margins;
    UInt32 selStart = 0;
    UInt32 selEnd = 0;
    UInt32 shown = 0;
    bool active = false;
    bool focused = false;
};

struct Registry {
    std::map<uint64_t, TextObject> objects;
    uint64_t nextId = 1;
};

// The registry is built on the first call. std::map keeps each TextObject at one address until it
// is erased, so a pointer from Find stays usable through the call that got it.
Registry& R() {
    static Registry registry;
    return registry;
}

TextObject* Find(TXNObject object) {
    auto it = R().objects.find(object.Id());
    return it == R().objects.end() ? nullptr : &it->second;
}

// UTF-8 of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        const bool high = c >= 0xD800 && c < 0xDC00;
        // A high surrogate followed by a low one becomes one code point, and the low unit is
        // consumed. For example, 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        // The byte count follows the code point: one below 0x80, two below 0x800, three below
        // 0x10000, four above. U+FFFD takes three.
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// selEnd is raised to at least selStart, so the selection length can never go negative. Example:
// with a text length of 5, start 7 and end 3 become 5 and 5.
void ClampSelection(TextObject& o) {
    const auto length = UInt32(o.text.size());
    o.selStart = std::min(o.selStart, length);
    o.selEnd = std::min(std::max(o.selEnd, o.selStart), length);
    o.shown = std::min(o.shown, length);
}

} // namespace

OSStatus TXNNewObject(WindowRef window, const Rect& frame, TXNFrameOptions options, TXNObject* out,
                      TXNFrameID* frameId) {
    if (!out || !IsValidWindowPtr(window))
        return paramErr;
    // Ids are never handed out twice, so a deleted object's handle stays invalid. The frame id is
    // the same number narrowed to 32 bits. The window is checked only here; TXNDraw checks it
    // again.
    const uint64_t id = R().nextId++;
    TextObject& o = R().objects[id];
    o.window = window;
    o.frame = frame;
    o.options = options;
    *out = TXNObject(id);
    if (frameId)
        *frameId = TXNFrameID(id);
    return noErr;
}

void TXNDeleteObject(TXNObject object) {
    // Erasing an unknown or already deleted id changes nothing.
    R().objects.erase(object.Id());
}

bool TXNIsValid(TXNObject object) {
    return Find(object) != nullptr;
}

OSStatus TXNSetData(TXNObject object, const std::u16string& text) {
    TextObject* o = Find(object);
    if (!o)
        return errTextObjectNotFound;
    o->text = text;
    ClampSelection(*o);
    return noErr;
}

OSStatus TXNGetData(TXNObject object, std::u16string* out) {
    TextObject* o = Find(object);
    if (!o || !out)
        return o ? paramErr : errTextObjectNotFound;
    *out = o->text;
    return noErr;
}

OSStatus TXNSetReadOnly(TXNObject object, bool readOnly) {
    TextObject* o = Find(object);
    if (!o)
        return errTextObjectNotFound;
    o->readOnly = readOnly;
    return noErr;
}

bool TXNIsReadOnly(TXNObject object) {
    TextObject* o = Find(object);
    return o && o->readOnly;
}

OSStatus TXNSetFrameBounds(TXNObject object, const Rect& frame) {
    TextObject* o = Find(object);
    if (!o)
        return errTextObjectNotFound;
    o->frame = frame;
    return noErr;
}

Rect TXNGetFrameBounds(TXNObject object) {
    TextObject* o = Find(object);
    return o ? o->frame : Rect{};
}

OSStatus TXNSetBackground(TXNObject object, const RGBColor& colour) {
    TextObject* o = Find(object);
    if (!o)
        return errTextObjectNotFound;
    o->background = colour;
    return noErr;
}

OSStatus TXNSetMargins(TXNObject object, const TXNMargins& margins) {
    TextObject* o = Find(object);
    if (!o)
        return errTextObjectNotFound;
    o->margins = margins;
    return noErr;
}

OSStatus TXNSetSelection(TXNObject object, UInt32 start, UInt32 end) {
    TextObject* o = Find(object);
    if (!o)
        return errTextObjectNotFound;
    o->selStart = start;
    o->selEnd = end;
    ClampSelection(*o);
    return noErr;
}

void TXNGetSelection(TXNObject object, UInt32* start, UInt32* end) {
    TextObject* o = Find(object);
    if (start)
        *start = o ? o->selStart : 0;
    if (end)
        *end = o ? o->selEnd : 0;
}

void TXNShowSelection(TXNObject object) {
    // The view starts at the selection's start, which ClampSelection has already kept within the
    // text.
    if (TextObject* o = Find(object))
        o->shown = o->selStart;
}

UInt32 TXNShownOffset(TXNObject object) {
    TextObject* o = Find(object);
    return o ? o->shown : 0;
}

void TXNActivate(TXNObject object, bool active) {
    if (TextObject* o = Find(object))
        o->active = active;
}

void TXNFocus(TXNObject object, bool focused) {
    if (TextObject* o = Find(object))
        o->focused = focused;
}

bool TXNIsFocused(TXNObject object) {
    TextObject* o = Find(object);
    return o && o->focused;
}

void TXNDraw(TXNObject object) {
    TextObject* o = Find(object);
    if (!o || o->frame.IsEmpty() || !IsValidWindowPtr(o->window))
        return;
    const GrafPtr saved = QDSwapPort(GetWindowPort(o->window));
    Region savedClip;
    GetClip(&savedClip);
    ClipRect(o->frame);
    RGBColor savedBack;
    GetBackColor(&savedBack);
    RGBBackColor(o->background);
    EraseRect(o->frame);
    // Lines are a fixed 14 units apart. Example: frame top 10 and top margin 2 put the first
    // baseline at 10 + 2 + 11 = 23.
    const int lineHeight = 14;
    int baseline = o->frame.top + o->margins.top + lineHeight - 3;
    std::u16string_view rest = std::u16string_view(o->text).substr(o->shown);
    // Lines keep being drawn while a line's top (baseline minus line height) is above the frame's
    // bottom. The clip cuts off whatever falls past the frame.
    while (baseline - lineHeight < o->frame.bottom) {
        // A CR or an LF each ends a line on its own, and the break character is dropped.
        const size_t end = rest.find_first_of(u"\r\n");
        MoveTo(int16_t(o->frame.left + o->margins.left), int16_t(baseline));
        DrawText(ToUtf8(rest.substr(0, end)));
        if (end == std::u16string_view::npos)
            break;
        rest.remove_prefix(end + 1);
        baseline += lineHeight;
    }
    // Restoring runs in the reverse order of saving. Colour and clip are reset while the text
    // object's window port is still current.
    RGBBackColor(savedBack);
    SetClip(savedClip);
    SetPort(saved);
}

namespace input {

bool TypeIntoTextObject(TXNObject object, const std::u16string& text) {
    TextObject* o = Find(object);
    if (!o || o->readOnly)
        return false;
    // The typed text replaces the selection and the caret goes after it. Example: "abcd" with
    // selection 1..3, typing "XY", gives "aXYd" with the caret at 3.
    o->text.replace(o->selStart, o->selEnd - o->selStart, text);
    o->selStart = o->selEnd = o->selStart + UInt32(text.size());
    ClampSelection(*o);
    return true;
}

} // namespace input

} // namespace zr::tb
