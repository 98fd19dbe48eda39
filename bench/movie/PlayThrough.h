#pragma once

// Plays a movie file through the engine as fast as its frames come: the silent clock moves on to
// each frame's time once the frame before it has been drawn into the port.

#include "platform/media/Movies.h"

#include <chrono>
#include <cstdint>
#include <thread>

namespace zr::bench {

inline int64_t playClock = 0;

// The count of frames drawn; stops early when a frame does not come within a few seconds.
inline int PlayThrough(zr::media::Movie& movie, zr::tb::GrafPtr port) {
    namespace media = zr::media;
    const media::MovieTrack* video = movie.av ? movie.av->VideoTrack() : nullptr;
    if (!video || !(video->frameRate > 0)) {
        return 0;
    }
    const auto frameMicros = int64_t(1000000 / video->frameRate);
    media::SetMovieClockSource([] { return playClock; });
    playClock = 0;
    media::SetMovieTime(movie, 0);
    media::StartMovie(movie);
    int drawn = 0;
    for (int64_t at = 0; movie.playing; at += frameMicros) {
        playClock = at;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            media::MoviesTask(movie);
            const media::PlaybackFrame* frame =
                movie.playback ? movie.playback->CurrentFrame() : nullptr;
            if (!movie.playing || (frame && frame->micros + frameMicros > at)) {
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
            media::DrawMovieFrame(movie, port);
            ++drawn;
        }
    }
    media::StopMovie(movie);
    media::SetMovieClockSource(nullptr);
    return drawn;
}

} // namespace zr::bench
