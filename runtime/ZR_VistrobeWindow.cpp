/*
 * Runs a projector window. It creates a toolbox window from one window's settings, embeds a
 * plug-in host and instance in it, and turns toolbox events into plug-in events and movie
 * callbacks. Init fits the settings to the screen and creates the window; EmbedPlugin links host,
 * link record, instance and window to each other, installs the window's event handler and starts
 * an idle timer that feeds null events to the host. HandleEvent is the static entry point that
 * routes commands, keys, mouse, updates, activation, bounds and close. DropPlugin unhooks the host
 * before the instance is released, and the movie menu hooks are one global shared by every window.
 */
#include "runtime/ZR_VistrobeWindow.h"

#include "foundation/ZR_SpecialFolders.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Mouse.h"
#include "platform/toolbox/QuickDraw.h"
#include "projector_model/ZR_VistrobeData.h"
#include "runtime/ZR_InstanceCall.h"
#include "runtime/ZR_PluginLoader.h"
#include "runtime/ZR_ScriptObjects.h"
#include "runtime/ZR_VistrobeAboutBox.h"
#include "ui/ZR_Nib.h"
#include "ui/ZR_ScreenPlace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace tb = zr::tb;

namespace {

constexpr const char* kContextMenuName = "IDR_CONTEXT_MENU";
// The idle timer fires almost at once, then every 0.02 s, which is 50 null events a second.
constexpr tb::EventTime kIdleFirstFire = 1e-12;
constexpr tb::EventTime kIdleInterval = 0.02;

// Action codes read from the settings' left and right mouse action fields.
constexpr int kMouseDrag = 0;
constexpr int kMouseFlash = 1;
constexpr int kMouseIgnore = 2;
constexpr int kMouseCustomMenu = 3;
// The button number for a right click; a click with the control key held also gets it.
constexpr tb::UInt16 kRightButton = 2;

// Values of window_style; ZR_WindowLookFor makes any other value a document window.
constexpr int kStyleModal = 1;
constexpr int kStyleTool = 2;
constexpr int kStyleNoBorder = 3;

// GetEventTypes copies this table. The text-input entry has no branch in HandleEvent, so it comes
// back not handled.
constexpr tb::EventTypeSpec kWindowEventTypes[] = {
    {tb::kEventClassControl, tb::kEventControlHit},
    {tb::kEventClassCommand, tb::kEventCommandProcess},
    {tb::kEventClassTextInput, 1},
    {tb::kEventClassWindow, tb::kEventWindowInit},
    {tb::kEventClassWindow, tb::kEventWindowClose},
    {tb::kEventClassWindow, tb::kEventWindowUpdate},
    {tb::kEventClassWindow, tb::kEventWindowBoundsChanged},
    {tb::kEventClassWindow, tb::kEventWindowActivated},
    {tb::kEventClassWindow, tb::kEventWindowDeactivated},
    {tb::kEventClassWindow, tb::kEventWindowZoomed},
    {tb::kEventClassWindow, tb::kEventWindowCollapsed},
    {tb::kEventClassWindow, tb::kEventWindowExpanded},
    {tb::kEventClassWindow, tb::kEventWindowClickContentRgn},
    {tb::kEventClassKeyboard, tb::kEventRawKeyUp},
    {tb::kEventClassKeyboard, tb::kEventRawKeyDown},
    {tb::kEventClassKeyboard, tb::kEventRawKeyRepeat},
    {tb::kEventClassMouse, tb::kEventMouseDown},
    {tb::kEventClassMouse, tb::kEventMouseUp},
    {tb::kEventClassMouse, tb::kEventMouseMoved},
};

// One set of hooks shared by every window and replaced by SetMovieMenuHooks; each hook is checked
// for null before it is called.
CZR_VistrobeWindow::MovieMenuHooks gMovieMenus;

// Returning false lets the toolbox's standard handler act too, which is why most On* handlers
// return false.
tb::OSStatus Status(bool handled) {
    return handled ? tb::noErr : tb::eventNotHandledErr;
}

// Whole seconds; the fractional part of the event time is dropped.
uint32_t EventSeconds() {
    return uint32_t(tb::GetCurrentEventTime());
}

// Int32 variants own no memory, so CallMovie can release them like string variants.
NPVariant IntVariant(int32_t value) {
    NPVariant variant{};
    variant.type = NPVariantType_Int32;
    variant.value.intValue = value;
    return variant;
}

// The plug-in's clip rectangle in the window.
tb::Rect ClipBounds(const ZR_PLUGINHOST& host) {
    const NPRect& clip = host.npWindow.clipRect;
    return tb::Rect{int16_t(clip.top), int16_t(clip.left), int16_t(clip.bottom),
                    int16_t(clip.right)};
}

// NPPoint lists the vertical coordinate first, as the toolbox Point does.
NPPoint ToNPPoint(tb::Point p) {
    return NPPoint{p.v, p.h};
}

// The plug-in event of a toolbox key or mouse event; false for events it has no form for.
bool ToPluginEvent(tb::EventRef event, NPEvent* out) {
    *out = NPEvent{};
    out->when = EventSeconds();
    tb::EventModifiers modifiers = 0;
    tb::GetEventParameter(event, tb::kEventParamKeyModifiers, &modifiers);
    out->modifiers = uint16_t(modifiers);
    const tb::EventKind kind = tb::GetEventKind(event);
    if (tb::GetEventClass(event) == tb::kEventClassKeyboard) {
        tb::UInt32 keyCode = 0;
        char charCode = 0;
        tb::GetEventParameter(event, tb::kEventParamKeyCode, &keyCode);
        tb::GetEventParameter(event, tb::kEventParamKeyMacCharCodes, &charCode);
        // A raw key repeat becomes autoKey, a key up becomes keyUp, and any other keyboard kind
        // becomes keyDown.
        out->what = kind == tb::kEventRawKeyUp       ? uint16_t(keyUp)
                    : kind == tb::kEventRawKeyRepeat ? uint16_t(autoKey)
                                                     : uint16_t(keyDown);
        // The key code goes in the second byte and the character in the low byte; for example key
        // code 0x35 with character 0x1B gives 0x351B.
        out->message = ((keyCode & 0xFF) << 8) | uint8_t(charCode);
        return true;
    }
    if (tb::GetEventClass(event) != tb::kEventClassMouse) {
        return false;
    }
    tb::Point where;
    tb::GetEventParameter(event, tb::kEventParamMouseLocation, &where);
    out->where = ToNPPoint(where);
    // Any mouse kind other than down or up, such as moved, is sent as osEvt.
    out->what = kind == tb::kEventMouseDown ? uint16_t(mouseDown)
                : kind == tb::kEventMouseUp ? uint16_t(mouseUp)
                                            : uint16_t(osEvt);
    return true;
}

// The data word is the host, not the window. One static event is rebuilt on each tick and carries
// the current global mouse position.
void PluginIdleTimer(tb::EventLoopTimerRef, void* data) {
    auto* host = static_cast<ZR_PLUGINHOST*>(data);
    static NPEvent idle;
    idle = NPEvent{};
    idle.what = nullEvent;
    idle.when = EventSeconds();
    tb::Point mouse;
    tb::GetGlobalMouse(&mouse);
    idle.where = ToNPPoint(mouse);
    ZR_HostHandleEvent(host, &idle);
}

// The instance's request handler reaches this window through the link and calls Dispatch with no
// length pointer. If any link in that chain is missing, it answers null.
char* WindowRequest(ZR_PLUGININSTANCE* instance, const char* name, uint32_t count,
                    const NPVariant* args) {
    if (!instance || !instance->link || !instance->link->window) {
        return nullptr;
    }
    return instance->link->window->Dispatch(nullptr, name, count, args);
}

} // namespace

