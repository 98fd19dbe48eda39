#pragma once

// Decoded sound made into one rate, channel count and packed sample format, for every reader of
// a movie's sound (the sound read, the player and the export), so that all three give the same
// samples. Inside the movie engine only.

#include "platform/media/AvInternal.h"

#include <cstdint>
#include <vector>

namespace zr::media {

// Follows the frames' own format: a stream whose rate, channels or sample format change on the
// way (files joined end to end, a broadcast that changes its rate) goes on through a conversion
// for the new format, after the one before gave all it held. A mono source made stereo keeps its
// level on each side, its samples unchanged; other channel counts are mixed by the library's
// rules. Channels of the count asked for pass through as they are.
class SoundConverter {
public:
    struct Target {
        int rate = 0;
        int channels = 0;
        AVSampleFormat format = AV_SAMPLE_FMT_S16; // packed
    };

    explicit SoundConverter(const Target& to) : to_(to) {}
    ~SoundConverter();
    SoundConverter(const SoundConverter&) = delete;
    SoundConverter& operator=(const SoundConverter&) = delete;

    // Appends the frame's samples, converted and interleaved, to `out`, whose element is the
    // target format's sample (int16_t for S16) or a byte of it; a null frame appends what the
    // conversion still holds, at the stream's end. False when they cannot be converted.
    template <typename Sample>
    [[nodiscard]] bool Convert(const AVFrame* frame, std::vector<Sample>* out);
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

    [[nodiscard]] bool SameSource(const AVFrame* frame) const;
    [[nodiscard]] bool Start(const AVFrame* frame);
    template <typename Sample>
    [[nodiscard]] bool Run(const uint8_t** input, int count, std::vector<Sample>* out);

    Target to_;
    Source from_;
    SwrPtr swr_;
};

} // namespace zr::media
