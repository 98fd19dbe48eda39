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

// The decoded frame is RGB for an opaque picture. Handing the frame over (TakeWholeFrame) keeps
// the file's bytes, from which the frame is decoded again when it is next needed.
struct Movie {
    StillImage frame;
    std::vector<uint8_t> source;
    tb::Rect box;
    int32_t timeScale = kStillTimeScale;
    int32_t duration = 0;
    int32_t time = 0;
    bool active = false;
};

// Null when the file is not a still image this layer decodes.
std::unique_ptr<Movie> NewMovieFromFile(const std::string& path);
// The frame's pixels, decoded again when they were handed over; false only when that fails.
[[nodiscard]] bool EnsureMovieFrame(Movie& movie);
// The whole frame as tight RGB rows in a buffer from array new, without copying when the frame
// is RGB and the box has its size; null when the movie has no frame.
std::unique_ptr<uint8_t[]> TakeWholeFrameRgb(Movie& movie);

// The frame as it shows in the movie box (scaled to the box's size with the nearest pixel),
// rows of the rectangle `part` (box-local, must lie inside the box), RGB or RGBA, tightly packed.
void RenderMovieFrame(Movie& movie, const tb::Rect& part, bool withAlpha, uint8_t* out);
// Draws the frame into a 32-bit port at the movie box, clipped to the port.
void DrawMovieFrame(Movie& movie, tb::GrafPtr port);

} // namespace zr::media
