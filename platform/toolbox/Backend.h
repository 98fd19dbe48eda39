#pragma once

// The presentation backend: mirrors the model (windows, controls, menus, ports) on screen and feeds
// the user's actions back through Input.h. The model stays the single source of truth: the backend
// is told what changed and reads the new state through the public API. Without a backend the model
// runs on its own queue and a virtual clock.

#include "platform/toolbox/Types.h"

namespace zr::tb {

enum class WindowChange : uint8_t {
    Created,
    Disposed,
    Visibility,
    Bounds,
    Title,
    Alpha,
    Attributes,
    Order,
    Activation,
    CollapseZoom,
    ContentColor,
    Sheet,
    Modality,
    Shape,
};

enum class ControlChange : uint8_t {
    Created,
    Disposed,
    Embedding,
    Value,
    Range,
    Title,
    Text,
    Visibility,
    State, // active or enabled
    Bounds,
    Focus,
    Items, // pop-up menu, tab titles, list rows or columns
    Selection,
    Style,
    Content,
    Draw,
    Help,
};

struct FrameMetrics {
    int16_t top = 0; // title bar
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    // Monotonic seconds.
    virtual double Now() = 0;
    // Lets the platform run until input arrived or the timeout (seconds; < 0: none) passed.
    virtual void WaitForInput(double timeoutSeconds) = 0;
    // Ends a WaitForInput early; called from any thread.
    virtual void Wake() = 0;

    virtual Rect MainScreenBounds() = 0;
    virtual FrameMetrics FrameFor(WindowClass windowClass, WindowAttributes attributes) = 0;

    virtual void WindowChanged(WindowRef w, WindowChange what) = 0;
    virtual void ControlChanged(ControlRef c, ControlChange what) = 0;
    virtual void MenuChanged(MenuRef m) = 0;
    virtual void MenuBarChanged() = 0;
    // Part of a window port (local coordinates) was drawn into.
    virtual void PortChanged(WindowRef w, const Rect& bounds) = 0;

    // Shows the menu at the global point and answers (menu id << 16) | item, 0 for nothing.
    virtual SInt32 PopUpMenu(MenuRef m, Point where, MenuItemIndex popUpItem) = 0;

    // The cursor, the system UI mode (menu bar and dock hiding) or full-screen state changed.
    virtual void CursorChanged() = 0;
    virtual void SystemUIModeChanged() = 0;
    // The user pressed the mouse in the window's drag area: let the window follow the mouse.
    virtual void BeginWindowDrag(WindowRef w, Point start) = 0;
};

// Installs the backend (null: none). The model does not own it. Other threads reach the backend
// only through posting and the clock (Wake, Now); SetBackend waits for such a call to return, so
// once it has returned the old backend may be freed.
void SetBackend(Backend* backend);
Backend* GetBackend();

// Disposes every object and starts afresh: windows, controls, menus, handlers, timers, loops,
// queue, clock. For tests; must not be called while a loop runs.
void ResetToolbox();

} // namespace zr::tb
