#pragma once

// Decoded sound made into one rate, channel count and packed sample format, for every reader of
// a movie's sound (the sound read, the player and the export), so that all three give the same
// samples. Inside the movie engine only.

#include "platform/media/AvHandles.h"

#include <cstdint>
#include <vector>

namespace zr::media {

// Follows the frames' own format: a stream whose rate, channels or sample format change on the
// way (files joined end to end, a broadcast that changes its rate) goes on through a conversion
// for the new format, after the one before gave all it held. A mono source made stereo keeps its
// level on each side, its samples unchanged; other channel counts are mixed by the library's
// rules. Channels of the count asked for pass through as they are.
//
// The converted sound is handed out in slices of a bounded number of sample frames, whatever the
// rates: one frame of a stream stated at 1 Hz made into 48 kHz is hours of sound. Sliced or not,
// the samples are the same.
class SoundConverter {
public:
    struct Target {
        int rate = 0;
        int channels = 0;
        AVSampleFormat format = AV_SAMPLE_FMT_S16; // packed
    };

    // Sample frames a slice holds at most.
    static constexpr int kSliceFrames = 4096;

    explicit SoundConverter(const Target& to, int slice = kSliceFrames) : to_(to), slice_(slice) {}
    ~SoundConverter();
    SoundConverter(const SoundConverter&) = delete;
    SoundConverter& operator=(const SoundConverter&) = delete;

    // Hands over the next decoded frame, or null at the stream's end, for what the conversion
    // still holds. Put once `Take` gave all of what came before. False when there is nothing to
    // convert it with.
    [[nodiscard]] bool Put(const AVFrame* frame);
    // Appends the next slice of converted, interleaved samples to `out`, whose element is the
    // target format's sample (int16_t for S16) or a byte of it; appends nothing once all that was
    // put is out. False when the sound cannot be converted.
    template <typename Sample> [[nodiscard]] bool Take(std::vector<Sample>* out);
    // Forgets what the conversion holds, for sound read on from elsewhere (a seek).
    void Reset();

    const Target& To() const { return to_; }

private:
    // What the conversion was made for.
    struct Source {
        int rate = 0;
        int format = -1;
        AVChannelLayout layout{};
    };

    enum class Next { Work, Done, Failed };

    void Close();
    [[nodiscard]] bool SameSource(const AVFrame* frame) const;
    [[nodiscard]] bool Start(const AVFrame* frame);
    // Once the conversion gave all it makes of its input: the next step of what was put (the
    // conversion before a change of format to its end, the waiting frame fed, the stream's end),
    // or none left.
    [[nodiscard]] Next Advance();
    // Converts `count` samples of `input` (null: the conversion's end) into at most a slice
    // appended to `out`; `holding_` says whether more of it may wait.
    template <typename Sample>
    [[nodiscard]] bool Run(const uint8_t** input, int count, std::vector<Sample>* out);

    Target to_;
    int slice_;
    Source from_;
    SwrPtr swr_;
    FramePtr waiting_{av_frame_alloc()}; // a frame put, not yet fed to the conversion
    FramePtr fed_{av_frame_alloc()};     // the frame fed last, held while its output is taken
    bool hasWaiting_ = false;
    bool unfed_ = false;    // none of `fed_` was converted yet
    bool ending_ = false;   // the stream ended: the conversion gives what it holds
    bool flushing_ = false; // the conversion is giving what it holds, to take no more input
    bool holding_ = false;  // the conversion may have more output for the input it has
};

} // namespace zr::media
