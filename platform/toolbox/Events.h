#pragma once

// Events, event targets and handler stacks.
//
// Every window, control and the application is an event target with a stack of handlers; the
// handler installed last is asked first. A handler answers eventNotHandledErr to pass the event on;
// any other status ends it. An event sent to a control travels up the embedding chain, then to the
// window, then to the application; an event sent to a window goes on to the application. After the
// chain the model's standard handling runs (an unhandled control hit sends the control's command;
// an unhandled close disposes the window; an unhandled 'quit' command or application-quit event
// quits the application loop). Disposing an object while an event is dispatched to it is deferred:
// it is detached at once, but freed only when the dispatch returns.

#include "platform/toolbox/Types.h"

#include <any>
#include <functional>
#include <map>
#include <span>
#include <utility>
#include <vector>

namespace zr::tb {

// Event classes and kinds.
constexpr EventClass kEventClassControl = FourCC("cntl");
constexpr EventClass kEventClassCommand = FourCC("cmds");
constexpr EventClass kEventClassWindow = FourCC("wind");
constexpr EventClass kEventClassKeyboard = FourCC("keyb");
constexpr EventClass kEventClassMouse = FourCC("mous");
constexpr EventClass kEventClassApplication = FourCC("appl");
constexpr EventClass kEventClassTextInput = FourCC("text");
constexpr EventClass kEventClassFont = FourCC("font");

constexpr EventKind kEventControlHit = 1;
constexpr EventKind kEventControlDraw = 4;
constexpr EventKind kEventControlSetCursor = 11;
constexpr EventKind kEventCommandProcess = 1;
constexpr EventKind kEventWindowUpdate = 1;
constexpr EventKind kEventWindowDrawContent = 2;
constexpr EventKind kEventWindowActivated = 5;
constexpr EventKind kEventWindowDeactivated = 6;
constexpr EventKind kEventWindowBoundsChanging = 26;
constexpr EventKind kEventWindowBoundsChanged = 27;
constexpr EventKind kEventWindowClickContentRgn = 40;
constexpr EventKind kEventWindowCollapsed = 67;
constexpr EventKind kEventWindowExpanded = 70;
constexpr EventKind kEventWindowClose = 72;
constexpr EventKind kEventWindowZoomed = 76;
constexpr EventKind kEventWindowInit = 1004;
constexpr EventKind kEventRawKeyDown = 1;
constexpr EventKind kEventRawKeyRepeat = 2;
constexpr EventKind kEventRawKeyUp = 3;
constexpr EventKind kEventHotKeyPressed = 5;
constexpr EventKind kEventMouseDown = 1;
constexpr EventKind kEventMouseUp = 2;
constexpr EventKind kEventMouseMoved = 5;
constexpr EventKind kEventMouseDragged = 6;
constexpr EventKind kEventAppQuit = 3;

// File drags, sent by the presentation backend to a window that accepts drops; the dragged
// paths travel as std::vector<std::string> in kEventParamDragPaths.
constexpr EventClass kEventClassDrag = FourCC("drag");
constexpr EventKind kEventDragEnter = 1;
constexpr EventKind kEventDragInWindow = 3;
constexpr EventKind kEventDragReceive = 4;
constexpr EventParamName kEventParamDragPaths = FourCC("fils");

// Parameter names.
constexpr EventParamName kEventParamDirectObject = FourCC("----");
constexpr EventParamName kEventParamMouseLocation = FourCC("mloc");
constexpr EventParamName kEventParamWindowMouseLocation = FourCC("wmou");
constexpr EventParamName kEventParamKeyModifiers = FourCC("kmod");
constexpr EventParamName kEventParamMouseButton = FourCC("mbtn");
constexpr EventParamName kEventParamClickCount = FourCC("ccnt");
constexpr EventParamName kEventParamKeyCode = FourCC("kcod");
constexpr EventParamName kEventParamKeyMacCharCodes = FourCC("kchr");
constexpr EventParamName kEventParamCurrentBounds = FourCC("crct");
constexpr EventParamName kEventParamOriginalBounds = FourCC("orct");
constexpr EventParamName kEventParamPreviousBounds = FourCC("prct");
constexpr EventParamName kEventParamAttributes = FourCC("attr");
constexpr EventParamName kEventParamWindowPartCode = FourCC("wpar");
constexpr EventParamName kEventParamControlPart = FourCC("cprt");
constexpr EventParamName kEventParamWindowRef = FourCC("wind");

// Mouse buttons ('mbtn').
constexpr UInt16 kEventMouseButtonPrimary = 1;
constexpr UInt16 kEventMouseButtonSecondary = 2;
constexpr UInt16 kEventMouseButtonTertiary = 3;

// Bounds-change attributes ('attr' of kEventWindowBoundsChanged).
constexpr UInt32 kWindowBoundsChangeUserDrag = 1u << 0;
constexpr UInt32 kWindowBoundsChangeUserResize = 1u << 1;
constexpr UInt32 kWindowBoundsChangeSizeChanged = 1u << 2;
constexpr UInt32 kWindowBoundsChangeOriginChanged = 1u << 3;

// One event: class, kind, time and typed parameters. Parameters are kept as std::any; reading one
// with another C++ type than it was stored with fails like a missing parameter.
class Event {
public:
    Event() = default;
    Event(EventClass eventClass, EventKind kind);

