/*
 * Keeps event handlers and dispatches events through them. Each handler is a shared HandlerRecord
 * held twice: in its target's list, which gives the order, and in the global map keyed by id,
 * which makes an EventHandlerRef valid. SendEventToEventTarget snapshots a chain from the control
 * up to the application, with each list reversed. RunChain walks that chain, CallNextEventHandler
 * resumes it one step further, and StandardHandling runs once every handler has declined.
 */
#include "platform/toolbox/State.h"

#include <algorithm>

namespace zr::tb {

using namespace detail;

Event::Event(EventClass eventClass, EventKind kind) : class_(eventClass), kind_(kind) {}

Event CreateEvent(EventClass eventClass, EventKind kind) {
    Event e(eventClass, kind);
    e.SetTime(GetCurrentEventTime());
    return e;
}

EventTargetRef GetApplicationEventTarget() {
    return EventTargetRef{EventTargetRef::Kind::Application, 0};
}

// An unknown or dead window gives the None target, which InstallEventHandler and
// SendEventToEventTarget reject with paramErr.
EventTargetRef GetWindowEventTarget(WindowRef w) {
    WindowObj* win = LiveWin(w);
    return win ? TargetOf(win) : EventTargetRef{};
}

EventTargetRef GetControlEventTarget(ControlRef c) {
    ControlObj* ctl = LiveCtl(c);
    return ctl ? TargetOf(ctl) : EventTargetRef{};
}

EventTargetRef GetUserFocusEventTarget() {
    WindowObj* w = WinById(FocusWindowId());
    if (!w)
        return GetApplicationEventTarget();
    ControlObj* focus = CtlById(w->focus);
    if (focus && !focus->disposed)
        return TargetOf(focus);
    return TargetOf(w);
}

// Matches the exact class-and-kind pair; a handler with no types accepts nothing.
bool detail::HandlerRecord::Accepts(const Event& e) const {
    return std::any_of(types.begin(), types.end(), [&](const EventTypeSpec& t) {
        return t.eventClass == e.Class() && t.eventKind == e.Kind();
    });
}

// Null for None and for a disposed or unknown window or control, so nothing can be installed on
// them.
static HandlerList* HandlersOf(EventTargetRef target) {
    switch (target.kind) {
    case EventTargetRef::Kind::Application:
        return &S().appHandlers;
    case EventTargetRef::Kind::Window: {
        WindowObj* w = WinById(target.id);
        return w && !w->disposed ? &w->handlers : nullptr;
    }
    case EventTargetRef::Kind::Control: {
        ControlObj* c = CtlById(target.id);
        return c && !c->disposed ? &c->handlers : nullptr;
    }
    case EventTargetRef::Kind::None:
        break;
    }
    return nullptr;
}

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerFunction fn,
                             std::span<const EventTypeSpec> types, EventHandlerRef* outRef) {
    HandlerList* list = HandlersOf(target);
    if (!list || !fn)
        return paramErr;
    auto record = std::make_shared<HandlerRecord>();
    record->id = NewId();
    record->target = target;
    record->fn = std::move(fn);
    record->types.assign(types.begin(), types.end());
    // Appended at the back; dispatch reads lists reversed, so this handler is asked before earlier
    // ones on the same target.
    list->push_back(record);
    S().handlers[record->id] = record;
    if (outRef)
        *outRef = EventHandlerRef(record->id);
    return noErr;
}

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerProcPtr proc,
                             std::span<const EventTypeSpec> types, void* userData,
                             EventHandlerRef* outRef) {
    if (!proc)
        return paramErr;
    return InstallEventHandler(
        target,
        [proc, userData](EventHandlerCallRef next, EventRef e) { return proc(next, e, userData); },
        types, outRef);
}

OSStatus RemoveEventHandler(EventHandlerRef ref) {
    auto it = S().handlers.find(ref.Id());
    if (it == S().handlers.end())
        return paramErr;
    // The local copy keeps the record alive after the map and the list drop theirs.
    std::shared_ptr<HandlerRecord> record = it->second;
    S().handlers.erase(it);
    // Chains already snapshot still hold this record; the flag makes RunChain skip it, so a
    // handler can remove itself while running. A second removal finds no map entry and answers
    // paramErr.
    record->removed = true;
    if (HandlerList* list = HandlersOf(record->target))
        std::erase(*list, record);
    return noErr;
}

bool IsValidEventHandler(EventHandlerRef ref) {
    return S().handlers.count(ref.Id()) != 0;
}

OSStatus AddEventTypesToHandler(EventHandlerRef ref, std::span<const EventTypeSpec> types) {
    auto it = S().handlers.find(ref.Id());
    if (it == S().handlers.end())
        return paramErr;
    for (const EventTypeSpec& t : types) {
        // Duplicates are skipped; RunChain checks types at each visit, so a change reaches
        // handlers later in a running dispatch.
        if (std::find(it->second->types.begin(), it->second->types.end(), t) ==
            it->second->types.end())
            it->second->types.push_back(t);
    }
    return noErr;
}

OSStatus RemoveEventTypesFromHandler(EventHandlerRef ref, std::span<const EventTypeSpec> types) {
    auto it = S().handlers.find(ref.Id());
    if (it == S().handlers.end())
        return paramErr;
    for (const EventTypeSpec& t : types)
        std::erase(it->second->types, t);
    return noErr;
}

