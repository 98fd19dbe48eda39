/*
 * Implements the control calls on the shared model state. Each control is a ControlObj owned by
 * S().controls and reached through the id a ControlRef carries. Each window has a root control,
 * and the tree is kept as parent ids plus ordered child id lists. Every change is stored first and
 * then announced with NotifyControl, so the backend reads the new state through these same calls.
 * Disposal marks the whole subtree disposed, clears focus and handlers, and hands each object to
 * FreeIfDone.
 */
#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/State.h"

#include <algorithm>
#include <cstring>

namespace zr::tb {

using namespace detail;

// Short lowercase names for each kind; values outside the enum give "?".
const char* ControlKindName(ControlKind kind) {
    switch (kind) {
    case ControlKind::Root:
        return "root";
    case ControlKind::PushButton:
        return "push";
    case ControlKind::CheckBox:
        return "check";
    case ControlKind::RadioButton:
        return "radio";
    case ControlKind::GroupBox:
        return "group";
    case ControlKind::StaticText:
        return "static";
    case ControlKind::EditText:
        return "edit";
    case ControlKind::PopupButton:
        return "popup";
    case ControlKind::Tabs:
        return "tab";
    case ControlKind::UserPane:
        return "userpane";
    case ControlKind::DataBrowser:
        return "databrowser";
    case ControlKind::ProgressBar:
        return "progress";
    case ControlKind::Slider:
        return "slider";
    case ControlKind::ScrollBar:
        return "scrollbar";
    case ControlKind::BevelButton:
        return "bevel";
    case ControlKind::ImageWell:
        return "imagewell";
    case ControlKind::Picture:
        return "picture";
    case ControlKind::Separator:
        return "separator";
    }
    return "?";
}

namespace {

void Pin(ControlObj* c) {
    // The upper bound is raised to the minimum first because std::clamp needs lo <= hi. Example:
    // min 5, max 3, value 10 gives 5.
    c->value = std::clamp(c->value, c->minimum, std::max(c->minimum, c->maximum));
}

// Depth-first search in child order that skips disposed children and their subtrees. The control
// passed in is never compared itself, only what lies below it.
ControlObj* FindByID(ControlObj* c, const ControlID& id) {
    for (uint64_t childId : c->children) {
        ControlObj* child = CtlById(childId);
        if (!child || child->disposed)
            continue;
        if (child->cid == id)
            return child;
        if (ControlObj* found = FindByID(child, id))
            return found;
    }
    return nullptr;
}

// Clears both sides of the link so the parent's list no longer names this control.
void Detach(ControlObj* c) {
    if (ControlObj* parent = CtlById(c->parent))
        std::erase(parent->children, c->id);
    c->parent = 0;
}

} // namespace

namespace detail {

void DisposeControlTree(ControlObj* c) {
    // Walks a copy of the child list, so changes made to the list during disposal do not disturb
    // the loop. Children are disposed before their parent.
    std::vector<uint64_t> children = c->children;
    for (uint64_t id : children) {
        if (ControlObj* child = CtlById(id))
            DisposeControlTree(child);
    }
    if (WindowObj* w = WinById(c->window)) {
        // A focus pointing at a disposed control is dropped here so the window keeps no stale
        // focus.
        if (w->focus == c->id)
            w->focus = 0;
    }
    c->disposed = true;
    RemoveHandlers(c->handlers);
    // The backend hears of the disposal before FreeIfDone is given the object.
    NotifyControl(c->id, ControlChange::Disposed);
    FreeIfDone(c);
}

} // namespace detail

OSStatus CreateControl(WindowRef w, ControlKind kind, const Rect& bounds, const std::string& title,
                       ControlRef* outControl) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    // A root control is created only with its window, never through this call.
    if (!outControl || kind == ControlKind::Root)
        return paramErr;
    ControlObj* root = CtlById(win->root);
    auto c = std::make_unique<ControlObj>();
    c->id = NewId();
    c->kind = kind;
    c->window = win->id;
    // New controls start embedded in the window's root as its last child, which also makes them
    // the topmost for InnermostAt.
    c->parent = root->id;
    c->bounds = bounds;
    c->title = title;
    // Text kinds also take the title as their text; CreateEditTextControl then clears the title.
    if (kind == ControlKind::StaticText || kind == ControlKind::EditText)
        c->text = title;
    root->children.push_back(c->id);
    *outControl = ControlRef(c->id);
    // Stored before the Created notice so the backend can already look the control up.
    S().controls[c->id] = std::move(c);
    NotifyControl(outControl->Id(), ControlChange::Created);
    return noErr;
}

