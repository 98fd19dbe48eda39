/*
 * Runs nested event loops over one priority-ordered queue and a map of timers, all kept in the
 * shared toolbox state S(). Other threads append to a separate posted list under postMutex; every
 * loop step first moves those items into the main queue, then delivers one queued item, or else
 * fires the earliest due timer. Without a backend a step that finds neither runs the input script,
 * then jumps the virtual clock to the next timer within the dry limit, then waits up to gDryGrace
 * for a post before RunUntil reports failure; with a backend it blocks in WaitForInput until input
 * or the next timer. Running loops form a stack in S().loops, which the detail functions read to
 * choose the focus window and to decide whether input may reach a window.
 */
#include "platform/toolbox/State.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

namespace zr::tb {

using namespace detail;

namespace {

// Main thread only: a loop that runs dry on purpose in a test need not wait out the default.
EventTime gDryGrace = kEventLoopDryGrace;

// Inserts before the first item of strictly lower priority, so equal priorities stay first-in
// first-out. Example: priorities [2,1,1,0] and a new 1 go to index 3, after the existing 1s.
void InsertByPriority(std::deque<QueueItem>& queue, QueueItem item) {
    auto pos = std::find_if(queue.begin(), queue.end(),
                            [&](const QueueItem& q) { return q.priority < item.priority; });
    queue.insert(pos, std::move(item));
}

// Posting threads wake the backend under its lock: it may be being removed on the main thread.
void WakeFromAnyThread() {
    std::lock_guard<std::mutex> lock(S().backendMutex);
    if (Backend* backend = S().backend.load())
        backend->Wake();
}

void DrainPosted() {
    std::deque<QueueItem> incoming;
    {
        std::lock_guard<std::mutex> lock(S().postMutex);
        // The swap keeps the lock short; the items are then sorted into S().queue without it, so
        // posting threads never touch S().queue.
        incoming.swap(S().posted);
    }
    for (QueueItem& item : incoming)
        InsertByPriority(S().queue, std::move(item));
}

void Deliver(QueueItem& item) {
    // Refused input is dropped for good, not requeued. Menu input needs no modal loop at all;
    // window input with window id 0 is not checked.
    if (item.isInput) {
        bool allowed = item.menuInput ? MenuInputAllowed()
                                      : (item.inputWindow == 0 || InputAllowed(item.inputWindow));
        if (!allowed)
            return;
    }
    if (item.action) {
        item.action();
        return;
    }
    // The focus target is resolved at delivery, not at post time, so a focus change in between
    // decides where the event goes.
    EventTargetRef target = item.target ? item.target : GetUserFocusEventTarget();
    SendEventToEventTarget(&item.event, target);
}

// Picks the smallest next time, ties going to the lower id. With dueOnly false it may return a
// spent one-shot timer, whose next is infinity; callers test for that.
TimerObj* NextTimer(bool dueOnly) {
    TimerObj* best = nullptr;
    EventTime now = GetCurrentEventTime();
    for (auto& [id, t] : S().timers) {
        if (t->disposed || (dueOnly && t->next > now))
            continue;
        if (!best || t->next < best->next || (t->next == best->next && t->id < best->id))
            best = t.get();
    }
    return best;
}

void FireTimer(TimerObj* t) {
    EventLoopTimerRef ref(t->id);
    // A repeating timer moves one interval past its previous schedule but never behind now, so
    // missed periods are not fired in a burst. Example: next 1.0, interval 0.5, now 3.2 gives 3.2.
    // A one-shot timer stays in the map with an infinite next until it is removed.
    if (t->interval > 0)
        t->next = std::max(t->next + t->interval, GetCurrentEventTime());
    else
        t->next = std::numeric_limits<EventTime>::infinity();
    // The copy keeps the callable alive if fn calls RemoveEventLoopTimer on its own timer, which
    // destroys t.
    EventLoopTimerFunction fn = t->fn; // the timer may be removed while it runs
    fn(ref);
}

// One step of a loop: answers false when there was nothing to do.
bool Step() {
    DrainPosted();
    if (!S().queue.empty()) {
        QueueItem item = std::move(S().queue.front());
        S().queue.pop_front();
        Deliver(item);
        return true;
    }
    if (TimerObj* due = NextTimer(true)) {
        FireTimer(due);
        return true;
    }
    // With a backend, running dry is left to RunUntil, which waits on the backend instead of
    // moving a clock.
    if (S().backend)
        return false;
    // Scripted input counts as activity, restarting the span that the dry limit measures.
    if (S().script && S().script()) {
        S().lastActivity = S().clock;
        return true;
    }
    TimerObj* next = NextTimer(false);
    // Jumps only within dryLimit of the last activity. Example: lastActivity 5, dryLimit 60, timer
    // at 70: 65 exceeds 60, so the loop goes on to wait out the grace period instead.
    if (next && next->next != std::numeric_limits<EventTime>::infinity() &&
        next->next - S().lastActivity <= S().dryLimit) {
        S().clock = std::max(S().clock.load(), next->next);
        return true;
    }
    std::unique_lock<std::mutex> lock(S().postMutex);
    // True when a post arrived within the grace period; the next step drains it.
    return S().postCv.wait_for(lock, std::chrono::duration<EventTime>(gDryGrace),
                               [] { return !S().posted.empty(); });
}

std::string DescribeLoop(const Loop& loop) {
    if (!loop.window)
        return "the application loop";
    std::string title;
    CopyWindowTitle(WindowRef(loop.window), &title);
    return "the modal loop of window \"" + title + "\"";
}

OSStatus RunLoop(Loop& loop) {
    // The loop is on the stack before the first Modality notice and off it before the second, so
    // both notices see the current modal state.
    S().loops.push_back(&loop);
    if (loop.window)
        NotifyWindow(loop.window, WindowChange::Modality);
    bool ended = RunUntil([&] { return loop.quit; }, DescribeLoop(loop));
    std::erase(S().loops, &loop);
    if (loop.window)
        NotifyWindow(loop.window, WindowChange::Modality);
    return ended ? noErr : errEventLoopRanDry;
}

} // namespace

OSStatus RunApplicationEventLoop() {
    // A quit asked while no application loop ran is used up here, once.
    if (std::exchange(S().quitPending, false))
        return noErr;
    Loop loop;
    return RunLoop(loop);
}

void QuitApplicationEventLoop() {
    // Marks the innermost application loop; modal loops nested inside it keep running, and it
    // returns only after they have been quit.
    const auto app = std::find_if(S().loops.rbegin(), S().loops.rend(),
                                  [](const Loop* l) { return l->window == 0; });
    if (app != S().loops.rend())
        (*app)->quit = true;
    else
        S().quitPending = true;
    // Wakes a backend blocked in WaitForInput so the loop re-checks its quit flag.
    if (S().backend)
        S().backend.load()->Wake();
}

OSStatus RunAppModalLoopForWindow(WindowRef w) {
    if (!LiveWin(w))
        return errInvalidWindowRef;
    Loop loop;
    loop.window = w.Id();
    return RunLoop(loop);
}

OSStatus QuitAppModalLoopForWindow(WindowRef w) {
    for (auto it = S().loops.rbegin(); it != S().loops.rend(); ++it) {
        // Only the innermost loop of the window is ended; outer loops for the same window keep
        // running.
        if ((*it)->window == w.Id() && w) {
            (*it)->quit = true;
            if (S().backend)
                S().backend.load()->Wake();
            return noErr;
        }
    }
    return windowWrongStateErr;
}

bool IsInModalLoop(WindowRef w) {
    // A loop already marked quit but not yet unwound no longer counts.
    return std::any_of(S().loops.begin(), S().loops.end(),
                       [&](const Loop* l) { return w && l->window == w.Id() && !l->quit; });
}

int GetEventLoopDepth() {
    return int(S().loops.size());
}

// Unlike Step it never runs the script, moves the clock or waits, so it returns as soon as nothing
// is queued or due.
int RunPendingEvents() {
    int handled = 0;
    for (;;) {
        DrainPosted();
        if (!S().queue.empty()) {
            QueueItem item = std::move(S().queue.front());
            S().queue.pop_front();
            Deliver(item);
        } else if (TimerObj* due = NextTimer(true)) {
            FireTimer(due);
        } else {
            return handled;
        }
        ++handled;
    }
}

// done is tested before each step, so an already quit loop delivers nothing.
bool detail::RunUntil(const std::function<bool()>& done, const std::string& what) {
    while (!done()) {
        if (Step())
            continue;
        if (Backend* backend = S().backend) {
            TimerObj* next = NextTimer(false);
            // -1 means wait with no timeout. Example: timer at 12.5, backend time 12.0 gives 0.5;
            // an overdue timer gives 0.
            double timeout = -1;
            if (next && next->next != std::numeric_limits<EventTime>::infinity())
                timeout = std::max(0.0, next->next - backend->Now());
            backend->WaitForInput(timeout);
            continue;
        }
        Fail("event loop ran dry without being quit: " + what);
        return false;
    }
    return true;
}

// Main thread only: it bypasses the posted list and wakes nothing.
void detail::Enqueue(QueueItem item) {
    InsertByPriority(S().queue, std::move(item));
}

OSStatus PostEventToQueue(Event event, EventPriority priority, EventTargetRef target) {
    QueueItem item;
    item.event = std::move(event);
    item.priority = priority;
    item.target = target;
    {
        std::lock_guard<std::mutex> lock(S().postMutex);
        S().posted.push_back(std::move(item));
    }
    // Notifying wakes a loop waiting out the dry grace; the backend wake covers a loop blocked in
    // WaitForInput.
    S().postCv.notify_all();
    WakeFromAnyThread();
    return noErr;
}

void PostToMainThread(std::function<void()> fn) {
    QueueItem item;
    item.action = std::move(fn);
    {
        std::lock_guard<std::mutex> lock(S().postMutex);
        S().posted.push_back(std::move(item));
    }
    S().postCv.notify_all();
    WakeFromAnyThread();
}

bool IsMainThread() {
    return std::this_thread::get_id() == S().mainThread;
}

EventTime GetCurrentEventTime() {
    // Any thread may ask (CreateEvent for a post): under the backend lock.
    std::lock_guard<std::mutex> lock(S().backendMutex);
    Backend* backend = S().backend.load();
    // Both the backend pointer and the clock are read under backendMutex, since posting threads
    // call this too.
    return backend ? backend->Now() : S().clock.load();
}

void SetInputScript(std::function<bool()> script) {
    S().script = std::move(script);
}

EventTime AdvanceVirtualClock(EventTime until) {
    if (S().backend)
        return GetCurrentEventTime();
    // Example: clock 2, until 10, earliest timer 4 gives 4.
    EventTime next = std::numeric_limits<EventTime>::infinity();
    for (const auto& [id, t] : S().timers)
        next = std::min(next, t->next);
    // Never backwards: a timer may have moved the clock past `until` already.
    S().clock = std::max(S().clock.load(), std::min(until, next));
    return S().clock;
}

static OSStatus AddTimer(EventTime delay, EventTime interval, bool idle, EventLoopTimerFunction fn,
                         EventLoopTimerRef* out) {
    // Delay and interval are relative: the first fire is the current time plus delay.
    if (!fn || delay < 0 || interval < 0)
        return paramErr;
    auto t = std::make_unique<TimerObj>();
    t->id = NewId();
    t->fn = std::move(fn);
    t->next = GetCurrentEventTime() + delay;
    t->interval = interval;
    t->idle = idle;
    if (out)
        *out = EventLoopTimerRef(t->id);
    S().timers[t->id] = std::move(t);
    if (S().backend)
        S().backend.load()->Wake();
    return noErr;
}

OSStatus InstallEventLoopTimer(EventTime firstFireDelay, EventTime interval,
                               EventLoopTimerFunction fn, EventLoopTimerRef* outTimer) {
    return AddTimer(firstFireDelay, interval, false, std::move(fn), outTimer);
}

OSStatus InstallEventLoopTimer(EventTime firstFireDelay, EventTime interval,
                               EventLoopTimerProcPtr proc, void* userData,
                               EventLoopTimerRef* outTimer) {
    // A null proc is refused here, because the lambda wrapping it would pass AddTimer's check.
    if (!proc)
        return paramErr;
    return AddTimer(
        firstFireDelay, interval, false,
        [proc, userData](EventLoopTimerRef t) { proc(t, userData); }, outTimer);
}

OSStatus InstallEventLoopIdleTimer(EventTime firstFireDelay, EventTime interval,
                                   EventLoopTimerProcPtr proc, void* userData,
                                   EventLoopTimerRef* outTimer) {
    if (!proc)
        return paramErr;
    return AddTimer(
        firstFireDelay, interval, true,
        [proc, userData](EventLoopTimerRef t) { proc(t, userData); }, outTimer);
}

OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer) {
    // Erasing destroys the timer; this also works from inside its own callback, because FireTimer
    // runs a copy of fn.
    return S().timers.erase(timer.Id()) ? noErr : paramErr;
}

OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTime nextFire) {
    auto it = S().timers.find(timer.Id());
    if (it == S().timers.end() || nextFire < 0)
        return paramErr;
    // nextFire is a delay from now, not an absolute time.
    it->second->next = GetCurrentEventTime() + nextFire;
    return noErr;
}

bool IsValidEventLoopTimer(EventLoopTimerRef timer) {
    return S().timers.count(timer.Id()) != 0;
}

void SetEventLoopFailureHandler(std::function<void(const std::string&)> handler) {
    S().failure = std::move(handler);
}

void SetEventLoopDryLimit(EventTime seconds) {
    S().dryLimit = seconds;
}

void SetEventLoopDryGrace(EventTime seconds) {
    gDryGrace = seconds;
}

namespace detail {

static uint64_t InnermostModalWindow() {
    for (auto it = S().loops.rbegin(); it != S().loops.rend(); ++it) {
        // Loops whose window is gone or disposed are skipped, so an outer live modal window takes
        // over.
        if ((*it)->window && WinById((*it)->window) && !WinById((*it)->window)->disposed)
            return (*it)->window;
    }
    return 0;
}

static uint64_t ShownSheetOf(uint64_t windowId) {
    for (uint64_t id : S().zorder) {
        WindowObj* w = WinById(id);
        if (w && !w->disposed && w->visible && w->sheetParent == windowId)
            return id;
    }
    return 0;
}

static uint64_t WithSheet(uint64_t windowId) {
    // Follows sheets shown on sheets up to the last one; each level takes the first matching
    // window in S().zorder.
    for (uint64_t sheet = ShownSheetOf(windowId); sheet; sheet = ShownSheetOf(windowId))
        windowId = sheet;
    return windowId;
}

uint64_t FocusWindowId() {
    // A modal loop's window, or its topmost sheet, takes focus before the active window does.
    if (uint64_t modal = InnermostModalWindow())
        return WithSheet(modal);
    WindowRef active = ActiveNonFloatingWindow();
    return active ? WithSheet(active.Id()) : 0;
}

bool InputAllowed(uint64_t windowId) {
    WindowObj* w = WinById(windowId);
    if (!w || w->disposed)
        return false;
    // A window with a visible sheet refuses input even when it is the modal window itself.
    if (ShownSheetOf(windowId))
        return false;
    uint64_t modal = InnermostModalWindow();
    if (!modal)
        return true;
    // Walks up the sheetParent chain. Example: modal window M with sheet S, whose sheetParent is
    // M: input to S is allowed, and input to M is blocked while S is shown.
    for (uint64_t id = windowId; id; id = WinById(id) ? WinById(id)->sheetParent : 0) {
        if (id == modal)
            return true;
    }
    return false;
}

bool MenuInputAllowed() {
    return InnermostModalWindow() == 0;
}

void EndModalLoopsFor(uint64_t windowId) {
    // Marks every loop of the window, nested ones included, but wakes no backend.
    for (Loop* loop : S().loops) {
        if (loop->window == windowId)
            loop->quit = true;
    }
}

} // namespace detail

} // namespace zr::tb
