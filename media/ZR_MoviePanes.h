#pragma once

// Movies on nib user panes: the poster pane (one still frame), the player pane (a playing movie
// with its controller inside the pane) and the host pane (hands a file to a movie player). Each
// comes to life by attaching to a user pane of a nib window.

#include "media/ZR_IdleTimer.h"
#include "media/ZR_Movie.h"
#include "media/ZR_MoviePlayer.h"
#include "media/ZR_OffscreenPane.h"
#include "platform/media/MovieControllers.h"

class CZR_MoviePosterPane : public CZR_OffscreenPane {
public:
    CZR_MoviePosterPane() = default;
    ~CZR_MoviePosterPane() override;

    bool OnAttach() override;

    // The movie's current frame, fitted into the pane or filling it; false when the file does
    // not open (the pane is left erased).
    [[nodiscard]] bool LoadPoster(const char* path, bool fit);
};

class CZR_MoviePlayerPane : public CZR_OffscreenPane {
public:
    CZR_MoviePlayerPane() = default;
    ~CZR_MoviePlayerPane() override;

    bool OnAttach() override;
    bool Destroy() override;
    // Draws the movie and its controller (the offscreen holds nothing of the movie).
    bool Redraw() override;

    // The movie with its controller in the pane, drawn into the window's port; false when the
    // file does not open or the timer asked for does not start.
    [[nodiscard]] bool Open(const char* path, bool startTimer);
    // Over the movie box at the pane's top-left corner (fitted and centred with the fit flag),
    // leaving the controller's bar room inside the pane; false when none is made.
    bool CreateController();
    void Idle();
    // Ticks at the movie's frame rate; starting again restarts.
    [[nodiscard]] bool StartTimer();
    void StopTimer();
    bool HandleEvent(zr::tb::EventRef event);
    bool HandleEventRecord(const zr::tb::EventRecord* record);
    // Draws the movie and its controller when there is a movie.
    void Update();
    void SetFit(bool on) { fit = on; }

    CZR_Movie& GetMovieWrapper() { return wrapper; }
    zr::media::MovieController GetController() const { return controller.get(); }
    const ZR_IdleTimer& GetTimer() const { return timer; }

private:
    ZR_HandlerHolder windowHandler;
    ZR_IdleTimer timer;
    CZR_Movie wrapper;
    zr::media::Movie* movie = nullptr;
    zr::media::MovieControllerHolder controller;
    bool fit = true;
};

class CZR_MovieHostPane : public CZR_OffscreenPane {
public:
    CZR_MovieHostPane() = default;
    ~CZR_MovieHostPane() override;

    bool OnAttach() override;
    bool Destroy() override;

    // Closes the player, opens the file in it (into the player's window, see GetPlayer) and
    // starts the idle timer; true when both succeed.
    [[nodiscard]] bool Open(const char* path);
    [[nodiscard]] bool StartTimer();
    void StopTimer();
    // One tick: a null event to the player.
    void Idle();

    CZR_MoviePlayer& GetPlayer() { return player; }
    const ZR_IdleTimer& GetTimer() const { return timer; }

private:
    ZR_IdleTimer timer;
    CZR_MoviePlayer player;
};
