/*
 * Holds one registered device maker and opens outputs through it, giving null without a maker or
 * for a non-positive rate or channel count; ApplyVolume scales samples in place.
 */
#include "platform/media/AudioOutput.h"

#include <algorithm>

namespace zr::media {

namespace {

AudioOutputMaker& Maker() {
    // Built on first use, so setting a maker never depends on static initialisation order.
    static AudioOutputMaker maker;
    return maker;
}

} // namespace

void SetAudioOutputMaker(AudioOutputMaker maker) {
    Maker() = std::move(maker);
}

std::unique_ptr<AudioOutput> OpenAudioOutput(const AudioFormat& wanted, AudioSource& source) {
    if (!Maker() || wanted.rate <= 0 || wanted.channels <= 0) {
        return nullptr;
    }
    return Maker()(wanted, source);
}

void ApplyVolume(std::span<int16_t> samples, int16_t volume) {
    if (volume == 0x100) {
        return;
    }
    if (volume <= 0) {
        std::fill(samples.begin(), samples.end(), int16_t(0));
        return;
    }
    for (int16_t& sample : samples) {
        // Gain 0x80 halves a sample (1000 * 128 / 256 = 500); 0x200 doubles 30000 to 60000, which
        // the clamp holds at 32767 instead of wrapping.
        sample = int16_t(std::clamp(int32_t(sample) * volume / 0x100, -32768, 32767));
    }
}

} // namespace zr::media
