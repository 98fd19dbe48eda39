#pragma once

// Private to platform/toolbox: the model's objects and the process-wide state behind the public
// functions. Nothing outside this folder includes it.

#include "platform/toolbox/Backend.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/DataBrowser.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Events.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Region.h"
#include "platform/toolbox/Windows.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zr::tb::detail {

using PropertyKey = std::pair<OSType, OSType>;
using PropertyMap = std::map<PropertyKey, std::vector<uint8_t>>;

struct Object {
    uint64_t id = 0;
    int busy = 0;          // dispatches in progress that involve the object
    bool disposed = false; // detached; freed when busy drops to 0
};

struct HandlerRecord {
    uint64_t id = 0;
    EventTargetRef target;
    EventHandlerFunction fn;
    std::vector<EventTypeSpec> types;
    bool removed = false;
    bool Accepts(const Event& e) const;
};
using HandlerList = std::vector<std::shared_ptr<HandlerRecord>>;

struct DataBrowserModel {
    DataBrowserCallbacks callbacks;
    std::vector<DataBrowserListViewColumnDesc> columns;
    std::vector<DataBrowserItemID> items;          // in the order added, in every container
    std::unordered_set<DataBrowserItemID> present; // the same items, to look one up
    std::map<DataBrowserItemID, DataBrowserItemID> containerOf; // items below the root
    std::set<DataBrowserItemID> open;                           // open containers
    DataBrowserPropertyID disclosureColumn = 0;
    std::set<DataBrowserItemID> selected;
    DataBrowserChanges changes; // since the backend last took them
    DataBrowserSelectionFlags selectionFlags = 0;
    DataBrowserPropertyID sortProperty = 0;
    DataBrowserSortOrder sortOrder = kDataBrowserOrderIncreasing;
    UInt16 headerHeight = 0;
    UInt32 hiliteStyle = 0;
};

struct ControlObj : Object {
    ControlKind kind = ControlKind::Root;
    uint64_t window = 0;
    uint64_t parent = 0;
    std::vector<uint64_t> children;
    ControlID cid;
    UInt32 command = 0;
    intptr_t refCon = 0;
    PropertyMap properties;
    SInt32 value = 0;
    SInt32 minimum = 0;
    SInt32 maximum = 0;
    SInt32 viewSize = 0;
    std::string title;
    std::string text;
    bool visible = true;
    bool active = true;
    bool enabled = true;
    bool autoToggle = false;
    Rect bounds;
    ControlFontStyleRec font;
    std::string helpText;
    // Control data of tags without a field of their own.
    std::map<std::pair<ControlPartCode, OSType>, std::any> data;
    HandlerList handlers;

    // The model data of each kind, kind by kind.
    // Edit text.
    ControlEditTextSelectionRec selection;
    ControlKeyFilterProcPtr keyFilter = nullptr;
    TextAlignment alignment = TextAlignment::Left;
    bool password = false;
    // Pop-up button.
    MenuRef menu;
    bool checkCurrent = false;
    // Bevel button, image well.
    ControlButtonContentInfo content;
    // User pane.
    ControlUserPaneDrawProcPtr drawProc = nullptr;
    ControlUserPaneHitTestProcPtr hitTestProc = nullptr;
    // Tabs.
    std::vector<std::string> tabTitles;
    // List view.
    std::unique_ptr<DataBrowserModel> browser;
};

struct WindowObj : Object {
    WindowClass windowClass = kDocumentWindowClass;
    WindowAttributes attributes = 0;
    Rect content;
    Rect userState;       // content bounds before zooming out
    int minimumWidth = 0; // the user's resizes stop at these (0: no limit)
    int minimumHeight = 0;
    std::string title;
    bool visible = false;
    float alpha = 1.0f;
    bool collapsed = false;
    bool zoomed = false;
    RGBColor contentColor{0xFFFF, 0xFFFF, 0xFFFF};
    int16_t themeBrush = 0;
    PropertyMap properties;
    uint64_t root = 0;
    uint64_t parent = 0;
    uint64_t sheetParent = 0; // set while shown as a sheet
    uint64_t focus = 0;
    uint64_t defaultButton = 0;
    uint64_t cancelButton = 0;
    uint64_t port = 0;
    Region shape;
    Rect shapeFrame;     // not empty: the shape is in these coordinates and scales with the content
    PixelMask shapeMask; // not empty: the shape's pixels, in shapeFrame
    // The shape scaled onto the content, made when first read after a change of either.
    Region scaledShape;
    Rect scaledShapeFor; // the content frame scaledShape was made for
    bool scaledShapeValid = false;
    int updateDepth = 0;
    // An update event is queued for the window.
    bool updatePending = false;
    HandlerList handlers;
};

