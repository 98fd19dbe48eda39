#pragma once

// The base class of every dialog, pane and document window. One object is bound to one window of
// the toolbox model: a window made in code (Create), read from a nib (CreateFromNib, DoModal), or
// the window of another dialog when the dialog lives in a user pane of it (AttachToPane). One
// event handler turns the window's (or the pane's) events into the virtual operations below.
//
// A dialog may be destroyed, or even deleted, from inside one of its own handlers: the window is
// freed by the model once the dispatch returns, and the dispatcher calls nothing more on a dialog
// that was destroyed or deleted meanwhile.

#include "foundation/ZR_Path.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Events.h"
#include "platform/toolbox/Windows.h"
#include "ui/ZR_WindowOperations.h"

#include <memory>
#include <string>
#include <vector>

class CZR_Control;
class CZR_Nib;

// A file drag as a dialog sees it: the dragged files and the mouse position (global).
struct ZR_Drag {
    std::vector<std::string> paths;
    zr::tb::Point mouse;
};
using DragRef = const ZR_Drag*;

// The drag events of a window that accepts file drops (the presentation backend sends them).
// Parameters: kZR_DragParamPaths (std::vector<std::string>) and kEventParamMouseLocation (Point).
constexpr zr::tb::EventClass kZR_EventClassDrag = zr::tb::kEventClassDrag;
constexpr zr::tb::EventKind kZR_EventDragEnter = zr::tb::kEventDragEnter;
constexpr zr::tb::EventKind kZR_EventDragInWindow = zr::tb::kEventDragInWindow;
constexpr zr::tb::EventKind kZR_EventDragReceive = zr::tb::kEventDragReceive;
constexpr zr::tb::EventParamName kZR_DragParamPaths = zr::tb::kEventParamDragPaths;

// Creation flags of Create.
constexpr uint32_t kZR_DialogMovableModal = 0x1;
constexpr uint32_t kZR_DialogShow = 0x2;
constexpr uint32_t kZR_DialogCloseBox = 0x4;
constexpr uint32_t kZR_DialogResizable = 0x10;
constexpr uint32_t kZR_DialogSheet = 0x200000;
constexpr uint32_t kZR_DialogUtility = 0x400000;
constexpr uint32_t kZR_DialogFloating = 0x800000;

// The window property under which a dialog stores its own address.
constexpr zr::tb::OSType kZR_DialogPropertyCreator = zr::tb::FourCC("QNon");
constexpr zr::tb::OSType kZR_DialogPropertyTag = zr::tb::FourCC("DlgV");

// The command that shows or hides the font panel.
constexpr zr::tb::UInt32 kZR_CommandShowFontPanel = zr::tb::FourCC("shfp");

// Room callers give GetEventTypes.
constexpr int kZR_MaxDialogEventTypes = 30;

class CZR_Dialog : public CZR_WindowOperations {
public:
    CZR_Dialog();
    virtual ~CZR_Dialog();
    CZR_Dialog(const CZR_Dialog&) = delete;
    CZR_Dialog& operator=(const CZR_Dialog&) = delete;

