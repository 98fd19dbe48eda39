/*
 * Keeps windows as WindowObj entries in the shared State registry, with S().zorder listing their
 * ids front to back. CreateNewWindow registers the window at the front, then gives it a root
 * control sized to its content and a port. Every change of content bounds goes through SetContent,
 * which resizes the port only when the size changes and tells the backend. Setters work only on
 * live windows, while many getters use Win and still answer for a window disposed during a
 * dispatch. Disposal marks the window, unlinks it from sheets, loops, order, handlers and
 * controls, and frees it only once no dispatch holds it.
 */
#include "platform/toolbox/State.h"

#include <algorithm>
#include <cstring>

namespace zr::tb {

using namespace detail;

namespace {

// Used only by FrameOf when no backend is set.
constexpr int16_t kTitleBarHeight = 22;

// These classes never get a title bar, whatever their attributes say. Every other class has one
// unless kWindowNoTitleBarAttribute is set.
bool HasTitleBar(const WindowObj* w) {
    switch (w->windowClass) {
    case kSheetWindowClass:
    case kSimpleWindowClass:
    case kOverlayWindowClass:
    case kModalWindowClass:
    case kAlertWindowClass:
        return false;
    default:
        return (w->attributes & kWindowNoTitleBarAttribute) == 0;
    }
}

// The structure is the content grown by the frame on each side. Example: content top 100, left 50
// with a 22-high title bar gives a structure top of 78 and an unchanged left.
Rect StructureOf(const WindowObj* w) {
    FrameMetrics f = FrameOf(w);
    Rect r = w->content;
    SetRect(&r, r.left - f.left, r.top - f.top, r.right + f.right, r.bottom + f.bottom);
    return r;
}

// A pure move keeps the port and its pixels, because only a change of width or height resizes it.
// Bounds is notified on every call, even for an unchanged rect.
void SetContent(WindowObj* w, const Rect& content) {
    bool resized = content.Width() != w->content.Width() || content.Height() != w->content.Height();
    w->content = content;
    if (resized && w->port)
        ResizePort(w->port, content.Width(), content.Height());
    NotifyWindow(w->id, WindowChange::Bounds);
}

// Erasing before inserting keeps each id in the order only once. An id that was not in the order
// is added at the front.
void MoveToFront(uint64_t id) {
    std::erase(S().zorder, id);
    S().zorder.insert(S().zorder.begin(), id);
    NotifyWindow(id, WindowChange::Order);
}

// Windows of these two classes count as active whenever they are visible, and
// ActiveNonFloatingWindow skips them.
bool IsFloating(const WindowObj* w) {
    return w->windowClass == kFloatingWindowClass || w->windowClass == kUtilityWindowClass;
}

} // namespace

namespace detail {

// With a backend, its metrics decide every side. Without one, only a top edge of title-bar height
// is used, and only for classes that have a title bar.
FrameMetrics FrameOf(const WindowObj* w) {
    if (S().backend)
        return S().backend.load()->FrameFor(w->windowClass, w->attributes);
    FrameMetrics f;
    if (HasTitleBar(w))
        f.top = kTitleBarHeight;
    return f;
}

} // namespace detail

// The window is registered and ordered first, then the root control and the port are made, and the
// handle and Created notice come last, so the backend only sees a complete window. The window
// starts hidden, and userState starts equal to the content so that zooming in before any zoom out
// restores the original bounds.
OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes,
                         const Rect& contentBounds, WindowRef* outWindow) {
    if (!outWindow)
        return paramErr;
    auto w = std::make_unique<WindowObj>();
    w->id = NewId();
    w->windowClass = windowClass;
    w->attributes = attributes;
    w->content = contentBounds;
    w->userState = contentBounds;
    WindowObj* win = w.get();
    // win stays valid after the move because the WindowObj lives on the heap owned by the
    // unique_ptr.
    S().windows[w->id] = std::move(w);
    // New windows go to the front of the order even though they start hidden.
    S().zorder.insert(S().zorder.begin(), win->id);

    auto root = std::make_unique<ControlObj>();
    root->id = NewId();
    root->kind = ControlKind::Root;
    root->window = win->id;
    // The root control's bounds are in the window's local coordinates, starting at 0,0 and sized
    // like the content.
    root->bounds = MakeRect(0, 0, contentBounds.Width(), contentBounds.Height());
    win->root = root->id;
    S().controls[root->id] = std::move(root);

    win->port = CreateWindowPort(win->id, contentBounds.Width(), contentBounds.Height());
    *outWindow = WindowRef(win->id);
    NotifyWindow(win->id, WindowChange::Created);
    return noErr;
}