// A transparent window is always an overlay, whatever its style. A no-border window returns early
// with none of the zoom, collapse, close or resize attributes. A modal window gets no zoom,
// collapse or close box but can still be resizable. For example, a tool window with maximize and
// close set becomes a floating window with full zoom and a close box.
ZR_WindowLook ZR_WindowLookFor(const CZR_VistrobeData& settings, bool transparent) {
    ZR_WindowLook look;
    if (transparent) {
        look.windowClass = tb::kOverlayWindowClass;
        look.attributes = tb::kWindowStandardHandlerAttribute;
        return look;
    }
    switch (settings.window_style) {
    case kStyleModal:
        look.windowClass = tb::kMovableModalWindowClass;
        look.modal = true;
        break;
    case kStyleTool:
        look.windowClass = tb::kFloatingWindowClass;
        break;
    case kStyleNoBorder:
        look.windowClass = tb::kSimpleWindowClass;
        look.attributes = tb::kWindowStandardHandlerAttribute;
        return look;
    default:
        look.windowClass = tb::kDocumentWindowClass;
        break;
    }
    look.attributes = tb::kWindowStandardHandlerAttribute;
    if (settings.window_has_maximize && !look.modal) {
        look.attributes |= tb::kWindowFullZoomAttribute;
    }
    if (settings.window_has_minimize && !look.modal) {
        look.attributes |= tb::kWindowCollapseBoxAttribute;
    }
    if (settings.window_has_close && !look.modal) {
        look.attributes |= tb::kWindowCloseBoxAttribute;
    }
    if (settings.window_is_resizable) {
        look.attributes |= tb::kWindowResizableAttribute;
    }
    return look;
}

