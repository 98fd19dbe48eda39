/*
 * Runs each of the engine's readers over one file and records in a ReaderRun what it gave and how
 * it ended. Calls that may block inside the engine are wrapped in Bounded, which arms a
 * process-wide watchdog thread that aborts the process once its deadline passes; the player and
 * export check the bound themselves and mark the run hung instead. The player is given
 * GreedyOutput, which drains its sound on its own thread into a vector. Thread counts taken before
 * and after a reader tell whether it left threads running, and SilentRuns scans interleaved
 * samples for stretches where every channel is zero.
 */
#include "RealFileReaders.h"

#include "RealFiles.h"

#include "platform/media/AudioOutput.h"
#include "platform/media/MovieExport.h"
#include "platform/media/MoviePlayback.h"
#include "tests/support/ThreadCount.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace zr::media_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// How long any one reader may take over one file of under 400 KB before it counts as stuck:
// far past what the slowest takes on a loaded processor under the sanitizers.
constexpr auto kReaderBound = std::chrono::seconds(120);

// Sound is read in slices of this many sample frames until a slice comes back short.
constexpr int64_t kSoundSlice = 1 << 18;

// A reader that calls into the engine and never comes back cannot be stopped from the test: the
// process says which it was and ends, rather than waiting for the run's own limit.
class Watchdog {
public:
    // Built on first use; its thread starts in the constructor and runs until static destruction.
    static Watchdog& Get() {
        static Watchdog watchdog;
        return watchdog;
    }
    // Only one bound is held at a time: arming again replaces the description and restarts the
    // deadline, and the notify makes Watch recompute its wait from the new deadline.
    void Arm(std::string what) {
        std::lock_guard lock(mutex_);
        what_ = std::move(what);
        deadline_ = Clock::now() + kReaderBound;
        wake_.notify_all();
    }
    // The description stays, but a deadline of max means Watch never fires until the next Arm.
    void Disarm() {
        std::lock_guard lock(mutex_);
        deadline_ = Clock::time_point::max();
    }
    // done_ is set under the lock so Watch sees it on its next check, then the thread is joined.
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    // thread_ is the last member, so the mutex, condition, deadline and done_ exist before Watch
    // runs on the new thread.
    Watchdog() : thread_([this] { Watch(); }) {}
    void Watch() {
        std::unique_lock lock(mutex_);
        while (!done_) {
            if (Clock::now() >= deadline_) {
                std::fprintf(stderr, "stuck past %llds: %s\n",
                             static_cast<long long>(kReaderBound.count()), what_.c_str());
                std::abort();
            }
            // Waits at most one second at a time, and wakes earlier on Arm or destruction.
            wake_.wait_until(lock, std::min(deadline_, Clock::now() + std::chrono::seconds(1)));
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::string what_;
    Clock::time_point deadline_ = Clock::time_point::max();
    bool done_ = false;
    std::thread thread_;
};

// Arms the watchdog for one call into the engine.
class Bounded {
public:
    // Disarming in the destructor ends the bound on every way out of the scope, exceptions
    // included.
    explicit Bounded(std::string what) { Watchdog::Get().Arm(std::move(what)); }
    ~Bounded() { Watchdog::Get().Disarm(); }
    Bounded(const Bounded&) = delete;
    Bounded& operator=(const Bounded&) = delete;
};

std::string Describe(const media::AvMovie& movie) {
    return "of a movie of " + std::to_string(movie.DurationMicros()) + " us";
}

// A sound device that takes every sample on its own thread as soon as the player has it.
class GreedyOutput : public media::AudioOutput {
public:
    // thread_ is declared last, so format_, source_ and taken_ are set before Take starts reading.
    GreedyOutput(const media::AudioFormat& format, media::AudioSource& source,
                 std::vector<int16_t>* taken)
        : format_(format), source_(source), taken_(taken), thread_([this] { Take(); }) {}
    // Take finishes its current read and append before the output goes, so taken is complete once
    // this returns.
    ~GreedyOutput() override {
        stop_ = true;
        thread_.join();
    }
    media::AudioFormat Format() const override { return format_; }
    // Frames taken over the rate: 22050 frames at 44100 Hz give 500000 us; a rate of 0 is treated
    // as 1.
    int64_t PlayedMicros() const override {
        return frames_.load() * 1000000 / std::max(format_.rate, 1);
    }
    bool Failed() const override { return false; }

private:
    void Take() {
        std::vector<int16_t> buffer(size_t(4096) * size_t(std::max(format_.channels, 1)));
        while (!stop_) {
            // got counts interleaved samples, not frames; frames_ divides by the channel count
            // below.
            const size_t got = source_.ReadAudio(buffer);
            if (got == 0) {
                // Nothing ready yet: a short sleep keeps the loop from spinning.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            taken_->insert(taken_->end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(got));
            frames_ += int64_t(got) / std::max(format_.channels, 1);
        }
    }

    const media::AudioFormat format_;
    media::AudioSource& source_;
    std::vector<int16_t>* taken_; // read by the test only once this output is gone
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> frames_{0};
    std::thread thread_;
};

// None gives an empty name, which RunPlayer reads as no failure.
const char* StopName(media::MovieStop stop) {
    switch (stop) {
    case media::MovieStop::None:
        return "";
    case media::MovieStop::FileUnreadable:
        return "FileUnreadable";
    case media::MovieStop::PictureDamaged:
        return "PictureDamaged";
    case media::MovieStop::SoundDamaged:
        return "SoundDamaged";
    }
    return "?";
}

// Done gives an empty name; RunExport decides failure from the status itself.
const char* StatusName(media::ExportStatus status) {
    switch (status) {
    case media::ExportStatus::Done:
        return "";
    case media::ExportStatus::Cancelled:
        return "Cancelled";
    case media::ExportStatus::BadOptions:
        return "BadOptions";
    case media::ExportStatus::SourceUnreadable:
        return "SourceUnreadable";
    case media::ExportStatus::EncodeFailed:
        return "EncodeFailed";
    case media::ExportStatus::WriteFailed:
        return "WriteFailed";
    case media::ExportStatus::ReadFailed:
        return "ReadFailed";
    }
    return "?";
}

} // namespace

const char* ReaderName(Reader reader) {
    switch (reader) {
    case Reader::Open:
        return "open";
    case Reader::Sound:
        return "sound";
    case Reader::Frames:
        return "frames";
    case Reader::Player:
        return "player";
    case Reader::Export:
        return "export";
    }
    return "?";
}

// Creating the watchdog here starts its thread before the count, so it is not mistaken for a
// reader's thread left behind.
size_t ThreadsBeforeReading() {
    Watchdog::Get();
    return test::threadCount();
}

// The run counts as ran even when opening fails; a movie with no positive duration is failed but
// stays in *movie.
ReaderRun RunOpen(const std::string& path, std::unique_ptr<media::AvMovie>* movie) {
    ReaderRun run{.reader = Reader::Open, .ran = true};
    {
        Bounded bound("opening " + path);
        *movie = media::AvMovie::OpenFile(path);
    }
    run.failed = !*movie;
    if (run.failed) {
        run.reason = "not opened";
    } else if ((*movie)->DurationMicros() <= 0) {
        run.failed = true;
        run.reason = "no duration";
    }
    return run;
}

// Without a sound track the run stays not ran, with sampleFrames -1.
ReaderRun RunSoundRead(media::AvMovie& movie) {
    ReaderRun run{.reader = Reader::Sound};
    const media::MovieTrack* track = movie.SoundTrack();
    if (!track) {
        return run;
    }
    run.ran = true;
    run.rate = track->timeScale;
    run.channels = track->sound.numChannels;
    Bounded bound("reading the sound " + Describe(movie));
    std::vector<int16_t> slice;
    // For 600000 frames the reads start at 0, 262144 and 524288; the third gives 75712 frames,
    // short of a slice, and ends the loop. An exact multiple ends with a further read that gives
    // none.
    for (int64_t first = 0;; first += kSoundSlice) {
        const bool read = movie.ReadSound(first, kSoundSlice, 0, 0, &slice);
        // Appended before checking the result, so whatever a failing read gave is still counted.
        run.samples.insert(run.samples.end(), slice.begin(), slice.end());
        if (!read) {
            run.failed = true;
            run.reason = "could not read on";
            break;
        }
        // The slice holds interleaved samples, so it is compared with a slice's frames times the
        // channels.
        if (int64_t(slice.size()) < kSoundSlice * std::max(run.channels, 1)) {
            break;
        }
    }
    run.sampleFrames = int64_t(run.samples.size()) / std::max(run.channels, 1);
    return run;
}

ReaderRun RunFrames(media::AvMovie& movie, int64_t lostEndMicros) {
    ReaderRun run{.reader = Reader::Frames};
    if (!movie.VideoTrack()) {
        return run;
    }
    run.ran = true;
    run.pictures = 0;
    const int64_t duration = movie.DurationMicros();
    Bounded bound("reading frames " + Describe(movie));
    struct Time {
        int64_t micros;
        const char* where;
    };
    // The end is taken 1 ms before the duration, clamped to 0 for movies shorter than that.
    std::vector<Time> times = {
        {0, "start"}, {duration / 2, "middle"}, {std::max<int64_t>(0, duration - 1000), "end"}};
    // A cut file may measure shorter than it states: its own end can fall before the cut.
    if (lostEndMicros > 0) {
        times.push_back({std::max<int64_t>(0, lostEndMicros - 1000), "whole file's end"});
    }
    for (const auto& [micros, where] : times) {
        media::StillImage frame;
        // A frame counts only when the call succeeds and the picture has a size.
        if (movie.FrameAt(micros, &frame) && frame.width > 0 && frame.height > 0) {
            ++run.pictures;
        } else {
            run.failed = true;
            // Missed times gather into one reason, such as "no frame at the start, end".
            run.reason += (run.reason.empty() ? "no frame at the " : ", ") + std::string(where);
        }
    }
    return run;
}

ReaderRun RunPlayer(const media::AvMovie& movie) {
    ReaderRun run{.reader = Reader::Player, .ran = true};
    const media::MovieTrack* sound = movie.SoundTrack();
    std::vector<int16_t> taken;
    media::AudioFormat format;
    // The maker captures locals by reference; it is reset to null on both ways out so no later
    // player writes into them.
    media::SetAudioOutputMaker([&](const media::AudioFormat& wanted, media::AudioSource& source) {
        format = wanted;
        return std::make_unique<GreedyOutput>(wanted, source, &taken);
    });
    // Counted before Start, so threads the playback makes and leaves running show as left behind.
    const size_t threads = test::threadCount();
    auto playback = media::MoviePlayback::Start(movie, 0, 0x100);
    if (!playback) {
        media::SetAudioOutputMaker(nullptr);
        run.failed = true;
        run.reason = "not started";
        return run;
    }
    // -1 when the movie has no pictures to count.
    run.pictures = movie.VideoTrack() ? 0 : -1;
    const auto end = Clock::now() + kReaderBound;
    while (!playback->Drained()) {
        if (Clock::now() > end) {
            run.hung = true;
            break;
        }
        int64_t next = 0;
        // After a frame is taken the loop goes straight on, so frames are taken as fast as they
        // fall due.
        if (playback->NextFrameMicros(&next) && playback->TakeFrameDue(next)) {
            ++run.pictures;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The whole movie is due: a failure shows once all before it was taken.
    (void)playback->TakeFrameDue(INT64_MAX);
    run.reason = StopName(playback->Failure());
    run.failed = !run.reason.empty();
    // The playback is destroyed before the maker is reset and the threads are counted.
    playback.reset();
    media::SetAudioOutputMaker(nullptr);
    run.leftBehind = !test::threadsBackTo(threads);
    if (sound) {
        // At least one channel, so the division below never divides by zero.
        run.channels = std::max(format.channels, 1);
        run.rate = format.rate;
        run.sampleFrames = int64_t(taken.size()) / run.channels;
        run.samples = std::move(taken);
    }
    return run;
}

ReaderRun RunExport(const std::string& path, const fs::path& folder, int soundRate) {
    ReaderRun run{.reader = Reader::Export, .ran = true};
    media::MovieExportOptions options;
    // Pictures at a small size, uncoded, so the export costs little but the reading; each kept
    // at its source's time, and the sound at its own rate.
    options.codec = media::ExportVideoCodec::Raw;
    options.width = 16;
    options.height = 12;
    const fs::path out = folder / "export.mov";
    const size_t threads = test::threadCount();
    const auto end = Clock::now() + kReaderBound;
    // The progress callback returns false once the bound passes, which the export reports as
    // Cancelled and the run counts as hung.
    const media::ExportStatus status = media::ExportMovie(
        path, out.string(), options, false, [&](double) { return Clock::now() < end; });
    run.hung = status == media::ExportStatus::Cancelled;
    run.reason = StatusName(status);
    run.failed = status != media::ExportStatus::Done;
    run.leftBehind = !test::threadsBackTo(threads);
    std::error_code ec;
    size_t entries = 0;
    // The error code form stops counting when the folder cannot be read, instead of throwing.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        ++entries;
    }
    // A finished export is its one file; a failed one leaves none.
    run.leftBehind = run.leftBehind || entries != (run.failed ? 0u : 1u);
    if (!run.failed) {
        // The "?" makes each stream optional, so a sound-only or picture-only export is still
        // counted.
        const FfmpegCounts counts = FfmpegDecodes(out.string(), {"0:a?", "0:v?"});
        // Rescaled to the source's rate: a 384000 Hz source written at 192000 Hz holds 48000
        // frames for 0.25 s, counted as 48000 × 384000 / 192000 = 96000.
        run.sampleFrames = soundRate > 0 && counts.soundRate > 0
                               ? counts.sampleFrames * soundRate / counts.soundRate
                               : counts.sampleFrames;
        run.pictures = counts.pictures;
    }
    // Removed so the folder is empty again for the next export into it.
    fs::remove(out, ec);
    return run;
}

std::vector<SilentRun> SilentRuns(const std::vector<int16_t>& samples, int channels,
                                  int64_t shortest) {
    std::vector<SilentRun> runs;
    const size_t width = size_t(std::max(channels, 1));
    // A trailing partial frame is ignored.
    const int64_t frames = int64_t(samples.size() / width);
    int64_t start = -1;
    // frame == frames is never silent, so it closes a run that reaches the end.
    for (int64_t frame = 0; frame <= frames; ++frame) {
        bool silent = frame < frames;
        for (size_t c = 0; silent && c < width; ++c) {
            silent = samples[size_t(frame) * width + c] == 0;
        }
        if (silent && start < 0) {
            start = frame;
        } else if (!silent && start >= 0) {
            // Stereo {1,1, 0,0, 0,0, 0,0, 4,4} with shortest 3: frames 1 to 3 are silent, and at
            // frame 4 the run of 3 is kept as {1, 3}.
            if (frame - start >= shortest) {
                runs.push_back({start, frame - start});
            }
            start = -1;
        }
    }
    return runs;
}

} // namespace zr::media_test
