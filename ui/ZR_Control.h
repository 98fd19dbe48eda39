#pragma once

// The base class of every control: wraps one control of the toolbox model, either created by a
// subclass in a dialog's window (owned: disposed with the object) or attached to a control of a
// nib window by its ControlID (not owned: the window disposes it). A created control carries its
// four-character code as command and as ControlID signature, with the dialog's user value as the
// ControlID number; nib controls are found by the same pair.
//
// Handles of the model stay invalid once their object is gone, so an owned control whose window
// was disposed first is not disposed again.

#include "platform/toolbox/Controls.h"

class CZR_Dialog;

// Layout answers (push and bevel buttons answer 17 for the height).
constexpr int kZR_ControlLayoutHeight = 16;
constexpr int kZR_ControlLayoutGap = 8;

class CZR_Control {
public:
    CZR_Control() = default;
    virtual ~CZR_Control();
    CZR_Control(const CZR_Control&) = delete;
    CZR_Control& operator=(const CZR_Control&) = delete;

    // Subclasses create their control kind, then call FinishCreate; the base answers whether
    // creation is allowed (no control held yet).
    virtual bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                        const char* title);
    virtual bool CreateFromStringId(CZR_Dialog* parent, zr::tb::OSType id,
                                    const zr::tb::Rect* bounds, int stringId);
    virtual bool Attach(zr::tb::OSType signature, zr::tb::WindowRef* window, zr::tb::SInt32 number);
    virtual bool Destroy();
    virtual bool OnAttach();
    virtual bool GetBounds(zr::tb::Rect* out);
    virtual bool GetPosition(int* x, int* y);
    virtual bool Move(int x, int y);
    virtual int GetX();
    virtual bool SetX(int x);
    virtual int GetY();
    virtual bool SetY(int y);
    virtual bool GetSize(int* width, int* height);
    virtual bool SetSize(int width, int height);
    virtual int GetWidth();
    virtual bool SetWidth(int width);
    virtual int GetHeight();
    virtual bool SetHeight(int height);
    virtual bool Redraw();
    virtual bool Enable(bool on);
    virtual bool Disable();
    virtual bool Show(bool on);
    virtual bool Hide();
    virtual int GetLayoutHeight();
    virtual int GetLayoutGapX();
    virtual int GetLayoutGapY();

    bool FinishCreate(CZR_Dialog* parent, zr::tb::OSType id);
    zr::tb::ControlRef* GetControlRef() { return &control; }
    zr::tb::OSType GetId() const { return id; }
    CZR_Dialog* GetDialog() const;
    bool EmbedIn(zr::tb::ControlRef container);
    bool SetFocus();
    bool SetSmallFont();

    zr::tb::OSStatus GetLastError() const { return lastError; }
    zr::tb::SInt32 GetControlNumber() const { return controlNumber; }
    zr::tb::WindowRef GetWindow() const { return window; }
    bool IsOwned() const { return owned; }

    static bool FindBySignature(zr::tb::OSType signature, zr::tb::WindowRef* window,
                                zr::tb::ControlRef* out);
    static bool AttachBySignature(zr::tb::OSType signature, zr::tb::WindowRef* window,
                                  CZR_Control* control);
    static bool DisposeRef(zr::tb::ControlRef* control);
    static bool MoveRef(int x, int y, zr::tb::ControlRef* control);
    static bool SizeRef(int width, int height, zr::tb::ControlRef* control);
    static bool GetRefBounds(zr::tb::ControlRef* control, zr::tb::Rect* out);
    static bool EnableRef(zr::tb::ControlRef* control, bool on);

protected:
    zr::tb::OSStatus lastError = 0;
    zr::tb::OSType id = 0;
    zr::tb::SInt32 controlNumber = 0;
    zr::tb::ControlRef control;
    zr::tb::WindowRef window;
    bool owned = false;
};
