#pragma once

// Plays a movie file through the engine as fast as its frames come: the silent clock moves on to
// each frame's time once the frame before it has been drawn into the port.

#include "platform/media/Movies.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

namespace zr::bench {

inline int64_t playClock = 0;

struct PlayedFrames {
    int drawn = 0;      // distinct frames drawn
    int64_t frames = 0; // the frames the movie has
    // Every frame drawn, none missing.
    bool Complete() const { return frames > 0 && drawn == frames; }
};

// Stops early when a frame does not come within a few seconds, with the frames drawn so far.
inline PlayedFrames PlayThrough(zr::media::Movie& movie, zr::tb::GrafPtr port) {
    namespace media = zr::media;
    const media::MovieTrack* video = movie.av ? movie.av->VideoTrack() : nullptr;
    if (!video || !(video->frameRate > 0)) {
        return {};
    }
    const double rate = video->frameRate;
    PlayedFrames played;
    played.frames = video->sampleCount > 0
                        ? video->sampleCount
                        : std::llround(double(movie.av->DurationMicros()) * rate / 1e6);
    media::SetMovieClockSourceForTesting([] { return playClock; });
    playClock = 0;
    media::SetMovieTime(movie, 0);
    media::StartMovie(movie);
    int64_t shown = INT64_MIN; // the time of the frame drawn last
    for (int64_t frame = 0; movie.playing; ++frame) {
        // The frame's own time, rounded up to the microsecond.
        playClock = int64_t(std::ceil(double(frame) * 1e6 / rate));
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            media::MoviesTask(movie);
            const media::PlaybackFrame* current =
                movie.playback ? movie.playback->CurrentFrame() : nullptr;
            if (!movie.playing || (current && current->micros != shown)) {
                break;
            }
            if (std::chrono::steady_clock::now() > giveUp) {
                media::StopMovie(movie);
                break;
            }
            // The decoder works on while this waits: a coarse wait costs no frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (movie.playing) {
            shown = movie.playback->CurrentFrame()->micros;
            media::DrawMovieFrame(movie, port);
            ++played.drawn;
        }
    }
    media::StopMovie(movie);
    media::SetMovieClockSourceForTesting(nullptr);
    return played;
}

} // namespace zr::bench