// Values 0 to 5 index the table; 6 or more give null, and then no quality param is set.
const char* ZR_QualityWord(uint32_t quality) {
    static const char* const words[] = {"low", "autolow", "autohigh", "medium", "high", "best"};
    return quality < std::size(words) ? words[quality] : nullptr;
}

// An unknown scale gives null, so no scale param is set and the plug-in keeps its own.
const char* ZR_ScaleWord(int32_t scale) {
    switch (scale) {
    case CZR_VistrobeData::kScaleShowAll:
        return "showall";
    case CZR_VistrobeData::kScaleNoBorder:
        return "noborder";
    case CZR_VistrobeData::kScaleExactFit:
        return "exactfit";
    default:
        return nullptr;
    }
}

void CZR_VistrobeWindow::SetMovieMenuHooks(const MovieMenuHooks& hooks) {
    gMovieMenus = hooks;
}

// The families are registered here, before Init, while the object has no native window yet.
CZR_VistrobeWindow::CZR_VistrobeWindow(CZR_Vistrobe* app, CZR_VistrobeWindowOwner* owner)
    : app(app), owner(owner) {
    ZR_RegisterWindowFamilies(*this, families);
}

// DropPlugin and ReleaseOffscreen run first, because DropPlugin writes into the host that is
// destroyed last.
CZR_VistrobeWindow::~CZR_VistrobeWindow() {
    DropPlugin();
    ReleaseOffscreen();
    ZR_HostDestroy(host);
}

int CZR_VistrobeWindow::GetEventTypes(tb::EventTypeSpec* out) {
    std::copy(std::begin(kWindowEventTypes), std::end(kWindowEventTypes), out);
    return int(std::size(kWindowEventTypes));
}

// Example: on a 1440x900 screen, a width of 150 percent is clamped to 100 and gives 1440. A width
// of 2000 pixels is clamped to the room left once the frame's left and right widths are taken off.
// ZR_PlaceOnScreen then moves the origin so the whole frame lies on the screen.
void CZR_VistrobeWindow::FitToScreen(CZR_VistrobeData& data, const tb::Rect& frame) {
    const tb::Rect whole = tb::GetMainScreenBounds();
    // A size in percent of the screen is fitted then as a size in pixels is.
    if (data.window_size == CZR_VistrobeData::kSizeScreenPercent) {
        data.window_width_percent = std::clamp(data.window_width_percent, 1, 100);
        data.window_height_percent = std::clamp(data.window_height_percent, 1, 100);
        data.window_width = int32_t(int64_t(whole.Width()) * data.window_width_percent / 100);
        data.window_height = int32_t(int64_t(whole.Height()) * data.window_height_percent / 100);
    }
    // No width or height is no size at all (a damaged file): that side gets a new window's, as
    // other values the file holds that mean nothing read as their defaults.
    if (data.window_width < 1) {
        data.window_width = CZR_VistrobeData::kDefaultWidth;
    }
    if (data.window_height < 1) {
        data.window_height = CZR_VistrobeData::kDefaultHeight;
    }
    // The content's room is the screen less the frame, so that the frame ends on the screen too.
    const int roomWidth = whole.Width() - frame.left - frame.right;
    const int roomHeight = whole.Height() - frame.top - frame.bottom;
    data.window_width = std::clamp(data.window_width, 1, std::max(1, roomWidth));
    data.window_height = std::clamp(data.window_height, 1, std::max(1, roomHeight));
    ZR_ContentPlace place{data.window_x, data.window_y, data.window_width, data.window_height};
    ZR_PlaceOnScreen(place, frame, whole);
    data.window_x = place.x;
    data.window_y = place.y;
}

// A masked or transparent window is fitted here without frame widths. A plain window is fitted
// inside CreatePlain once its frame is known. An unknown type returns false before anything is
// created.
bool CZR_VistrobeWindow::Init(CZR_VistrobeData* data, int type) {
    if (!data) {
        return false;
    }
    // A plain window is fitted once it has its frame.
    if (type != kZR_WindowTypePlain) {
        FitToScreen(*data);
    }
    switch (type) {
    case kZR_WindowTypePlain:
        return CreatePlain(data);
    case kZR_WindowTypeMasked:
        return CreateMasked(data);
    case kZR_WindowTypeTransparent:
        return CreateTransparent(data);
    default:
        return false;
    }
}

