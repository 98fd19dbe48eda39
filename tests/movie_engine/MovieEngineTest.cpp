// The movie engine in process, through the table of factories and the interfaces the programs
// hold, and the check a program makes of a module's table before it calls through it.

#include "platform/media/MovieEngineTable.h"
#include "platform/system/OwnModules.h"
#include "tests/support/CaseName.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zr::media_test {
namespace {

namespace media = zr::media;

// The 64 by 48 size must match the size the test source is generated at in SetUpTestSuite, since
// the tests compare decoded and exported sizes against these two constants.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

class InProcessEngine : public ::testing::Test {
protected:
    // Builds one movie that every test in the suite shares: one second of test pattern at 10
    // frames a second as MJPEG, with a 440 Hz sine as 16-bit PCM at 22050 Hz. The frame count,
    // duration and sound rate checked later all come from these arguments.
    static void SetUpTestSuite() {
        folder_ = new test::TempDir("movie_engine");
        movie_ = (folder_->path() / "tone.mov").string();
        ASSERT_TRUE(
            test::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-f",
                             "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=1",
                             "-c:v", "mjpeg", "-c:a", "pcm_s16le", movie_}));
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    // The engine linked in never reaches for the module, which would run the program's side of
    // the seam instead of its own.
    void TearDown() override {
        // Reads the process's own memory map as one string, so any mapping of the engine module by
        // name would show up in it.
        std::ifstream maps("/proc/self/maps");
        const std::string mapped{std::istreambuf_iterator<char>(maps), {}};
        EXPECT_EQ(mapped.find(platform::kMovieEngineModule), std::string::npos);
    }

    // Every fixture test goes through this table returned by FfmpegEngineTable rather than calling
    // the engine directly, as a program would.
    const media::MovieEngineTable& engine = media::FfmpegEngineTable();
    static test::TempDir* folder_;
    static std::string movie_;
};

test::TempDir* InProcessEngine::folder_ = nullptr;
std::string InProcessEngine::movie_;

TEST_F(InProcessEngine, ItsOwnTablePassesTheProgramsCheck) {
    // An empty string from MovieEngineTableFault means the table was accepted.
    EXPECT_EQ("", media::MovieEngineTableFault(&engine));
}

TEST_F(InProcessEngine, OpensDescribesAndDecodesAFile) {
    std::unique_ptr<media::AvMovie> movie = engine.openFile(movie_);
    ASSERT_TRUE(movie);
    EXPECT_EQ(2u, movie->Tracks().size());
    EXPECT_EQ(kWidth, movie->Width());
    EXPECT_EQ(kHeight, movie->Height());
    EXPECT_EQ(0, movie->Quarters());
    // One second is 1,000,000 microseconds, allowing 50,000 either way for how the container
    // rounds the streams' ends.
    EXPECT_NEAR(1000000, movie->DurationMicros(), 50000);
    ASSERT_TRUE(movie->VideoTrack());
    EXPECT_EQ(media::kVideoMedia, movie->VideoTrack()->handlerType);
    ASSERT_TRUE(movie->SoundTrack());
    EXPECT_EQ(22050, movie->SoundTrack()->timeScale);

    media::StillImage frame;
    ASSERT_TRUE(movie->FrameAt(500000, &frame));
    EXPECT_EQ(kWidth, frame.width);
    EXPECT_EQ(kHeight, frame.height);
    // A 64 by 48 picture at 4 bytes a pixel needs 12,288 bytes, and each row is 256 bytes, the
    // stride passed below.
    std::vector<uint8_t> argb(size_t(kWidth) * kHeight * 4);
    ASSERT_TRUE(movie->DrawArgbAt(500000, argb.data(), kWidth * 4, kWidth, kHeight));
    EXPECT_EQ(0xFF, argb[0]);
    std::vector<int16_t> samples;
    // The sample vector is expected to hold exactly 1000 samples for these arguments.
    ASSERT_TRUE(movie->ReadSound(0, 1000, 22050, 1, &samples));
    EXPECT_EQ(1000u, samples.size());
}

TEST_F(InProcessEngine, OpensBytesAndRefusesWhatIsNoMovie) {
    std::ifstream in(movie_, std::ios::binary);
    // Loads the whole file into memory, so openBytes is tried on the same movie that openFile
    // opens.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::unique_ptr<media::AvMovie> movie = engine.openBytes(bytes);
    ASSERT_TRUE(movie);
    EXPECT_EQ(kWidth, movie->Width());
    // 4096 bytes of 'x' match no container, so openBytes must return null rather than a movie.
    const std::vector<uint8_t> text(4096, 'x');
    EXPECT_FALSE(engine.openBytes(text));
    EXPECT_FALSE(engine.openFile((folder_->path() / "missing.mov").string()));
    EXPECT_NE(std::string(engine.demuxerNames()).find("mov"), std::string::npos);
}