static OSStatus CreateWithRange(WindowRef w, ControlKind kind, const Rect& bounds,
                                const std::string& title, SInt32 value, SInt32 minimum,
                                SInt32 maximum, ControlRef* out) {
    OSStatus status = CreateControl(w, kind, bounds, title, out);
    if (status != noErr)
        return status;
    ControlObj* c = Ctl(*out);
    c->minimum = minimum;
    // A maximum below the minimum is raised to it, then the value is pinned. Example: value 7 with
    // range 0..5 stores 5.
    c->maximum = std::max(minimum, maximum);
    c->value = value;
    Pin(c);
    return noErr;
}

// A push button keeps an on/off value like a check box; only its owner changes it.
OSStatus CreatePushButtonControl(WindowRef w, const Rect& bounds, const std::string& title,
                                 ControlRef* out) {
    // Range 0..1 with value 0.
    return CreateWithRange(w, ControlKind::PushButton, bounds, title, 0, 0, 1, out);
}

OSStatus CreateCheckBoxControl(WindowRef w, const Rect& bounds, const std::string& title,
                               SInt32 initialValue, bool autoToggle, ControlRef* out) {
    OSStatus status =
        CreateWithRange(w, ControlKind::CheckBox, bounds, title, initialValue, 0, 2, out);
    if (status == noErr)
        Ctl(*out)->autoToggle = autoToggle;
    return status;
}

OSStatus CreateRadioButtonControl(WindowRef w, const Rect& bounds, const std::string& title,
                                  SInt32 initialValue, bool autoToggle, ControlRef* out) {
    OSStatus status =
        CreateWithRange(w, ControlKind::RadioButton, bounds, title, initialValue, 0, 2, out);
    if (status == noErr)
        Ctl(*out)->autoToggle = autoToggle;
    return status;
}

OSStatus CreateGroupBoxControl(WindowRef w, const Rect& bounds, const std::string& title, bool,
                               ControlRef* out) {
    return CreateControl(w, ControlKind::GroupBox, bounds, title, out);
}

OSStatus CreateStaticTextControl(WindowRef w, const Rect& bounds, const std::string& text,
                                 const ControlFontStyleRec* style, ControlRef* out) {
    OSStatus status = CreateControl(w, ControlKind::StaticText, bounds, text, out);
    if (status == noErr && style)
        Ctl(*out)->font = *style;
    return status;
}

OSStatus CreateEditTextControl(WindowRef w, const Rect& bounds, const std::string& text,
                               bool isPassword, bool, const ControlFontStyleRec* style,
                               ControlRef* out) {
    OSStatus status = CreateControl(w, ControlKind::EditText, bounds, text, out);
    if (status != noErr)
        return status;
    ControlObj* c = Ctl(*out);
    c->password = isPassword;
    if (style)
        c->font = *style;
    // The initial string stays only as the text, not as the title.
    c->title.clear();
    return noErr;
}

OSStatus CreatePopupButtonControl(WindowRef w, const Rect& bounds, const std::string& title,
                                  MenuID menuID, bool, SInt16, ControlRef* out) {
    OSStatus status = CreateControl(w, ControlKind::PopupButton, bounds, title, out);
    if (status != noErr)
        return status;
    // Without a menu (negative id or no such menu) the popup keeps the range and value the new
    // ControlObj starts with.
    if (menuID >= 0) {
        if (MenuRef m = GetMenuHandle(menuID)) {
            ControlObj* c = Ctl(*out);
            c->menu = m;
            c->minimum = 1;
            // An empty menu gives max 0 below min 1; Pin then leaves the value at 1.
            c->maximum = CountMenuItems(m);
            c->value = 1;
            Pin(c);
        }
    }
    return noErr;
}

OSStatus CreateTabsControl(WindowRef w, const Rect& bounds, const std::vector<std::string>& titles,
                           ControlRef* out) {
    OSStatus status = CreateControl(w, ControlKind::Tabs, bounds, "", out);
    if (status == noErr)
        SetTabTitles(*out, titles);
    return status;
}

OSStatus CreateUserPaneControl(WindowRef w, const Rect& bounds, UInt32, ControlRef* out) {
    return CreateControl(w, ControlKind::UserPane, bounds, "", out);
}

