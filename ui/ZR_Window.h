#pragma once

// A plain window with a small event handler that turns window events into virtual operations;
// the base of the projector windows. The getters GetX, GetY, GetWidth, GetHeight and GetSize
// report the structure (frame included); GetPosition, Move and the setters work on the content.
// All coordinates are global.

#include "platform/toolbox/Events.h"
#include "platform/toolbox/Windows.h"
#include "ui/ZR_WindowOperations.h"

#include <memory>

// Flags of ZR_CreateWindow and CZR_Window::Create.
constexpr uint32_t kZR_WindowShow = 0x01;
constexpr uint32_t kZR_WindowCloseBox = 0x04;
constexpr uint32_t kZR_WindowDocument = 0x10;
constexpr uint32_t kZR_WindowResizable = 0x20;

// What full screen saves to restore the window.
struct ZR_FullScreenState {
    zr::tb::Rect content;
    zr::tb::WindowAttributes attributes = 0;
};

class CZR_Window : public CZR_WindowOperations {
public:
    CZR_Window() = default;
    virtual ~CZR_Window();
    CZR_Window(const CZR_Window&) = delete;
    CZR_Window& operator=(const CZR_Window&) = delete;

    virtual bool Close();
    virtual bool OnInitWindow();
    virtual bool OnClose();
    virtual bool OnPaint();
    virtual bool OnReserved11();
    virtual bool OnReserved12();
    virtual bool OnSize(int width, int height);
    virtual bool OnMove(int x, int y);
    virtual bool OnReserved15();
    virtual bool OnReserved16();
    virtual bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event);
    virtual bool OnReserved18();
    virtual bool OnReserved19();
    virtual bool OnReserved20();
    virtual bool OnReserved21();
    virtual bool OnReserved22();
    virtual bool OnDestroy();
    virtual bool OnZoomed();
    virtual bool OnCollapsed();
    virtual bool OnExpanded();
    // Fills the event list (room for 30) and answers its length.
    virtual int GetEventTypes(zr::tb::EventTypeSpec* out);

    bool Create(int x, int y, int width, int height, const char* title, zr::tb::UInt32 flags);
    bool InstallHandler();
    bool Destroy();
    bool EndModal(int result);
    bool SendBehind(zr::tb::WindowRef behind);
    bool GetTitle(char* buffer, int size);
    bool SetTitle(const char* title);
    double GetAlpha();
    bool SetAlpha(double alpha);
    bool GetPosition(int* x, int* y);
    bool Move(int x, int y);
    int GetX();
    int GetY();
    bool SetX(int x);
    bool SetY(int y);
    bool GetSize(int* width, int* height);
    int GetWidth();
    int GetHeight();
    bool SetSize(int width, int height);
    bool SetWidth(int width);
    bool SetHeight(int height);
    // Full screen is a state of the window's attributes and bounds: no title bar, the main
    // screen's bounds; leaving it restores both.
    bool BeginFullScreen();
    bool EndFullScreen();
    bool IsFullScreen() const { return fullScreenState != nullptr; }

    zr::tb::WindowRef GetWindowRef() const { return window; }
    void SetWindowRef(zr::tb::WindowRef w) { window = w; }
    int GetModalResult() const { return modalResult; }

    static zr::tb::OSStatus EventHandler(zr::tb::EventHandlerCallRef call, zr::tb::EventRef event,
                                         void* object);

protected:
    zr::tb::WindowRef fullScreenWindow;
    zr::tb::EventHandlerRef handlerRef;
    std::unique_ptr<ZR_FullScreenState> fullScreenState;
    int modalResult = 0;
};

bool ZR_CreateWindow(zr::tb::WindowRef* out, int x, int y, int width, int height, const char* title,
                     zr::tb::UInt32 flags);
bool ZR_DisposeWindow(zr::tb::WindowRef* window);
void ZR_ShowWindow(zr::tb::WindowRef window, bool on);
void ZR_CenterWindowOver(zr::tb::WindowRef window, zr::tb::WindowRef over);
void ZR_SetWindowX(zr::tb::WindowRef window, int x);
void ZR_SetWindowY(zr::tb::WindowRef window, int y);
void ZR_SetWindowWidth(zr::tb::WindowRef window, int width, bool update);
void ZR_SetWindowHeight(zr::tb::WindowRef window, int height, bool update);
void ZR_SetWindowTitle(zr::tb::WindowRef window, const char* title);
void ZR_GetWindowTitle(zr::tb::WindowRef window, char* buffer, int size);
void ZR_GetWindowFrame(zr::tb::WindowRef window, zr::tb::Rect* out);
zr::tb::OSStatus ZR_MoveWindow(zr::tb::WindowRef window, int x, int y);
void ZR_GetWindowPosition(zr::tb::WindowRef window, int* x, int* y);
int ZR_GetWindowX(zr::tb::WindowRef window);
int ZR_GetWindowY(zr::tb::WindowRef window);
zr::tb::OSStatus ZR_SizeWindow(zr::tb::WindowRef window, int width, int height, bool update);
// Fills the structure size and answers the height.
int ZR_GetWindowSize(zr::tb::WindowRef window, int* width, int* height);
int ZR_GetWindowWidth(zr::tb::WindowRef window);
int ZR_GetWindowHeight(zr::tb::WindowRef window);
// The main screen's size in pixels.
void ZR_GetScreenSize(int* width, int* height);
// The virtual key code of a keyboard event; 0 when it carries none.
zr::tb::UInt32 ZR_GetEventKeyCode(zr::tb::EventRef event);
// Marks a rectangle of the window (local coordinates) for redrawing.
bool ZR_InvalidateWindowRect(zr::tb::WindowRef window, const zr::tb::Rect* bounds);
