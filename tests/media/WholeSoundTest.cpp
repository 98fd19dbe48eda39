// Sound that must come out whole, played to its end on a fake device that takes every sample and
// exported, against ffmpeg's decode of the same file: AAC with many frames to an MPEG-TS packet,
// MP2 in a program stream, WavPack with tags after its last block; the sound track the player
// and the exporter take of two; and files whose reads fail with EIO partway (an interposed
// read(2)), which must stop playing and fail exports and sound reads, unless the failure lies
// after the sound.

#include "MovieFiles.h"
#include "TakingDevice.h"

#include "platform/media/MovieExport.h"
#include "platform/media/Movies.h"
#include "tests/support/FailingReads.h"
#include "tests/support/MediaTools.h"
#include "tests/support/MovieCorpus.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zr::media_test {
namespace {

namespace fs = std::filesystem;
namespace media = zr::media;
using media::ExportStatus;

class WholeSoundTest : public TakingDeviceTest {
protected:
    // Plays the file from its start until it stops; the silent clock moves 10 ms a step. Null
    // when it would not open or did not stop.
    std::unique_ptr<media::Movie> Play(const std::string& path) {
        auto movie = media::NewMovieFromFile(path);
        if (!movie) {
            ADD_FAILURE() << path << " does not open";
            return nullptr;
        }
        EXPECT_TRUE(PlayToEnd(*movie)) << path << " stood at " << movie->time;
        return movie;
    }

