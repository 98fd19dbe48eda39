/*
 * Implements a scroll bar that tracks its own mouse presses, and a slider that wraps the toolbox
 * slider. OnAttach stores the object in the control's reference and installs a mouse-down handler.
 * OnMouseDown finds the part that was hit and runs TrackControl with one of two static callbacks.
 * The arrow and page callback finds the bar through the control reference. The thumb callback
 * finds it through the static trackingBar, which is set only during one OnMouseDown. During a
 * thumb drag the clip is emptied between updates, and each value change goes through ScrollBy and
 * fires valueEvent.
 */
#include "ui/ZR_ControlScrollBar.h"

#include "platform/toolbox/Mouse.h"
#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Windows.h"
#include "ui/ZR_Dialog.h"

#include <algorithm>
#include <cmath>

namespace tb = zr::tb;

namespace {

constexpr int kThumbLength = 16;
constexpr int kArrowsLength = 48; // two arrows and the thumb
// Margin in pixels added to each side of the bar's bounds in OnThumbAction. While the mouse is
// outside that area, the thumb returns to trackStartValue.
constexpr int kSnapBackDistance = 100;

// Swaps the owner window's port in for the lifetime of the object.
class ScopedWindowPort {
public:
    // QDSwapPort makes the window's port current and answers the previous port, which the
    // destructor sets back whenever OnMouseDown returns.
    explicit ScopedWindowPort(tb::WindowRef w) : saved(tb::QDSwapPort(tb::GetWindowPort(w))) {}
    ~ScopedWindowPort() { tb::SetPort(saved); }
    ScopedWindowPort(const ScopedWindowPort&) = delete;
    ScopedWindowPort& operator=(const ScopedWindowPort&) = delete;

private:
    tb::GrafPtr saved;
};

} // namespace

// Set only while OnMouseDown tracks. ThumbAction ignores its control argument and reads the bar
// from here, so only one bar can track at a time.
CZR_ControlScrollBar* CZR_ControlScrollBar::trackingBar = nullptr;

// Clears the static pointer and, only if it still points here, the control's reference. A later
// arrow callback on a control that outlives this object then finds null and does nothing.
CZR_ControlScrollBar::~CZR_ControlScrollBar() {
    if (trackingBar == this)
        trackingBar = nullptr;
    if (tb::IsValidControlHandle(control) &&
        tb::GetControlReference(control) == reinterpret_cast<intptr_t>(this))
        tb::SetControlReference(control, 0);
    valueEvent.DeleteAllHandlers();
}

bool CZR_ControlScrollBar::CreateFromStringId(CZR_Dialog* parent, tb::OSType code,
                                              const tb::Rect* bounds, int) {
    if (!parent || !bounds || !CZR_Control::Create(parent, code, bounds, ""))
        return false;
    // lastError keeps the toolbox status so the caller can see why creation failed.
    lastError =
        tb::CreateScrollBarControl(*parent->GetWindowRef(), *bounds, 0, 0, 100, 100, &control);
    if (lastError != tb::noErr) {
        control = nullptr;
        return false;
    }
    (void)tb::ShowControl(control);
    (void)OnAttach();
    return FinishCreate(parent, code);
}

bool CZR_ControlScrollBar::OnAttach() {
    // ArrowAction recovers this object from the reference, and the destructor zeroes it.
    tb::SetControlReference(control, reinterpret_cast<intptr_t>(this));
    thumbLength = kThumbLength;
    arrowsLength = kArrowsLength;
    // The orientation comes from the shape: a 200×16 bar is horizontal, and a 16×200 bar is
    // vertical.
    horizontal = GetWidth() > GetHeight();
    (void)tb::SetControlViewSize(control, Length() + kThumbLength);
    // Only mouse-down is taken. The lambda answers eventNotHandledErr when the press misses this
    // bar, so the event goes on to other handlers.
    static constexpr tb::EventTypeSpec kTypes[] = {{tb::kEventClassMouse, tb::kEventMouseDown}};
    return mouseHandler.Install(
        tb::GetControlEventTarget(control),
        [this](tb::EventHandlerCallRef, tb::EventRef) {
            return OnMouseDown() ? tb::noErr : tb::eventNotHandledErr;
        },
        kTypes);
}

int CZR_ControlScrollBar::Length() {
    return horizontal ? GetWidth() : GetHeight();
}

// Recomputes the view size for the new axis and puts the thumb and arrow lengths back to their
// defaults, which undoes any UpdateMetrics.
void CZR_ControlScrollBar::SetHorizontal(bool on) {
    if (on == horizontal)
        return;
    horizontal = on;
    (void)tb::SetControlViewSize(control, Length() + kThumbLength);
    thumbLength = kThumbLength;
    arrowsLength = kArrowsLength;
}

// For a 100-pixel bar: view size 116, thumbLength 53, arrowsLength 85. ThumbValue then leaves 15
// pixels of travel.
int CZR_ControlScrollBar::UpdateMetrics() {
    const int length = Length();
    (void)tb::SetControlViewSize(control, length + kThumbLength);
    thumbLength = length - 47;
    arrowsLength = thumbLength + 32;
    return arrowsLength;
}

