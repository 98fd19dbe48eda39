#pragma once

// The event queue, nested loops and timers.
//
// One queue serves the application loop and any number of nested modal loops. While an
// application-modal loop runs, user input aimed at other windows is dropped; a window with a sheet
// shown on it takes no input either. Timers fire in every loop. Any thread may post an event
// (PostEventToQueue); everything else belongs to the main thread.
//
// Without a presentation backend the model runs on a virtual clock: when nothing is queued, the
// loop fires due timers, then asks the installed script (SetInputScript) for the next input,
// then moves the clock on to the next timer. A loop that has nothing left to do and was not quit
// reports a failure (SetEventLoopFailureHandler) and ends with errEventLoopRanDry, so a test never
// hangs.

#include "platform/toolbox/Events.h"

#include <functional>
#include <string>

namespace zr::tb {

// Loops. Each Run returns when its own Quit was called (or the loop ran dry without a backend).
// A quit of the application loop asked while none runs is kept: the next one returns at once.
OSStatus RunApplicationEventLoop();
void QuitApplicationEventLoop();
// Runs a loop modal for the window: input to other windows (except the window's sheets) is dropped.
OSStatus RunAppModalLoopForWindow(WindowRef w);
// Ends the innermost modal loop of the window. Quitting twice is harmless; a window without a
// running loop answers windowWrongStateErr.
OSStatus QuitAppModalLoopForWindow(WindowRef w);
bool IsInModalLoop(WindowRef w);
// How many loops are running (application and modal).
int GetEventLoopDepth();
// Dispatches what is queued and due now without waiting; answers how many items were handled.
int RunPendingEvents();

// Posting: the event is dispatched later by the running loop, to the target (the user focus target
// when none is given). Thread-safe.
enum EventPriority { kEventPriorityLow = 0, kEventPriorityStandard = 1, kEventPriorityHigh = 2 };
OSStatus PostEventToQueue(Event event, EventPriority priority = kEventPriorityStandard,
                          EventTargetRef target = {});
// Runs a function on the main thread from the running loop. Thread-safe.
void PostToMainThread(std::function<void()> fn);
bool IsMainThread();

// Time: the virtual clock without a backend, the backend's clock otherwise.
EventTime GetCurrentEventTime();
constexpr EventTime kEventDurationSecond = 1.0;
constexpr EventTime kEventDurationMillisecond = 0.001;
constexpr EventTime kEventDurationForever = -1.0;

// Timers. A timer with interval 0 fires once. Idle timers fire only while the queue is empty,
// every interval, starting after the delay.
using EventLoopTimerProcPtr = void (*)(EventLoopTimerRef timer, void* userData);
using EventLoopTimerFunction = std::function<void(EventLoopTimerRef timer)>;
OSStatus InstallEventLoopTimer(EventTime firstFireDelay, EventTime interval,
                               EventLoopTimerProcPtr proc, void* userData,
                               EventLoopTimerRef* outTimer);
OSStatus InstallEventLoopTimer(EventTime firstFireDelay, EventTime interval,
                               EventLoopTimerFunction fn, EventLoopTimerRef* outTimer);
OSStatus InstallEventLoopIdleTimer(EventTime firstFireDelay, EventTime interval,
                                   EventLoopTimerProcPtr proc, void* userData,
                                   EventLoopTimerRef* outTimer);
OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer);
OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTime nextFire);
bool IsValidEventLoopTimer(EventLoopTimerRef timer);

// What a loop without backend does when it runs dry (and when a scripted step fails). The default
// writes the message to stderr.
void SetEventLoopFailureHandler(std::function<void(const std::string& message)> handler);
// A virtual-clock span without any input after which a loop that only fires timers counts as dry.
void SetEventLoopDryLimit(EventTime seconds);
// Real time a loop without backend waits for another thread's post before it counts as dry. A
// worker (a movie export) can be seconds from its next post under a sanitizer on a busy machine;
// only a loop that fails anyway waits this long. Not reset by ResetToolbox.
constexpr EventTime kEventLoopDryGrace = 10.0;
void SetEventLoopDryGrace(EventTime seconds);

// Scripted input without a backend (a test harness): asked for one step whenever a loop has nothing
// else to do; true when it did something. ResetToolbox removes it.
void SetInputScript(std::function<bool()> script);
// Moves the virtual clock on towards `until` but no further than the next timer, never backwards;
// answers the new time. With a backend it only answers the time.
EventTime AdvanceVirtualClock(EventTime until);

} // namespace zr::tb