TEST_F(InProcessEngine, PlaysEveryFrameToTheEnd) {
    std::unique_ptr<media::AvMovie> movie = engine.openFile(movie_);
    ASSERT_TRUE(movie);
    // No sound device is registered: the movie plays by the silent clock.
    std::unique_ptr<media::MoviePlayback> playback = engine.startPlayback(*movie, 0, 0x100);
    ASSERT_TRUE(playback);
    // No frame is current until TakeFrameDue has taken one.
    EXPECT_FALSE(playback->CurrentFrame());
    std::vector<int64_t> shown;
    std::vector<uint8_t> argb(size_t(kWidth) * kHeight * 4);
    ASSERT_TRUE(test::waitFor([&] {
        int64_t next = 0;
        // Asks for the stamp of the next waiting frame, then takes it as due at exactly that
        // stamp, so each pass of the poll shows at most one frame.
        if (playback->NextFrameMicros(&next) && playback->TakeFrameDue(next)) {
            shown.push_back(playback->CurrentFrame()->micros);
            EXPECT_TRUE(playback->DrawCurrentFrame(argb.data(), kWidth * 4, kWidth, kHeight));
        }
        return playback->Drained();
    }));
    // One second at 10 frames a second gives 10 frames.
    EXPECT_EQ(10u, shown.size());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(media::MovieStop::None, playback->Failure());
    int64_t clock = 0;
    EXPECT_FALSE(playback->SoundClock(&clock));

    // A seek after the movie has drained must refill the queue; 500,000 microseconds is the stamp
    // of the sixth frame at 10 a second, so the next frame lands on it exactly.
    playback->Seek(500000);
    EXPECT_TRUE(test::waitFor([&] { return playback->WaitingFrames() > 0; }));
    int64_t next = 0;
    ASSERT_TRUE(playback->NextFrameMicros(&next));
    EXPECT_EQ(500000, next);
}

// A movie of the program's own making, not the engine's.
class StandInMovie final : public media::AvMovie {
public:
    // Each method returns an empty or failing value, so nothing about this movie comes from the
    // engine.
    const std::vector<media::MovieTrack>& Tracks() const override { return tracks_; }
    int64_t DurationMicros() const override { return 0; }
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    int Quarters() const override { return 0; }
    const media::MovieTrack* VideoTrack() const override { return nullptr; }
    const media::MovieTrack* SoundTrack() const override { return nullptr; }
    bool FrameAt(int64_t, media::StillImage*) override { return false; }
    bool DrawArgbAt(int64_t, uint8_t*, long, int, int) override { return false; }
    bool ReadSound(int64_t, int64_t, int, int, std::vector<int16_t>*) override { return false; }

private:
    std::vector<media::MovieTrack> tracks_;
};

TEST_F(InProcessEngine, PlaysOnlyMoviesItOpened) {
    StandInMovie standIn;
    // startPlayback must return null for a movie that its own openFile did not produce.
    EXPECT_FALSE(engine.startPlayback(standIn, 0, 0x100));
}

TEST_F(InProcessEngine, Exports) {
    EXPECT_TRUE(engine.exportCodecAvailable(media::ExportVideoCodec::Mjpeg));
    media::MovieExportOptions options;
    EXPECT_TRUE(engine.exportOptionsValid(options));
    const std::string out = (folder_->path() / "out.avi").string();
    options.container = media::ExportContainer::Avi;
    int reports = 0;
    // The progress callback returns true on every report, and the test counts the reports to show
    // that the export gave at least one.
    EXPECT_EQ(media::ExportStatus::Done,
              engine.exportMovie(movie_, out, options, false, [&](double) {
                  ++reports;
                  return true;
              }));
    EXPECT_GT(reports, 0);
    // Reopening the output through the same engine shows that the export wrote a movie it can read
    // back, at the source's width.
    std::unique_ptr<media::AvMovie> exported = engine.openFile(out);
    ASSERT_TRUE(exported);
    EXPECT_EQ(kWidth, exported->Width());

    // A 12-bit sound depth makes the options invalid. exportMovie must then return BadOptions even
    // when it is given a null progress callback.
    options.soundBits = 12;
    EXPECT_FALSE(engine.exportOptionsValid(options));
    EXPECT_EQ(media::ExportStatus::BadOptions,
              engine.exportMovie(movie_, out, options, true, nullptr));
}

// What a program makes of a module's table, by how it differs from the program's own.
struct TableCase {
    const char* name;
    // Alters a copy of the engine's own table to make the case.
    void (*change)(media::MovieEngineTable* table);
    // The text is matched as a substring of the fault message, not as the whole message.
    const char* fault; // a part of the refusal; null when the table is taken
};

const TableCase kTableCases[] = {
    {"Same", [](media::MovieEngineTable*) {}, nullptr},
    {"OlderVersion", [](media::MovieEngineTable* t) { t->version -= 1; }, "is version"},
    {"NewerVersion", [](media::MovieEngineTable* t) { t->version += 1; }, "is version"},
    {"Shorter",
     [](media::MovieEngineTable* t) { t->size = offsetof(media::MovieEngineTable, exportMovie); },
     "has a table of"},
    // A later module's table may have grown; the program calls only what it knows.
    {"Longer", [](media::MovieEngineTable* t) { t->size += 8; }, nullptr},
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const TableCase& c, std::ostream* out) {
    *out << c.name;
}

class TableCheck : public ::testing::TestWithParam<TableCase> {};

TEST_P(TableCheck, RefusesOnlyATableOfAnotherVersionOrShorterThanItsOwn) {
    // A copy, so a case's change never touches the table the engine hands out.
    media::MovieEngineTable table = media::FfmpegEngineTable();
    GetParam().change(&table);
    const std::string fault = media::MovieEngineTableFault(&table);
    if (!GetParam().fault) {
        EXPECT_EQ("", fault);
        return;
    }
    // The full fault text is printed on failure, to show what was refused in place of the expected
    // reason.
    EXPECT_NE(fault.find(GetParam().fault), std::string::npos) << fault;
}

INSTANTIATE_TEST_SUITE_P(Tables, TableCheck, ::testing::ValuesIn(kTableCases), test::CaseNamer{});

TEST(NoTableCheck, RefusesAModuleThatGaveNoTable) {
    // A module that gives no table at all must get a nonempty refusal.
    EXPECT_NE("", media::MovieEngineTableFault(nullptr));
}

} // namespace
} // namespace zr::media_test