    // Reads the window from the nib, runs it modally and answers the modal result (-1 when the
    // window or its handler could not be made).
    virtual int DoModal(CZR_Nib* nib, const char* windowName, zr::tb::WindowRef parent,
                        int userValue);
    virtual bool PreTranslate(zr::tb::EventRef* event);
    virtual bool OnInitDialog();
    virtual bool OnClose();
    virtual bool OnPaint();
    virtual bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event);
    virtual bool OnReserved8();
    virtual bool OnReserved9();
    virtual bool OnSize(int width, int height);
    virtual bool OnSizing(zr::tb::Rect* bounds, int reserved);
    virtual bool OnMove(int x, int y);
    virtual bool OnReserved13();
    virtual bool OnReserved14();
    virtual bool OnReserved15();
    virtual bool OnReserved16();
    virtual bool OnLButtonDown(int x, int y, zr::tb::UInt32 modifiers);
    virtual bool OnLButtonUp(int x, int y, zr::tb::UInt32 modifiers);
    virtual bool OnRButtonDown(int x, int y, zr::tb::UInt32 modifiers);
    virtual bool OnRButtonUp(int x, int y, zr::tb::UInt32 modifiers);
    virtual bool OnMouseMove(int x, int y, zr::tb::UInt32 modifiers);
    virtual bool OnReserved22();
    virtual void OnDropFile(const CZR_Path* path, zr::tb::Point* where);
    virtual zr::tb::OSStatus OnDragReceive(DragRef drag);
    virtual bool OnDragEnter(DragRef drag);
    virtual bool OnDragInWindow(DragRef drag);
    virtual bool OnKeyDown(zr::tb::EventRef* event);
    virtual bool OnKeyUp(zr::tb::EventRef* event);
    virtual bool OnReserved29();
    virtual bool OnReserved30();
    virtual bool OnEvent(zr::tb::UInt32 eventClass, zr::tb::UInt32 eventKind,
                         zr::tb::EventRef* event);
    virtual bool OnControlChanged(zr::tb::ControlRef newControl, zr::tb::ControlRef oldControl);
    // Fills at most kZR_MaxDialogEventTypes entries and answers how many.
    virtual int GetEventTypes(zr::tb::EventTypeSpec* out);

    // Creation and lifetime.
    bool Create(int x, int y, int width, int height, zr::tb::UInt32 flags, zr::tb::WindowRef parent,
                int userValue);
    bool CreateFromNib(CZR_Nib* nib, const char* windowName, zr::tb::WindowRef parent,
                       int userValue);
    bool AttachToPane(CZR_Nib* nib, int paneId, zr::tb::WindowRef window, int userValue);
    int RunModal();
    bool EndDialog(int result);
    bool Destroy();
    bool InstallHandler();
    void StoreInWindowProperty();
    static CZR_Dialog* FromWindow(zr::tb::WindowRef window);
    bool AttachControl(zr::tb::OSType signature, CZR_Control* control);
    zr::tb::WindowRef* GetWindowRef() { return &window; }
    void SetWindowRef(zr::tb::WindowRef w) { window = w; }

    // Dispatch helpers.
    void NotifyControlChanged(zr::tb::ControlRef control);
    bool EnableFileDrop(bool on);

    // Window operations, besides those of CZR_WindowOperations.
    bool SendBehind(zr::tb::WindowRef behind);
    zr::tb::OSStatus GetBounds(zr::tb::Rect* out);
    zr::tb::OSStatus SetBounds(const zr::tb::Rect* bounds);
    bool GetPosition(int* x, int* y);
    bool Move(int x, int y);
    int GetX();
    int GetY();
    bool SetX(int x);
    bool SetY(int y);
    bool GetSize(int* width, int* height);
    bool SetSize(int width, int height);
    int GetWidth();
    int GetHeight();
    bool SetWidth(int width);
    bool SetHeight(int height);
    int GetFrameWidth();
    int GetFrameHeight();
    bool ConstrainToScreen();
    zr::tb::OSStatus SetBackgroundColor(zr::tb::UInt32 colour);
    bool SetTitle(const char* title);
    bool SetTitleFromStringId(int id);

    // State, for subclasses and tests.
    int GetModalResult() const { return modalResult; }
    int GetUserValue() const { return userValue; }
    bool IsInModal() const { return inModal; }
    bool IsEmbedded() const { return embedded; }
    zr::tb::ControlRef GetHostControl() const { return hostControl; }
    zr::tb::ControlRef GetLastControl() const { return lastControl; }
    zr::tb::WindowRef GetParent() const { return parent; }

    // The event handler of every dialog (the dialog is the user data).
    static zr::tb::OSStatus EventHandler(zr::tb::EventHandlerCallRef call, zr::tb::EventRef event,
                                         void* dialog);

protected:
    zr::tb::UInt32 flags = 0;
    bool inModal = false;
    bool embedded = false;
    zr::tb::WindowRef parent;
    zr::tb::EventHandlerRef handlerRef;
    int modalResult = 0;
    zr::tb::ControlRef hostControl;
    zr::tb::EventHandlerRef dragHandlerRef;
    int userValue = 0;
    zr::tb::ControlRef lastControl;

private:
    bool OwnsWindow() const { return !embedded; }
    bool InstallHandlerOn(zr::tb::EventTargetRef target);
    bool HandlerInstalled() const;
    bool IsSheet() const;
    zr::tb::OSStatus Dispatch(zr::tb::EventRef event);
    zr::tb::OSStatus DispatchControlHit(zr::tb::EventRef event);
    zr::tb::OSStatus DispatchMouse(zr::tb::EventRef event);
    zr::tb::OSStatus DispatchWindow(zr::tb::EventRef event);
    zr::tb::OSStatus DispatchDrag(zr::tb::EventRef event);

    // Turned false by the destructor: a dispatch in progress checks it before touching the
    // object again.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

bool ZR_DisposeWindowRef(zr::tb::WindowRef* window);
bool ZR_ShowWindowRef(zr::tb::WindowRef* window);
bool ZR_HideWindowRef(zr::tb::WindowRef* window);

// The style a dialog hands the font panel when the panel shows: font 0 and a 32-bit size value
// of 4 (what it should mean to the panel is not settled).
struct ZR_FontPanelStyle {
    uint32_t font = 0;
    uint32_t size = 4;
};
constexpr zr::tb::OSType kZR_FontSelectionStyleType = zr::tb::FourCC("astl");

// The font panel toggle of the 'shfp' command: shows or hides the panel through the late-bound
// panel functions (0 when there is no panel) and, when it is now visible, tells it the style.
zr::tb::OSStatus ZR_ToggleFontPanel(CZR_Dialog* dialog);