struct MenuItem {
    std::string text;
    MenuCommand command = 0;
    MenuItemAttributes attributes = 0;
    UInt16 key = 0;
    bool virtualKey = false;
    uint8_t modifiers = 0;
    char16_t mark = noMark;
    bool enabled = true;
    intptr_t refCon = 0;
    MenuRef submenu;
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

struct MenuObj : Object {
    MenuID menuID = 0;
    std::string title;
    bool enabled = true;
    std::vector<MenuItem> items;
};

struct MenuBarObj : Object {
    std::vector<MenuRef> menus;
};

struct TimerObj : Object {
    EventLoopTimerFunction fn;
    EventTime next = 0;
    EventTime interval = 0;
    bool idle = false;
};

// A port's pixel bytes in one block of the C heap, so that a resize grows or shrinks it where it
// lies (a large block moves by remapping its pages, never by copying them).
class PixelBytes {
public:
    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint8_t& operator[](size_t i) { return bytes_.get()[i]; }
    const uint8_t& operator[](size_t i) const { return bytes_.get()[i]; }
    // `count` bytes, the first min(count, size()) kept and the rest unset; false when there is
    // no memory for them (nothing changes then).
    [[nodiscard]] bool Resize(size_t count);

private:
    struct Free {
        void operator()(uint8_t* bytes) const;
    };
    std::unique_ptr<uint8_t, Free> bytes_;
    size_t size_ = 0;
};

struct PortObj : Object {
    uint64_t window = 0; // 0 for an offscreen world
    int width = 0;
    int height = 0;
    // A,R,G,B bytes per pixel, rows of 4 * width bytes. A window's port starts blank, white with
    // none: they are made when something first writes to it or asks for its bytes.
    PixelBytes pixels;
    int16_t originH = 0; // top-left coordinate of the buffer
    int16_t originV = 0;
    RGBColor fore{0, 0, 0};
    RGBColor back{0xFFFF, 0xFFFF, 0xFFFF};
    Point pen;
    int16_t penMode = 8; // patCopy
    Point penSize{1, 1};
    Region clip;
    bool hasClip = false;
    int16_t textFont = 0;
    int16_t textSize = 12;
    uint8_t textFace = 0;
};

struct Loop {
    uint64_t window = 0; // 0 for the application loop
    bool quit = false;
};

struct QueueItem {
    Event event;
    EventTargetRef target; // none: the user focus target at delivery
    int priority = kEventPriorityStandard;
    bool isInput = false;
    uint64_t inputWindow = 0;     // the window the input is aimed at (0: the focus)
    bool menuInput = false;       // blocked by application-modal loops
    std::function<void()> action; // input acted out at delivery, or a posted function
};

struct State {
    uint64_t nextId = 1;
    std::unordered_map<uint64_t, std::unique_ptr<WindowObj>> windows;
    std::unordered_map<uint64_t, std::unique_ptr<ControlObj>> controls;
    std::unordered_map<uint64_t, std::unique_ptr<MenuObj>> menus;
    std::unordered_map<uint64_t, std::unique_ptr<MenuBarObj>> bars;
    std::unordered_map<uint64_t, std::unique_ptr<TimerObj>> timers;
    std::unordered_map<uint64_t, std::unique_ptr<PortObj>> ports;
    std::unordered_map<uint64_t, std::shared_ptr<HandlerRecord>> handlers;
    HandlerList appHandlers;
    std::vector<uint64_t> zorder; // front to back

