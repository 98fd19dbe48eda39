/*
 * Holds the toolbox's shared pieces: rectangle arithmetic on 16-bit coordinates, the single
 * process-wide State reached through S(), and lookups from ids to window, control, menu and port
 * objects. Disposing a window or control does not free it by itself: the object stays in its map
 * while a Retainer keeps its busy count up, and FreeIfDone erases it once it is both disposed and
 * idle. The Notify functions pass changes on to the installed backend only while one is set.
 * ResetToolbox returns every part of State to its starting values.
 */
#include "platform/toolbox/State.h"

#include <algorithm>
#include <cstdio>

namespace zr::tb {

// Packs the code's highest byte first, so bits 24 to 31 become the first character and bits 0 to 7
// the last.
std::string FourCCString(OSType code) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[i] = char((code >> (24 - 8 * i)) & 0xFF);
    return s;
}

namespace {

// Sums of coordinates are taken 64 bits wide, then cut to 16 bits like every coordinate, so
// that no int overflows on the way (bounds read from a file can be anything).
void SetRectWide(Rect* r, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    r->left = int16_t(left);
    r->top = int16_t(top);
    r->right = int16_t(right);
    r->bottom = int16_t(bottom);
}

} // namespace

// Right and bottom are left plus width and top plus height, summed 64 bits wide before the cut to
// 16 bits.
Rect MakeRect(int left, int top, int width, int height) {
    Rect r;
    SetRectWide(&r, left, top, int64_t(left) + width, int64_t(top) + height);
    return r;
}

void SetRect(Rect* r, int left, int top, int right, int bottom) {
    SetRectWide(r, left, top, right, bottom);
}

void OffsetRect(Rect* r, int dh, int dv) {
    SetRectWide(r, int64_t(r->left) + dh, int64_t(r->top) + dv, int64_t(r->right) + dh,
                int64_t(r->bottom) + dv);
}

void InsetRect(Rect* r, int dh, int dv) {
    SetRectWide(r, int64_t(r->left) + dh, int64_t(r->top) + dv, int64_t(r->right) - dh,
                int64_t(r->bottom) - dv);
}

// Intersection of a and b, taken as the larger left and top and the smaller right and bottom. An
// empty result becomes the all-zero Rect, so callers never see inverted edges, and the return
// value says whether the two overlap at all. Example: lefts 0 and 5 with rights 10 and 20 give
// left 5 and right 10.
bool SectRect(const Rect& a, const Rect& b, Rect* out) {
    Rect r;
    SetRect(&r, std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom));
    if (r.IsEmpty())
        r = Rect{};
    *out = r;
    return !r.IsEmpty();
}

// An empty rectangle adds nothing, so the other one is copied as it is. When both are empty, the
// result is b.
void UnionRect(const Rect& a, const Rect& b, Rect* out) {
    if (a.IsEmpty()) {
        *out = b;
        return;
    }
    if (b.IsEmpty()) {
        *out = a;
        return;
    }
    SetRect(out, std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom));
}