// One dispatch: the handlers of the whole chain, snapshot when the event was sent.
struct DispatchContext {
    // Replaced when a handler forwards a different event, so later handlers and standard handling
    // see the new one.
    EventRef event = nullptr;
    EventTargetRef origin;
    HandlerList chain;
};

// Made on RunChain's stack for each handler call, so the ref is valid only while that handler
// runs; index is the handler's place in the chain.
struct EventHandlerCall {
    DispatchContext* context = nullptr;
    size_t index = 0;
    bool forwarded = false;
};

static OSStatus StandardHandling(DispatchContext& ctx);

static OSStatus RunChain(DispatchContext& ctx, size_t from) {
    for (size_t i = from; i < ctx.chain.size(); ++i) {
        std::shared_ptr<HandlerRecord> h = ctx.chain[i];
        if (h->removed || !h->Accepts(*ctx.event))
            continue;
        EventHandlerCall call{&ctx, i, false};
        OSStatus status = h->fn(&call, ctx.event);
        // A forwarding handler's own status is returned even when it is eventNotHandledErr,
        // because the rest of the chain already ran inside CallNextEventHandler.
        if (call.forwarded || status != eventNotHandledErr)
            return status;
    }
    return StandardHandling(ctx);
}

OSStatus CallNextEventHandler(EventHandlerCallRef call, EventRef event) {
    if (!call || !call->context)
        return paramErr;
    call->forwarded = true;
    call->context->event = event ? event : call->context->event;
    return RunChain(*call->context, call->index + 1);
}

static void AppendReversed(HandlerList& chain, const HandlerList& list) {
    chain.insert(chain.end(), list.rbegin(), list.rend());
}

// Example: a control C embedded in P in window W gives a chain of C's handlers newest first, then
// P's, W's and the application's.
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target) {
    if (!event || !target)
        return paramErr;
    DispatchContext ctx;
    ctx.event = event;
    ctx.origin = target;
    Retainer retain;
    uint64_t windowId = 0;
    if (target.kind == EventTargetRef::Kind::Control) {
        ControlObj* c = CtlById(target.id);
        // A disposed control as the target is refused; disposed ancestors are still retained but
        // add no handlers.
        if (!c || c->disposed)
            return paramErr;
        windowId = c->window;
        for (; c; c = CtlById(c->parent)) {
            retain.Control(c->id);
            if (!c->disposed)
                AppendReversed(ctx.chain, c->handlers);
        }
    } else if (target.kind == EventTargetRef::Kind::Window) {
        windowId = target.id;
    }
    if (windowId) {
        WindowObj* w = WinById(windowId);
        // A disposed window fails only when it is the target itself; as a control's window it is
        // retained and skipped. An application target has no window id and gets only application
        // handlers.
        if (!w || (w->disposed && target.kind == EventTargetRef::Kind::Window))
            return paramErr;
        retain.Window(windowId);
        if (!w->disposed)
            AppendReversed(ctx.chain, w->handlers);
    }
    AppendReversed(ctx.chain, S().appHandlers);
    return RunChain(ctx, 0);
}

OSStatus ProcessHICommand(const HICommand& command) {
    Event e = CreateEvent(kEventClassCommand, kEventCommandProcess);
    e.Set(kEventParamDirectObject, command);
    EventTargetRef target = GetUserFocusEventTarget();
    // A stale control or window handle falls back to the next choice.
    if (command.control && IsValidControlHandle(command.control))
        target = GetControlEventTarget(command.control);
    else if (command.window && IsValidWindowPtr(command.window))
        target = GetWindowEventTarget(command.window);
    return SendEventToEventTarget(&e, target);
}

// What the model does with an event nobody handled.
static OSStatus StandardHandling(DispatchContext& ctx) {
    Event& e = *ctx.event;
    if (e.Class() == kEventClassControl && e.Kind() == kEventControlHit) {
        ControlRef c;
        if (!e.Get(kEventParamDirectObject, &c))
            return eventNotHandledErr;
        ControlObj* ctl = LiveCtl(c);
        if (!ctl || ctl->command == 0)
            return eventNotHandledErr;
        HICommand cmd;
        cmd.attributes = kHICommandFromControl;
        cmd.commandID = ctl->command;
        cmd.control = c;
        cmd.window = WindowRef(ctl->window);
        return ProcessHICommand(cmd);
    }
    if (e.Class() == kEventClassWindow && e.Kind() == kEventWindowClose) {
        WindowRef w;
        if (!e.Get(kEventParamDirectObject, &w) || !IsValidWindowPtr(w))
            return eventNotHandledErr;
        DisposeWindow(w);
        return noErr;
    }
    if (e.Class() == kEventClassCommand && e.Kind() == kEventCommandProcess) {
        HICommand cmd;
        if (!e.Get(kEventParamDirectObject, &cmd) || cmd.commandID != kHICommandQuit)
            return eventNotHandledErr;
        Event quit = CreateEvent(kEventClassApplication, kEventAppQuit);
        return SendEventToEventTarget(&quit, GetApplicationEventTarget());
    }
    if (e.Class() == kEventClassApplication && e.Kind() == kEventAppQuit) {
        QuitApplicationEventLoop();
        return noErr;
    }
    return eventNotHandledErr;
}

} // namespace zr::tb