    // Steps the silent clock `stepMicros` at a time until the movie stops, each step once
    // `ready` holds of its playback (or it has none), so that the workers' pace does not matter.
    static void PlayPaced(media::Movie& movie, int64_t stepMicros,
                          const std::function<bool(const media::MoviePlayback&)>& ready) {
        for (int step = 0; movie.playing && step < 4000; ++step) {
            ASSERT_TRUE(test::waitFor([&] { return !movie.playback || ready(*movie.playback); }));
            now += stepMicros;
            media::MoviesTask(movie);
        }
    }
};

// Sample frames of ffmpeg's decode of the file's sound track `track` (ffmpeg's own choice when
// empty), at the rate and channel count given.
int64_t DecodedFrames(const std::string& path, int rate, int channels,
                      const std::string& track = {}) {
    std::vector<std::string> arguments = {"-i", path};
    if (!track.empty()) {
        arguments.insert(arguments.end(), {"-map", track});
    }
    arguments.insert(arguments.end(), {"-vn", "-f", "s16le", "-ar", std::to_string(rate), "-ac",
                                       std::to_string(channels), "-"});
    return int64_t(test::ffmpegOutput(arguments).size()) / (2 * channels);
}

struct ExportedSound {
    int rate = 0;
    int channels = 0;
    int64_t frames = 0;
};

// The exported file's sound as ffprobe and ffmpeg find it.
ExportedSound ProbeExportedSound(const std::string& path) {
    const auto entries = test::probeEntries(
        test::ffprobeOutput({"-of", "default=nw=1", "-select_streams", "a:0", "-show_entries",
                             "stream=sample_rate,channels", path}));
    ExportedSound sound;
    sound.rate = entries.count("sample_rate") ? std::stoi(entries.at("sample_rate")) : 0;
    sound.channels = entries.count("channels") ? std::stoi(entries.at("channels")) : 0;
    if (sound.rate > 0 && sound.channels > 0) {
        sound.frames = DecodedFrames(path, sound.rate, sound.channels);
    }
    return sound;
}

media::MovieExportOptions SoundOnly() {
    media::MovieExportOptions options;
    options.video = false;
    return options;
}

// Every sample the decoder gives is played and exported: none cut at a length measured from the
// time stamps (the last TS packet holds many AAC frames), none lost to a tag the demuxer reads as
// damage after the last block.
TEST_F(WholeSoundTest, EverySampleIsPlayedAndExported) {
    test::TempDir folder("whole-sound");
    std::vector<test::CorpusMovie> files = test::corpusMovies("sound-whole");
    const auto tagged = test::corpusMovies("tag-after");
    files.insert(files.end(), tagged.begin(), tagged.end());
    ASSERT_EQ(files.size(), 3u);
    for (const test::CorpusMovie& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = test::corpusMoviePath(file.name).string();
        const auto probed = Probe(path, "audio");
        const int rate = std::stoi(probed.at("sample_rate"));
        const int channels = std::stoi(probed.at("channels"));

        const auto movie = Play(path);
        ASSERT_TRUE(movie);
        EXPECT_EQ(media::MovieStop::None, movie->playStop);
        EXPECT_EQ(rate, device.format.rate);
        EXPECT_EQ(DecodedFrames(path, rate, device.format.channels), device.Frames());

        const std::string out = (folder.path() / (file.name + ".mov")).string();
        ASSERT_EQ(ExportStatus::Done, media::ExportMovie(path, out, SoundOnly(), false, nullptr));
        const ExportedSound exported = ProbeExportedSound(out);
        ASSERT_EQ(rate, exported.rate);
        EXPECT_EQ(DecodedFrames(path, rate, exported.channels), exported.frames);
        EXPECT_GT(exported.frames, int64_t(rate) * 2) << "of " << channels << " channels";
    }
}

// Of two sound tracks the player and the exporter take the same: the one marked default, else
// the first (AC-3 5.1 at 48 kHz, a second long, before AAC stereo at 44.1 kHz, two seconds).
TEST_F(WholeSoundTest, PlayerAndExporterTakeTheSameSoundTrack) {
    test::TempDir folder("two-sounds");
    const struct {
        const char* name;
        int rate;
        const char* track;
    } cases[] = {{"two-sounds.mkv", 48000, "0:a:0"}, {"two-sounds-second.mkv", 44100, "0:a:1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = test::corpusMoviePath(c.name).string();
        const int64_t want = DecodedFrames(path, c.rate, 2, c.track);
        ASSERT_GT(want, c.rate / 2);

        const auto movie = Play(path);
        ASSERT_TRUE(movie);
        EXPECT_EQ(c.rate, device.format.rate);
        EXPECT_NEAR(double(want), double(device.Frames()), c.rate * 0.05);

        const std::string out = (folder.path() / (std::string(c.name) + ".mov")).string();
        ASSERT_EQ(ExportStatus::Done, media::ExportMovie(path, out, SoundOnly(), false, nullptr));
        const ExportedSound exported = ProbeExportedSound(out);
        EXPECT_EQ(c.rate, exported.rate);
        EXPECT_NEAR(double(want), double(exported.frames), c.rate * 0.05);
    }
}

// A movie of twenty seconds with picture and sound whose moov box comes first, so it opens from
// its first bytes.
std::string TwentySeconds() {
    const std::string path = ScratchPath("twenty-seconds.mov");
    if (!fs::exists(path)) {
        EXPECT_TRUE(test::runFfmpeg(
            {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=20", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=44100:duration=20", "-c:v", "mjpeg", "-q:v", "8",
             "-c:a", "pcm_s16le", "-movflags", "+faststart", path}));
    }
    return path;
}

// A file that cannot be read past the middle stops playing there with its reason, and its
// export fails without leaving a file, picture and sound or sound alone.
TEST_F(WholeSoundTest, AReadErrorStopsPlayingAndFailsTheExport) {
    const std::string path = TwentySeconds();
    const int64_t size = int64_t(fs::file_size(path));
    test::TempDir folder("read-error");
    const test::FailingReads failing(path, size / 2);

    const auto movie = media::NewMovieFromFile(path);
    ASSERT_TRUE(movie);
    media::StartMovie(*movie);
    // Where playing stops is the clock's time once the streams met the failure, so each step
    // waits for a picture or for the streams to have given all they will: a clock that ran on
    // while the pictures decoded behind it would stop wherever it had come to.
    PlayPaced(*movie, 10000, [&](const media::MoviePlayback& playback) {
        device.TakeAll();
        return playback.WaitingFrames() > 0 || playback.Drained();
    });
    ASSERT_FALSE(movie->playing) << "stood at " << movie->time;
    // What the player had done when it stopped, to tell a stop of its own from the disk's.
    const int failedReads = test::FailingReads::Failures();
    const std::string when = "after " + std::to_string(failedReads) + " failed reads, " +
                             std::to_string(movie->framesTaken) + " pictures and " +
                             std::to_string(device.Frames()) + " sample frames";
    EXPECT_EQ(media::MovieStop::FileUnreadable, movie->playStop) << when;
    EXPECT_GT(failedReads, 0);
    EXPECT_GT(movie->time, movie->duration / 4) << when;
    EXPECT_LT(movie->time, movie->duration * 3 / 4) << when;
    // Where the sound read up to the failure ends, not a second past it.
    const int64_t soundMicros = device.Frames() * 1000000 / device.format.rate;
    const int64_t stopped = int64_t(movie->time) * 1000000 / movie->timeScale;
    EXPECT_NEAR(double(soundMicros), double(stopped), 100000) << when;
    std::vector<int16_t> samples;
    EXPECT_FALSE(movie->av->ReadSound(0, int64_t(44100) * 20, 0, 0, &samples));

    media::MovieExportOptions both;
    both.codec = media::ExportVideoCodec::Mjpeg;
    for (const auto& [name, options] : {std::pair{"both.mov", both}, {"sound.mov", SoundOnly()}}) {
        SCOPED_TRACE(name);
        const fs::path out = folder.path() / name;
        EXPECT_EQ(ExportStatus::ReadFailed,
                  media::ExportMovie(path, out.string(), options, false, nullptr));
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_GT(test::FailingReads::Failures(), 0);
}

// The sound, read ahead, meets a read error while the pictures wait far behind (none taken yet):
// they play on to where the file failed, each at its time, and only then does the movie stop
// with the reason, not where the pictures happened to be.
TEST_F(WholeSoundTest, PicturesPlayOnToWhereTheSoundMetAReadError) {
    const std::string path = TwentySeconds();
    const test::FailingReads failing(path, int64_t(fs::file_size(path)) / 2);
    const auto movie = media::NewMovieFromFile(path);
    ASSERT_TRUE(movie);
    media::StartMovie(*movie);
    int64_t clock = 0;
    ASSERT_TRUE(test::waitFor([&] {
        device.TakeAll();
        return !movie->playback->SoundClock(&clock);
    }));
    const int64_t soundMicros = device.Frames() * 1000000 / device.format.rate;
    ASSERT_GT(soundMicros, 5000000);
    ASSERT_LT(soundMicros, 15000000);
    EXPECT_EQ(0u, movie->framesTaken);

    // Every picture is taken at its own time: each step waits for the next or for the end.
    PlayPaced(*movie, 10000, [](const media::MoviePlayback& playback) {
        return playback.WaitingFrames() > 0 || playback.Drained();
    });
    ASSERT_FALSE(movie->playing);
    EXPECT_EQ(media::MovieStop::FileUnreadable, movie->playStop);
    const int64_t stopped = int64_t(movie->time) * 1000000 / movie->timeScale;
    EXPECT_NEAR(double(soundMicros), double(stopped), 100000);
    EXPECT_NEAR(double(stopped) / 40000, double(movie->framesTaken), 2);
}

// A picture-only movie whose last picture cannot be read, played in steps longer than a frame:
// the step that passes where the file failed passes the end too, and the movie still says why it
// stopped.
TEST_F(WholeSoundTest, AReadErrorInTheLastPictureIsToldAtTheEnd) {
    const std::string path = ScratchPath("two-seconds-pictures.mov");
    if (!fs::exists(path)) {
        ASSERT_TRUE(
            test::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-c:v",
                             "mjpeg", "-q:v", "8", "-movflags", "+faststart", path}));
    }
    const test::FailingReads failing(path, int64_t(fs::file_size(path)) - 100);
    const auto movie = media::NewMovieFromFile(path);
    ASSERT_TRUE(movie);
    media::StartMovie(*movie);
    // Each step once the worker has filled its queue or met the failure.
    PlayPaced(*movie, 100000, [](const media::MoviePlayback& playback) {
        return playback.WaitingFrames() == media::MoviePlayback::kQueueFrames ||
               playback.FailureMet() != media::MovieStop::None;
    });
    ASSERT_FALSE(movie->playing);
    EXPECT_EQ(media::MovieStop::FileUnreadable, movie->playStop);
    EXPECT_EQ(movie->duration, movie->time);
    EXPECT_GT(test::FailingReads::Failures(), 0);
}

// A read error after the last block (in the tags) loses nothing: playing ends normally with every
// sample and the export is whole.
TEST_F(WholeSoundTest, AReadErrorAfterTheSoundLosesNothing) {
    const std::string path = test::corpusMoviePath("tagged.wv").string();
    const int64_t size = int64_t(fs::file_size(path));
    test::TempDir folder("read-error-after");
    const test::FailingReads failing(path, size - 100);
    const int64_t want = DecodedFrames(path, 44100, 1);

    const auto movie = Play(path);
    ASSERT_TRUE(movie);
    EXPECT_EQ(media::MovieStop::None, movie->playStop);
    EXPECT_EQ(want, device.Frames());
    std::vector<int16_t> samples;
    EXPECT_TRUE(movie->av->ReadSound(0, want + 1000, 0, 0, &samples));
    EXPECT_EQ(want, int64_t(samples.size()));

    const std::string out = (folder.path() / "tagged.mov").string();
    ASSERT_EQ(ExportStatus::Done, media::ExportMovie(path, out, SoundOnly(), false, nullptr));
    EXPECT_EQ(want, ProbeExportedSound(out).frames);
    EXPECT_GT(test::FailingReads::Failures(), 0);
}

} // namespace
} // namespace zr::media_test
