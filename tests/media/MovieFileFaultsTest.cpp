// Movie and sound files of every container kind read while their file fails: reads failing with
// EIO from several points (an interposed read(2) and pread(2)), and another file renamed over the
// movie's path while it is open or playing. Every reader (opening, the sound read, the frame at a
// time, playing) either gives exactly what it gives of the intact file, which is what ffmpeg
// decodes of it, or says it failed. And lengths measured where the file states none are what the
// file holds (PCM in CAF, one AC-3 frame).

#include "MovieFiles.h"
#include "TakingDevice.h"

#include "platform/media/AvMovie.h"
#include "platform/media/MovieExport.h"
#include "platform/media/Movies.h"
#include "tests/support/FailingReads.h"
#include "tests/support/Joined.h"
#include "tests/support/MadeOnce.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/ThreadCount.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace zr::media_test {
namespace {

namespace fs = std::filesystem;
namespace media = zr::media;
using Arguments = std::vector<std::string>;

struct Fixture {
    const char* name;
    Arguments arguments; // ffmpeg's, after its inputs; the output is the file, or "-" for a pipe
    bool video = false;
    bool sound = false;
};

Arguments Pattern(double seconds, int rate = 10) {
    return {"-f", "lavfi", "-i",
            "testsrc=size=160x96:rate=" + std::to_string(rate) +
                ":duration=" + std::to_string(seconds)};
}

Arguments Tone(int rate, double seconds) {
    return {"-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=" + std::to_string(rate) +
                ":duration=" + std::to_string(seconds)};
}

constexpr auto& Join = zr::test::Joined<std::string>;

// One small file of each kind; the CAF files are written to a pipe, so their header states no
// length, and are larger than the window whose end a length is measured from.
const std::vector<Fixture>& Fixtures() {
    static const Arguments x264 = {"-c:v",    "libx264", "-pix_fmt",
                                   "yuv420p", "-preset", "ultrafast"};
    static const std::vector<Fixture> fixtures = {
        {"movie.mp4", Join({Pattern(1), Tone(44100, 1), x264, {"-c:a", "aac"}}), true, true},
        {"faststart.mp4",
         Join({Pattern(1),
               Tone(48000, 1),
               Tone(44100, 1),
               {"-map", "0:v", "-map", "1:a", "-map", "2:a"},
               x264,
               {"-c:a:0", "ac3", "-c:a:1", "aac", "-movflags", "+faststart"}}),
         true, true},
        {"movie.mkv", Join({Pattern(1), Tone(44100, 1), x264, {"-c:a", "aac"}}), true, true},
        {"movie.avi",
         Join({Pattern(1),
               Tone(22050, 1),
               {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-c:a", "pcm_s16le"}}),
         true, true},
        {"movie.webm",
         Join({Pattern(1),
               Tone(48000, 1),
               {"-c:v", "libvpx", "-deadline", "realtime", "-c:a", "libopus"}}),
         true, true},
        {"movie.ts", Join({Pattern(1), Tone(44100, 1), {"-c:v", "mpeg2video", "-c:a", "mp2"}}),
         true, true},
        {"movie.mpg",
         Join({Pattern(1), Tone(44100, 1), {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}}),
         true, true},
        {"sound.ogg", Join({Tone(44100, 2), {"-c:a", "libvorbis"}}), false, true},
        {"sound.aac", Join({Tone(44100, 2), {"-c:a", "aac", "-f", "adts"}}), false, true},
        {"sound.flac", Join({Tone(44100, 2), {"-c:a", "flac"}}), false, true},
        {"sound.wav", Join({Tone(22050, 2), {"-c:a", "pcm_s16le"}}), false, true},
        {"sound.mp3", Join({Tone(44100, 2), {"-c:a", "libmp3lame"}}), false, true},
        {"raw.h264", Join({Pattern(1), x264, {"-f", "h264"}}), true, false},
        {"raw.hevc",
         Join({Pattern(1),
               {"-c:v", "libx265", "-pix_fmt", "yuv420p", "-x265-params", "log-level=error", "-f",
                "hevc"}}),
         true, false},
        {"raw.m1v", Join({Pattern(1, 25), {"-c:v", "mpeg1video", "-f", "mpeg1video"}}), true,
         false},
        {"movie.ivf", Join({Pattern(1), {"-c:v", "libvpx", "-deadline", "realtime"}}), true, false},
        {"s16.caf", Join({Tone(44100, 4), {"-c:a", "pcm_s16le", "-f", "caf", "-"}}), false, true},
        {"f32.caf", Join({Tone(44100, 2), {"-c:a", "pcm_f32le", "-f", "caf", "-"}}), false, true},
        {"one.ac3", Join({Tone(48000, 0.02), {"-c:a", "ac3"}}), false, true},
    };
    return fixtures;
}

std::string Key() {
    std::string all;
    for (const Fixture& fixture : Fixtures()) {
        all += fixture.name;
        for (const std::string& argument : fixture.arguments) {
            all += " " + argument;
        }
        all += "\n";
    }
    return std::to_string(std::hash<std::string>{}(all));
}

bool Make(const Fixture& fixture, const fs::path& path) {
    Arguments arguments = fixture.arguments;
    if (arguments.back() != "-") {
        arguments.push_back(path.string());
        return test::runFfmpeg(arguments);
    }
    const std::string bytes = test::ffmpegOutput(arguments);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return !bytes.empty();
}

fs::path FixturePath(const std::string& name) {
    static const test::MadeFiles made = test::madeEach(
        "movie-file-faults", Key(), Fixtures(),
        [](const Fixture& f) { return std::string(f.name); },
        [](const fs::path& folder, const Fixture& f) { return Make(f, folder / f.name); });
    return made.folder / name;
}

// What the readers give of a movie.
struct Read {
    int64_t duration = 0;
    size_t tracks = 0;
    bool soundRead = false;
    std::vector<int16_t> samples; // the whole sound at its own rate and channels
    bool middleDrawn = false;
    bool lastDrawn = false;
    std::vector<uint8_t> middle; // the pictures at the middle and at the end
    std::vector<uint8_t> last;
    std::vector<int16_t> played; // the sound played to the end (of the intact file)
};

std::vector<uint8_t> Pixels(const media::StillImage& image) {
    return {image.pixels.get(), image.pixels.get() + image.Size()};
}

void ReadSoundAndPictures(media::AvMovie& movie, int64_t duration, Read* read,
                          bool pictures = true) {
    if (const media::MovieTrack* sound = movie.SoundTrack()) {
        const int64_t frames = duration * sound->timeScale / 1000000 + sound->timeScale;
        read->soundRead = movie.ReadSound(0, frames, 0, 0, &read->samples);
    }
    if (pictures && movie.VideoTrack()) {
        media::StillImage image;
        read->middleDrawn = movie.FrameAt(duration / 2, &image);
        read->middle = read->middleDrawn ? Pixels(image) : std::vector<uint8_t>{};
        read->lastDrawn = movie.FrameAt(duration - 1, &image);
        read->last = read->lastDrawn ? Pixels(image) : std::vector<uint8_t>{};
    }
}

// Opens the file and reads it; false when it does not open.
bool ReadMovie(const std::string& path, int64_t duration, Read* read, bool pictures = true) {
    const auto movie = media::AvMovie::OpenFile(path);
    if (!movie) {
        return false;
    }
    read->duration = movie->DurationMicros();
    read->tracks = movie->Tracks().size();
    ReadSoundAndPictures(*movie, duration ? duration : read->duration, read, pictures);
    return true;
}

// Sample frames of ffmpeg's decode of the file's sound at its own rate and channel count.
int64_t FfmpegSoundFrames(const std::string& path, int rate, int channels) {
    return int64_t(test::ffmpegOutput({"-i", path, "-vn", "-f", "s16le", "-ar",
                                       std::to_string(rate), "-ac", std::to_string(channels), "-"})
                       .size()) /
           (2 * channels);
}

// The failure is told, or what was read is what the intact file gives.
void ExpectWholeOrFailed(const Read& intact, const Read& read) {
    EXPECT_EQ(intact.duration, read.duration);
    EXPECT_EQ(intact.tracks, read.tracks);
    if (read.soundRead) {
        EXPECT_EQ(intact.samples.size(), read.samples.size());
        EXPECT_TRUE(intact.samples == read.samples);
    }
    if (read.middleDrawn) {
        EXPECT_TRUE(intact.middle == read.middle);
    }
    if (read.lastDrawn) {
        EXPECT_TRUE(intact.last == read.last);
    }
}

class MovieFileFaultsTest : public TakingDeviceTest {
protected:
    // Plays the movie until it stops, calling `atStep` with each step of the clock; the sound it
    // played, or none when it stopped for a fault (which must be that it could not read on).
    // Each step waits for the picture's worker to have a frame ready or to have given them all.
    std::vector<int16_t> Play(media::Movie& movie,
                              const std::function<void(int)>& atStep = nullptr) {
        device.taken.clear();
        const bool picture = movie.av && movie.av->VideoTrack();
        media::StartMovie(movie);
        // Far more steps than it needs: a loaded machine's workers fall behind the clock.
        const int steps = (int(int64_t(movie.duration) * 100 / movie.timeScale) * 4 + 400) * 10;
        for (int step = 0; step < steps && movie.playing; ++step) {
            if (atStep) {
                atStep(step);
            }
            if (picture) {
                (void)test::waitFor([&] {
                    return !movie.playback || movie.playback->WaitingFrames() > 0 ||
                           movie.playback->Drained();
                });
            }
            device.TakeAll();
            now += 10000;
            media::MoviesTask(movie);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(movie.playing);
        if (movie.playStop != media::MovieStop::None) {
            EXPECT_EQ(media::MovieStop::FileUnreadable, movie.playStop);
            return {};
        }
        EXPECT_EQ(movie.duration, movie.time);
        return device.taken;
    }

    // Played to its end, the movie stopped for a fault or gave what the intact file gives.
    void ExpectPlayedWholeOrFailed(media::Movie& movie, const Read& intact,
                                   const std::function<void(int)>& atStep = nullptr) {
        const std::vector<int16_t> played = Play(movie, atStep);
        if (movie.playStop == media::MovieStop::None) {
            EXPECT_EQ(intact.played.size(), played.size());
            EXPECT_TRUE(intact.played == played);
        }
    }

    // What the readers give of the intact file, checked against ffmpeg's decode of it.
    const Read& Intact(const Fixture& fixture) {
        static std::map<std::string, Read> reads;
        if (const auto found = reads.find(fixture.name); found != reads.end()) {
            return found->second;
        }
        SCOPED_TRACE(fixture.name);
        const std::string path = FixturePath(fixture.name).string();
        Read read;
        EXPECT_TRUE(ReadMovie(path, 0, &read));
        const auto movie = media::AvMovie::OpenFile(path);
        EXPECT_EQ(fixture.sound, movie && movie->SoundTrack());
        if (fixture.sound && movie && movie->SoundTrack()) {
            const media::MovieTrack& sound = *movie->SoundTrack();
            EXPECT_TRUE(read.soundRead);
            EXPECT_EQ(FfmpegSoundFrames(path, sound.timeScale, sound.sound.numChannels),
                      int64_t(read.samples.size()) / sound.sound.numChannels);
        }
        EXPECT_EQ(fixture.video, read.lastDrawn && read.middleDrawn);
        if (auto playing = media::NewMovieFromFile(path)) {
            read.played = Play(*playing);
            EXPECT_EQ(media::MovieStop::None, playing->playStop);
            EXPECT_EQ(fixture.sound, !read.played.empty());
        }
        return reads[fixture.name] = std::move(read);
    }
};

// Reads fail from a point near the start (the header), two between and one near the end (an
// index or the last packets a length is measured from): the movie does not open, or it opens
// whole and its sound read and playing give all of it or fail. An MP4 whose reads fail while its
// streams are probed is refused rather than opened with a track missing, and a file whose reads
// fail from its middle does not export. (The frame at a time after a read error is the still
// reader's own matter.)
TEST_F(MovieFileFaultsTest, ReadErrorsFailOrLoseNothing) {
    test::TempDir folder("read-errors");
    const std::size_t threads = test::threadCount();
    for (const Fixture& fixture : Fixtures()) {
        const std::string path = FixturePath(fixture.name).string();
        const Read& intact = Intact(fixture);
        const int64_t size = int64_t(fs::file_size(path));
        for (const double from : {0.02, 0.1, 0.5, 0.98}) {
            SCOPED_TRACE(std::string(fixture.name) + " failing from " + std::to_string(from));
            const test::FailingReads failing(path, int64_t(double(size) * from));
            Read read;
            if (ReadMovie(path, intact.duration, &read, false)) {
                ExpectWholeOrFailed(intact, read);
            }
            if (from == 0.1 || from == 0.5) {
                if (auto movie = media::NewMovieFromFile(path)) {
                    ExpectPlayedWholeOrFailed(*movie, intact);
                }
            }
            // Half of every file is yet to be read: its export cannot go through.
            if (from == 0.5) {
                const fs::path out = folder.path() / "export.mov";
                EXPECT_NE(media::ExportStatus::Done,
                          media::ExportMovie(path, out.string(), media::MovieExportOptions{}, false,
                                             nullptr));
                EXPECT_FALSE(fs::exists(out));
            }
            EXPECT_TRUE(test::threadsBackTo(threads)) << "a thread outlived the read that failed";
        }
    }
}

// A file renamed over the movie's path, before its sound is read and while it plays: the movie
// reads the file it opened, to its end.
TEST_F(MovieFileFaultsTest, AFileRenamedOverTheMovieIsNotRead) {
    test::TempDir folder("renamed-over");
    for (const Fixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.name);
        const Read& intact = Intact(fixture);
        const fs::path path = folder.path() / fixture.name;
        const fs::path other = folder.path() / "other";
        const auto renameOver = [&] {
            const std::string stranger =
                fixture.name == std::string("sound.ogg") ? "movie.mp4" : "sound.ogg";
            fs::copy_file(FixturePath(stranger), other, fs::copy_options::overwrite_existing);
            fs::rename(other, path);
        };
        fs::copy_file(FixturePath(fixture.name), path, fs::copy_options::overwrite_existing);
        auto movie = media::NewMovieFromFile(path.string());
        ASSERT_TRUE(movie);
        renameOver();
        Read read;
        read.duration = movie->av->DurationMicros();
        read.tracks = movie->av->Tracks().size();
        ReadSoundAndPictures(*movie->av, intact.duration, &read);
        EXPECT_EQ(fixture.sound, read.soundRead);
        EXPECT_EQ(fixture.video, read.lastDrawn);
        ExpectWholeOrFailed(intact, read);
        movie.reset();

        fs::copy_file(FixturePath(fixture.name), path, fs::copy_options::overwrite_existing);
        auto playing = media::NewMovieFromFile(path.string());
        ASSERT_TRUE(playing);
        ExpectPlayedWholeOrFailed(*playing, intact, [&](int step) {
            if (step == 5) {
                renameOver();
            }
        });
        EXPECT_EQ(media::MovieStop::None, playing->playStop);
    }
}

// Where the file states no length, the length measured is what it holds, as ffmpeg decodes it:
// PCM in CAF larger than the end a length is measured from (whose time stamps start again after
// a byte seek), a raw AC-3 file of one frame.
TEST_F(MovieFileFaultsTest, MeasuredLengthsAreWhatTheFileHolds) {
    for (const char* name : {"s16.caf", "f32.caf", "one.ac3"}) {
        SCOPED_TRACE(name);
        const std::string path = FixturePath(name).string();
        const auto movie = media::AvMovie::OpenFile(path);
        ASSERT_TRUE(movie);
        const media::MovieTrack* sound = movie->SoundTrack();
        ASSERT_TRUE(sound);
        const int rate = sound->timeScale;
        const int64_t frames = FfmpegSoundFrames(path, rate, sound->sound.numChannels);
        ASSERT_GT(frames, 0);
        EXPECT_NEAR(double(frames) * 1e6 / rate, double(movie->DurationMicros()), 1000);
    }
}

} // namespace
} // namespace zr::media_test
