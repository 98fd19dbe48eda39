/*
 * Hit-tests and tracks mouse presses on controls. FindControl picks the innermost visible control
 * under a window-local point and asks TestControl for the part. TestControl works out the part
 * from scroll bar geometry, from a user pane's hit-test proc, or as one part per kind.
 * TrackControl then follows the mouse until release, calling an action proc on each pass.
 * TrackScrollBar pairs it with a stepping or thumb-following action.
 */
#include "platform/toolbox/Controls.h"

#include "platform/toolbox/Mouse.h"
#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Windows.h"
#include <algorithm>

namespace zr::tb {

namespace {

// Splits the bar along its longer side into up button, page-up area, thumb, page-down area and
// down button. The buttons and the thumb are each kScrollBarPartLength long, and the thumb's start
// scales with the value. Example with a 100-long bar, a part length of 16, range 0..100 and value
// 50: travel is 52 and the thumb starts at 16+26=42. A press at 30 is page up, at 50 the thumb, at
// 60 page down, and at 90 (past 84) the down button.
ControlPartCode ScrollBarPart(ControlRef c, Point local) {
    Rect r;
    if (GetControlBounds(c, &r) != noErr || !PtInRect(local, r))
        return kControlNoPart;
    const bool horizontal = r.right - r.left > r.bottom - r.top;
    const int start = horizontal ? r.left : r.top;
    const int length = horizontal ? r.right - r.left : r.bottom - r.top;
    const int at = (horizontal ? local.h : local.v) - start;
    if (at < kScrollBarPartLength)
        return kControlUpButtonPart;
    if (at >= length - kScrollBarPartLength)
        return kControlDownButtonPart;
    const int travel = length - 3 * kScrollBarPartLength;
    const long range = long(GetControl32BitMaximum(c)) - GetControl32BitMinimum(c);
    const long offset = long(GetControl32BitValue(c)) - GetControl32BitMinimum(c);
    // With no travel left or an empty range, the thumb sits right after the up button.
    const int thumb =
        kScrollBarPartLength + (travel > 0 && range > 0 ? int(offset * travel / range) : 0);
    if (at < thumb)
        return kControlPageUpPart;
    if (at < thumb + kScrollBarPartLength)
        return kControlIndicatorPart;
    return kControlPageDownPart;
}

ControlPartCode SinglePart(ControlKind kind) {
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::BevelButton:
        return kControlButtonPart;
    case ControlKind::CheckBox:
        return kControlCheckBoxPart;
    case ControlKind::RadioButton:
        return kControlRadioButtonPart;
    case ControlKind::PopupButton:
        return kControlMenuPart;
    case ControlKind::Slider:
        return kControlIndicatorPart;
    default:
        // Any other kind reports one part code above kControlEntireControl for a hit inside its
        // bounds.
        return kControlEntireControl + 1;
    }
}

// Searches children from last to first, so where bounds overlap a later-added sibling wins, and it
// descends into the child that was hit. The result is null when no visible child contains the
// point. The same point is compared with child bounds at every depth.
ControlRef InnermostAt(ControlRef parent, Point local) {
    UInt16 count = 0;
    (void)CountSubControls(parent, &count);
    for (UInt16 i = count; i >= 1; --i) {
        ControlRef child;
        Rect r;
        if (GetIndexedSubControl(parent, i, &child) != noErr || !IsControlVisible(child) ||
            GetControlBounds(child, &r) != noErr || !PtInRect(local, r))
            continue;
        ControlRef inner = InnermostAt(child, local);
        return inner ? inner : child;
    }
    return ControlRef();
}

void StepScrollBar(ControlRef c, ControlPartCode part) {
    const SInt32 page = std::max<SInt32>(1, GetControlViewSize(c));
    // Indexed by part minus kControlUpButtonPart, so the four codes must be consecutive in the
    // order up, down, page up, page down. A page is the view size, and at least 1.
    const SInt32 steps[] = {-1, 1, -page, page};
    if (part >= kControlUpButtonPart && part <= kControlPageDownPart)
        SetControl32BitValue(c, GetControl32BitValue(c) + steps[part - kControlUpButtonPart]);
}

// The value whose thumb is centred on the mouse.
void FollowThumb(ControlRef c, ControlPartCode) {
    Rect r;
    Point mouse;
    if (GetControlBounds(c, &r) != noErr)
        return;
    GetMouse(&mouse);
    const bool horizontal = r.right - r.left > r.bottom - r.top;
    const int travel =
        (horizontal ? r.right - r.left : r.bottom - r.top) - 3 * kScrollBarPartLength;
    if (travel <= 0)
        return;
    // Subtracting one and a half part lengths (the up button plus half the thumb) centres the
    // thumb on the mouse. Example: bar 100 long, part 16, travel 52, range 0..100; a mouse at 50
    // gives at 26 and value 50. Values past either end are pinned by SetControl32BitValue.
    const int at = (horizontal ? mouse.h - r.left : mouse.v - r.top) - 3 * kScrollBarPartLength / 2;
    const long range = long(GetControl32BitMaximum(c)) - GetControl32BitMinimum(c);
    SetControl32BitValue(c, SInt32(GetControl32BitMinimum(c) + long(at) * range / travel));
}

} // namespace