OSStatus CreateProgressBarControl(WindowRef w, const Rect& bounds, SInt32 value, SInt32 minimum,
                                  SInt32 maximum, bool, ControlRef* out) {
    return CreateWithRange(w, ControlKind::ProgressBar, bounds, "", value, minimum, maximum, out);
}

OSStatus CreateSliderControl(WindowRef w, const Rect& bounds, SInt32 value, SInt32 minimum,
                             SInt32 maximum, UInt16, ControlRef* out) {
    return CreateWithRange(w, ControlKind::Slider, bounds, "", value, minimum, maximum, out);
}

OSStatus CreateScrollBarControl(WindowRef w, const Rect& bounds, SInt32 value, SInt32 minimum,
                                SInt32 maximum, SInt32 viewSize, ControlRef* out) {
    OSStatus status =
        CreateWithRange(w, ControlKind::ScrollBar, bounds, "", value, minimum, maximum, out);
    if (status == noErr)
        Ctl(*out)->viewSize = viewSize;
    return status;
}

OSStatus CreateBevelButtonControl(WindowRef w, const Rect& bounds, const std::string& title,
                                  const ControlButtonContentInfo* content, ControlRef* out) {
    OSStatus status = CreateControl(w, ControlKind::BevelButton, bounds, title, out);
    if (status == noErr && content)
        Ctl(*out)->content = *content;
    return status;
}

OSStatus CreateImageWellControl(WindowRef w, const Rect& bounds,
                                const ControlButtonContentInfo* content, ControlRef* out) {
    OSStatus status = CreateControl(w, ControlKind::ImageWell, bounds, "", out);
    if (status == noErr && content)
        Ctl(*out)->content = *content;
    return status;
}

OSStatus DisposeControl(ControlRef c) {
    ControlObj* ctl = LiveCtl(c);
    // Root controls go away only with their window.
    if (!ctl || ctl->kind == ControlKind::Root)
        return errUnknownControl;
    // Detaches first so the parent's child list never holds a disposed id.
    Detach(ctl);
    DisposeControlTree(ctl);
    return noErr;
}

bool IsValidControlHandle(ControlRef c) {
    return LiveCtl(c) != nullptr;
}

ControlKind GetControlKind(ControlRef c) {
    ControlObj* ctl = Ctl(c);
    // An unknown handle reads as Root, the same as a real root control.
    return ctl ? ctl->kind : ControlKind::Root;
}

WindowRef GetControlOwner(ControlRef c) {
    ControlObj* ctl = Ctl(c);
    return ctl ? WindowRef(ctl->window) : WindowRef();
}

OSStatus GetRootControl(WindowRef w, ControlRef* out) {
    return ReadField(LiveWin(w), out, errInvalidWindowRef,
                     [](const WindowObj& win) { return ControlRef(win.root); });
}

OSStatus EmbedControl(ControlRef c, ControlRef container) {
    ControlObj* ctl = LiveCtl(c);
    ControlObj* box = LiveCtl(container);
    // Both controls must belong to the same window, and a root cannot be moved.
    if (!ctl || !box || ctl->kind == ControlKind::Root || ctl->window != box->window)
        return errUnknownControl;
    // Walks from the container up to its root; meeting the control itself means it would become
    // its own ancestor. Example: putting A into its child B walks B, then A, and fails.
    for (ControlObj* p = box; p; p = CtlById(p->parent)) {
        if (p == ctl)
            return paramErr; // would embed a control in itself
    }
    Detach(ctl);
    ctl->parent = box->id;
    // Appended last, so the moved control becomes topmost among its new siblings.
    box->children.push_back(ctl->id);
    NotifyControl(ctl->id, ControlChange::Embedding);
    return noErr;
}

OSStatus GetSuperControl(ControlRef c, ControlRef* out) {
    ControlObj* ctl = Ctl(c);
    if (!ctl || !out)
        return errUnknownControl;
    *out = ControlRef(ctl->parent);
    // A root has parent 0, so it gets a null ref and an error.
    return ctl->parent ? noErr : errUnknownControl;
}

OSStatus CountSubControls(ControlRef c, UInt16* out) {
    return ReadField(Ctl(c), out, errUnknownControl,
                     [](const ControlObj& ctl) { return UInt16(ctl.children.size()); });
}

