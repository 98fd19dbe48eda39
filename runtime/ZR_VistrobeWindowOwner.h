#pragma once

// What a projector window tells the runtime that lists it. The window is given its owner, so it
// never calls back into the application object itself.

class CZR_VistrobeWindow;

class CZR_VistrobeWindowOwner {
public:
    // Called by a window once its platform window is gone.
    virtual void WindowClosed(CZR_VistrobeWindow* window) = 0;
    // True for the main window, whose end ends the runtime's event loop.
    virtual bool IsMainWindow(const CZR_VistrobeWindow* window) const = 0;

protected:
    ~CZR_VistrobeWindowOwner() = default;
};
