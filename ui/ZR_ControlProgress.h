#pragma once

// A determinate progress bar: the position is the control's 32-bit value, pinned to its range;
// the range is 16 bits (a bound outside −32768…32767 is cut to 16 bits).

#include "ui/ZR_Control.h"

class CZR_ControlProgressBar : public CZR_Control {
public:
    // Range 0…100, position 0; the title is not shown.
    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* title) override;

    bool SetPos(int position, bool redraw);
    int GetPos();
    // The maximum first, so a new minimum above the old maximum is kept.
    bool SetRange(int minimum, int maximum, bool redraw);
    bool GetRange(int* minimum, int* maximum);
    int GetMin();
    int GetMax();
    bool SetPosToMax();
    bool StepIt();
    bool StepBack();
};