int CZR_ControlScrollBar::GetPos() {
    return tb::GetControl32BitValue(control);
}

// The bounds are inclusive. With range 0…100, 100 is accepted, while 101 answers false and leaves
// the value unchanged.
bool CZR_ControlScrollBar::SetPos(int value, bool redraw) {
    if (value < tb::GetControl32BitMinimum(control) || value > tb::GetControl32BitMaximum(control))
        return false;
    tb::SetControl32BitValue(control, value);
    if (redraw)
        (void)tb::Draw1Control(control);
    return true;
}

// Either pointer may be null to skip that end; the method always answers true.
bool CZR_ControlScrollBar::GetRange(int* minimum, int* maximum) {
    if (minimum)
        *minimum = tb::GetControl32BitMinimum(control);
    if (maximum)
        *maximum = tb::GetControl32BitMaximum(control);
    return true;
}

// The two ends are set one after the other, with no check that minimum ≤ maximum.
bool CZR_ControlScrollBar::SetRange(int minimum, int maximum, bool redraw) {
    tb::SetControl32BitMinimum(control, minimum);
    tb::SetControl32BitMaximum(control, maximum);
    if (redraw)
        (void)tb::Draw1Control(control);
    return true;
}

// Widens to long before adding, then clamps to the range. Example: range 0…100, value 95, delta 10
// gives wanted 100 and answers 5; at 100 already it answers 0, and callers use that to skip firing
// valueEvent.
int CZR_ControlScrollBar::ScrollBy(int delta) {
    const int before = GetPos();
    const long wanted = std::clamp(long(before) + delta, long(tb::GetControl32BitMinimum(control)),
                                   long(tb::GetControl32BitMaximum(control)));
    tb::SetControl32BitValue(control, tb::SInt32(wanted));
    return int(wanted - before);
}

// The distance moved is discarded, and the method always answers true.
bool CZR_ControlScrollBar::OffsetPos(int delta, bool redraw) {
    (void)ScrollBy(delta);
    if (redraw)
        (void)tb::Draw1Control(control);
    return true;
}

bool CZR_ControlScrollBar::OnMouseDown() {
    // The owner window's port must be current so that GetMouse gives window-local coordinates that
    // match FindControl.
    ScopedWindowPort port(window);
    tb::Point mouse;
    tb::GetMouse(&mouse);
    tb::ControlRef hit;
    const tb::ControlPartCode part = tb::FindControl(mouse, window, &hit);
    // A press that misses this bar is left to other handlers. trackingBar is cleared so that no
    // old bar gets thumb callbacks.
    if (hit != control) {
        trackingBar = nullptr;
        return false;
    }
    trackingBar = this;
    // The value at the press, which the indicator case of OnAction and the thumb snap-back both
    // return to.
    trackStartValue = GetPos();
    // The up, down, page-up and page-down part codes form one contiguous range. All four share
    // ArrowAction, which TrackControl calls again and again while the button is held.
    if (part >= tb::kControlUpButtonPart && part <= tb::kControlPageDownPart) {
        (void)tb::TrackControl(control, mouse, &ArrowAction);
    } else if (part == tb::kControlIndicatorPart && BeginThumbTrack()) {
        (void)tb::TrackControl(control, mouse, &ThumbAction);
        EndThumbTrack();
    }
    // Cleared only if no other bar took the pointer during tracking.
    if (trackingBar == this)
        trackingBar = nullptr;
    return true;
}

// Finds the bar through the control reference. A bar whose destructor zeroed the reference is
// therefore skipped.
void CZR_ControlScrollBar::ArrowAction(tb::ControlRef c, tb::ControlPartCode part) {
    if (auto* bar = reinterpret_cast<CZR_ControlScrollBar*>(tb::GetControlReference(c)))
        bar->OnAction(part);
}

void CZR_ControlScrollBar::ThumbAction(tb::ControlRef, tb::ControlPartCode) {
    if (trackingBar)
        trackingBar->OnThumbAction();
}

void CZR_ControlScrollBar::OnAction(tb::ControlPartCode part) {
    // The page is the height over pageDivisor in either orientation; height 200 with divisor 4
    // gives 50. A zero divisor gives a page of 0, which the test below turns into no action.
    const int page = pageDivisor != 0 ? GetHeight() / pageDivisor : 0;
    int delta = 0;
    switch (part) {
    case tb::kControlUpButtonPart:
        delta = -lineStep;
        break;
    case tb::kControlDownButtonPart:
        delta = lineStep;
        break;
    case tb::kControlPageUpPart:
        delta = -page;
        break;
    case tb::kControlPageDownPart:
        delta = page;
        break;
    // Moves back to the value at the press.
    case tb::kControlIndicatorPart:
        delta = trackStartValue - GetPos();
        break;
    default:
        return;
    }
    // Skips when nothing would move or when the owning window is no longer valid.
    if (delta == 0 || !tb::IsValidWindowPtr(tb::GetControlOwner(control)))
        return;
    // Fires only when clamping leaves a real change, so holding an arrow at the end of the range
    // fires nothing.
    if (ScrollBy(delta) != 0)
        valueEvent.Fire(GetPos());
}

