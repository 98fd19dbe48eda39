// Movie and sound files in memory: opening, describing, a frame and a stretch of sound, and the
// whole file played through the decoder thread (picture and sound) to its end.

#include "platform/media/AvMovie.h"
#include "platform/media/MoviePlayback.h"

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// A device that takes samples only when the harness reads them.
class Output : public zr::media::AudioOutput {
public:
    explicit Output(const zr::media::AudioFormat& format) : format_(format) {}
    zr::media::AudioFormat Format() const override { return format_; }
    int64_t PlayedMicros() const override { return 0; }
    bool Failed() const override { return false; }

private:
    zr::media::AudioFormat format_;
};

zr::media::AudioSource* sound = nullptr;

void PlayThrough(const zr::media::AvMovie& movie) {
    zr::media::SetAudioOutputMaker(
        [](const zr::media::AudioFormat& wanted, zr::media::AudioSource& source) {
            sound = &source;
            return std::make_unique<Output>(wanted);
        });
    auto playback = zr::media::MoviePlayback::Start(movie, 0, 0x100);
    zr::media::SetAudioOutputMaker(nullptr);
    std::vector<uint8_t> port(64 * 48 * 4);
    std::vector<int16_t> samples(4096);
    for (int64_t due = 0; !playback->Drained(); due += 40000) {
        if (playback->TakeFrameDue(due)) {
            (void)playback->DrawCurrentFrame(port.data(), 64 * 4, 64, 48);
        }
        if (sound) {
            (void)sound->ReadAudio(samples);
        }
        std::this_thread::yield();
    }
    playback.reset();
    sound = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto movie = zr::media::AvMovie::OpenBytes({data, size});
    if (!movie) {
        return 0;
    }
    for (const auto& track : movie->Tracks()) {
        volatile size_t named = track.codecName.size() + size_t(track.sampleCount);
        (void)named;
    }
    zr::media::StillImage frame;
    (void)movie->FrameAt(0, &frame);
    (void)movie->FrameAt(movie->DurationMicros() / 2, &frame);
    std::vector<uint8_t> port(64 * 48 * 4);
    (void)movie->DrawArgbAt(movie->DurationMicros(), port.data(), 64 * 4, 64, 48);
    std::vector<int16_t> sound;
    (void)movie->ReadSound(0, 4096, 0, 0, &sound);
    (void)movie->ReadSound(100, 4096, 11025, 1, &sound);
    PlayThrough(*movie);
    return 0;
}
