/*
 * Wraps one toolbox window and its event handler. Create makes the window through ZR_CreateWindow,
 * installs EventHandler for the types GetEventTypes lists with this object as user data, then
 * calls OnInitWindow; EventHandler passes window events to the virtual On* hooks, whose base
 * versions return false so other handling goes on. EndModal ends a modal loop or sheet and
 * disposes the window, and BeginFullScreen and EndFullScreen save and restore the content bounds
 * and title bar. The free functions are thin wrappers, but position reads the content rectangle
 * while X, Y, width and height read the frame.
 */
#include "ui/ZR_Window.h"

#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/QuickDraw.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace tb = zr::tb;

namespace {

// Only the window kinds in EventHandler's switch are answered; the control, command, text,
// keyboard and mouse events listed here reach it and return not handled.
constexpr tb::EventTypeSpec kWindowEvents[] = {
    {tb::kEventClassControl, tb::kEventControlHit},
    {tb::kEventClassCommand, tb::kEventCommandProcess},
    {tb::kEventClassTextInput, 1},
    {tb::kEventClassWindow, tb::kEventWindowInit},
    {tb::kEventClassWindow, tb::kEventWindowClose},
    {tb::kEventClassWindow, tb::kEventWindowUpdate},
    {tb::kEventClassWindow, tb::kEventWindowBoundsChanged},
    {tb::kEventClassWindow, tb::kEventWindowActivated},
    {tb::kEventClassWindow, tb::kEventWindowZoomed},
    {tb::kEventClassWindow, tb::kEventWindowCollapsed},
    {tb::kEventClassWindow, tb::kEventWindowExpanded},
    {tb::kEventClassKeyboard, tb::kEventRawKeyUp},
    {tb::kEventClassMouse, tb::kEventMouseDown},
    {tb::kEventClassMouse, tb::kEventMouseUp},
    {tb::kEventClassMouse, tb::kEventMouseMoved},
};

// Titles are length-prefixed strings: at most 255 characters.
constexpr size_t kMaxTitleCharacters = 255;

// Counts UTF-8 characters by skipping continuation bytes (top bits 10) and cuts before the 256th
// lead byte, so a multi-byte character is never split: 300 ASCII characters keep the first 255.
std::string ShortTitle(const char* title) {
    std::string text = title ? title : "";
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (characters++ == kMaxTitleCharacters)
            return text.substr(0, i);
    }
    return text;
}

tb::Rect Bounds(tb::WindowRef w, tb::WindowRegionCode region) {
    tb::Rect r;
    tb::GetWindowBounds(w, region, &r);
    return r;
}

tb::Rect Content(tb::WindowRef w) {
    return Bounds(w, tb::kWindowContentRgn);
}
tb::Rect Structure(tb::WindowRef w) {
    return Bounds(w, tb::kWindowStructureRgn);
}

// true gives noErr, which ends the event's handling; false passes it on to the next handler.
tb::OSStatus Status(bool handled) {
    return handled ? tb::noErr : tb::eventNotHandledErr;
}

} // namespace

// Destroy and EndModal clear window after disposing it, so it is not disposed again here.
CZR_Window::~CZR_Window() {
    if (window)
        tb::DisposeWindow(window);
}

bool CZR_Window::Close() {
    return true;
}

bool CZR_Window::OnInitWindow() {
    return false;
}
bool CZR_Window::OnClose() {
    return false;
}
bool CZR_Window::OnPaint() {
    return false;
}
bool CZR_Window::OnReserved11() {
    return false;
}
bool CZR_Window::OnReserved12() {
    return false;
}
bool CZR_Window::OnSize(int, int) {
    return false;
}
bool CZR_Window::OnMove(int, int) {
    return false;
}
bool CZR_Window::OnReserved15() {
    return false;
}
bool CZR_Window::OnReserved16() {
    return false;
}
bool CZR_Window::OnCommand(tb::UInt32, tb::EventRef*) {
    return false;
}
bool CZR_Window::OnReserved18() {
    return false;
}
bool CZR_Window::OnReserved19() {
    return false;
}
bool CZR_Window::OnReserved20() {
    return false;
}
bool CZR_Window::OnReserved21() {
    return false;
}
bool CZR_Window::OnReserved22() {
    return false;
}
bool CZR_Window::OnDestroy() {
    return false;
}
bool CZR_Window::OnZoomed() {
    return false;
}
bool CZR_Window::OnCollapsed() {
    return false;
}
bool CZR_Window::OnExpanded() {
    return false;
}

