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
// Damaged packets are skipped; a stream that cannot go on ends the decoding with its reason.

#include "platform/media/AudioOutput.h"
#include "platform/media/AvMovie.h"
#include "platform/media/MovieStop.h"

#include <cstdint>
#include <memory>

// FFmpeg's, kept opaque here.
struct AVFrame;
struct SwsContext;

namespace zr::media {

struct AvFrameFree {
    void operator()(AVFrame* frame) const;
};
struct AvScalerFree {
    void operator()(SwsContext* scaler) const;
};
class ScalerRows;
struct ScalerRowsFree {
    void operator()(ScalerRows* rows) const;
};

// A decoded frame as the decoder gave it.
struct PlaybackFrame {
    std::unique_ptr<AVFrame, AvFrameFree> picture;
    int64_t micros = 0; // the movie time it starts showing
};

class MoviePlayback {
public:
    static constexpr size_t kQueueFrames = 4;
    static constexpr int64_t kSoundAheadMicros = 500000;

    // Decodes ahead from `micros`. Opens the sound device when the movie has sound and there is
    // one.
    static std::unique_ptr<MoviePlayback> Start(const AvMovie& movie, int64_t micros,
                                                int16_t volume);
    // Closes the sound device, then ends the workers and waits for them.
    ~MoviePlayback();
    MoviePlayback(const MoviePlayback&) = delete;
    MoviePlayback& operator=(const MoviePlayback&) = delete;

    // Drops what was decoded ahead and decodes on from `micros`; the sound starts again there.
    void Seek(int64_t micros);
    // The latest waiting frame that starts at or before `micros` becomes the current one (those
    // before it are dropped); true when the current frame changed. The worker stops converting
    // frames that are already past. The first frame after a start or seek is never dropped.
    bool TakeFrameDue(int64_t micros);
    // Null until the first frame is taken.
    const PlaybackFrame* CurrentFrame() const;
    // The current frame scaled to width × height into 32-bit A,R,G,B pixels of rows `rowBytes`
    // apart; false without one.
    [[nodiscard]] bool DrawCurrentFrame(uint8_t* pixels, long rowBytes, int width, int height);
    // 8.8 fixed gain applied to the samples the device takes from now on.
    void SetVolume(int16_t volume);
    // True while the device plays the movie's sound, with the movie time it has reached.
    [[nodiscard]] bool SoundClock(int64_t* micros) const;
    // Why the decoding ended early, once every frame decoded before that has shown for its
    // time; None while it goes on or when it reached the end of the file.
    MovieStop Failure() const;
    size_t WaitingFrames() const;
    // The time the first waiting frame starts showing; false while none waits.
    [[nodiscard]] bool NextFrameMicros(int64_t* micros) const;
    // True once the workers have decoded all it will (the end of the file or a failure) and
    // everything it decoded was taken.
    bool Drained() const;

    struct Shared;

private:
    MoviePlayback() = default;
    // Opens the device for the sound track; without one the movie plays by the silent clock.
    void OpenSound(const AvMovie& movie, const MovieTrack& track, int64_t micros);

    std::unique_ptr<Shared> shared_;
    std::unique_ptr<PlaybackFrame> current_;
    std::unique_ptr<SwsContext, AvScalerFree> scaler_;
    std::unique_ptr<ScalerRows, ScalerRowsFree> rows_;  // what the scaler writes, then copied out
    std::unique_ptr<ScalerRows, ScalerRowsFree> spare_; // a picture stretched before it turns
    int quarters_ = 0;        // quarter turns clockwise the pictures are shown with
    bool firstTaken_ = false; // a frame was taken since the start or the last seek
    std::unique_ptr<AudioOutput> output_;
    AudioFormat format_;
    int64_t frameMicros_ = 0;     // how long a frame shows, by the picture's frame rate
    int64_t soundBaseMicros_ = 0; // the movie time at which the device opened
};

} // namespace zr::media