OSStatus GetIndexedSubControl(ControlRef c, UInt16 index, ControlRef* out) {
    ControlObj* ctl = Ctl(c);
    if (!ctl || !out)
        return errUnknownControl;
    // Indices are 1-based: 1 is the first child and the count is the last.
    if (index < 1 || index > ctl->children.size())
        return paramErr;
    *out = ControlRef(ctl->children[index - 1]);
    return noErr;
}

OSStatus SetControlID(ControlRef c, const ControlID& id) {
    ControlObj* ctl = LiveCtl(c);
    if (!ctl)
        return errUnknownControl;
    ctl->cid = id;
    return noErr;
}

OSStatus GetControlID(ControlRef c, ControlID* out) {
    return ReadField(Ctl(c), out, errUnknownControl, [](const ControlObj& ctl) { return ctl.cid; });
}

OSStatus GetControlByID(WindowRef w, const ControlID& id, ControlRef* out) {
    WindowObj* win = LiveWin(w);
    if (!win || !out)
        return errInvalidWindowRef;
    // Searches only below the root, depth-first, and the first match wins when IDs repeat.
    ControlObj* found = FindByID(CtlById(win->root), id);
    *out = found ? ControlRef(found->id) : ControlRef();
    return found ? noErr : errUnknownControl;
}

OSStatus SetControlCommandID(ControlRef c, UInt32 command) {
    ControlObj* ctl = LiveCtl(c);
    if (!ctl)
        return errUnknownControl;
    ctl->command = command;
    return noErr;
}

OSStatus GetControlCommandID(ControlRef c, UInt32* out) {
    return ReadField(Ctl(c), out, errUnknownControl,
                     [](const ControlObj& ctl) { return ctl.command; });
}

void SetControlReference(ControlRef c, intptr_t data) {
    if (ControlObj* ctl = Ctl(c))
        ctl->refCon = data;
}

intptr_t GetControlReference(ControlRef c) {
    ControlObj* ctl = Ctl(c);
    return ctl ? ctl->refCon : 0;
}

OSStatus SetControlProperty(ControlRef c, OSType creator, OSType tag, size_t size,
                            const void* data) {
    ControlObj* ctl = Ctl(c);
    if (!ctl)
        return errUnknownControl;
    // Size 0 with null data stores an empty value; a non-zero size needs data.
    if (size && !data)
        return paramErr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Stores a byte copy under the (creator, tag) pair and replaces any earlier value.
    ctl->properties[{creator, tag}] = std::vector<uint8_t>(bytes, bytes + size);
    return noErr;
}

OSStatus GetControlProperty(ControlRef c, OSType creator, OSType tag, size_t size, void* out) {
    ControlObj* ctl = Ctl(c);
    if (!ctl)
        return errUnknownControl;
    auto it = ctl->properties.find({creator, tag});
    if (it == ctl->properties.end())
        return controlPropertyNotFoundErr;
    // The caller's size must equal the stored size exactly, so GetControlPropertySize is the way
    // to learn it.
    if (it->second.size() != size || (size && !out))
        return paramErr;
    if (size)
        std::memcpy(out, it->second.data(), size);
    return noErr;
}

OSStatus GetControlPropertySize(ControlRef c, OSType creator, OSType tag, size_t* out) {
    ControlObj* ctl = Ctl(c);
    if (!ctl || !out)
        return errUnknownControl;
    auto it = ctl->properties.find({creator, tag});
    if (it == ctl->properties.end())
        return controlPropertyNotFoundErr;
    *out = it->second.size();
    return noErr;
}

OSStatus RemoveControlProperty(ControlRef c, OSType creator, OSType tag) {
    ControlObj* ctl = Ctl(c);
    if (!ctl)
        return errUnknownControl;
    return ctl->properties.erase({creator, tag}) ? noErr : controlPropertyNotFoundErr;
}

SInt32 GetControl32BitValue(ControlRef c) {
    ControlObj* ctl = Ctl(c);
    return ctl ? ctl->value : 0;
}

void SetControl32BitValue(ControlRef c, SInt32 value) {
    ControlObj* ctl = Ctl(c);
    if (!ctl)
        return;
    ctl->value = value;
    // Always pins and notifies, even when the value does not change.
    Pin(ctl);
    NotifyControl(ctl->id, ControlChange::Value);
}

SInt32 GetControl32BitMinimum(ControlRef c) {
    ControlObj* ctl = Ctl(c);
    return ctl ? ctl->minimum : 0;
}

