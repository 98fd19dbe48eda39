// Movie and sound files in memory: opening, describing, a frame and a stretch of sound, the
// whole file played through the decoder thread (picture and sound) to its end, each frame drawn
// into a port of a shape the input's last byte picks (extreme ones among them), and the same file
// exported. Playing and exporting are bounded in frames and time, whatever the file claims.

#include "FuzzScratch.h"
#include "platform/media/AvMovie.h"
#include "platform/media/MovieExport.h"
#include "platform/media/MoviePlayback.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

namespace media = zr::media;

// A device that takes samples only when the harness reads them.
class Output : public media::AudioOutput {
public:
    explicit Output(const media::AudioFormat& format) : format_(format) {}
    media::AudioFormat Format() const override { return format_; }
    int64_t PlayedMicros() const override { return 0; }
    bool Failed() const override { return false; }

private:
    media::AudioFormat format_;
};

media::AudioSource* sound = nullptr;

// The port frames are drawn into: far wider or higher than any picture, and ordinary.
struct Port {
    int width = 64;
    int height = 48;
    std::vector<uint8_t> pixels;

    explicit Port(uint8_t pick) {
        constexpr int kSides[] = {1, 2, 3, 17, 64, 300, 1000, 2000};
        width = kSides[pick & 7];
        height = kSides[(pick >> 3) & 7];
        // Bounded, so that each input stays cheap.
        height = std::max(1, std::min(height, 90000 / width));
        pixels.resize(size_t(width) * size_t(height) * 4);
    }
    long RowBytes() const { return width * 4L; }
};

// Steps of the clock (40 ms of movie time each) and the time waited for the decoder, at most.
constexpr int kMaxSteps = 1000;
constexpr auto kMaxWait = std::chrono::seconds(2);
// Progress reports an export may make before it is stopped: a few seconds of output.
constexpr int kMaxExportReports = 40;

void PlayThrough(const media::AvMovie& movie, Port& port) {
    media::SetAudioOutputMaker([](const media::AudioFormat& wanted, media::AudioSource& source) {
        sound = &source;
        return std::make_unique<Output>(wanted);
    });
    auto playback = media::MoviePlayback::Start(movie, 0, 0x100);
    media::SetAudioOutputMaker(nullptr);
    std::vector<int16_t> samples(4096);
    const auto giveUp = std::chrono::steady_clock::now() + kMaxWait;
    int64_t due = 0;
    for (int steps = 0; !playback->Drained() && steps < kMaxSteps;) {
        if (sound) {
            (void)sound->ReadAudio(samples);
        }
        // The clock moves only while there is something to show, so slow decoding drops
        // nothing; a decoder that never gets there runs into the bound.
        if (playback->WaitingFrames() == 0) {
            if (std::chrono::steady_clock::now() > giveUp) {
                break;
            }
            std::this_thread::yield();
            continue;
        }
        if (playback->TakeFrameDue(due)) {
            (void)playback->DrawCurrentFrame(port.pixels.data(), port.RowBytes(), port.width,
                                             port.height);
        }
        due += 40000;
        ++steps;
    }
    playback.reset();
    sound = nullptr;
}

// Small and slow, so each input costs little; the input's size picks the codec and container,
// so a finding replays alike.
void Export(const uint8_t* data, size_t size) {
    static const zr::fuzz::ScratchFile source("zr-fuzz-movie-");
    static const zr::fuzz::ScratchFile output("zr-fuzz-movie-out-");
    const size_t turn = size % 8;
    source.Write(data, size);
    media::MovieExportOptions options;
    constexpr media::ExportVideoCodec kCodecs[] = {
        media::ExportVideoCodec::Mjpeg, media::ExportVideoCodec::Raw, media::ExportVideoCodec::Png,
        media::ExportVideoCodec::H264};
    options.codec = kCodecs[turn % 4];
    options.container =
        (turn / 4) % 2 ? media::ExportContainer::Avi : media::ExportContainer::QuickTimeMovie;
    options.width = 32;
    options.height = 24;
    options.frameRate = 5;
    options.soundRate = 8000;
    int reports = 0;
    (void)media::ExportMovie(source.path(), output.path(), options, true,
                             [&](double) { return ++reports < kMaxExportReports; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto movie = media::AvMovie::OpenBytes({data, size});
    if (!movie) {
        return 0;
    }
    for (const auto& track : movie->Tracks()) {
        volatile size_t named = track.codecName.size() + size_t(track.sampleCount);
        (void)named;
    }
    media::StillImage frame;
    (void)movie->FrameAt(0, &frame);
    (void)movie->FrameAt(movie->DurationMicros() / 2, &frame);
    Port port(data[size - 1]);
    (void)movie->DrawArgbAt(movie->DurationMicros(), port.pixels.data(), port.RowBytes(),
                            port.width, port.height);
    std::vector<int16_t> sound;
    (void)movie->ReadSound(0, 4096, 0, 0, &sound);
    (void)movie->ReadSound(100, 4096, 11025, 1, &sound);
    PlayThrough(*movie, port);
    Export(data, size);
    return 0;
}
