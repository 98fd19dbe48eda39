#pragma once

// The movie poster pane: one still frame of a movie file, drawn into a pane-sized offscreen and
// copied onto the window. It comes to life by attaching to a user pane of a nib window.

#include "media/ZR_Movie.h"
#include "platform/toolbox/Events.h"
#include "ui/ZR_Control.h"
#include "ui/ZR_Draw.h"

class CZR_MoviePosterPane : public CZR_Control {
public:
    CZR_MoviePosterPane() = default;
    ~CZR_MoviePosterPane() override;

    bool OnAttach() override;
    bool Destroy() override;
    bool Redraw() override;

    // The movie's current frame, fitted into the pane or filling it; false when the file does
    // not open (the pane is left erased).
    [[nodiscard]] bool LoadPoster(const char* path, bool fit);
    void Draw();

    zr::tb::GWorldPtr Offscreen() const { return offscreen.Get(); }

private:
    static void DrawPane(zr::tb::ControlRef control, zr::tb::ControlPartCode part);

    zr::tb::EventHandlerRef handler;
    ZR_GWorldHolder offscreen;
};