bool CZR_VistrobeWindow::CreatePlain(CZR_VistrobeData* data) {
    const ZR_WindowLook look = ZR_WindowLookFor(*data, IsTransparent());
    // The modal flag is recorded before the window exists; IsModal later uses it to decide
    // RunModal and Close.
    modal = look.modal ? 1 : 0;
    // Made small, then fitted to the screen with the frame it got.
    const tb::Rect bounds{0, 0, 1, 1};
    if (tb::CreateNewWindow(look.windowClass, look.attributes, bounds, &window) != tb::noErr) {
        return false;
    }
    // Frame widths can only be measured on a real window, so the window is fitted and resized
    // after it is created.
    FitToScreen(*data, ZR_WindowFrameWidths(window));
    SetSize(data->window_width, data->window_height);
    return EmbedPlugin(data);
}

bool CZR_VistrobeWindow::EmbedPlugin(CZR_VistrobeData* data) {
    settings = data;
    // The context menu is loaded only for the custom-menu right-click action; for any other action
    // it stays empty.
    if (data->right_mouse_action == kMouseCustomMenu) {
        if (CZR_Nib* nib = ZR_GetMainNib()) {
            contextMenu.LoadFromNib(&nib->nibRef, kContextMenuName);
        }
    }
    SetTitle(data->window_title.c_str());

    // Fitted to the screen already, a size in percent too.
    const int width = data->window_width;
    const int height = data->window_height;
    if (data->window_position == CZR_VistrobeData::kPositionCenter) {
        CenterOnScreen(tb::WindowRef{});
    } else {
        Move(data->window_x, data->window_y);
    }

    // Width and height are narrowed to int16 for the host; FitToScreen has already limited them to
    // the screen.
    host = ZR_HostCreate(window, int16_t(width), int16_t(height));
    AttachPortPixels();
    SetPluginSize(host, width, height);
    if (IsTransparent()) {
        // A transparent host draws into an offscreen buffer, which is built here instead of
        // attaching the window port's pixels.
        host->flags |= kZR_HostTransparent;
        BuildOffscreen();
    }

    // If installing the handler fails, the host is left in place; the destructor's ZR_HostDestroy
    // releases it.
    if (tb::InstallEventHandler(tb::GetWindowEventTarget(window), &CZR_VistrobeWindow::HandleEvent,
                                kWindowEventTypes, this, &handlerRef) != tb::noErr) {
        return false;
    }
    tb::InstallEventLoopIdleTimer(kIdleFirstFire, kIdleInterval, &PluginIdleTimer, host,
                                  &host->idleTimer);

    // The link record ties window, host and instance together, and each of them points back to it.
    // The unique_ptr keeps its address fixed while the host and instance hold it.
    link = std::make_unique<ZR_PLUGINLINK>();
    link->window = this;
    link->host = host;
    host->link = link.get();
    // The host passes its events on through ZR_HostPassEvent; DropPlugin clears this pointer,
    // which turns SendEvent off.
    host->eventHandler = ZR_HostPassEvent;
    instance.reset(ZR_InstanceCreate(host));
    host->instance = instance.get();
    link->instance = instance.get();
    instance->link = link.get();
    // Requests from the movie arrive through WindowRequest and then go to Dispatch.
    instance->requestHandler = WindowRequest;

    // Params are set on the created instance before it starts; ApiInitFinished starts it later,
    // after the app has listed the window.
    SetMovieParams(*data);
    if (data->window_fullscreen) {
        SetFullScreen(true);
    }
    return true;
}

void CZR_VistrobeWindow::SetMovieParams(const CZR_VistrobeData& data) {
    const std::string movieName = ZR_PathGetFileName(data.swf, false);
    CZR_Path movie;
    if (!movieName.empty() && ZR_GetBundleResourcePath(movie, movieName.c_str()) &&
        ZR_FileExists(movie)) {
        // src is set only when the movie's file name is found in the bundle's resources, and the
        // plug-in is given its resolved path.
        ZR_InstanceSetParam(instance.get(), "src", ZR_RealPath(movie.c_str()).c_str());
    }
    if (IsTransparent()) {
        ZR_InstanceSetParam(instance.get(), "wmode", "transparent");
    }
    if (data.use_flash_bgcolor) {
        char color[8];
        // The stored colour keeps red in the low byte: 0x336699 gives "#996633". Eight bytes hold
        // the '#', six digits and the NUL.
        std::snprintf(color, sizeof color, "#%02x%02x%02x", data.flash_bgcolor & 0xFF,
                      (data.flash_bgcolor >> 8) & 0xFF, (data.flash_bgcolor >> 16) & 0xFF);
        ZR_InstanceSetParam(instance.get(), "bgcolor", color);
    }
    if (const char* quality = ZR_QualityWord(data.flash_quality)) {
        ZR_InstanceSetParam(instance.get(), "quality", quality);
    }
    // menu is always set, true or false, unlike the optional params around it.
    ZR_InstanceSetParam(instance.get(), "menu", data.flash_show_menu ? "true" : "false");
    if (const char* scale = ZR_ScaleWord(data.flash_scale)) {
        ZR_InstanceSetParam(instance.get(), "scale", scale);
    }
}

