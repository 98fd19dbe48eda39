#pragma once

// A movie file playing: a worker per stream, each with its own reader of the file, so a slow
// picture never holds the sound back. The picture's decodes ahead into a small queue of decoded
// frames (no copies: the decoder's own buffers); the sound's decodes and resamples to 16-bit
// samples for the sound device. The main thread takes
// the frame due by the movie's time and draws it. While the device plays the sound its time sets
// the movie's; a movie without sound or a machine without a device plays by the silent clock
// (Movies.h).
//
// Memory stays bounded: at most kQueueFrames frames wait, and at most kSoundAheadMicros of sound.
// Damaged packets are skipped; where the file cannot be read on, each stream plays all it read;
// where a stream's damage goes on, the other plays on to that time; the movie stops there with
// the reason.

#include "platform/media/AudioOutput.h"
#include "platform/media/AvMovie.h"
#include "platform/media/MovieStop.h"

#include <cstdint>
#include <memory>

namespace zr::media {

// A decoded frame taken for showing.
struct PlaybackFrame {
    int64_t micros = 0; // the movie time it starts showing
};

// Made by the movie engine module (MovieEngine.h); the program holds and calls it through this
// interface only.
class MoviePlayback {
public:
    static constexpr size_t kQueueFrames = 4;
    static constexpr int64_t kSoundAheadMicros = 500000;

    // Decodes ahead from `micros`. Opens the sound device when the movie has sound and there is
    // one. Null for a movie the engine did not open.
    static std::unique_ptr<MoviePlayback> Start(const AvMovie& movie, int64_t micros,
                                                int16_t volume);
    // Closes the sound device, then ends the workers and waits for them.
    virtual ~MoviePlayback() = default;
    MoviePlayback(const MoviePlayback&) = delete;
    MoviePlayback& operator=(const MoviePlayback&) = delete;

    // Drops what was decoded ahead and decodes on from `micros`; the sound starts again there.
    virtual void Seek(int64_t micros) = 0;
    // The latest waiting frame that starts at or before `micros` becomes the current one (those
    // before it are dropped); true when the current frame changed. The worker stops converting
    // frames that are already past. The first frame after a start or seek is never dropped.
    virtual bool TakeFrameDue(int64_t micros) = 0;
    // Null until the first frame is taken.
    virtual const PlaybackFrame* CurrentFrame() const = 0;
    // The current frame scaled to width × height into 32-bit A,R,G,B pixels of rows `rowBytes`
    // apart; false without one.
    [[nodiscard]] virtual bool DrawCurrentFrame(uint8_t* pixels, long rowBytes, int width,
                                                int height) = 0;
    // 8.8 fixed gain applied to the samples the device takes from now on.
    virtual void SetVolume(int16_t volume) = 0;
    // True while the device plays the movie's sound, with the movie time it has reached.
    [[nodiscard]] virtual bool SoundClock(int64_t* micros) const = 0;
    // Why the decoding ended early, once both streams gave all they will and the movie has
    // played all they decoded (where the file could not be read on) or up to where damage
    // stopped a stream (the other plays on to there), every frame shown for its time; None while
    // it goes on or when it reached the end of the file.
    virtual MovieStop Failure() const = 0;
    // Why the decoding ended early, as soon as a stream failed, before the movie has played up
    // to there.
    virtual MovieStop FailureMet() const = 0;
    virtual size_t WaitingFrames() const = 0;
    // The time the first waiting frame starts showing; false while none waits.
    [[nodiscard]] virtual bool NextFrameMicros(int64_t* micros) const = 0;
    // True once the workers have decoded all it will (the end of the file or a failure) and
    // everything it decoded was taken.
    virtual bool Drained() const = 0;

protected:
    MoviePlayback() = default;
};

} // namespace zr::media