// Only a live window is accepted, so a second dispose returns errInvalidWindowRef.
OSStatus DisposeWindow(WindowRef w) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    // Sheets shown on the window go with it.
    for (auto& [id, other] : S().windows) {
        // A sheet shown on this window loses its sheet parent, but its visibility and its parent
        // field are left as they are.
        if (other->sheetParent == win->id && !other->disposed)
            other->sheetParent = 0;
    }
    // disposed is set before the later steps, so LiveWin already fails for this window while
    // loops, handlers and controls are torn down. FreeIfDone frees the WindowObj only when no
    // dispatch is busy with it.
    win->disposed = true;
    win->visible = false;
    EndModalLoopsFor(win->id);
    std::erase(S().zorder, win->id);
    RemoveHandlers(win->handlers);
    if (ControlObj* root = CtlById(win->root))
        DisposeControlTree(root);
    NotifyWindow(win->id, WindowChange::Disposed);
    FreeIfDone(win);
    return noErr;
}

bool IsValidWindowPtr(WindowRef w) {
    return LiveWin(w) != nullptr;
}

// The list is front to back and includes hidden windows.
std::vector<WindowRef> GetWindowList() {
    std::vector<WindowRef> list;
    for (uint64_t id : S().zorder)
        list.push_back(WindowRef(id));
    return list;
}

OSStatus GetWindowClass(WindowRef w, WindowClass* out) {
    // Win is used, so a window disposed while an event still holds it still answers.
    return ReadField(Win(w), out, errInvalidWindowRef,
                     [](const WindowObj& win) { return win.windowClass; });
}

OSStatus GetWindowAttributes(WindowRef w, WindowAttributes* out) {
    return ReadField(Win(w), out, errInvalidWindowRef,
                     [](const WindowObj& win) { return win.attributes; });
}

OSStatus ChangeWindowAttributes(WindowRef w, WindowAttributes setThese,
                                WindowAttributes clearThese) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    // Bits are set before clearing, so a bit named in both masks ends up cleared.
    win->attributes = (win->attributes | setThese) & ~clearThese;
    NotifyWindow(win->id, WindowChange::Attributes);
    return noErr;
}

// Asks the window to draw what was invalidated: one update event at a time, sent to the window
// from the running loop. A window that does not take the update itself is asked to draw its
// content between BeginUpdate and EndUpdate, as the standard window handler does.
static void QueueUpdate(WindowObj* win) {
    // updatePending folds repeated invalidations into one posted update until that update runs.
    if (win->updatePending)
        return;
    win->updatePending = true;
    const WindowRef w(win->id);
    // The function captures the handle, not the pointer, because the window may be disposed before
    // the main thread runs it.
    PostToMainThread([w] {
        WindowObj* live = LiveWin(w);
        if (!live)
            return;
        // The flag is cleared before sending, so an invalidation made while drawing queues a fresh
        // update.
        live->updatePending = false;
        Event update = CreateEvent(kEventClassWindow, kEventWindowUpdate);
        update.Set(kEventParamDirectObject, w);
        // Any status other than eventNotHandledErr counts as handled. The content is also not
        // drawn if the update handler disposed the window.
        if (SendEventToEventTarget(&update, GetWindowEventTarget(w)) != eventNotHandledErr ||
            !LiveWin(w))
            return;
        BeginUpdate(w);
        Event draw = CreateEvent(kEventClassWindow, kEventWindowDrawContent);
        draw.Set(kEventParamDirectObject, w);
        SendEventToEventTarget(&draw, GetWindowEventTarget(w));
        EndUpdate(w);
    });
}

