#pragma once

// Sound output for the movie engine. The presentation backend registers the device it has (the
// Qt backend: Qt Multimedia); without one, or when the device does not open, movies play by the
// silent clock. Samples are interleaved signed 16-bit.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace zr::media {

struct AudioFormat {
    int rate = 0;
    int channels = 0;
};

// Where an output takes its samples from. Called from the output's own thread; never blocks.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Fills the front of `out` with whole sample frames; the count of samples written (0 when
    // none are ready yet).
    virtual size_t ReadAudio(std::span<int16_t> out) = 0;
};

// An open device playing what its source gives. Made, asked and destroyed on the main thread;
// once destroyed it never reads its source again.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // The format the device takes, which the source must give.
    virtual AudioFormat Format() const = 0;
    // Microseconds of sound the device has played since it opened.
    virtual int64_t PlayedMicros() const = 0;
    // True once the device has failed; its time then stands still.
    virtual bool Failed() const = 0;
};

// Opens the device for a format near `wanted`; null when there is no device.
using AudioOutputMaker =
    std::function<std::unique_ptr<AudioOutput>(const AudioFormat& wanted, AudioSource& source)>;
// Null: no device.
void SetAudioOutputMaker(AudioOutputMaker maker);
std::unique_ptr<AudioOutput> OpenAudioOutput(const AudioFormat& wanted, AudioSource& source);

// The samples scaled by an 8.8 fixed gain (0x100: as they are; 0 or less: silence), clipped.
void ApplyVolume(std::span<int16_t> samples, int16_t volume);

} // namespace zr::media