// Gives the host the window port's pixel address, row bytes and size. A transparent window uses
// its offscreen buffer instead, so this does nothing for it.
void CZR_VistrobeWindow::AttachPortPixels() {
    if (!host || !window || IsTransparent()) {
        return;
    }
    const tb::CGrafPtr port = tb::GetWindowPort(window);
    const tb::Rect bounds = tb::GetPortBounds(port);
    NPPixelPort pixels{};
    pixels.baseAddr = tb::GetPixBaseAddr(port);
    pixels.rowBytes = int32_t(tb::GetPixRowBytes(port));
    pixels.width = bounds.Width();
    pixels.height = bounds.Height();
    ZR_HostSetPixels(host, pixels);
}

bool CZR_VistrobeWindow::RunModal() {
    if (!IsModal() || !window) {
        return false;
    }
    // The loop runs on a window the user can see.
    Show(true);
    // Blocks until the loop ends; Close ends it with EndModal(0) while the window is in its modal
    // loop.
    tb::RunAppModalLoopForWindow(window);
    return true;
}

// Can be called again: the timer ref and the instance pointers are zeroed, so a second call finds
// nothing to remove. Destroy, OnDestroy and the destructor all call it.
void CZR_VistrobeWindow::DropPlugin() {
    if (host) {
        host->eventHandler = nullptr;
        if (host->idleTimer) {
            tb::RemoveEventLoopTimer(host->idleTimer);
            host->idleTimer = {};
        }
        host->instance = nullptr;
    }
    if (link) {
        link->instance = nullptr;
    }
    instance.reset();
}

// The plug-in is dropped first, then the menu hook is told, then the handler is removed and the
// base class destroys the native window. Zeroing the window ref means Draw and RunModal later find
// no window.
bool CZR_VistrobeWindow::Destroy() {
    DropPlugin();
    if (gMovieMenus.windowGone) {
        gMovieMenus.windowGone(*this);
    }
    if (handlerRef) {
        tb::RemoveEventHandler(handlerRef);
        handlerRef = {};
    }
    CZR_Window::Destroy();
    window = {};
    return true;
}

bool CZR_VistrobeWindow::ApiInitFinished() {
    if (!instance) {
        return false;
    }
    // A refused instance stays unstarted; the callback then finds no object to call.
    if (!ZR_InstanceStart(instance.get())) {
        return true;
    }
    CallMovie("apiInitFinished", 0, nullptr);
    // The running movie paints its first frame.
    if (window && host) {
        tb::InvalWindowRect(window, ClipBounds(*host));
    }
    return true;
}

bool CZR_VistrobeWindow::Close() {
    // A modal window inside its loop is only taken out of the loop; it is not destroyed here.
    if (IsModal() && tb::IsInModalLoop(window)) {
        EndModal(0);
        return true;
    }
    OnClose();
    return true;
}

// The owner is told after Destroy, so its WindowClosed can end the loop when no listed window is
// open.
bool CZR_VistrobeWindow::OnClose() {
    Destroy();
    if (owner) {
        owner->WindowClosed(this);
    }
    return true;
}

// Returning false lets the base class go on with its own handling. Destroying the main window ends
// the application loop whatever other windows are open.
bool CZR_VistrobeWindow::OnDestroy() {
    DropPlugin();
    if (owner && owner->IsMainWindow(this)) {
        tb::QuitApplicationEventLoop();
    }
    return false;
}

bool CZR_VistrobeWindow::Maximize() {
    // A transparent window passes the request to its buddy window and returns false.
    if (IsTransparent()) {
        buddy.Maximize();
        return false;
    }
    return CZR_Window::Maximize();
}

bool CZR_VistrobeWindow::Minimize() {
    if (IsTransparent()) {
        buddy.Minimize();
        return false;
    }
    return CZR_Window::Minimize();
}

// The movie hears the new size first; then the host is resized and the plug-in is given its new
// window.
bool CZR_VistrobeWindow::OnSize(int width, int height) {
    NPVariant args[2] = {IntVariant(width), IntVariant(height)};
    CallMovie("onWindowResize", 2, args);
    SetPluginSize(host, width, height);
    UpdatePluginWindow(host);
    return false;
}