int CZR_Window::GetEventTypes(tb::EventTypeSpec* out) {
    std::copy(std::begin(kWindowEvents), std::end(kWindowEvents), out);
    return int(std::size(kWindowEvents));
}

// The handler needs the window's event target, and OnInitWindow runs only once both exist, its
// result unused; after a failed install the window stays and the destructor disposes it.
bool CZR_Window::Create(int x, int y, int width, int height, const char* title, tb::UInt32 flags) {
    if (!ZR_CreateWindow(&window, x, y, width, height, title, flags))
        return false;
    if (!InstallHandler())
        return false;
    OnInitWindow();
    return true;
}

bool CZR_Window::InstallHandler() {
    tb::EventTypeSpec types[30];
    // The buffer holds 30 types; the count is clamped to that, and a negative count installs none.
    int count = std::clamp(GetEventTypes(types), 0, 30);
    return tb::InstallEventHandler(tb::GetWindowEventTarget(window), &CZR_Window::EventHandler,
                                   std::span<const tb::EventTypeSpec>(types, size_t(count)), this,
                                   &handlerRef) == tb::noErr;
}

bool CZR_Window::Destroy() {
    if (!window)
        return false;
    tb::DisposeWindow(window);
    window = nullptr;
    handlerRef = nullptr;
    return true;
}

// The result is stored before the window goes, a sheet is hidden first, and the window is disposed
// whenever it is set; the last step's status decides, and any failure turns the result into −1,
// which Ask reports as an OSType.
bool CZR_Window::EndModal(int result) {
    tb::WindowClass windowClass = 0;
    tb::OSStatus status = tb::GetWindowClass(window, &windowClass);
    // An invalid window turns the status into an error so no sheet is hidden.
    if (!tb::IsValidWindowPtr(window))
        status = tb::errInvalidWindowRef;
    modalResult = result;
    if (status == tb::noErr && windowClass == tb::kSheetWindowClass)
        status = tb::HideSheetWindow(window);
    if (window)
        status = tb::QuitAppModalLoopForWindow(window);
    // OnClose runs while the window still exists.
    OnClose();
    if (window) {
        tb::DisposeWindow(window);
        window = nullptr;
    }
    if (status != tb::noErr) {
        modalResult = -1;
        return false;
    }
    return true;
}

bool CZR_Window::SendBehind(tb::WindowRef behind) {
    tb::SendBehind(window, behind);
    return false;
}

bool CZR_Window::GetTitle(char* buffer, int size) {
    ZR_GetWindowTitle(window, buffer, size);
    return true;
}

bool CZR_Window::SetTitle(const char* title) {
    tb::SetWindowTitle(window, ShortTitle(title));
    return true;
}

// An unreadable alpha reports 1.0, fully opaque.
double CZR_Window::GetAlpha() {
    float alpha = 1.0f;
    if (tb::GetWindowAlpha(window, &alpha) != tb::noErr)
        return 1.0;
    return alpha;
}

bool CZR_Window::SetAlpha(double alpha) {
    return tb::SetWindowAlpha(window, float(alpha)) == tb::noErr;
}

bool CZR_Window::GetPosition(int* x, int* y) {
    ZR_GetWindowPosition(window, x, y);
    return false;
}

bool CZR_Window::Move(int x, int y) {
    ZR_MoveWindow(window, x, y);
    return false;
}

int CZR_Window::GetX() {
    return ZR_GetWindowX(window);
}
int CZR_Window::GetY() {
    return ZR_GetWindowY(window);
}

bool CZR_Window::SetX(int x) {
    ZR_SetWindowX(window, x);
    return false;
}

bool CZR_Window::SetY(int y) {
    ZR_SetWindowY(window, y);
    return false;
}

bool CZR_Window::GetSize(int* width, int* height) {
    ZR_GetWindowSize(window, width, height);
    return false;
}

int CZR_Window::GetWidth() {
    return ZR_GetWindowWidth(window);
}
int CZR_Window::GetHeight() {
    return ZR_GetWindowHeight(window);
}

bool CZR_Window::SetSize(int width, int height) {
    ZR_SizeWindow(window, width, height, true);
    return false;
}

bool CZR_Window::SetWidth(int width) {
    ZR_SetWindowWidth(window, width, true);
    return false;
}

bool CZR_Window::SetHeight(int height) {
    ZR_SetWindowHeight(window, height, true);
    return false;
}