// Half-open test: a point on the right or bottom edge is outside, so two adjoining rectangles
// never both contain it.
bool PtInRect(Point p, const Rect& r) {
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// The store is made under backendMutex, while GetBackend reads the value without taking the lock.
void SetBackend(Backend* backend) {
    std::lock_guard<std::mutex> lock(detail::S().backendMutex);
    detail::S().backend.store(backend);
}
Backend* GetBackend() {
    return detail::S().backend.load();
}

namespace detail {

// A function-local static, built on its first call, so every caller shares the same State.
State& S() {
    static State state;
    return state;
}

// Each call returns the counter's current value and then advances it.
uint64_t NewId() {
    return S().nextId++;
}

// When a failure hook is set, it takes the message in place of standard error.
void Fail(const std::string& message) {
    if (S().failure) {
        S().failure(message);
        return;
    }
    std::fprintf(stderr, "toolbox: %s\n", message.c_str());
}

// Returns the raw pointer the map holds for id, or null when there is none; the map keeps
// ownership.
template <class Map> static auto* Find(Map& map, uint64_t id) {
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second.get();
}

// Win, WinById, Ctl and CtlById also return objects marked disposed. LiveWin and LiveCtl, and Mnu
// for menus, filter those out.
WindowObj* Win(WindowRef w) {
    return Find(S().windows, w.Id());
}
WindowObj* WinById(uint64_t id) {
    return Find(S().windows, id);
}
ControlObj* Ctl(ControlRef c) {
    return Find(S().controls, c.Id());
}
ControlObj* CtlById(uint64_t id) {
    return Find(S().controls, id);
}
MenuObj* Mnu(MenuRef m) {
    MenuObj* menu = Find(S().menus, m.Id());
    return menu && !menu->disposed ? menu : nullptr;
}
PortObj* PortById(uint64_t id) {
    return Find(S().ports, id);
}

WindowObj* LiveWin(WindowRef w) {
    WindowObj* win = Win(w);
    return win && !win->disposed ? win : nullptr;
}

ControlObj* LiveCtl(ControlRef c) {
    ControlObj* ctl = Ctl(c);
    return ctl && !ctl->disposed ? ctl : nullptr;
}

// Each hold is released by id, so an object already erased is skipped. An object that was disposed
// while held is freed here once its count reaches zero.
Retainer::~Retainer() {
    for (uint64_t id : controls_) {
        if (ControlObj* c = CtlById(id)) {
            --c->busy;
            FreeIfDone(c);
        }
    }
    for (uint64_t id : windows_) {
        if (WindowObj* w = WinById(id)) {
            --w->busy;
            FreeIfDone(w);
        }
    }
}

// Only an object that still exists is held and remembered, so the destructor never lowers a count
// it did not raise.
void Retainer::Window(uint64_t id) {
    if (WindowObj* w = WinById(id)) {
        ++w->busy;
        windows_.push_back(id);
    }
}

void Retainer::Control(uint64_t id) {
    if (ControlObj* c = CtlById(id)) {
        ++c->busy;
        controls_.push_back(id);
    }
}

// Erases only an object that is disposed and no longer busy; the window's port is erased along
// with it.
void FreeIfDone(WindowObj* w) {
    if (!w->disposed || w->busy > 0)
        return;
    if (w->port)
        S().ports.erase(w->port);
    S().windows.erase(w->id);
}

void FreeIfDone(ControlObj* c) {
    if (c->disposed && c->busy <= 0)
        S().controls.erase(c->id);
}

// The change is sent only while a backend is installed; otherwise it is dropped.
void NotifyWindow(uint64_t id, WindowChange what) {
    if (S().backend)
        S().backend.load()->WindowChanged(WindowRef(id), what);
}

void NotifyControl(uint64_t id, ControlChange what) {
    if (S().backend)
        S().backend.load()->ControlChanged(ControlRef(id), what);
}

void NotifyMenu(MenuRef m) {
    if (S().backend)
        S().backend.load()->MenuChanged(m);
}

void NotifyMenuBar() {
    if (S().backend)
        S().backend.load()->MenuBarChanged();
}

// Each handler is flagged removed before it leaves the global table, and then the list is emptied.
void RemoveHandlers(HandlerList& list) {
    for (auto& h : list) {
        h->removed = true;
        S().handlers.erase(h->id);
    }
    list.clear();
}

EventTargetRef TargetOf(const ControlObj* c) {
    return EventTargetRef{EventTargetRef::Kind::Control, c->id};
}

EventTargetRef TargetOf(const WindowObj* w) {
    return EventTargetRef{EventTargetRef::Kind::Window, w->id};
}

} // namespace detail

// Returns State to its starting values and makes the calling thread the main thread.
void ResetToolbox() {
    using namespace detail;
    State& s = S();
    s.queue.clear();
    {
        // Of everything reset here, only the posted queue is cleared under a lock, postMutex.
        std::lock_guard<std::mutex> lock(s.postMutex);
        s.posted.clear();
    }
    s.loops.clear();
    s.quitPending = false;
    s.windows.clear();
    s.controls.clear();
    s.menus.clear();
    s.bars.clear();
    s.timers.clear();
    s.ports.clear();
    s.handlers.clear();
    s.appHandlers.clear();
    s.zorder.clear();
    s.barMenus.clear();
    s.barVisible = true;
    s.clock = 0;
    s.lastActivity = 0;
    s.dryLimit = 60;
    s.script = nullptr;
    s.popupAnswer = nullptr;
    s.screen = Rect{0, 0, 768, 1024};
    s.mainThread = std::this_thread::get_id();
    s.currentPort = 0;
    s.uiMode = 0;
    s.uiOptions = 0;
    s.cursor = 0;
    s.pointerHidden = false;
    s.mouse = Point{};
    s.mouseDown = false;
    s.mouseModifiers = 0;
    ResetMenus();
    ResetFontPanel();
}

} // namespace zr::tb