    std::vector<MenuRef> barMenus;
    bool barVisible = true;
    MenuRef appMenu;

    std::deque<QueueItem> queue;
    std::mutex postMutex;
    std::condition_variable postCv;
    std::deque<QueueItem> posted;

    std::vector<Loop*> loops;
    // A quit of the application loop asked while none ran: the next one ends at once.
    bool quitPending = false;
    std::atomic<EventTime> clock{0}; // read by posting threads (CreateEvent)
    EventTime lastActivity = 0;
    EventTime dryLimit = 60;
    std::atomic<Backend*> backend{nullptr};
    // Held while the backend is swapped and while another thread calls it, so that a backend
    // being removed is never called from a posting thread once SetBackend has returned.
    std::mutex backendMutex;
    std::function<bool()> script;
    std::function<SInt32(MenuRef, Point, MenuItemIndex)> popupAnswer;
    std::function<void(const std::string&)> failure;
    Rect screen{0, 0, 768, 1024};
    std::thread::id mainThread = std::this_thread::get_id();
    uint64_t currentPort = 0;
    UInt32 uiMode = 0;
    UInt32 uiOptions = 0;
    UInt32 cursor = 0;
    bool pointerHidden = false;
    Point mouse; // global
    bool mouseDown = false;
    EventModifiers mouseModifiers = 0;
    uint64_t mouseSerial = 0; // counts mouse input acted out
};

State& S();
uint64_t NewId();
void Fail(const std::string& message);

// Lookups: any object still in the registry (also one disposed while busy), or null.
WindowObj* Win(WindowRef w);
WindowObj* WinById(uint64_t id);
ControlObj* Ctl(ControlRef c);
ControlObj* CtlById(uint64_t id);
MenuObj* Mnu(MenuRef m);
PortObj* PortById(uint64_t id);
// Only objects not disposed.
WindowObj* LiveWin(WindowRef w);
ControlObj* LiveCtl(ControlRef c);

// Keeps objects from being freed while an event is dispatched to them.
class Retainer {
public:
    Retainer() = default;
    ~Retainer();
    Retainer(const Retainer&) = delete;
    Retainer& operator=(const Retainer&) = delete;
    void Window(uint64_t id);
    void Control(uint64_t id);

private:
    std::vector<uint64_t> windows_;
    std::vector<uint64_t> controls_;
};
void FreeIfDone(WindowObj* w);
void FreeIfDone(ControlObj* c);

// Backend notifications (no-ops without a backend).
void NotifyWindow(uint64_t id, WindowChange what);
void NotifyControl(uint64_t id, ControlChange what);
void NotifyMenu(MenuRef m);
void NotifyMenuBar();

// Shared internals.
void DisposeControlTree(ControlObj* c);
void RemoveHandlers(HandlerList& list);
EventTargetRef TargetOf(const ControlObj* c);
EventTargetRef TargetOf(const WindowObj* w);
FrameMetrics FrameOf(const WindowObj* w);
uint64_t FocusWindowId();
bool InputAllowed(uint64_t windowId);
bool MenuInputAllowed();
void EndModalLoopsFor(uint64_t windowId);
uint64_t CreateWindowPort(uint64_t windowId, int width, int height);
void ResizePort(uint64_t portId, int width, int height);
void ResetMenus();
// Hides the font panel and forgets its font and target (the presenter stays).
void ResetFontPanel();
void ClickDataBrowserRow(ControlRef browser, DataBrowserItemID item);
void Enqueue(QueueItem item);
// Runs the queue (waiting for the backend, or moving the virtual clock) until done() answers
// true; false when it ran dry first (reported as a failure naming `what`).
bool RunUntil(const std::function<bool()>& done, const std::string& what);

// The getters' common form: no object, or no place for the answer, is `missing`; otherwise `*out`
// takes what `read` makes of the object.
template <class Obj, class T, class Read>
OSStatus ReadField(const Obj* obj, T* out, OSStatus missing, Read read) {
    if (!obj || !out)
        return missing;
    *out = read(*obj);
    return noErr;
}

} // namespace zr::tb::detail
