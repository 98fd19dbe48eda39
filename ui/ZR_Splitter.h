#pragma once

// A bar 7 pixels thick that divides a window's content, drawn into the window's port without a
// control: a shaded grip, the desktop's split cursor over it, and a drag that follows the mouse
// with a one-pixel guide line, putting back the pixels under the bar as it moves. A horizontal
// bar is dragged up and down, a vertical one left and right.

#include "platform/toolbox/Windows.h"
#include "ui/ZR_Draw.h"

class CZR_Splitter {
public:
    static constexpr int kThickness = 7;

    // Always true: a bar whose world for the pixels under it cannot be made (a length below 1)
    // still draws but never drags, which CanDrag tells.
    [[nodiscard]] bool Init(int x, int y, int length, bool horizontal, zr::tb::WindowRef window);
    void SetPosition(int x, int y);
    // A new length remakes the world; one that cannot be made leaves the bar without drags.
    void SetLength(int length);
    int GetThickness() const { return kThickness; }
    int GetX() const { return x; }
    int GetY() const { return y; }
    int GetLength() const { return length; }
    bool CanDrag() const { return bool(background.Get()); }

    void Draw(int x, int y, zr::tb::CGrafPtr port);
    // Whether the point (window-local) is over the bar, edges included; sets the split cursor then.
    bool UpdateCursor(int x, int y);
    bool HitTest(int x, int y) const;
    // Follows the pressed mouse until release; false when the point is not over the bar.
    bool TrackDrag(int x, int y);

private:
    zr::tb::Rect BarRect(int at) const;
    void GuideLine(int at);

    zr::tb::WindowRef window;
    ZR_GWorldHolder background;
    int x = 0;
    int y = 0;
    int length = 0;
    int allocatedLength = 0;
    bool horizontal = false;
};

// The grip of a horizontal or vertical bar in the current port.
void ZR_DrawHorizontalSplitterGrip(int x, int y, int length);
void ZR_DrawVerticalSplitterGrip(int x, int y, int length);