OSStatus ShowWindow(WindowRef w) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    // Showing and hiding notify only on an actual change and leave the z-order as it is.
    if (!win->visible) {
        win->visible = true;
        NotifyWindow(win->id, WindowChange::Visibility);
    }
    return noErr;
}

OSStatus HideWindow(WindowRef w) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    if (win->visible) {
        win->visible = false;
        NotifyWindow(win->id, WindowChange::Visibility);
    }
    return noErr;
}

bool IsWindowVisible(WindowRef w) {
    WindowObj* win = LiveWin(w);
    return win && win->visible;
}

OSStatus SelectWindow(WindowRef w) {
    if (!LiveWin(w))
        return errInvalidWindowRef;
    // MoveToFront sends an Order notice first, then Activation follows.
    MoveToFront(w.Id());
    NotifyWindow(w.Id(), WindowChange::Activation);
    return noErr;
}

OSStatus ActivateWindow(WindowRef w, bool activate) {
    if (!LiveWin(w))
        return errInvalidWindowRef;
    if (activate)
        return SelectWindow(w);
    // Deactivating changes no state; the backend only gets an Activation notice.
    NotifyWindow(w.Id(), WindowChange::Activation);
    return noErr;
}

WindowRef GetUserFocusWindow() {
    return WindowRef(FocusWindowId());
}

WindowRef ActiveNonFloatingWindow() {
    // The result is the first window in front-to-back order that is visible, not floating and not
    // shown as a sheet, or null when there is none.
    for (uint64_t id : S().zorder) {
        WindowObj* w = WinById(id);
        if (w && w->visible && !IsFloating(w) && !w->sheetParent)
            return WindowRef(id);
    }
    return nullptr;
}

bool IsWindowActive(WindowRef w) {
    WindowObj* win = LiveWin(w);
    if (!win || !win->visible)
        return false;
    if (IsFloating(win))
        return true;
    // A regular window is active when it is the focus window or the frontmost regular window.
    return WindowRef(FocusWindowId()) == w || ActiveNonFloatingWindow() == w;
}

OSStatus BringToFront(WindowRef w) {
    if (!LiveWin(w))
        return errInvalidWindowRef;
    MoveToFront(w.Id());
    return noErr;
}

OSStatus SendBehind(WindowRef w, WindowRef behind) {
    if (!LiveWin(w))
        return errInvalidWindowRef;
    // w is removed before behind is looked up. If behind is null, not in the list, or w itself, w
    // goes to the back.
    std::erase(S().zorder, w.Id());
    auto pos = S().zorder.end();
    if (behind) {
        auto it = std::find(S().zorder.begin(), S().zorder.end(), behind.Id());
        if (it != S().zorder.end())
            pos = it + 1;
    }
    S().zorder.insert(pos, w.Id());
    NotifyWindow(w.Id(), WindowChange::Order);
    return noErr;
}

WindowRef FrontWindow() {
    // Unlike ActiveNonFloatingWindow, floating windows and sheets count here.
    for (uint64_t id : S().zorder) {
        WindowObj* w = WinById(id);
        if (w && w->visible)
            return WindowRef(id);
    }
    return nullptr;
}