void SetControl32BitMinimum(ControlRef c, SInt32 minimum) {
    ControlObj* ctl = Ctl(c);
    if (!ctl)
        return;
    ctl->minimum = minimum;
    // Raising the minimum past the maximum drags the maximum along. Example: range 0..10, value 3,
    // then minimum 20 gives range 20..20 and value 20.
    ctl->maximum = std::max(ctl->maximum, minimum);
    Pin(ctl);
    NotifyControl(ctl->id, ControlChange::Range);
}

SInt32 GetControl32BitMaximum(ControlRef c) {
    ControlObj* ctl = Ctl(c);
    return ctl ? ctl->maximum : 0;
}

void SetControl32BitMaximum(ControlRef c, SInt32 maximum) {
    ControlObj* ctl = Ctl(c);
    if (!ctl)
        return;
    ctl->maximum = maximum;
    // Lowering the maximum below the minimum drags the minimum along. Example: range 0..10, value
    // 8, then maximum 5 gives value 5, and maximum -3 gives range -3..-3.
    ctl->minimum = std::min(ctl->minimum, maximum);
    Pin(ctl);
    NotifyControl(ctl->id, ControlChange::Range);
}

SInt16 GetControlValue(ControlRef c) {
    // The 16-bit forms narrow the 32-bit values, so values outside SInt16's range are not
    // preserved.
    return SInt16(GetControl32BitValue(c));
}
void SetControlValue(ControlRef c, SInt16 value) {
    SetControl32BitValue(c, value);
}
SInt16 GetControlMinimum(ControlRef c) {
    return SInt16(GetControl32BitMinimum(c));
}
void SetControlMinimum(ControlRef c, SInt16 minimum) {
    SetControl32BitMinimum(c, minimum);
}
SInt16 GetControlMaximum(ControlRef c) {
    return SInt16(GetControl32BitMaximum(c));
}
void SetControlMaximum(ControlRef c, SInt16 maximum) {
    SetControl32BitMaximum(c, maximum);
}

OSStatus SetControlViewSize(ControlRef c, SInt32 viewSize) {
    ControlObj* ctl = Ctl(c);
    if (!ctl)
        return errUnknownControl;
    // The value and range are not re-pinned here.
    ctl->viewSize = viewSize;
    NotifyControl(ctl->id, ControlChange::Range);
    return noErr;
}

SInt32 GetControlViewSize(ControlRef c) {
    ControlObj* ctl = Ctl(c);
    return ctl ? ctl->viewSize : 0;
}

OSStatus SetControlTitle(ControlRef c, const std::string& title) {
    ControlObj* ctl = Ctl(c);
    if (!ctl)
        return errUnknownControl;
    ctl->title = title;
    NotifyControl(ctl->id, ControlChange::Title);
    return noErr;
}

OSStatus CopyControlTitle(ControlRef c, std::string* out) {
    return ReadField(Ctl(c), out, errUnknownControl,
                     [](const ControlObj& ctl) { return ctl.title; });
}

OSStatus SetControlVisibility(ControlRef c, bool visible, bool) {
    ControlObj* ctl = Ctl(c);
    if (!ctl)
        return errUnknownControl;
    // Only an actual change is announced; the third argument is ignored.
    if (ctl->visible != visible) {
        ctl->visible = visible;
        NotifyControl(ctl->id, ControlChange::Visibility);
    }
    return noErr;
}

OSStatus ShowControl(ControlRef c) {
    return SetControlVisibility(c, true, true);
}
OSStatus HideControl(ControlRef c) {
    return SetControlVisibility(c, false, true);
}

bool IsControlVisible(ControlRef c) {
    ControlObj* ctl = LiveCtl(c);
    // Visible only when every control up to and including the root is visible. A chain that ends
    // without reaching a root counts as hidden.
    for (; ctl; ctl = CtlById(ctl->parent)) {
        if (!ctl->visible)
            return false;
        if (ctl->kind == ControlKind::Root)
            return true;
    }
    return false;
}

bool IsControlLatentlyVisible(ControlRef c) {
    ControlObj* ctl = LiveCtl(c);
    // Looks only at the control's own flag and ignores its containers.
    return ctl && ctl->visible;
}

