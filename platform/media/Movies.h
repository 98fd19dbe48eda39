#pragma once

// The movie toolkit as far as still pictures go: a "movie" is one decoded picture with a box,
// a time scale of 600 and a duration of 0. Nothing plays. Only still images open; movie files,
// SWF files and anything unknown do not, so callers take their "cannot open" paths.
//
// Rendering composites the picture over white and gives opaque pixels (alpha 255): a transparent
// area of a mask picture reads as white, which is outside the window.

#include "platform/media/StillImage.h"
#include "platform/toolbox/QuickDraw.h"

#include <memory>

namespace zr::media {

constexpr int32_t kStillTimeScale = 600;

// Reference count of the toolkit's users; EnterMovies never fails here.
void EnterMovies();
void ExitMovies();
int MoviesEntered();

struct Movie {
    StillImage frame;
    tb::Rect box;
    int32_t timeScale = kStillTimeScale;
    int32_t duration = 0;
    int32_t time = 0;
    bool active = false;
};

// Null when the file is not a still image this layer decodes.
std::unique_ptr<Movie> NewMovieFromFile(const std::string& path);

// The frame as it shows in the movie box (scaled to the box's size with the nearest pixel),
// rows of the rectangle `part` (box-local, must lie inside the box), RGB or RGBA, tightly packed.
void RenderMovieFrame(const Movie& movie, const tb::Rect& part, bool withAlpha, uint8_t* out);
// Draws the frame into a 32-bit port at the movie box, clipped to the port.
void DrawMovieFrame(const Movie& movie, tb::GrafPtr port);

} // namespace zr::media