OSStatus GetWindowBounds(WindowRef w, WindowRegionCode region, Rect* out) {
    WindowObj* win = Win(w);
    // A missing output pointer gets the same status as an invalid window.
    if (!win || !out)
        return errInvalidWindowRef;
    switch (region) {
    case kWindowContentRgn:
    case kWindowGlobalPortRgn:
        *out = win->content;
        return noErr;
    case kWindowStructureRgn:
        *out = StructureOf(win);
        return noErr;
    // Both codes give the strip from the structure top down to the content top, across the full
    // structure width. Example: structure top 78 and content top 100 make it 22 high.
    case kWindowTitleBarRgn:
    case kWindowDragRgn: {
        Rect s = StructureOf(win);
        SetRect(out, s.left, s.top, s.right, win->content.top);
        return noErr;
    }
    default:
        return errInvalidWindowRegionCode;
    }
}

OSStatus SetWindowBounds(WindowRef w, WindowRegionCode region, const Rect& bounds) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    if (region == kWindowContentRgn) {
        SetContent(win, bounds);
        return noErr;
    }
    // Only the content and structure codes can be set.
    if (region != kWindowStructureRgn)
        return errInvalidWindowRegionCode;
    FrameMetrics f = FrameOf(win);
    Rect content;
    // The structure is inset by the frame metrics to get the content.
    SetRect(&content, bounds.left + f.left, bounds.top + f.top, bounds.right - f.right,
            bounds.bottom - f.bottom);
    SetContent(win, content);
    return noErr;
}

OSStatus MoveWindow(WindowRef w, int h, int v, bool front) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    // Coordinates are 16-bit: the window is held where its far edges still fit.
    const Rect& now = win->content;
    // A negative width counts as 0. Example: width 200 and h 32700 put left at 32767 - 200 =
    // 32567, so the right edge stays within 16 bits.
    const int left = std::clamp(h, int(INT16_MIN), INT16_MAX - std::max(0, now.Width()));
    const int top = std::clamp(v, int(INT16_MIN), INT16_MAX - std::max(0, now.Height()));
    Rect r;
    SetRect(&r, left, top, left + now.Width(), top + now.Height());
    SetContent(win, r);
    if (front)
        MoveToFront(win->id);
    return noErr;
}

// The final argument is ignored and the minimum size is not consulted here. Example: left 100 with
// width 40000 clamps the width to 32667, putting right at 32767.
OSStatus SizeWindow(WindowRef w, int width, int height, bool) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    Rect r = win->content;
    const int right = r.left + std::clamp(width, 0, INT16_MAX - r.left);
    const int bottom = r.top + std::clamp(height, 0, INT16_MAX - r.top);
    SetRect(&r, r.left, r.top, right, bottom);
    SetContent(win, r);
    return noErr;
}

OSStatus SetWindowMinimumSize(WindowRef w, int width, int height) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    // Negative values become 0, which means no limit. Bounds is notified so the backend picks up
    // the new limits.
    win->minimumWidth = std::max(width, 0);
    win->minimumHeight = std::max(height, 0);
    NotifyWindow(win->id, WindowChange::Bounds);
    return noErr;
}

OSStatus GetWindowMinimumSize(WindowRef w, int* width, int* height) {
    const WindowObj* win = LiveWin(w);
    // Both output pointers are required.
    if (!win || !width || !height)
        return errInvalidWindowRef;
    *width = win->minimumWidth;
    *height = win->minimumHeight;
    return noErr;
}

Rect GetMainScreenBounds() {
    // Without a backend, the rect set by SetMainScreenBoundsForTesting is used; State gives it a
    // default.
    return S().backend ? S().backend.load()->MainScreenBounds() : S().screen;
}

void SetMainScreenBoundsForTesting(const Rect& bounds) {
    S().screen = bounds;
}

