// Movie and sound files in memory: opening, describing, a frame and a stretch of sound.

#include "platform/media/AvMovie.h"

#include <cstddef>
#include <cstdint>
#include <vector>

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
    return 0;
}
