#pragma once

// Text objects: multi-line Unicode text shown in a frame of a window (the text-engine model).
// The text is UTF-16; the frame is where TXNDraw paints it into the window's port (background,
// margins, one line per paragraph from the shown offset on). Read-only objects refuse the user's
// typing; the program's own TXNSetData always works. Objects live until TXNDeleteObject.

#include "platform/toolbox/Types.h"

#include <string>

namespace zr::tb {

using TXNObject = Handle<struct TextObjectTag>;
using TXNFrameID = UInt32;
using TXNFrameOptions = UInt32;
constexpr TXNFrameOptions kTXNWantVScrollBarMask = 1u << 3;
constexpr TXNFrameOptions kTXNAlwaysWrapAtViewEdgeMask = 1u << 11;
constexpr TXNFrameOptions kTXNDontDrawCaretWhenInactiveMask = 1u << 12;
// Our own: the text object is gone or was never made.
constexpr OSStatus errTextObjectNotFound = -10980;

struct TXNMargins {
    SInt16 top = 0;
    SInt16 left = 0;
    SInt16 bottom = 0;
    SInt16 right = 0;
};

OSStatus TXNNewObject(WindowRef window, const Rect& frame, TXNFrameOptions options, TXNObject* out,
                      TXNFrameID* frameId);
void TXNDeleteObject(TXNObject object);
bool TXNIsValid(TXNObject object);

// Replaces the whole text.
OSStatus TXNSetData(TXNObject object, const std::u16string& text);
OSStatus TXNGetData(TXNObject object, std::u16string* out);
OSStatus TXNSetReadOnly(TXNObject object, bool readOnly);
bool TXNIsReadOnly(TXNObject object);
OSStatus TXNSetFrameBounds(TXNObject object, const Rect& frame);
Rect TXNGetFrameBounds(TXNObject object);
OSStatus TXNSetBackground(TXNObject object, const RGBColor& colour);
OSStatus TXNSetMargins(TXNObject object, const TXNMargins& margins);
// Offsets in UTF-16 units, cut to the text.
OSStatus TXNSetSelection(TXNObject object, UInt32 start, UInt32 end);
void TXNGetSelection(TXNObject object, UInt32* start, UInt32* end);
// Scrolls so that the selection's start is shown; TXNShownOffset answers where the view starts.
void TXNShowSelection(TXNObject object);
UInt32 TXNShownOffset(TXNObject object);
void TXNActivate(TXNObject object, bool active);
void TXNFocus(TXNObject object, bool focused);
bool TXNIsFocused(TXNObject object);
void TXNDraw(TXNObject object);

namespace input {
// The user types into the object at its selection; false (nothing changes) when it is read-only.
[[nodiscard]] bool TypeIntoTextObject(TXNObject object, const std::u16string& text);
} // namespace input

} // namespace zr::tb