OSStatus RepositionWindow(WindowRef w, WindowRef parent, UInt32 method) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    Rect area = GetMainScreenBounds();
    WindowObj* p = LiveWin(parent);
    // The parent's structure is used only with kWindowCenterOnParentWindow and a live parent.
    // Every other method centres on the main screen.
    if (p && (method == kWindowCenterOnParentWindow))
        area = StructureOf(p);
    Rect s = StructureOf(win);
    int left = area.left + (area.Width() - s.Width()) / 2;
    int top = area.top + (area.Height() - s.Height()) / 2;
    // Example: area height 768 and structure height 300 leave 468 spare. Centring puts the top at
    // 234; the alert position puts it at 156.
    if (method == kWindowAlertPositionOnMainScreen)
        top = area.top + (area.Height() - s.Height()) / 3;
    FrameMetrics f = FrameOf(win);
    // MoveWindow takes content coordinates, so the frame's left and top are added to the structure
    // position.
    return MoveWindow(w, left + f.left, top + f.top, false);
}

OSStatus ConstrainWindowToScreen(WindowRef w, WindowRegionCode, UInt32 options) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    Rect screen = GetMainScreenBounds();
    Rect s = StructureOf(win);
    bool fits = s.Width() <= screen.Width() && s.Height() <= screen.Height();
    // The region code argument is ignored. A window larger than the screen is moved only with
    // kWindowConstrainMoveRegardlessOfFit.
    if (!fits && !(options & kWindowConstrainMoveRegardlessOfFit))
        return noErr;
    int dh = 0;
    int dv = 0;
    if (s.right > screen.right)
        dh = screen.right - s.right;
    // Right and bottom are corrected first, then left and top, so a window too big for the screen
    // ends with its left and top edges on screen. Example: screen right 1024 and structure
    // 900..1100 give dh = -76.
    if (s.left + dh < screen.left)
        dh = screen.left - s.left;
    if (s.bottom > screen.bottom)
        dv = screen.bottom - s.bottom;
    if (s.top + dv < screen.top)
        dv = screen.top - s.top;
    if (dh || dv)
        return MoveWindow(w, win->content.left + dh, win->content.top + dv, false);
    return noErr;
}

OSStatus ZoomWindow(WindowRef w, int16_t partCode, bool front) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    // Zooming out while already zoomed, or in while not zoomed, leaves the bounds alone but still
    // honours front and notifies.
    if (partCode == inZoomOut && !win->zoomed) {
        win->userState = win->content;
        FrameMetrics f = FrameOf(win);
        Rect screen = GetMainScreenBounds();
        Rect r;
        SetRect(&r, screen.left + f.left, screen.top + f.top, screen.right - f.right,
                screen.bottom - f.bottom);
        // zoomed is set before SetContent, so a backend that reacts to the Bounds notice already
        // sees the zoomed state.
        win->zoomed = true;
        SetContent(win, r);
    } else if (partCode == inZoomIn && win->zoomed) {
        win->zoomed = false;
        SetContent(win, win->userState);
    } else if (partCode != inZoomIn && partCode != inZoomOut) {
        // An unknown part code returns before any reorder or notice.
        return paramErr;
    }
    if (front)
        MoveToFront(win->id);
    NotifyWindow(win->id, WindowChange::CollapseZoom);
    return noErr;
}

bool IsWindowInStandardState(WindowRef w) {
    WindowObj* win = LiveWin(w);
    return win && win->zoomed;
}

OSStatus CollapseWindow(WindowRef w, bool collapse) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    // Only the flag changes; the bounds and the port stay as they are.
    win->collapsed = collapse;
    NotifyWindow(win->id, WindowChange::CollapseZoom);
    return noErr;
}

bool IsWindowCollapsed(WindowRef w) {
    WindowObj* win = LiveWin(w);
    return win && win->collapsed;
}

OSStatus SetWindowTitle(WindowRef w, const std::string& title) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    win->title = title;
    NotifyWindow(win->id, WindowChange::Title);
    return noErr;
}

OSStatus CopyWindowTitle(WindowRef w, std::string* out) {
    return ReadField(Win(w), out, errInvalidWindowRef,
                     [](const WindowObj& win) { return win.title; });
}

