#pragma once

// The movie player: one movie file with the standard movie controller in a window (or a port),
// kept running by an idle timer. The window's close, update, bounds-changed, mouse-down and
// key-down events reach the controller; closing the window disposes controller, movie, timer and
// handler before the window goes.

#include "media/ZR_IdleTimer.h"
#include "media/ZR_Movie.h"
#include "platform/media/MovieControllers.h"
#include "platform/toolbox/EventRecords.h"
#include "ui/ZR_HandlerHolder.h"

class CZR_MoviePlayer {
public:
    CZR_MoviePlayer() = default;
    ~CZR_MoviePlayer();
    CZR_MoviePlayer(const CZR_MoviePlayer&) = delete;
    CZR_MoviePlayer& operator=(const CZR_MoviePlayer&) = delete;

    // A window of the nib "main" by name, with the player's handler on it.
    [[nodiscard]] bool CreateWindow(const char* name);
    // An existing window (the player installs nothing on it); false for none.
    bool SetWindow(zr::tb::WindowRef window);
    // Into the window's port (none without a window).
    [[nodiscard]] bool Open(const char* path);
    [[nodiscard]] bool OpenInPort(const char* path, zr::tb::GrafPtr port);
    bool Play();
    // Draws the movie and its controller; false without a movie.
    bool Update();
    int Resize(int width, int height);
    void SetControllerBottomRight(int right, int bottom);
    void SizeWindowToMovie();
    // False when no controller could be made.
    bool CreateController();
    // One timer tick: the controller gets time.
    void Idle();
    bool HandleEvent(zr::tb::EventRef event);
    bool HandleEventRecord(const zr::tb::EventRecord* record);
    // Controller, movie, timer and window handler go; always true.
    bool Close();
    // What the window's close asks of the player: Close, answering 0.
    int OnClose();

    // The port the movie shows in; null without a window.
    zr::tb::GrafPtr GetWindowPort() const;
    zr::tb::WindowRef GetWindow() const { return window; }
    CZR_Movie& GetMovieWrapper() { return wrapper; }
    zr::media::Movie* GetMovie() const { return movie; }
    zr::media::MovieController GetController() const { return controller.get(); }
    const ZR_IdleTimer& GetTimer() const { return timer; }
    bool HasWindowHandler() const { return handler.IsInstalled(); }

private:
    zr::tb::OSStatus OnWindowEvent(zr::tb::EventRef event);

    ZR_HandlerHolder handler;
    ZR_IdleTimer timer;
    CZR_Movie wrapper;
    zr::media::Movie* movie = nullptr;
    zr::media::MovieControllerHolder controller;
    zr::tb::WindowRef window;
    zr::tb::GrafPtr port; // where the movie draws
};

// Shows a new controller's bar, drawn in the window's palette and taking the keyboard.
void ZR_ShowMovieController(zr::media::MovieController controller);

// A movie that stopped playing before its end says why, once, in the string table's words, in
// a message over `window`.
void ZR_ReportMovieStop(zr::tb::WindowRef window, zr::media::Movie* movie);