// Uses a pointer to member so the activate and enable calls share one path; the State notice goes
// out only on a change.
static OSStatus SetFlag(ControlRef c, bool ControlObj::*flag, bool on) {
    ControlObj* ctl = Ctl(c);
    if (!ctl)
        return errUnknownControl;
    if (ctl->*flag != on) {
        ctl->*flag = on;
        NotifyControl(ctl->id, ControlChange::State);
    }
    return noErr;
}

OSStatus ActivateControl(ControlRef c) {
    return SetFlag(c, &ControlObj::active, true);
}
OSStatus DeactivateControl(ControlRef c) {
    return SetFlag(c, &ControlObj::active, false);
}
OSStatus EnableControl(ControlRef c) {
    return SetFlag(c, &ControlObj::enabled, true);
}
OSStatus DisableControl(ControlRef c) {
    return SetFlag(c, &ControlObj::enabled, false);
}

// A control takes part only when it and all its containers are active and enabled.
static bool ChainHas(ControlRef c, bool ControlObj::*flag) {
    ControlObj* ctl = LiveCtl(c);
    if (!ctl)
        return false;
    // The loop runs through the root and beyond, so the root's own flag counts too.
    for (; ctl; ctl = CtlById(ctl->parent)) {
        if (!(ctl->*flag))
            return false;
    }
    return true;
}

bool IsControlActive(ControlRef c) {
    return ChainHas(c, &ControlObj::active);
}
bool IsControlEnabled(ControlRef c) {
    return ChainHas(c, &ControlObj::enabled);
}

OSStatus GetControlBounds(ControlRef c, Rect* out) {
    return ReadField(Ctl(c), out, errUnknownControl,
                     [](const ControlObj& ctl) { return ctl.bounds; });
}

OSStatus SetControlBounds(ControlRef c, const Rect& bounds) {
    ControlObj* ctl = Ctl(c);
    if (!ctl)
        return errUnknownControl;
    ctl->bounds = bounds;
    NotifyControl(ctl->id, ControlChange::Bounds);
    return noErr;
}

OSStatus MoveControl(ControlRef c, int h, int v) {
    ControlObj* ctl = Ctl(c);
    if (!ctl)
        return errUnknownControl;
    Rect r = ctl->bounds;
    // Shifts the rectangle so its top-left lands at (h, v) and keeps its size.
    OffsetRect(&r, h - r.left, v - r.top);
    return SetControlBounds(c, r);
}

OSStatus SizeControl(ControlRef c, int width, int height) {
    ControlObj* ctl = Ctl(c);
    if (!ctl)
        return errUnknownControl;
    Rect r = ctl->bounds;
    // Keeps the top-left corner and sets width and height from it.
    SetRect(&r, r.left, r.top, r.left + width, r.top + height);
    return SetControlBounds(c, r);
}

OSStatus SetControlFontStyle(ControlRef c, const ControlFontStyleRec& style) {
    ControlObj* ctl = Ctl(c);
    if (!ctl)
        return errUnknownControl;
    ctl->font = style;
    NotifyControl(ctl->id, ControlChange::Style);
    return noErr;
}

OSStatus GetControlFontStyle(ControlRef c, ControlFontStyleRec* out) {
    return ReadField(Ctl(c), out, errUnknownControl,
                     [](const ControlObj& ctl) { return ctl.font; });
}

OSStatus Draw1Control(ControlRef c) {
    ControlObj* ctl = LiveCtl(c);
    if (!ctl)
        return errUnknownControl;
    // A user pane with a draw proc is drawn right away into its window's port; other controls are
    // only announced with a Draw notice for the backend to render.
    if (ctl->kind == ControlKind::UserPane && ctl->drawProc) {
        if (!IsControlVisible(c))
            return noErr;
        GrafPtr saved;
        GetPort(&saved);
        SetPortWindowPort(WindowRef(ctl->window));
        ctl->drawProc(c, kControlEntireControl);
        // Restores the caller's port before telling the backend which part of the window port
        // changed.
        SetPort(saved);
        if (S().backend)
            S().backend.load()->PortChanged(WindowRef(ctl->window), ctl->bounds);
        return noErr;
    }
    NotifyControl(ctl->id, ControlChange::Draw);
    return noErr;
}