OSStatus SetWindowAlpha(WindowRef w, float alpha) {
    WindowObj* win = LiveWin(w);
    // The inverted range test also rejects NaN. A live window with a bad alpha gets paramErr.
    if (!win || !(alpha >= 0.0f && alpha <= 1.0f))
        return win ? paramErr : errInvalidWindowRef;
    win->alpha = alpha;
    NotifyWindow(win->id, WindowChange::Alpha);
    return noErr;
}

OSStatus GetWindowAlpha(WindowRef w, float* out) {
    return ReadField(Win(w), out, errInvalidWindowRef,
                     [](const WindowObj& win) { return win.alpha; });
}

OSStatus SetWindowContentColor(WindowRef w, const RGBColor& color) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    win->contentColor = color;
    NotifyWindow(win->id, WindowChange::ContentColor);
    return noErr;
}

OSStatus GetWindowContentColor(WindowRef w, RGBColor* out) {
    return ReadField(Win(w), out, errInvalidWindowRef,
                     [](const WindowObj& win) { return win.contentColor; });
}

OSStatus SetThemeWindowBackground(WindowRef w, int16_t brush, bool) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    // The final argument is ignored. The brush is kept apart from contentColor, but both send the
    // ContentColor notice.
    win->themeBrush = brush;
    NotifyWindow(win->id, WindowChange::ContentColor);
    return noErr;
}

static OSStatus SetProperty(PropertyMap& map, OSType creator, OSType tag, size_t size,
                            const void* data) {
    // The bytes are copied. A size of 0 stores an empty value even with null data, and an existing
    // entry under the same pair is replaced.
    if (size && !data)
        return paramErr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    map[{creator, tag}] = std::vector<uint8_t>(bytes, bytes + size);
    return noErr;
}

static OSStatus GetProperty(const PropertyMap& map, OSType creator, OSType tag, size_t size,
                            void* out, OSStatus missing) {
    auto it = map.find({creator, tag});
    if (it == map.end())
        return missing;
    // The caller must ask for exactly the stored size; a different size gives paramErr even when
    // the property exists.
    if (it->second.size() != size || (size && !out))
        return paramErr;
    if (size)
        std::memcpy(out, it->second.data(), size);
    return noErr;
}

OSStatus SetWindowProperty(WindowRef w, OSType creator, OSType tag, size_t size, const void* data) {
    // Win is used, so properties can still be set and read on a window disposed while an event
    // holds it.
    WindowObj* win = Win(w);
    return win ? SetProperty(win->properties, creator, tag, size, data) : errInvalidWindowRef;
}

OSStatus GetWindowProperty(WindowRef w, OSType creator, OSType tag, size_t size, void* out) {
    WindowObj* win = Win(w);
    return win ? GetProperty(win->properties, creator, tag, size, out, errWindowPropertyNotFound)
               : errInvalidWindowRef;
}

OSStatus GetWindowPropertySize(WindowRef w, OSType creator, OSType tag, size_t* out) {
    WindowObj* win = Win(w);
    if (!win || !out)
        return errInvalidWindowRef;
    auto it = win->properties.find({creator, tag});
    if (it == win->properties.end())
        return errWindowPropertyNotFound;
    *out = it->second.size();
    return noErr;
}

OSStatus RemoveWindowProperty(WindowRef w, OSType creator, OSType tag) {
    WindowObj* win = Win(w);
    if (!win)
        return errInvalidWindowRef;
    // erase returns the number of entries removed, which is 0 when the pair was absent.
    return win->properties.erase({creator, tag}) ? noErr : errWindowPropertyNotFound;
}

OSStatus ShowSheetWindow(WindowRef sheet, WindowRef parent) {
    WindowObj* s = LiveWin(sheet);
    WindowObj* p = LiveWin(parent);
    // A window cannot be its own sheet. Showing an already shown sheet on another window just
    // moves it to the new parent.
    if (!s || !p || s == p)
        return paramErr;
    s->sheetParent = p->id;
    // The parent is set along with the sheet parent. Hiding the sheet clears only the sheet
    // parent.
    s->parent = p->id;
    s->visible = true;
    MoveToFront(s->id);
    NotifyWindow(s->id, WindowChange::Sheet);
    NotifyWindow(s->id, WindowChange::Visibility);
    return noErr;
}

