#pragma once

// Controls: kinds, the embedding tree, ControlIDs, commands, values and the control-data tags.
//
// Every window has a root control; new controls are embedded in it. GetControlByID searches the
// whole tree of the window, depth first in embedding order. Values are 32-bit and pinned to
// [minimum, maximum]; the 16-bit setters cut their argument to 16 bits first. Raising the minimum
// above the maximum raises the maximum with it, lowering the maximum below the minimum lowers the
// minimum. Setters never send events: only input does (Input.h).
//
// Visibility, activation and enabling are three separate states. IsControlVisible also needs every
// container to be visible.

#include "platform/toolbox/Events.h"

#include <any>
#include <string>
#include <vector>

namespace zr::tb {

enum class ControlKind : uint8_t {
    Root,
    PushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    StaticText,
    EditText,
    PopupButton,
    Tabs,
    UserPane,
    DataBrowser,
    ProgressBar,
    Slider,
    ScrollBar,
    BevelButton,
    ImageWell,
    Picture,
    Separator,
};
const char* ControlKindName(ControlKind kind);

// Part codes.
constexpr ControlPartCode kControlNoPart = 0;
constexpr ControlPartCode kControlEntireControl = 0;
constexpr ControlPartCode kControlMenuPart = 2;
constexpr ControlPartCode kControlPicturePart = 6;
constexpr ControlPartCode kControlButtonPart = 10;
constexpr ControlPartCode kControlCheckBoxPart = 11;
constexpr ControlPartCode kControlRadioButtonPart = 12;
constexpr ControlPartCode kControlUpButtonPart = 20;
constexpr ControlPartCode kControlDownButtonPart = 21;
constexpr ControlPartCode kControlPageUpPart = 22;
constexpr ControlPartCode kControlPageDownPart = 23;
constexpr ControlPartCode kControlIndicatorPart = 129;
constexpr ControlPartCode kControlFocusNoPart = 0;
constexpr ControlPartCode kControlFocusNextPart = -1;

// Check-box values.
constexpr SInt32 kControlCheckBoxUncheckedValue = 0;
constexpr SInt32 kControlCheckBoxCheckedValue = 1;
constexpr SInt32 kControlCheckBoxMixedValue = 2;

// Control-data tags.
constexpr OSType kControlStaticTextTextTag = FourCC("text");
constexpr OSType kControlStaticTextCFStringTag = FourCC("cfst");
constexpr OSType kControlEditTextTextTag = FourCC("text");
constexpr OSType kControlEditTextCFStringTag = FourCC("cfst");
constexpr OSType kControlEditTextKeyFilterTag = FourCC("fltr");
constexpr OSType kControlEditTextSelectionTag = FourCC("sele");
constexpr OSType kControlEditTextTEHandleTag = FourCC("than");
constexpr OSType kControlEditTextPasswordTag = FourCC("pass");
constexpr OSType kControlPopupButtonMenuHandleTag = FourCC("mhan");
constexpr OSType kControlPopupButtonMenuRefTag = FourCC("mhan");
constexpr OSType kControlPopupButtonCheckCurrentTag = FourCC("chck");
constexpr OSType kControlBevelButtonContentTag = FourCC("cont");
constexpr OSType kControlImageWellContentTag = FourCC("cont");
constexpr OSType kControlBevelButtonOwnedMenuRefTag = FourCC("omrf");
constexpr OSType kControlBevelButtonLastMenuTag = FourCC("lmnu");
constexpr OSType kControlBevelButtonMenuValueTag = FourCC("mval");
constexpr OSType kControlFontStyleTag = FourCC("font");
constexpr OSType kControlUserPaneDrawProcTag = FourCC("draw");
constexpr OSType kControlUserPaneHitTestProcTag = FourCC("hitt");
constexpr OSType kControlTabInfoTag = FourCC("tabi");
// Our own: the ControlID of the field a static text labels (its marked letter focuses the field).
constexpr OSType kControlStaticTextLabelForTag = FourCC("lbfr");

struct ControlEditTextSelectionRec {
    SInt16 selStart = 0;
    SInt16 selEnd = 0;
};

// Text alignment of an edit field (the 'than' tag stands for it here).
enum class TextAlignment : int8_t { Left = 0, Center = 1, Right = -1 };

// Key filter: sees each typed key before an edit field takes it.
enum ControlKeyFilterResult : SInt16 {
    kControlKeyFilterBlockKey = 0,
    kControlKeyFilterPassKey = 1
};
using ControlKeyFilterProcPtr = ControlKeyFilterResult (*)(ControlRef c, SInt16* keyCode,
                                                           SInt16* charCode,
                                                           EventModifiers* modifiers);

// User-pane procedures.
using ControlUserPaneDrawProcPtr = void (*)(ControlRef c, ControlPartCode part);
using ControlUserPaneHitTestProcPtr = ControlPartCode (*)(ControlRef c, Point where);

// Button and image-well content.
constexpr SInt16 kControlContentTextOnly = 0;
constexpr SInt16 kControlContentPictHandle = 131;
constexpr SInt16 kControlContentIconRef = 132;
struct ControlButtonContentInfo {
    SInt16 contentType = kControlContentTextOnly;
    GWorldPtr picture;    // kControlContentPictHandle: a recorded image
    uint64_t iconRef = 0; // kControlContentIconRef: the icon layer's handle
};

// Font style.
constexpr SInt16 kControlUseFontMask = 0x0001;
constexpr SInt16 kControlUseFaceMask = 0x0002;
constexpr SInt16 kControlUseSizeMask = 0x0004;
constexpr SInt16 kControlUseForeColorMask = 0x0008;
constexpr SInt16 kControlUseJustMask = 0x0040;
constexpr SInt16 kControlFontBigSystemFont = -1;
constexpr SInt16 kControlFontSmallSystemFont = -2;
struct ControlFontStyleRec {
    SInt16 flags = 0;
    SInt16 font = 0;
    SInt16 size = 0;
    SInt16 style = 0;
    SInt16 mode = 0;
    SInt16 just = 0;
    RGBColor foreColor;
    RGBColor backColor;
};

// Creation. Every control starts visible, active and enabled, embedded in the window's root.
OSStatus CreateControl(WindowRef w, ControlKind kind, const Rect& bounds, const std::string& title,
                       ControlRef* outControl);
OSStatus CreatePushButtonControl(WindowRef w, const Rect& bounds, const std::string& title,
                                 ControlRef* out);
OSStatus CreateCheckBoxControl(WindowRef w, const Rect& bounds, const std::string& title,
                               SInt32 initialValue, bool autoToggle, ControlRef* out);
OSStatus CreateRadioButtonControl(WindowRef w, const Rect& bounds, const std::string& title,
                                  SInt32 initialValue, bool autoToggle, ControlRef* out);
OSStatus CreateGroupBoxControl(WindowRef w, const Rect& bounds, const std::string& title,
                               bool primary, ControlRef* out);
OSStatus CreateStaticTextControl(WindowRef w, const Rect& bounds, const std::string& text,
                                 const ControlFontStyleRec* style, ControlRef* out);
OSStatus CreateEditTextControl(WindowRef w, const Rect& bounds, const std::string& text,
                               bool isPassword, bool useInlineInput,
                               const ControlFontStyleRec* style, ControlRef* out);
// menuID < 0: no menu yet (set one with kControlPopupButtonMenuRefTag).
OSStatus CreatePopupButtonControl(WindowRef w, const Rect& bounds, const std::string& title,
                                  MenuID menuID, bool variableWidth, SInt16 titleWidth,
                                  ControlRef* out);
OSStatus CreateTabsControl(WindowRef w, const Rect& bounds, const std::vector<std::string>& titles,
                           ControlRef* out);
OSStatus CreateUserPaneControl(WindowRef w, const Rect& bounds, UInt32 features, ControlRef* out);
OSStatus CreateProgressBarControl(WindowRef w, const Rect& bounds, SInt32 value, SInt32 minimum,
                                  SInt32 maximum, bool indeterminate, ControlRef* out);
OSStatus CreateSliderControl(WindowRef w, const Rect& bounds, SInt32 value, SInt32 minimum,
                             SInt32 maximum, UInt16 numTickMarks, ControlRef* out);
OSStatus CreateScrollBarControl(WindowRef w, const Rect& bounds, SInt32 value, SInt32 minimum,
                                SInt32 maximum, SInt32 viewSize, ControlRef* out);
OSStatus CreateBevelButtonControl(WindowRef w, const Rect& bounds, const std::string& title,
                                  const ControlButtonContentInfo* content, ControlRef* out);
OSStatus CreateImageWellControl(WindowRef w, const Rect& bounds,
                                const ControlButtonContentInfo* content, ControlRef* out);

// Disposes the control and everything embedded in it (deferred like windows).
OSStatus DisposeControl(ControlRef c);
bool IsValidControlHandle(ControlRef c);
ControlKind GetControlKind(ControlRef c);
WindowRef GetControlOwner(ControlRef c);
OSStatus GetRootControl(WindowRef w, ControlRef* out);

// Embedding.
OSStatus EmbedControl(ControlRef c, ControlRef container);
OSStatus GetSuperControl(ControlRef c, ControlRef* out);
OSStatus CountSubControls(ControlRef c, UInt16* out);
OSStatus GetIndexedSubControl(ControlRef c, UInt16 index, ControlRef* out); // 1-based

// Identity.
OSStatus SetControlID(ControlRef c, const ControlID& id);
OSStatus GetControlID(ControlRef c, ControlID* out);
OSStatus GetControlByID(WindowRef w, const ControlID& id, ControlRef* out);
OSStatus SetControlCommandID(ControlRef c, UInt32 command);
OSStatus GetControlCommandID(ControlRef c, UInt32* out);
void SetControlReference(ControlRef c, intptr_t data);
intptr_t GetControlReference(ControlRef c);
OSStatus SetControlProperty(ControlRef c, OSType creator, OSType tag, size_t size,
                            const void* data);
OSStatus GetControlProperty(ControlRef c, OSType creator, OSType tag, size_t size, void* out);
OSStatus GetControlPropertySize(ControlRef c, OSType creator, OSType tag, size_t* out);
OSStatus RemoveControlProperty(ControlRef c, OSType creator, OSType tag);

// Values.
SInt32 GetControl32BitValue(ControlRef c);
void SetControl32BitValue(ControlRef c, SInt32 value);
SInt32 GetControl32BitMinimum(ControlRef c);
void SetControl32BitMinimum(ControlRef c, SInt32 minimum);
SInt32 GetControl32BitMaximum(ControlRef c);
void SetControl32BitMaximum(ControlRef c, SInt32 maximum);
SInt16 GetControlValue(ControlRef c);
void SetControlValue(ControlRef c, SInt16 value);
SInt16 GetControlMinimum(ControlRef c);
void SetControlMinimum(ControlRef c, SInt16 minimum);
SInt16 GetControlMaximum(ControlRef c);
void SetControlMaximum(ControlRef c, SInt16 maximum);
OSStatus SetControlViewSize(ControlRef c, SInt32 viewSize);
SInt32 GetControlViewSize(ControlRef c);

// Title (UTF-8). Outside alerts and sheets, a "&" in a button's or a tab's title marks the letter
// of its Alt+letter shortcut, as Qt marks it ("&&" shows one "&"); so does one in the text of a
// static text that labels a field (kControlStaticTextLabelForTag).
OSStatus SetControlTitle(ControlRef c, const std::string& title);
OSStatus CopyControlTitle(ControlRef c, std::string* out);

// State and geometry (bounds are in window-local coordinates).
OSStatus ShowControl(ControlRef c);
OSStatus HideControl(ControlRef c);
OSStatus SetControlVisibility(ControlRef c, bool visible, bool draw);
bool IsControlVisible(ControlRef c);
// The control's own visibility, whatever its containers'.
bool IsControlLatentlyVisible(ControlRef c);
OSStatus ActivateControl(ControlRef c);
OSStatus DeactivateControl(ControlRef c);
bool IsControlActive(ControlRef c);
OSStatus EnableControl(ControlRef c);
OSStatus DisableControl(ControlRef c);
bool IsControlEnabled(ControlRef c);
OSStatus GetControlBounds(ControlRef c, Rect* out);
OSStatus SetControlBounds(ControlRef c, const Rect& bounds);
OSStatus MoveControl(ControlRef c, int h, int v);
OSStatus SizeControl(ControlRef c, int width, int height);
OSStatus SetControlFontStyle(ControlRef c, const ControlFontStyleRec& style);
OSStatus GetControlFontStyle(ControlRef c, ControlFontStyleRec* out);
// Draws the control now: user panes run their draw procedure into the window port; the backend
// repaints the others.
OSStatus Draw1Control(ControlRef c);

// Keyboard focus (per window).
OSStatus SetKeyboardFocus(WindowRef w, ControlRef c, ControlPartCode part);
OSStatus GetKeyboardFocus(WindowRef w, ControlRef* out);
OSStatus ClearKeyboardFocus(WindowRef w);

// Control data. Known tags keep typed values:
//   'text', 'cfst': std::string (the control's text; edit and static text);
//   'sele': ControlEditTextSelectionRec; 'fltr': ControlKeyFilterProcPtr;
//   'than': TextAlignment; 'pass': bool;
//   'mhan': MenuRef (pop-up menu); 'chck': bool; 'cont': ControlButtonContentInfo;
//   'omrf': MenuRef; 'lmnu': SInt16 (bevel-button menu id); 'mval': SInt16;
//   'font': ControlFontStyleRec; 'draw': ControlUserPaneDrawProcPtr;
//   'hitt': ControlUserPaneHitTestProcPtr; 'lbfr': ControlID.
// Other tags keep any type. Reading with a wrong type answers errDataNotSupported.
OSStatus SetControlDataAny(ControlRef c, ControlPartCode part, OSType tag, std::any value);
OSStatus GetControlDataAny(ControlRef c, ControlPartCode part, OSType tag, std::any* out);
template <class T>
OSStatus SetControlData(ControlRef c, ControlPartCode part, OSType tag, const T& value) {
    return SetControlDataAny(c, part, tag, std::any(value));
}
template <class T> OSStatus GetControlData(ControlRef c, ControlPartCode part, OSType tag, T* out) {
    std::any value;
    OSStatus status = GetControlDataAny(c, part, tag, &value);
    if (status != noErr)
        return status;
    const T* typed = std::any_cast<T>(&value);
    if (!typed)
        return errDataNotSupported;
    if (out)
        *out = *typed;
    return noErr;
}

// Parts under the mouse and control tracking (window-local points). A scroll bar is horizontal
// when wider than high; its arrows and thumb are kScrollBarPartLength long, the thumb travels the
// rest in proportion to the value. Other kinds have one part.
constexpr int kScrollBarPartLength = 16;
using ControlActionProcPtr = void (*)(ControlRef c, ControlPartCode part);
// A user pane with a hit-test procedure answers what the procedure answers (it may follow the
// pressed mouse itself).
ControlPartCode TestControl(ControlRef c, Point local);
// The innermost visible control under the point (later siblings lie above), and with FindControl
// its part.
ControlRef FindControlUnderMouse(Point local, WindowRef w);
ControlPartCode FindControl(Point local, WindowRef w, ControlRef* out);
// Follows the pressed mouse until release: the action runs at once and after each mouse input,
// with the pressed part while the mouse stays on it, kControlNoPart while it is off; a thumb
// press keeps the indicator part wherever the mouse goes. Answers the part released on (0: off).
ControlPartCode TrackControl(ControlRef c, Point startLocal, ControlActionProcPtr action);
// What a press on a scroll bar does when no handler takes it: the arrows step by 1, the page
// areas by the view size, the thumb follows the mouse; answers the part released on.
ControlPartCode TrackScrollBar(ControlRef c, Point startLocal);

// Help tags: the text shown when the pointer rests on the control (empty: none).
OSStatus SetControlHelpText(ControlRef c, const std::string& text);
std::string GetControlHelpText(ControlRef c);

// Convenience: the text of an edit or static text field, and a tab control's titles.
OSStatus SetControlText(ControlRef c, const std::string& text);
std::string GetControlText(ControlRef c);
OSStatus SetTabTitles(ControlRef tabs, const std::vector<std::string>& titles);
std::vector<std::string> GetTabTitles(ControlRef tabs);

} // namespace zr::tb