OSStatus SetKeyboardFocus(WindowRef w, ControlRef c, ControlPartCode part) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    // A null control or kControlFocusNoPart clears the focus instead.
    if (part == kControlFocusNoPart || !c) {
        return ClearKeyboardFocus(w);
    }
    ControlObj* ctl = LiveCtl(c);
    // The control must belong to this window.
    if (!ctl || ctl->window != win->id)
        return errUnknownControl;
    uint64_t old = win->focus;
    win->focus = ctl->id;
    // When focus moves, the old holder is announced first, then the new one. Re-focusing the same
    // control sends a single notice.
    if (old && old != ctl->id)
        NotifyControl(old, ControlChange::Focus);
    NotifyControl(ctl->id, ControlChange::Focus);
    return noErr;
}

OSStatus GetKeyboardFocus(WindowRef w, ControlRef* out) {
    WindowObj* win = Win(w);
    if (!win || !out)
        return errInvalidWindowRef;
    ControlObj* c = CtlById(win->focus);
    *out = c && !c->disposed ? ControlRef(c->id) : ControlRef();
    return noErr;
}

OSStatus ClearKeyboardFocus(WindowRef w) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    uint64_t old = win->focus;
    win->focus = 0;
    if (old)
        NotifyControl(old, ControlChange::Focus);
    return noErr;
}

namespace {

bool IsTextKind(ControlKind k) {
    return k == ControlKind::StaticText || k == ControlKind::EditText;
}

// any_cast needs the exact type. A mismatch returns errDataNotSupported and leaves the field
// unchanged, so for example a const char* does not fill a std::string field.
template <class T> OSStatus Store(const std::any& value, T* field) {
    const T* typed = std::any_cast<T>(&value);
    if (!typed)
        return errDataNotSupported;
    *field = *typed;
    return noErr;
}

} // namespace

OSStatus SetControlDataAny(ControlRef c, ControlPartCode part, OSType tag, std::any value) {
    ControlObj* ctl = Ctl(c);
    if (!ctl)
        return errUnknownControl;
    OSStatus status = noErr;
    ControlChange change = ControlChange::Content;
    // Known tags go to dedicated fields only for matching kinds; a tag paired with any other kind
    // falls through to the generic map. The get side routes the same way, so values still read
    // back.
    if ((tag == kControlEditTextTextTag || tag == kControlEditTextCFStringTag) &&
        IsTextKind(ctl->kind)) {
        status = Store(value, &ctl->text);
        if (status == noErr) {
            // Replacing the text puts an empty selection at its end, capped at 0x7FFF because
            // selection offsets are SInt16.
            SInt16 end = SInt16(std::min<size_t>(ctl->text.size(), 0x7FFF));
            ctl->selection = {end, end};
        }
        change = ControlChange::Text;
    } else if (tag == kControlEditTextSelectionTag && ctl->kind == ControlKind::EditText) {
        ControlEditTextSelectionRec sel;
        status = Store(value, &sel);
        if (status == noErr) {
            SInt16 length = SInt16(std::min<size_t>(ctl->text.size(), 0x7FFF));
            // Example with text "hello" (length 5): {3, 9} becomes {3, 5}, and {4, 2} becomes {4,
            // 4}, so the end never falls before the start.
            sel.selStart = std::clamp<SInt16>(sel.selStart, 0, length);
            sel.selEnd = std::clamp<SInt16>(sel.selEnd, sel.selStart, length);
            ctl->selection = sel;
        }
        change = ControlChange::Selection;
    } else if (tag == kControlEditTextKeyFilterTag && ctl->kind == ControlKind::EditText) {
        status = Store(value, &ctl->keyFilter);
    } else if (tag == kControlEditTextTEHandleTag && ctl->kind == ControlKind::EditText) {
        // This tag is kept in the alignment field.
        status = Store(value, &ctl->alignment);
        change = ControlChange::Style;
    } else if (tag == kControlEditTextPasswordTag && ctl->kind == ControlKind::EditText) {
        status = Store(value, &ctl->password);
    } else if (tag == kControlPopupButtonMenuRefTag && ctl->kind == ControlKind::PopupButton) {
        status = Store(value, &ctl->menu);
        change = ControlChange::Items;
    } else if (tag == kControlPopupButtonCheckCurrentTag && ctl->kind == ControlKind::PopupButton) {
        status = Store(value, &ctl->checkCurrent);
    } else if (tag == kControlBevelButtonContentTag) {
        status = Store(value, &ctl->content);
    } else if (tag == kControlFontStyleTag) {
        status = Store(value, &ctl->font);
        change = ControlChange::Style;
    } else if (tag == kControlUserPaneDrawProcTag && ctl->kind == ControlKind::UserPane) {
        status = Store(value, &ctl->drawProc);
    } else if (tag == kControlUserPaneHitTestProcTag && ctl->kind == ControlKind::UserPane) {
        status = Store(value, &ctl->hitTestProc);
    } else {
        // Unrecognised tags are kept per (part, tag) and always succeed, while the dedicated
        // fields ignore the part.
        ctl->data[{part, tag}] = std::move(value);
    }
    // Anything stored successfully is announced, with Content when no more specific change
    // applies.
    if (status == noErr)
        NotifyControl(ctl->id, change);
    return status;
}