bool CZR_VistrobeWindow::OnMove(int x, int y) {
    NPVariant args[2] = {IntVariant(x), IntVariant(y)};
    CallMovie("onWindowPosition", 2, args);
    return false;
}

bool CZR_VistrobeWindow::OnZoomed() {
    CallMovie("onWindowMaximize", 0, nullptr);
    return false;
}

bool CZR_VistrobeWindow::OnCollapsed() {
    CallMovie("onWindowMinimize", 0, nullptr);
    return false;
}

bool CZR_VistrobeWindow::OnExpanded() {
    CallMovie("onWindowRestore", 0, nullptr);
    return false;
}

bool CZR_VistrobeWindow::OnCommand(tb::UInt32 command, tb::EventRef*) {
    std::string menuTitle;
    std::string itemText;
    // The bar shows every window's menus: the movie that built the item hears of it.
    CZR_VistrobeWindow* owner = gMovieMenus.findCommand
                                    ? gMovieMenus.findCommand(*this, command, &menuTitle, &itemText)
                                    : nullptr;
    if (owner) {
        owner->CallMovieStrings("onMenuCommand", {menuTitle.c_str(), itemText.c_str()});
        return false;
    }
    // Apart from menu items that belong to a movie, only the About command is handled here; every
    // other command goes to the standard handler.
    if (command != kZR_CommandAbout) {
        return false;
    }
    ZR_RunVistrobeAboutBox(window);
    return true;
}

bool CZR_VistrobeWindow::Draw(tb::EventRef) {
    if (!window) {
        return false;
    }
    tb::BeginUpdate(window);
    // The pixel address is read again before each update, between BeginUpdate and EndUpdate; the
    // update event's message is the host's port address.
    AttachPortPixels();
    NPEvent update{};
    update.what = updateEvt;
    update.message = reinterpret_cast<uintptr_t>(host ? &host->port : nullptr);
    update.when = EventSeconds();
    SendEvent(&update);
    tb::EndUpdate(window);
    return false;
}

bool CZR_VistrobeWindow::SetParam(const char* name, const char* value) {
    if (!instance) {
        return false;
    }
    ZR_InstanceSetParam(instance.get(), name, value);
    return true;
}

const char* CZR_VistrobeWindow::GetParam(const char* name) {
    return instance ? ZR_InstanceGetParam(instance.get(), name) : nullptr;
}

bool CZR_VistrobeWindow::CallSwhx(const char* name, const char* value) {
    if (!instance) {
        return false;
    }
    char* result = ZR_InstanceCallSwhx(instance.get(), name, value);
    const bool answered = result != nullptr;
    std::free(result);
    return answered;
}

bool CZR_VistrobeWindow::SendEvent(NPEvent* event) {
    // False when there is no host, or when DropPlugin has cleared its event handler.
    return host && host->eventHandler && ZR_HostHandleEvent(host, event);
}

bool CZR_VistrobeWindow::SetPluginSize(ZR_PLUGINHOST* target, int width, int height) {
    if (!target) {
        return false;
    }
    target->width = int16_t(width);
    target->height = int16_t(height);
    // A negative size becomes 0 in the plug-in window, while the host's own int16 fields keep the
    // value as given. The clip rectangle's right and bottom follow the width and height.
    target->npWindow.width = uint32_t(width < 0 ? 0 : width);
    target->npWindow.height = uint32_t(height < 0 ? 0 : height);
    target->npWindow.clipRect.right = uint16_t(target->npWindow.width);
    target->npWindow.clipRect.bottom = uint16_t(target->npWindow.height);
    return true;
}

bool CZR_VistrobeWindow::UpdatePluginWindow(ZR_PLUGINHOST* target) {
    if (!target) {
        return false;
    }
    if (IsTransparent()) {
        BuildOffscreen();
    } else {
        AttachPortPixels();
    }
    // Before the instance starts, only the pixels are refreshed; setwindow is called only on a
    // started instance, inside the call guard.
    if (!instance || !instance->started) {
        return true;
    }
    ZR_PLUGIN* plugin = ZR_CurrentPlugin();
    if (plugin && plugin->funcs.setwindow) {
        ZR_InstanceCallGuard guard(instance.get());
        plugin->funcs.setwindow(&instance->npp, &target->npWindow);
    }
    if (window) {
        tb::InvalWindowRect(window, ClipBounds(*target));
    }
    return true;
}

