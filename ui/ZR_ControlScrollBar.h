#pragma once

// A scroll bar that does its own tracking, and a plain slider. The bar's arrows move the value by
// the line step, its page areas by the bar's height over the page divisor (a horizontal bar pages
// by its height too), and its thumb follows the mouse, snapping back to where the drag began
// while the mouse is more than 100 pixels off the bar. Every change made while tracking fires
// valueEvent with the new value; the setters never fire it.

#include "platform/toolbox/Region.h"
#include "ui/ZR_Control.h"
#include "ui/ZR_Event.h"
#include "ui/ZR_HandlerHolder.h"

#include <optional>

class CZR_ControlScrollBar : public CZR_Control {
public:
    ~CZR_ControlScrollBar() override;

    // Range 0…100, value 0; the number is not used.
    bool CreateFromStringId(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                            int stringId) override;
    // Takes the control over: its reference, its view size and the mouse handler that tracks.
    bool OnAttach() override;

    void SetLineStep(int step) { lineStep = step; }
    void SetPageStep(int step) { pageStep = step; }
    void SetPageDivisor(int divisor) { pageDivisor = divisor; }
    void SetHorizontal(bool on);
    bool IsHorizontal() const { return horizontal; }
    // Sizes the thumb from the bar's length; answers the length the thumb cannot travel.
    int UpdateMetrics();

    int GetPos();
    // Refuses a value outside the range.
    bool SetPos(int value, bool redraw);
    bool GetRange(int* minimum, int* maximum);
    bool SetRange(int minimum, int maximum, bool redraw);
    // Moves the value within the range; answers the change made.
    int ScrollBy(int delta);
    bool OffsetPos(int delta, bool redraw);

    // Tracking, from the bar's mouse press.
    bool OnMouseDown();
    void OnAction(zr::tb::ControlPartCode part);
    void OnThumbAction();
    // The value for a mouse point along the thumb's travel; the value as it is when the bar is
    // too short to leave the thumb any travel.
    int ThumbValue(const zr::tb::Point* mouse);
    bool BeginThumbTrack();
    void EndThumbTrack();

    TZR_Event<long> valueEvent;

private:
    static void ArrowAction(zr::tb::ControlRef c, zr::tb::ControlPartCode part);
    static void ThumbAction(zr::tb::ControlRef c, zr::tb::ControlPartCode part);
    int Length();
    void SaveClipAndHide();
    void RestoreClip();

    static CZR_ControlScrollBar* trackingBar;

    int trackStartValue = 0;
    int thumbGrabOffset = 0;
    int thumbValue = 0;
    int lineStep = 1;
    int pageStep = 10;
    int pageDivisor = 1;
    bool horizontal = true;
    ZR_HandlerHolder mouseHandler;
    std::optional<zr::tb::Region> savedClip;
    int arrowsLength = 48;
    int thumbLength = 16;
};

class CZR_ControlSlider : public CZR_Control {
public:
    // Range 0…100, value 0, five tick marks.
    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* title) override;
    // No range test: the model pins the value.
    bool SetPos(int value, bool redraw);
    int GetPos();
    bool SetRange(int minimum, int maximum, bool redraw);
};