ControlPartCode TrackScrollBar(ControlRef c, Point startLocal) {
    const ControlPartCode part = TestControl(c, startLocal);
    // The port is swapped so that mouse tracking reads coordinates local to the control's window;
    // the caller's port is restored once the mouse is released.
    const GrafPtr saved = QDSwapPort(GetWindowPort(GetControlOwner(c)));
    const ControlPartCode released =
        TrackControl(c, startLocal, part == kControlIndicatorPart ? &FollowThumb : &StepScrollBar);
    SetPort(saved);
    return released;
}

ControlPartCode TestControl(ControlRef c, Point local) {
    if (!IsValidControlHandle(c))
        return kControlNoPart;
    if (GetControlKind(c) == ControlKind::ScrollBar)
        return ScrollBarPart(c, local);
    ControlUserPaneHitTestProcPtr hitTest = nullptr;
    if (GetControlKind(c) == ControlKind::UserPane &&
        GetControlData(c, kControlEntireControl, kControlUserPaneHitTestProcTag, &hitTest) ==
            noErr &&
        hitTest)
        return hitTest(c, local);
    Rect r;
    if (GetControlBounds(c, &r) != noErr || !PtInRect(local, r))
        return kControlNoPart;
    return SinglePart(GetControlKind(c));
}

ControlRef FindControlUnderMouse(Point local, WindowRef w) {
    ControlRef root;
    return GetRootControl(w, &root) == noErr ? InnermostAt(root, local) : ControlRef();
}

ControlPartCode FindControl(Point local, WindowRef w, ControlRef* out) {
    const ControlRef hit = FindControlUnderMouse(local, w);
    if (out)
        *out = hit;
    return hit ? TestControl(hit, local) : kControlNoPart;
}

ControlPartCode TrackControl(ControlRef c, Point startLocal, ControlActionProcPtr action) {
    const ControlPartCode pressed = TestControl(c, startLocal);
    if (pressed == kControlNoPart)
        return kControlNoPart;
    const GrafPtr port = GetWindowPort(GetControlOwner(c));
    Point mouse = startLocal;
    MouseTrackingResult result = kMouseTrackingMouseDown;
    while (IsValidControlHandle(c)) {
        const ControlPartCode now = TestControl(c, mouse);
        // Once the thumb is grabbed it stays the part wherever the mouse goes. Any other part
        // counts only while the mouse is still over the part first pressed.
        const ControlPartCode part =
            pressed == kControlIndicatorPart || now == pressed ? pressed : kControlNoPart;
        // Returns the part in effect at release; if the control is disposed during tracking, the
        // result is kControlNoPart.
        if (result == kMouseTrackingMouseUp)
            return part;
        // The action runs on every pass, with kControlNoPart while the mouse is off the pressed
        // part. It may dispose the control, so validity is checked before the next mouse read.
        if (action)
            action(c, part);
        if (!IsValidControlHandle(c))
            break;
        (void)TrackMouseLocation(port, &mouse, &result);
    }
    return kControlNoPart;
}

} // namespace zr::tb