// Every argument is released after the call, so callers must pass variants the call may own. The
// string copies from CallMovieStrings and the Int32 values both qualify.
bool CZR_VistrobeWindow::CallMovie(const char* callback, uint32_t count, NPVariant* args) {
    char* result = instance ? ZR_InstanceCallMovie(instance.get(), callback, count, args) : nullptr;
    const bool answered = result != nullptr;
    std::free(result);
    for (uint32_t i = 0; i < count; ++i) {
        NPN_ReleaseVariantValue(&args[i]);
    }
    return answered;
}

bool CZR_VistrobeWindow::CallMovieStrings(const char* callback,
                                          std::initializer_list<const char*> texts) {
    // Each argument is a copy of its own, released with the others after the call.
    std::vector<NPVariant> args(texts.size());
    size_t i = 0;
    for (const char* text : texts) {
        const char* source = text ? text : "";
        const size_t length = std::strlen(source);
        auto* copy = static_cast<NPUTF8*>(std::malloc(length + 1));
        // If a copy cannot be allocated, that argument stays value-initialised and no string is
        // attached.
        if (copy) {
            std::memcpy(copy, source, length + 1);
            args[i].type = NPVariantType_String;
            args[i].value.stringValue = NPString{copy, uint32_t(length)};
        }
        ++i;
    }
    return CallMovie(callback, uint32_t(args.size()), args.data());
}

tb::OSStatus CZR_VistrobeWindow::HandleEvent(tb::EventHandlerCallRef, tb::EventRef event,
                                             void* object) {
    auto* self = static_cast<CZR_VistrobeWindow*>(object);
    if (!self) {
        return tb::eventNotHandledErr;
    }
    const tb::EventClass eventClass = tb::GetEventClass(event);
    const tb::EventKind kind = tb::GetEventKind(event);
    if (eventClass == tb::kEventClassCommand && kind == tb::kEventCommandProcess) {
        tb::HICommand command{};
        tb::GetEventParameter(event, tb::kEventParamDirectObject, &command);
        return Status(self->OnCommand(command.commandID, &event));
    }
    if (eventClass == tb::kEventClassKeyboard) {
        return Status(self->HandleKey(event));
    }
    if (eventClass == tb::kEventClassMouse) {
        return Status(self->HandleMouse(event));
    }
    if (eventClass != tb::kEventClassWindow) {
        return tb::eventNotHandledErr;
    }
    switch (kind) {
    case tb::kEventWindowUpdate:
        return Status(self->Draw(event));
    case tb::kEventWindowActivated:
        return Status(self->HandleActivation(true));
    case tb::kEventWindowDeactivated:
        return Status(self->HandleActivation(false));
    case tb::kEventWindowBoundsChanged:
        return Status(self->HandleBoundsChanged(event));
    case tb::kEventWindowClickContentRgn:
        return Status(self->HandleMouse(event));
    case tb::kEventWindowCollapsed:
        return Status(self->OnCollapsed());
    case tb::kEventWindowExpanded:
        return Status(self->OnExpanded());
    case tb::kEventWindowClose:
        return Status(self->OnClose());
    // A zoom event counts only for the zoom-in and zoom-out parts; any other part code is left to
    // the standard handler.
    case tb::kEventWindowZoomed: {
        int16_t part = 0;
        tb::GetEventParameter(event, tb::kEventParamWindowPartCode, &part);
        if (part != tb::inZoomIn && part != tb::inZoomOut) {
            return tb::eventNotHandledErr;
        }
        return Status(self->OnZoomed());
    }
    default:
        return tb::eventNotHandledErr;
    }
}

bool CZR_VistrobeWindow::HandleKey(tb::EventRef event) {
    const tb::EventKind kind = tb::GetEventKind(event);
    // Escape quits on a key down or repeat, and only when exit_on_escape is set. Every key event
    // is reported handled, so the standard handler never sees keys.
    const bool down = kind == tb::kEventRawKeyDown || kind == tb::kEventRawKeyRepeat;
    if (settings && settings->exit_on_escape && down &&
        ZR_GetEventKeyCode(event) == kZR_KeyEscape) {
        tb::QuitApplicationEventLoop();
        return true;
    }
    NPEvent key;
    if (ToPluginEvent(event, &key)) {
        SendEvent(&key);
    }
    return true;
}

bool CZR_VistrobeWindow::HandleActivation(bool active) {
    NPEvent activate{};
    activate.what = activateEvt;
    activate.message = reinterpret_cast<uintptr_t>(host ? &host->port : nullptr);
    activate.when = EventSeconds();
    // The activate event's modifiers are 1 for active and 0 for inactive; a focus event follows
    // it, and the movie hears "true" or "false".
    activate.modifiers = active ? 1 : 0;
    SendEvent(&activate);
    NPEvent focus{};
    focus.what = active ? kZR_EventGetFocus : kZR_EventLoseFocus;
    focus.when = EventSeconds();
    SendEvent(&focus);
    if (active && host && window) {
        tb::InvalWindowRect(window, ClipBounds(*host));
    }
    CallMovieStrings("onWindowActivate", {active ? "true" : "false"});
    return true;
}

