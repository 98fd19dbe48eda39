/*
 * Wraps one toolbox control reference with its window and ID. A wrapper either attaches to a
 * control already in a window, found by signature and number, or takes one over through
 * FinishCreate, which marks it owned. Only an owned control is disposed by Destroy and the
 * destructor. Reads of position and size go through GetRefBounds, and each single-coordinate
 * setter reads the other coordinate first so that it is kept.
 */
#include "ui/ZR_Control.h"

#include "ui/ZR_Dialog.h"

namespace tb = zr::tb;

namespace {

tb::ControlFontStyleRec SmallSystemFont() {
    tb::ControlFontStyleRec style;
    style.flags = tb::kControlUseFontMask;
    style.font = tb::kControlFontSmallSystemFont;
    return style;
}

} // namespace

CZR_Control::~CZR_Control() {
    Destroy();
}

bool CZR_Control::Create(CZR_Dialog*, tb::OSType, const tb::Rect*, const char*) {
    return !control;
}

bool CZR_Control::CreateFromStringId(CZR_Dialog*, tb::OSType, const tb::Rect*, int) {
    return !control;
}

// On a failed lookup the wrapper keeps its earlier control and window. On success it does not
// become owned, so Destroy leaves the control to its window. The result is OnAttach's, which is
// true here.
bool CZR_Control::Attach(tb::OSType signature, tb::WindowRef* window_, tb::SInt32 number) {
    if (!window_)
        return false;
    tb::ControlRef found;
    if (tb::GetControlByID(*window_, tb::ControlID{signature, number}, &found) != tb::noErr)
        return false;
    control = found;
    window = *window_;
    id = signature;
    controlNumber = number;
    return OnAttach();
}

// Always reports success, and forgets an owned control even when its handle had already gone
// stale.
bool CZR_Control::Destroy() {
    if (owned && control) {
        // The window may have gone first and taken the control with it.
        if (tb::IsValidControlHandle(control))
            tb::DisposeControl(control);
        control = nullptr;
        owned = false;
    }
    return true;
}

bool CZR_Control::OnAttach() {
    return true;
}

bool CZR_Control::GetBounds(tb::Rect* out) {
    if (out)
        tb::GetControlBounds(control, out);
    return true;
}

// GetRefBounds clears r before asking, so r is never read uninitialised.
bool CZR_Control::GetPosition(int* x, int* y) {
    tb::Rect r;
    GetRefBounds(&control, &r);
    if (x)
        *x = r.left;
    if (y)
        *y = r.top;
    return true;
}

bool CZR_Control::Move(int x, int y) {
    return MoveRef(x, y, &control);
}

int CZR_Control::GetX() {
    tb::Rect r;
    GetRefBounds(&control, &r);
    return r.left;
}

// The move keeps the current y, and MoveRef narrows both coordinates to 16 bits.
bool CZR_Control::SetX(int x) {
    int oldX = 0;
    int oldY = 0;
    GetPosition(&oldX, &oldY);
    return Move(x, oldY);
}

int CZR_Control::GetY() {
    tb::Rect r;
    GetRefBounds(&control, &r);
    return r.top;
}

bool CZR_Control::SetY(int y) {
    int oldX = 0;
    int oldY = 0;
    GetPosition(&oldX, &oldY);
    return Move(oldX, y);
}

bool CZR_Control::GetSize(int* width, int* height) {
    tb::Rect r;
    GetRefBounds(&control, &r);
    if (width)
        *width = r.Width();
    if (height)
        *height = r.Height();
    return true;
}

bool CZR_Control::SetSize(int width, int height) {
    return SizeRef(width, height, &control);
}

int CZR_Control::GetWidth() {
    tb::Rect r;
    GetRefBounds(&control, &r);
    return r.Width();
}

bool CZR_Control::SetWidth(int width) {
    int oldWidth = 0;
    int oldHeight = 0;
    GetSize(&oldWidth, &oldHeight);
    return SetSize(width, oldHeight);
}

int CZR_Control::GetHeight() {
    tb::Rect r;
    GetRefBounds(&control, &r);
    return r.Height();
}

bool CZR_Control::SetHeight(int height) {
    int oldWidth = 0;
    int oldHeight = 0;
    GetSize(&oldWidth, &oldHeight);
    return SetSize(oldWidth, height);
}