    EventClass Class() const { return class_; }
    EventKind Kind() const { return kind_; }
    EventTime Time() const { return time_; }
    void SetTime(EventTime t) { time_ = t; }

    template <class T> void Set(EventParamName name, T value) {
        params_[name] = std::any(std::move(value));
    }
    template <class T> bool Get(EventParamName name, T* out) const {
        auto it = params_.find(name);
        if (it == params_.end())
            return false;
        const T* value = std::any_cast<T>(&it->second);
        if (!value)
            return false;
        if (out)
            *out = *value;
        return true;
    }
    bool Has(EventParamName name) const { return params_.count(name) != 0; }
    void Remove(EventParamName name) { params_.erase(name); }

private:
    EventClass class_ = 0;
    EventKind kind_ = 0;
    EventTime time_ = 0;
    std::map<EventParamName, std::any> params_;
};

using EventRef = Event*;

// A new event stamped with the current event time.
Event CreateEvent(EventClass eventClass, EventKind kind);
inline EventClass GetEventClass(EventRef e) {
    return e ? e->Class() : 0;
}
inline EventKind GetEventKind(EventRef e) {
    return e ? e->Kind() : 0;
}
template <class T> OSStatus SetEventParameter(EventRef e, EventParamName name, const T& value) {
    if (!e)
        return paramErr;
    e->Set(name, value);
    return noErr;
}
template <class T> OSStatus GetEventParameter(EventRef e, EventParamName name, T* out) {
    if (!e)
        return paramErr;
    return e->Get(name, out) ? noErr : eventParameterNotFoundErr;
}

// An event target: the application, a window or a control.
struct EventTargetRef {
    enum class Kind : uint8_t { None, Application, Window, Control };
    Kind kind = Kind::None;
    uint64_t id = 0;
    explicit operator bool() const { return kind != Kind::None; }
    friend bool operator==(const EventTargetRef&, const EventTargetRef&) = default;
};
EventTargetRef GetApplicationEventTarget();
EventTargetRef GetWindowEventTarget(WindowRef w);
EventTargetRef GetControlEventTarget(ControlRef c);
// The target menu commands and keys go to: the focused control of the focus window, else that
// window, else the application. The focus window is the innermost modal window (or its sheet)
// while a modal loop runs, else the active window (or its sheet).
EventTargetRef GetUserFocusEventTarget();

// Handlers.
struct EventHandlerCall;
using EventHandlerCallRef = EventHandlerCall*;
using EventHandlerProcPtr = OSStatus (*)(EventHandlerCallRef next, EventRef event, void* userData);
using EventHandlerFunction = std::function<OSStatus(EventHandlerCallRef next, EventRef event)>;

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerProcPtr proc,
                             std::span<const EventTypeSpec> types, void* userData,
                             EventHandlerRef* outRef);
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerFunction fn,
                             std::span<const EventTypeSpec> types, EventHandlerRef* outRef);
// Removing is allowed while the handler runs; it is not called again.
OSStatus RemoveEventHandler(EventHandlerRef ref);
OSStatus AddEventTypesToHandler(EventHandlerRef ref, std::span<const EventTypeSpec> types);
OSStatus RemoveEventTypesFromHandler(EventHandlerRef ref, std::span<const EventTypeSpec> types);
bool IsValidEventHandler(EventHandlerRef ref);
// Runs the rest of the chain (later handlers of this target, then the outer targets and the
// standard handling) and answers its status.
OSStatus CallNextEventHandler(EventHandlerCallRef call, EventRef event);

// Sends an event now, synchronously, through the target's chain.
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);
// Sends the command through its target: the command's control when set, else its window, else
// the user focus.
OSStatus ProcessHICommand(const HICommand& command);

} // namespace zr::tb