bool CZR_VistrobeWindow::HandleBoundsChanged(tb::EventRef event) {
    tb::Rect original;
    tb::Rect current;
    if (tb::GetEventParameter(event, tb::kEventParamOriginalBounds, &original) != tb::noErr ||
        tb::GetEventParameter(event, tb::kEventParamCurrentBounds, &current) != tb::noErr) {
        return false;
    }
    // Any change of width or height counts as a resize, for example 100x50 to 120x50. The same
    // size at a new origin counts as a move.
    if (original.Width() != current.Width() || original.Height() != current.Height()) {
        return OnSize(current.Width(), current.Height());
    }
    return OnMove(current.left, current.top);
}

bool CZR_VistrobeWindow::HandleMouse(tb::EventRef event) {
    int16_t part = 0;
    tb::GetEventParameter(event, tb::kEventParamWindowPartCode, &part);
    // Only clicks in the content area count, and only once settings exist; everything else goes to
    // the standard handler.
    if (part != tb::inContent || !settings) {
        return false;
    }
    NPEvent mouse;
    const bool convertible = ToPluginEvent(event, &mouse);
    // A window click-content event has the window class, so it converts to no plug-in event and is
    // not a mouse down: it is reported handled, and nothing is sent.
    const bool isDown = tb::GetEventClass(event) == tb::kEventClassMouse &&
                        tb::GetEventKind(event) == tb::kEventMouseDown;
    if (!isDown) {
        if (convertible) {
            SendEvent(&mouse);
        }
        return true;
    }
    tb::EventModifiers modifiers = 0;
    tb::UInt16 button = 0;
    tb::Point where;
    tb::GetEventParameter(event, tb::kEventParamKeyModifiers, &modifiers);
    tb::GetEventParameter(event, tb::kEventParamMouseButton, &button);
    tb::GetEventParameter(event, tb::kEventParamMouseLocation, &where);
    // A control-click is treated as a right click.
    if (modifiers & tb::controlKey) {
        button = kRightButton;
    }
    if (button == kRightButton) {
        return RightMouseDown(mouse, where);
    }
    Activate(true);
    if (settings->left_mouse_action == kMouseDrag) {
        tb::DragWindow(window, where);
    } else if (settings->left_mouse_action == kMouseFlash) {
        SendEvent(&mouse);
        // With the flash action, the movie gets the click first; the window is then dragged only
        // while the dragging flag is set.
        if (dragging && window) {
            tb::DragWindow(window, where);
        }
    }
    // False lets the standard handler also process the mouse down.
    return false;
}

bool CZR_VistrobeWindow::RightMouseDown(NPEvent& mouse, tb::Point where) {
    switch (settings->right_mouse_action) {
    case kMouseDrag: {
        int left = 0;
        int top = 0;
        GetPosition(&left, &top);
        tb::Point pressed = where;
        // Polls the global mouse while the button stays down and moves the window by each step's
        // change. Example: window at 100,80, pressed at 300,200, mouse now at 310,195 gives a move
        // to 110,75.
        while (window && tb::StillDown()) {
            tb::Point now;
            tb::GetGlobalMouse(&now);
            left += now.h - pressed.h;
            top += now.v - pressed.v;
            pressed = now;
            Move(left, top);
        }
        return true;
    }
    case kMouseFlash:
        SendEvent(&mouse);
        return true;
    case kMouseCustomMenu:
        PopUpContextMenu(where);
        return true;
    case kMouseIgnore:
    default:
        return false;
    }
}

void CZR_VistrobeWindow::PopUpContextMenu(tb::Point where) {
    // The choice holds the menu id in its high 16 bits and the item index in its low 16 bits; 0
    // means nothing was chosen. For example, 0x00800003 is menu 128, item 3.
    const int32_t choice = contextMenu.PopUp(where.h, where.v);
    if (choice == 0 || !contextMenu.menu) {
        return;
    }
    // A chosen item of the menu itself goes out as its command, so the movie hears of it.
    if (tb::GetMenuID(contextMenu.menu) != int16_t(choice >> 16)) {
        return;
    }
    tb::MenuCommand command = 0;
    if (tb::GetMenuItemCommandID(contextMenu.menu, tb::MenuItemIndex(choice & 0xFFFF), &command) ==
            tb::noErr &&
        command != 0) {
        OnCommand(command, nullptr);
    }
}