bool CZR_Window::BeginFullScreen() {
    // A second call, or an invalid window, changes nothing, so the first saved state is never
    // overwritten.
    if (!tb::IsValidWindowPtr(window) || fullScreenState)
        return true;
    auto state = std::make_unique<ZR_FullScreenState>();
    state->content = Content(window);
    tb::GetWindowAttributes(window, &state->attributes);
    tb::ChangeWindowAttributes(window, tb::kWindowNoTitleBarAttribute, 0);
    // The title bar goes before the frame is set to the main screen's bounds, so the content can
    // fill the screen.
    tb::SetWindowBounds(window, tb::kWindowStructureRgn, tb::GetMainScreenBounds());
    tb::BringToFront(window);
    fullScreenState = std::move(state);
    fullScreenWindow = window;
    return true;
}

bool CZR_Window::EndFullScreen() {
    if (!fullScreenState)
        return true;
    if (tb::IsValidWindowPtr(window)) {
        // kept is the no-title-bar bit only if the window had it before: the call sets that and
        // clears the bit otherwise, so a titled window gets its title bar back.
        tb::WindowAttributes kept = fullScreenState->attributes & tb::kWindowNoTitleBarAttribute;
        tb::ChangeWindowAttributes(window, kept, tb::kWindowNoTitleBarAttribute & ~kept);
        // The content rectangle is restored, so the returning frame grows around its old place.
        tb::SetWindowBounds(window, tb::kWindowContentRgn, fullScreenState->content);
    }
    // The saved state is dropped even when the window is gone.
    fullScreenState.reset();
    fullScreenWindow = nullptr;
    return true;
}

tb::OSStatus CZR_Window::EventHandler(tb::EventHandlerCallRef, tb::EventRef event, void* object) {
    auto* self = static_cast<CZR_Window*>(object);
    // Anything outside the window class, or a missing object, goes on unhandled.
    if (!self || tb::GetEventClass(event) != tb::kEventClassWindow)
        return tb::eventNotHandledErr;
    switch (tb::GetEventKind(event)) {
    case tb::kEventWindowUpdate:
        return Status(self->OnPaint());
    case tb::kEventWindowCollapsed:
        return Status(self->OnCollapsed());
    case tb::kEventWindowExpanded:
        return Status(self->OnExpanded());
    case tb::kEventWindowClose:
        return Status(self->OnClose());
    case tb::kEventWindowInit:
        return Status(self->OnInitWindow());
    case tb::kEventWindowZoomed: {
        int16_t part = 0;
        tb::GetEventParameter(event, tb::kEventParamWindowPartCode, &part);
        // Zoom events are answered only for the zoom-in and zoom-out parts.
        if (part != tb::inZoomIn && part != tb::inZoomOut)
            return tb::eventNotHandledErr;
        return Status(self->OnZoomed());
    }
    default:
        return tb::eventNotHandledErr;
    }
}

// ---- Free functions ----

