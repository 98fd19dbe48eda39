// Movie and sound files, in memory or as a file that is cut short or fails to read before it is
// opened, at the first read of the cut point, once open or after the first reads, whose stated
// lengths may be stated otherwise, and that is written over in place (by other bytes, or its own
// again) at a moment the input picks (FuzzMovieInput.h): opening, describing, a frame and a
// stretch of sound, the whole file played through the decoder thread (picture and sound) to its
// end, each frame drawn into a port of the size the input's leading bytes pick (extreme ones among
// them), and the same file exported. Playing and exporting are bounded in frames and time,
// whatever the file claims. A sound read started again on a file written over with other bytes
// never answers that it read.

#include "FuzzMovieInput.h"
#include "platform/media/AvMovie.h"
#include "platform/media/MovieExport.h"
#include "platform/media/MoviePlayback.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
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
    int width;
    int height;
    std::vector<uint8_t> pixels;

    Port(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4) {}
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

// Small and slow, so each input costs little; the file's size picks the codec and container,
// so a finding replays alike.
void Export(const zr::fuzz::MovieInput& input) {
    const size_t turn = input.file.size() % 8;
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
    (void)zr::fuzz::ExportChecked(input, options, kMaxExportReports);
}

std::unique_ptr<media::AvMovie> Open(const zr::fuzz::MovieInput& input,
                                     const zr::fuzz::ScratchFile& file,
                                     zr::fuzz::FileFault& fault) {
    if (input.reading == zr::fuzz::Reading::Bytes) {
        return media::AvMovie::OpenBytes(input.Opened());
    }
    zr::fuzz::WriteAged(file, input);
    fault.BeforeOpen();
    return media::AvMovie::OpenFile(file.path());
}

// Sound is never more than was asked for.
void ReadSound(media::AvMovie& movie, int64_t first, int64_t count, int rate, int channels) {
    std::vector<int16_t> out;
    const int most = channels > 0 ? channels : media::kMaxSoundChannels;
    if (movie.ReadSound(first, count, rate, channels, &out) && out.size() > size_t(count * most)) {
        std::abort();
    }
}

// Writes the file over at the moment the input picks; from then on a sound read started again
// (at a rate none read at before) opens a file that is not the movie's, and fails, where other
// bytes were written (its own bytes written back whole are the file it was).
void ChangeAt(zr::fuzz::Moment moment, const zr::fuzz::MovieInput& input,
              zr::fuzz::FileFault& fault, media::AvMovie& movie) {
    if (input.reading == zr::fuzz::Reading::Bytes || input.moment != moment) {
        return;
    }
    fault.Change();
    const media::MovieTrack* track = movie.SoundTrack();
    const int rate = track && track->timeScale == 12347 ? 12348 : 12347;
    std::vector<int16_t> out;
    if (fault.Changed() && input.afterwards == zr::fuzz::Afterwards::Rewritten &&
        movie.ReadSound(0, 256, rate, 2, &out)) {
        std::abort();
    }
}

// Every reader of the movie, its file failing and written over as the input says once it is open.
void ReadMovie(const zr::fuzz::MovieInput& input) {
    static const zr::fuzz::ScratchFile file("zr-fuzz-movie-");
    zr::fuzz::FileFault fault(file.path(), input);
    auto movie = Open(input, file, fault);
    if (!movie) {
        return;
    }
    // Late, the still reader and the sound read have begun before the fault, and go on after.
    media::StillImage frame;
    if (input.late) {
        (void)movie->FrameAt(0, &frame);
        ReadSound(*movie, 0, 1024, 0, 0);
    }
    fault.Strike();
    for (const auto& track : movie->Tracks()) {
        volatile size_t named = track.codecName.size() + size_t(track.sampleCount);
        (void)named;
    }
    ChangeAt(zr::fuzz::Moment::BeforeFrames, input, fault, *movie);
    (void)movie->FrameAt(input.late ? 40000 : 0, &frame);
    (void)movie->FrameAt(movie->DurationMicros() / 2, &frame);
    Port port(input.width, input.height);
    (void)movie->DrawArgbAt(movie->DurationMicros(), port.pixels.data(), port.RowBytes(),
                            port.width, port.height);
    ChangeAt(zr::fuzz::Moment::BeforeSound, input, fault, *movie);
    ReadSound(*movie, input.late ? 1024 : 0, 4096, 0, 0);
    ReadSound(*movie, 100, 4096, 11025, 1);
    ChangeAt(zr::fuzz::Moment::BeforePlaying, input, fault, *movie);
    PlayThrough(*movie, port);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = zr::fuzz::ReadMovieInput(data, size, 1L << 18);
    if (!input) {
        return 0;
    }
    ReadMovie(*input);
    Export(*input);
    return 0;
}
