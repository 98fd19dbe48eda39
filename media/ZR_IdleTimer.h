#pragma once

// The idle timer of the movie player and panes: an event-loop timer on the main loop that fires
// at once, then every interval, until stopped or destroyed.

#include "platform/toolbox/EventLoop.h"

#include <functional>

class ZR_IdleTimer {
public:
    ZR_IdleTimer() = default;
    ~ZR_IdleTimer() { Stop(); }
    ZR_IdleTimer(const ZR_IdleTimer&) = delete;
    ZR_IdleTimer& operator=(const ZR_IdleTimer&) = delete;

    // Starting again first stops the running timer.
    [[nodiscard]] bool Start(zr::tb::EventTime interval, std::function<void()> tick) {
        Stop();
        return zr::tb::InstallEventLoopTimer(
                   0, interval, [tick = std::move(tick)](zr::tb::EventLoopTimerRef) { tick(); },
                   &ref) == zr::tb::noErr;
    }
    void Stop() {
        if (ref && zr::tb::IsValidEventLoopTimer(ref)) {
            (void)zr::tb::RemoveEventLoopTimer(ref);
        }
        ref = zr::tb::EventLoopTimerRef();
    }
    bool IsRunning() const { return ref && zr::tb::IsValidEventLoopTimer(ref); }
    zr::tb::EventLoopTimerRef Ref() const { return ref; }

private:
    zr::tb::EventLoopTimerRef ref;
};

// How often a movie's idle timer ticks: once a frame at the movie's frame rate, no faster than
// 60 and no slower than 24 times a second (24 without a picture), so a playing movie shows each
// frame and a paused one costs next to nothing.
zr::tb::EventTime ZR_MovieIdleInterval(double frameRate);