OSStatus HideSheetWindow(WindowRef sheet) {
    WindowObj* s = LiveWin(sheet);
    if (!s)
        return errInvalidWindowRef;
    if (!s->sheetParent)
        return windowWrongStateErr;
    s->sheetParent = 0;
    s->visible = false;
    NotifyWindow(s->id, WindowChange::Sheet);
    NotifyWindow(s->id, WindowChange::Visibility);
    return noErr;
}

OSStatus GetSheetWindowParent(WindowRef sheet, WindowRef* outParent) {
    WindowObj* s = LiveWin(sheet);
    if (!s || !outParent)
        return errInvalidWindowRef;
    *outParent = WindowRef(s->sheetParent);
    // The output is written even when the window is not a sheet: it gets the null handle and
    // windowWrongStateErr is returned.
    return s->sheetParent ? noErr : windowWrongStateErr;
}

OSStatus SetWindowParent(WindowRef w, WindowRef parent) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    // The parent id is stored as given, without checking that such a window exists.
    win->parent = parent.Id();
    return noErr;
}

WindowRef GetWindowParent(WindowRef w) {
    WindowObj* win = Win(w);
    return win ? WindowRef(win->parent) : WindowRef();
}

CGrafPtr GetWindowPort(WindowRef w) {
    WindowObj* win = Win(w);
    return win ? CGrafPtr(win->port) : CGrafPtr();
}

OSStatus InvalWindowRect(WindowRef w, const Rect& bounds) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    // The backend hears of the rect at once; drawing waits for the single queued update.
    if (S().backend)
        S().backend.load()->PortChanged(w, bounds);
    QueueUpdate(win);
    return noErr;
}

OSStatus BeginUpdate(WindowRef w) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    // Updates can nest; EndUpdate never takes the depth below zero.
    ++win->updateDepth;
    return noErr;
}

OSStatus EndUpdate(WindowRef w) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    if (win->updateDepth > 0)
        --win->updateDepth;
    // The whole content, in local coordinates, is reported changed on every EndUpdate.
    if (S().backend)
        S().backend.load()->PortChanged(
            w, MakeRect(0, 0, win->content.Width(), win->content.Height()));
    return noErr;
}

static OSStatus SetShape(WindowRef w, const Region& shape, const Rect& frame,
                         const PixelMask& mask) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    win->shape = shape;
    win->shapeFrame = frame;
    win->shapeMask = mask;
    // A new shape drops the scaled copy, so the next GetWindowShape rebuilds it.
    win->scaledShapeValid = false;
    win->scaledShape = Region();
    NotifyWindow(win->id, WindowChange::Shape);
    return noErr;
}

OSStatus SetWindowShape(WindowRef w, const Region& shape) {
    // An empty frame means the region is used as is, in content coordinates.
    return SetWindowShapeScaled(w, shape, Rect{});
}

OSStatus SetWindowShapeScaled(WindowRef w, const Region& shape, const Rect& frame) {
    return SetShape(w, shape, frame, PixelMask());
}

OSStatus SetWindowShapeScaled(WindowRef w, const PixelMask& mask) {
    // With a mask, the region is left empty and the frame is the mask's own, so GetWindowShape
    // scales the mask.
    return SetShape(w, Region(), mask.Frame(), mask);
}