bool CZR_Control::Redraw() {
    tb::Draw1Control(control);
    return true;
}

// Enabling here means activating, unlike EnableRef, which calls EnableControl.
bool CZR_Control::Enable(bool on) {
    tb::OSStatus status = on ? tb::ActivateControl(control) : tb::DeactivateControl(control);
    return status == tb::noErr;
}

bool CZR_Control::Disable() {
    return tb::DeactivateControl(control) == tb::noErr;
}

bool CZR_Control::Show(bool on) {
    on ? tb::ShowControl(control) : tb::HideControl(control);
    return true;
}

bool CZR_Control::Hide() {
    tb::HideControl(control);
    return true;
}

int CZR_Control::GetLayoutHeight() {
    return kZR_ControlLayoutHeight;
}
int CZR_Control::GetLayoutGapX() {
    return kZR_ControlLayoutGap;
}
int CZR_Control::GetLayoutGapY() {
    return kZR_ControlLayoutGap;
}

// The control must already exist and have a parent dialog. The wrapper's address goes into the
// control's reference, and id_ becomes both its command ID and its ID signature, with the dialog's
// user value as the number. owned is set last, so an early false return leaves ownership
// unchanged.
bool CZR_Control::FinishCreate(CZR_Dialog* parent, tb::OSType id_) {
    if (!control || !parent)
        return false;
    tb::SetControlReference(control, reinterpret_cast<intptr_t>(this));
    tb::SetControlCommandID(control, id_);
    tb::SetControlID(control, tb::ControlID{id_, parent->GetUserValue()});
    window = *parent->GetWindowRef();
    id = id_;
    if (parent->GetHostControl())
        tb::EmbedControl(control, parent->GetHostControl());
    tb::SetControlFontStyle(control, SmallSystemFont());
    tb::Draw1Control(control);
    owned = true;
    return true;
}

CZR_Dialog* CZR_Control::GetDialog() const {
    return CZR_Dialog::FromWindow(window);
}

bool CZR_Control::EmbedIn(tb::ControlRef container) {
    return tb::EmbedControl(control, container) == tb::noErr;
}

bool CZR_Control::SetFocus() {
    return tb::SetKeyboardFocus(tb::GetControlOwner(control), control, tb::kControlFocusNextPart) ==
           tb::noErr;
}

bool CZR_Control::SetSmallFont() {
    return tb::SetControlFontStyle(control, SmallSystemFont()) == tb::noErr;
}

bool CZR_Control::FindBySignature(tb::OSType signature, tb::WindowRef* window,
                                  tb::ControlRef* out) {
    if (!window || !out)
        return false;
    return tb::GetControlByID(*window, tb::ControlID{signature, 0}, out) == tb::noErr;
}

bool CZR_Control::AttachBySignature(tb::OSType signature, tb::WindowRef* window,
                                    CZR_Control* control) {
    return control && control->Attach(signature, window, 0);
}

// Disposes whatever the reference holds, owned or not, and skips stale handles. It clears the
// caller's reference in every case and treats a null pointer as nothing to do.
bool CZR_Control::DisposeRef(tb::ControlRef* control) {
    if (!control)
        return true;
    if (*control && tb::IsValidControlHandle(*control))
        tb::DisposeControl(*control);
    *control = nullptr;
    return true;
}

// int16_t narrows modulo 2^16, so 40000 becomes -25536. A null pointer is ignored, and the result
// is true either way.
bool CZR_Control::MoveRef(int x, int y, tb::ControlRef* control) {
    if (control)
        tb::MoveControl(*control, int16_t(x), int16_t(y));
    return true;
}

bool CZR_Control::SizeRef(int width, int height, tb::ControlRef* control) {
    if (control)
        tb::SizeControl(*control, int16_t(width), int16_t(height));
    return true;
}

// Returns false for null arguments and otherwise whether the bounds call succeeded.
bool CZR_Control::GetRefBounds(tb::ControlRef* control, tb::Rect* out) {
    if (!control || !out)
        return false;
    *out = tb::Rect{};
    return tb::GetControlBounds(*control, out) == tb::noErr;
}

bool CZR_Control::EnableRef(tb::ControlRef* control, bool on) {
    if (control)
        on ? tb::EnableControl(*control) : tb::DisableControl(*control);
    return true;
}
