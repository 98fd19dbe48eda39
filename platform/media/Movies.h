#pragma once

// The movie toolkit: a movie is either one decoded still picture (duration 0) or a movie or sound
// file opened through AvMovie.h (an animated GIF among them), with a box, a time scale of 600 and
// a duration. SWF files and anything unknown do not open, so callers take their "cannot open"
// paths.
//
// Rendering composites the picture over white and gives opaque pixels (alpha 255): a transparent
// area of a mask picture reads as white, which is outside the window. A movie file renders the
// frame showing at the movie's time.
//
// A playing movie file decodes ahead on a thread of its own (MoviePlayback.h) until it stops or
// reaches its end; MoviesTask takes the frame due, which drawing into a port shows. While its
// sound plays on a device, the device's time is the clock; volume is 8.8 fixed, applied to the
// samples. A file that cannot be decoded on stops playing at that time with `playStop` set.

#include "platform/media/AvMovie.h"
#include "platform/media/MoviePlayback.h"
#include "platform/media/StillImage.h"
#include "platform/toolbox/QuickDraw.h"

#include <memory>

namespace zr::media {

constexpr int32_t kStillTimeScale = 600;

// The silent clock playback runs by when no sound device sets the pace: microseconds of a
// monotonic clock. Tests put their own source in place (null: the steady clock again).
using MovieClockSource = int64_t (*)();
void SetMovieClockSourceForTesting(MovieClockSource source);
int64_t MovieClockMicros();

// The time of a playing movie in microseconds, to the microsecond: the sound device's while it
// plays the movie's sound, else the silent clock, which goes on from where the device's stood.
class MovieClock {
public:
    // From `micros` of movie time, now.
    void Start(int64_t micros);
    // The movie time now by the playback's device, or by the silent clock without one.
    int64_t Now(const MoviePlayback* playback);

private:
    int64_t startClock_ = 0; // the silent clock when the movie time was startMicros_
    int64_t startMicros_ = 0;
};

// The decoded frame is RGB for an opaque picture. Handing the frame over (TakeWholeFrame) keeps
// the picture's bytes, the held JPEG file or the opened movie file, from which the frame is
// decoded again when it is next needed.
struct Movie {
    StillImage frame;
    FileBytes source;
    HeldJpegFile jpegFile;       // a JPEG file is decoded from the file, not from bytes kept
    std::unique_ptr<AvMovie> av; // a movie or sound file; null for a still picture
    int32_t frameTime = -1;      // the movie time `frame` shows
    tb::Rect box;
    int32_t timeScale = kStillTimeScale;
    int32_t duration = 0;
    int32_t time = 0;
    bool active = false;
    bool playing = false;
    int16_t volume = 0x100;
    MovieClock clock;                        // while playing
    std::unique_ptr<MoviePlayback> playback; // the decoder while a movie file plays
    // Counts the frames MoviesTask took, so that one that came while the time stood still is
    // drawn too.
    uint32_t framesTaken = 0;
    MovieStop playStop = MovieStop::None; // why playing last ended before the end
};

// Plays from the movie's time at normal rate; SetMovieTime while playing plays on from there.
void StartMovie(Movie& movie);
void StopMovie(Movie& movie);
void SetMovieTime(Movie& movie, int32_t time);
void SetMovieVolume(Movie& movie, int16_t volume);
int16_t GetMovieVolume(const Movie& movie);
// Brings the time of a playing movie up to the clock; at the end it stops there.
void MoviesTask(Movie& movie);

// Null when the file is neither a still image nor a movie or sound file this layer opens.
std::unique_ptr<Movie> NewMovieFromFile(const std::string& path);
// The same over bytes in memory.
std::unique_ptr<Movie> NewMovieFromBytes(std::span<const uint8_t> bytes);
// The frame's pixels at the movie's time, decoded again when they were handed over or the time
// moved; false when that fails or the movie has no picture.
[[nodiscard]] bool EnsureMovieFrame(Movie& movie);
// The whole frame as tight RGB rows in a buffer from array new, without copying when the frame
// is RGB and the box has its size; null when the movie has no frame.
std::unique_ptr<uint8_t[]> TakeWholeFrameRgb(Movie& movie);

// The frame as it shows in the movie box (scaled to the box's size with the nearest pixel),
// rows of the rectangle `part` (box-local, must lie inside the box), RGB or RGBA, tightly packed.
void RenderMovieFrame(Movie& movie, const tb::Rect& part, bool withAlpha, uint8_t* out);
// Draws the frame into a 32-bit port at the movie box, clipped to the port; while playing, the
// frame last taken by MoviesTask.
void DrawMovieFrame(Movie& movie, tb::GrafPtr port);

} // namespace zr::media
