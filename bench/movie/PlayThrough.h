#pragma once

// Plays a movie file through the engine as fast as its frames come: the silent clock moves on to
// the next frame's own time once the frame before it has been drawn into the port, whatever the
// frame rate (variable, or none).

#include "platform/media/Movies.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace zr::bench {

inline int64_t playClock = 0;

struct PlayedFrames {
    int drawn = 0;      // distinct frames drawn
    int64_t frames = 0; // the frames the movie holds, as the caller counted them
    // Every frame drawn, none missing.
    bool Complete() const { return frames > 0 && drawn == frames; }
};

// The frames of the file's first picture stream as ffprobe decodes them; 0 when it cannot.
inline int64_t FramesInFile(const std::string& path) {
    // The path goes to the shell as one single-quoted word, whatever quotes it holds.
    std::string quoted = "'";
    for (const char c : path) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    quoted += "'";
    const std::string command = "ffprobe -v error -select_streams v:0 -count_frames "
                                "-show_entries stream=nb_read_frames -of csv=p=0 " +
                                quoted;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return 0;
    }
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const bool exited = pclose(pipe) == 0;
    return read && exited ? std::atoll(line) : 0;
}

// Plays `movie` (which holds `frames` frames) to its end. Stops early when a frame does not come
// within a few seconds, with the frames drawn so far.
inline PlayedFrames PlayThrough(zr::media::Movie& movie, zr::tb::GrafPtr port, int64_t frames) {
    namespace media = zr::media;
    PlayedFrames played;
    played.frames = frames;
    if (!movie.av || !movie.av->VideoTrack()) {
        return played;
    }
    media::SetMovieClockSourceForTesting([] { return playClock; });
    playClock = 0;
    media::SetMovieTime(movie, 0);
    media::StartMovie(movie);
    int64_t shown = INT64_MIN; // the time of the frame drawn last
    while (movie.playing) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int64_t next = 0;
        // The decoder works on while this waits: a coarse wait costs no frames.
        while (movie.playing && movie.playback && !movie.playback->NextFrameMicros(&next) &&
               !movie.playback->Drained()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                media::StopMovie(movie);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!movie.playing) {
            break;
        }
        // The next frame's own time, or, with none to come, the end.
        const bool waiting = movie.playback && movie.playback->NextFrameMicros(&next);
        playClock = waiting ? std::max(playClock, next) : playClock + 1000000;
        media::MoviesTask(movie);
        const media::PlaybackFrame* current =
            movie.playback ? movie.playback->CurrentFrame() : nullptr;
        if (movie.playing && current && current->micros != shown) {
            shown = current->micros;
            media::DrawMovieFrame(movie, port);
            ++played.drawn;
        }
    }
    media::StopMovie(movie);
    media::SetMovieClockSourceForTesting(nullptr);
    return played;
}

} // namespace zr::bench