OSStatus GetControlDataAny(ControlRef c, ControlPartCode part, OSType tag, std::any* out) {
    ControlObj* ctl = Ctl(c);
    if (!ctl || !out)
        return errUnknownControl;
    if ((tag == kControlEditTextTextTag || tag == kControlEditTextCFStringTag) &&
        IsTextKind(ctl->kind))
        *out = ctl->text;
    else if (tag == kControlEditTextSelectionTag && ctl->kind == ControlKind::EditText)
        *out = ctl->selection;
    else if (tag == kControlEditTextKeyFilterTag && ctl->kind == ControlKind::EditText)
        *out = ctl->keyFilter;
    else if (tag == kControlEditTextTEHandleTag && ctl->kind == ControlKind::EditText)
        *out = ctl->alignment;
    else if (tag == kControlEditTextPasswordTag && ctl->kind == ControlKind::EditText)
        *out = ctl->password;
    else if (tag == kControlPopupButtonMenuRefTag && ctl->kind == ControlKind::PopupButton)
        *out = ctl->menu;
    else if (tag == kControlPopupButtonCheckCurrentTag && ctl->kind == ControlKind::PopupButton)
        *out = ctl->checkCurrent;
    else if (tag == kControlBevelButtonContentTag)
        *out = ctl->content;
    else if (tag == kControlFontStyleTag)
        *out = ctl->font;
    else if (tag == kControlUserPaneDrawProcTag && ctl->kind == ControlKind::UserPane)
        *out = ctl->drawProc;
    else if (tag == kControlUserPaneHitTestProcTag && ctl->kind == ControlKind::UserPane)
        *out = ctl->hitTestProc;
    else {
        // A tag never set for this part reports errDataNotSupported.
        auto it = ctl->data.find({part, tag});
        if (it == ctl->data.end())
            return errDataNotSupported;
        *out = it->second;
    }
    return noErr;
}

OSStatus SetControlHelpText(ControlRef c, const std::string& text) {
    ControlObj* ctl = Ctl(c);
    if (!ctl)
        return errUnknownControl;
    ctl->helpText = text;
    NotifyControl(ctl->id, ControlChange::Help);
    return noErr;
}

std::string GetControlHelpText(ControlRef c) {
    ControlObj* ctl = Ctl(c);
    return ctl ? ctl->helpText : std::string();
}

OSStatus SetControlText(ControlRef c, const std::string& text) {
    // Uses the text tag of the data calls, so it updates static and edit text. For other kinds the
    // string goes to the generic data map.
    return SetControlData(c, kControlEntireControl, kControlEditTextTextTag, text);
}

std::string GetControlText(ControlRef c) {
    std::string text;
    // The status is ignored, so a failed read returns an empty string.
    GetControlData(c, kControlEntireControl, kControlEditTextTextTag, &text);
    return text;
}

OSStatus SetTabTitles(ControlRef tabs, const std::vector<std::string>& titles) {
    ControlObj* ctl = Ctl(tabs);
    if (!ctl || ctl->kind != ControlKind::Tabs)
        return errUnknownControl;
    ctl->tabTitles = titles;
    // Tabs are numbered from 1 to the title count; an empty list gives a 0..0 range.
    ctl->minimum = titles.empty() ? 0 : 1;
    ctl->maximum = SInt32(titles.size());
    // A value of 0 moves to the first tab once titles exist, and Pin pulls a value past the end
    // back. Example: value 5 with three titles gives 3.
    if (ctl->value == 0 && !titles.empty())
        ctl->value = 1;
    Pin(ctl);
    NotifyControl(ctl->id, ControlChange::Items);
    return noErr;
}

std::vector<std::string> GetTabTitles(ControlRef tabs) {
    ControlObj* ctl = Ctl(tabs);
    return ctl ? ctl->tabTitles : std::vector<std::string>();
}

} // namespace zr::tb