bool ZR_CreateWindow(tb::WindowRef* out, int x, int y, int width, int height, const char* title,
                     tb::UInt32 flags) {
    if (!out)
        return false;
    tb::Rect content;
    // SetRect takes left, top, right, bottom: x 10, y 20 and width 300 give right 310.
    tb::SetRect(&content, x, y, x + width, y + height);
    // The standard handler is always on; flags add a close box and resizing, and pick a document
    // or a modal window.
    tb::WindowAttributes attributes = tb::kWindowStandardHandlerAttribute;
    if (flags & kZR_WindowCloseBox)
        attributes |= tb::kWindowCloseBoxAttribute;
    if (flags & kZR_WindowResizable)
        attributes |= tb::kWindowResizableAttribute;
    tb::WindowClass windowClass =
        (flags & kZR_WindowDocument) ? tb::kDocumentWindowClass : tb::kModalWindowClass;
    if (tb::CreateNewWindow(windowClass, attributes, content, out) != tb::noErr) {
        *out = nullptr;
        return false;
    }
    // The new port gets black on white in both color models, and the caller's current port is
    // restored afterward.
    tb::CGrafPtr saved;
    tb::GetGWorld(&saved);
    tb::SetPortWindowPort(*out);
    tb::ForeColor(tb::blackColor);
    tb::BackColor(tb::whiteColor);
    tb::RGBForeColor(tb::RGBColor{0, 0, 0});
    tb::RGBBackColor(tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    tb::SetWindowTitle(*out, ShortTitle(title));
    tb::SetGWorld(saved);
    if (flags & kZR_WindowShow)
        tb::ShowWindow(*out);
    return true;
}

bool ZR_DisposeWindow(tb::WindowRef* window) {
    if (!window || !*window)
        return false;
    tb::DisposeWindow(*window);
    *window = nullptr;
    return true;
}

void ZR_ShowWindow(tb::WindowRef window, bool on) {
    on ? tb::ShowWindow(window) : tb::HideWindow(window);
}

void ZR_CenterWindowOver(tb::WindowRef window, tb::WindowRef over) {
    tb::Rect outer = Content(over);
    tb::Rect inner = Content(window);
    // Centers content over content, frames not counted: an outer top of 100 and height 400 with an
    // inner height of 200 gives a top of 100 + 200 − 100 = 200.
    int top = outer.top + (outer.Height() >> 1) - (inner.Height() >> 1);
    int left = outer.left + (outer.Width() >> 1) - (inner.Width() >> 1);
    tb::MoveWindow(window, left, top, true);
}

void ZR_SetWindowX(tb::WindowRef window, int x) {
    // Only x changes; the content's top is kept.
    tb::MoveWindow(window, x, Content(window).top, false);
}

void ZR_SetWindowY(tb::WindowRef window, int y) {
    tb::MoveWindow(window, Content(window).left, y, false);
}

void ZR_SetWindowWidth(tb::WindowRef window, int width, bool update) {
    tb::SizeWindow(window, width, Content(window).Height(), update);
}

void ZR_SetWindowHeight(tb::WindowRef window, int height, bool update) {
    tb::SizeWindow(window, Content(window).Width(), height, update);
}

void ZR_SetWindowTitle(tb::WindowRef window, const char* title) {
    tb::SetWindowTitle(window, title ? title : "");
}

void ZR_GetWindowTitle(tb::WindowRef window, char* buffer, int size) {
    if (!buffer || size <= 0)
        return;
    std::string title;
    tb::CopyWindowTitle(window, &title);
    // At most size − 1 bytes are copied and the text is always terminated; a size of 1 gives an
    // empty string.
    size_t n = std::min(title.size(), size_t(size - 1));
    std::memcpy(buffer, title.data(), n);
    buffer[n] = '\0';
}

void ZR_GetWindowFrame(tb::WindowRef window, tb::Rect* out) {
    if (out)
        *out = Structure(window);
}

tb::OSStatus ZR_MoveWindow(tb::WindowRef window, int x, int y) {
    return tb::MoveWindow(window, x, y, false);
}

void ZR_GetWindowPosition(tb::WindowRef window, int* x, int* y) {
    // Position is the content's corner, while ZR_GetWindowX and ZR_GetWindowY give the frame's,
    // which differ by the frame widths.
    tb::Rect r = Content(window);
    if (x)
        *x = r.left;
    if (y)
        *y = r.top;
}

int ZR_GetWindowX(tb::WindowRef window) {
    return Structure(window).left;
}
int ZR_GetWindowY(tb::WindowRef window) {
    return Structure(window).top;
}

tb::OSStatus ZR_SizeWindow(tb::WindowRef window, int width, int height, bool update) {
    return tb::SizeWindow(window, width, height, update);
}

int ZR_GetWindowSize(tb::WindowRef window, int* width, int* height) {
    tb::Rect r = Structure(window);
    if (width)
        *width = r.Width();
    if (height)
        *height = r.Height();
    // The height is also returned, whether or not height is null.
    return r.Height();
}

int ZR_GetWindowWidth(tb::WindowRef window) {
    return Structure(window).Width();
}
int ZR_GetWindowHeight(tb::WindowRef window) {
    return Structure(window).Height();
}

bool ZR_InvalidateWindowRect(tb::WindowRef window, const tb::Rect* bounds) {
    // A null rectangle returns false and invalidates nothing.
    return bounds && tb::InvalWindowRect(window, *bounds) == tb::noErr;
}

void ZR_GetScreenSize(int* width, int* height) {
    const tb::Rect screen = tb::GetMainScreenBounds();
    if (width)
        *width = screen.Width();
    if (height)
        *height = screen.Height();
}

tb::UInt32 ZR_GetEventKeyCode(tb::EventRef event) {
    tb::UInt32 code = 0;
    // 0 when the event carries no key code.
    return tb::GetEventParameter(event, tb::kEventParamKeyCode, &code) == tb::noErr ? code : 0;
}