// The backend reads the shape at every change of the window: it is scaled once per shape and
// content size.
OSStatus GetWindowShape(WindowRef w, Region* out) {
    WindowObj* win = Win(w);
    if (!win || !out)
        return errInvalidWindowRef;
    if (win->shapeFrame.IsEmpty()) {
        *out = win->shape;
        return noErr;
    }
    const Rect content = MakeRect(0, 0, win->content.Width(), win->content.Height());
    // The cache is keyed on the content size at 0,0, so moving the window reuses it and resizing
    // rebuilds it. A non-empty mask takes precedence over the region.
    if (!win->scaledShapeValid || win->scaledShapeFor != content) {
        win->scaledShape = win->shapeMask.IsEmpty() ? win->shape.Map(win->shapeFrame, content)
                                                    : win->shapeMask.ToRegion(content);
        win->scaledShapeFor = content;
        win->scaledShapeValid = true;
    }
    *out = win->scaledShape;
    return noErr;
}

OSStatus GetWindowShapeMask(WindowRef w, PixelMask* mask, Rect* content) {
    WindowObj* win = Win(w);
    if (!win || !mask || !content)
        return errInvalidWindowRef;
    *mask = win->shapeMask;
    *content = MakeRect(0, 0, win->content.Width(), win->content.Height());
    return noErr;
}

OSStatus DragWindow(WindowRef w, Point start) {
    if (!LiveWin(w))
        return errInvalidWindowRef;
    // Without a backend nothing moves, yet noErr is returned.
    if (S().backend)
        S().backend.load()->BeginWindowDrag(w, start);
    return noErr;
}

OSStatus SetSystemUIMode(SystemUIMode mode, SystemUIOptions options) {
    // Modes above kUIModeAllHidden are refused; the options are stored without checks.
    if (mode > kUIModeAllHidden)
        return paramErr;
    S().uiMode = mode;
    S().uiOptions = options;
    if (S().backend)
        S().backend.load()->SystemUIModeChanged();
    return noErr;
}

void GetSystemUIMode(SystemUIMode* mode, SystemUIOptions* options) {
    if (mode)
        *mode = S().uiMode;
    if (options)
        *options = S().uiOptions;
}

OSStatus SetThemeCursor(ThemeCursor cursor) {
    S().cursor = cursor;
    if (S().backend)
        S().backend.load()->CursorChanged();
    return noErr;
}

ThemeCursor GetThemeCursor() {
    return S().cursor;
}

static OSStatus SetButton(WindowRef w, ControlRef button, uint64_t WindowObj::*field) {
    WindowObj* win = LiveWin(w);
    if (!win)
        return errInvalidWindowRef;
    ControlObj* c = LiveCtl(button);
    // A null button clears the field. A non-null one must be a live control in this same window.
    if (button && (!c || c->window != win->id))
        return errUnknownControl;
    // Both the old and the new button change their look (the default button is drawn as such).
    uint64_t previous = std::exchange(win->*field, button.Id());
    // Both buttons are notified only on a change. Example: replacing 7 with 9 notifies 7 and 9;
    // setting 9 again notifies neither; 0 to 9 notifies only 9.
    for (uint64_t changed : {previous, button.Id()}) {
        if (changed && previous != button.Id())
            NotifyControl(changed, ControlChange::Style);
    }
    return noErr;
}

static OSStatus GetButton(WindowRef w, ControlRef* out, uint64_t WindowObj::*field) {
    WindowObj* win = Win(w);
    if (!win || !out)
        return errInvalidWindowRef;
    ControlObj* c = CtlById(win->*field);
    *out = c && !c->disposed ? ControlRef(c->id) : ControlRef();
    return noErr;
}

OSStatus SetWindowDefaultButton(WindowRef w, ControlRef button) {
    return SetButton(w, button, &WindowObj::defaultButton);
}
OSStatus SetWindowCancelButton(WindowRef w, ControlRef button) {
    return SetButton(w, button, &WindowObj::cancelButton);
}
OSStatus GetWindowDefaultButton(WindowRef w, ControlRef* out) {
    return GetButton(w, out, &WindowObj::defaultButton);
}
OSStatus GetWindowCancelButton(WindowRef w, ControlRef* out) {
    return GetButton(w, out, &WindowObj::cancelButton);
}

} // namespace zr::tb