// Maps the thumb's centre to a value: (offset from the bar's edge − half the thumb) / (length −
// arrowsLength) × (max − min), truncated, then plus thumbGrabOffset. Horizontal bar at left 0,
// width 200, defaults, range 0…100, mouse h 84: p 76, travel 152, giving 50 plus the offset.
int CZR_ControlScrollBar::ThumbValue(const tb::Point* mouse) {
    tb::Rect r;
    if (!mouse || !GetBounds(&r))
        return GetPos();
    const int p =
        horizontal ? mouse->h - r.left - thumbLength / 2 : mouse->v - r.top - thumbLength / 2;
    const int travel = (horizontal ? r.right - r.left : r.bottom - r.top) - arrowsLength;
    // A bar no longer than arrowsLength leaves no travel, so the current value is answered instead
    // of dividing by zero or a negative number.
    if (travel <= 0)
        return GetPos();
    const float range =
        float(tb::GetControl32BitMaximum(control)) - float(tb::GetControl32BitMinimum(control));
    return int(std::trunc(float(p) / float(travel) * range)) + thumbGrabOffset;
}

bool CZR_ControlScrollBar::BeginThumbTrack() {
    trackStartValue = GetPos();
    // Zeroed before ThumbValue so the measurement is raw. The offset is then the gap between the
    // value and the value of the press point, which keeps the thumb from jumping under the mouse.
    thumbGrabOffset = 0;
    tb::Point mouse;
    tb::GetMouse(&mouse);
    thumbGrabOffset = GetPos() - ThumbValue(&mouse);
    thumbValue = GetPos();
    // The toolbox's own dragged-thumb feedback draws nothing while the clip is empty.
    SaveClipAndHide();
    return true;
}

void CZR_ControlScrollBar::OnThumbAction() {
    tb::Rect r;
    if (!GetBounds(&r))
        return;
    // Grows the bounds by 100 pixels on each side. Inside that area the value follows the mouse;
    // outside it, the value snaps to trackStartValue.
    tb::InsetRect(&r, -kSnapBackDistance, -kSnapBackDistance);
    tb::Point mouse;
    tb::GetMouse(&mouse);
    const int v = tb::PtInRect(mouse, r) ? ThumbValue(&mouse) : trackStartValue;
    if (v == GetPos())
        return;
    // The clip is restored around the change so the update can draw, then emptied again for the
    // rest of the drag.
    RestoreClip();
    thumbValue = v;
    if (ScrollBy(v - GetPos()) != 0)
        valueEvent.Fire(GetPos());
    // Records the value actually reached after clamping, which EndThumbTrack writes back.
    thumbValue = GetPos();
    SaveClipAndHide();
}

void CZR_ControlScrollBar::EndThumbTrack() {
    // Restores the clip before writing the final value so that this change can draw. The handle
    // test skips the write once the control is gone.
    RestoreClip();
    if (tb::IsValidControlHandle(control))
        tb::SetControl32BitValue(control, thumbValue);
    thumbValue = 0;
}

// The model's own thumb feedback draws nothing while the clip is empty.
void CZR_ControlScrollBar::SaveClipAndHide() {
    tb::Region clip;
    tb::GetClip(&clip);
    // Kept in an optional so RestoreClip can tell whether a save is pending. A second save
    // replaces the first.
    savedClip = clip;
    tb::ClipRect(tb::Rect{0, 0, 0, 0});
}

void CZR_ControlScrollBar::RestoreClip() {
    // Nothing is pending without a saved clip, so a second restore does nothing.
    if (!savedClip)
        return;
    tb::SetClip(*savedClip);
    savedClip.reset();
}

// A failed toolbox create nulls the handle but, unlike the scroll bar, stores no lastError.
bool CZR_ControlSlider::Create(CZR_Dialog* parent, tb::OSType code, const tb::Rect* bounds,
                               const char* title) {
    if (!parent || !bounds || !CZR_Control::Create(parent, code, bounds, title))
        return false;
    if (tb::CreateSliderControl(*parent->GetWindowRef(), *bounds, 0, 0, 100, 5, &control) !=
        tb::noErr) {
        control = nullptr;
        return false;
    }
    (void)OnAttach();
    return FinishCreate(parent, code);
}

bool CZR_ControlSlider::SetPos(int value, bool redraw) {
    tb::SetControl32BitValue(control, value);
    if (redraw)
        (void)tb::Draw1Control(control);
    return true;
}

int CZR_ControlSlider::GetPos() {
    return tb::GetControl32BitValue(control);
}

bool CZR_ControlSlider::SetRange(int minimum, int maximum, bool redraw) {
    tb::SetControl32BitMinimum(control, minimum);
    tb::SetControl32BitMaximum(control, maximum);
    if (redraw)
        (void)tb::Draw1Control(control);
    return true;
}
