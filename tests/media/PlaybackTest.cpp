// Playing movies by the silent clock, driven here by a clock the test moves.

#include "MovieFiles.h"

#include "media/ZR_Movie.h"
#include "tests/support/MediaTools.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

namespace zr::media_test {
namespace {

int64_t now = 0;

class PlaybackTest : public ::testing::Test {
protected:
    PlaybackTest() {
        now = 5000000;
        zr::media::SetMovieClockSourceForTesting([] { return now; });
    }
    ~PlaybackTest() override { zr::media::SetMovieClockSourceForTesting(nullptr); }
};

TEST_F(PlaybackTest, AMoviePlaysToItsEndByTheClock) {
    MovieFiles();
    const std::string path = MoviePath("h264_aac.mp4");
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(path.c_str()));
    ASSERT_EQ(1200, movie.GetDuration());
    ASSERT_TRUE(movie.Start(true));
    EXPECT_TRUE(movie.IsPlaying());
    EXPECT_EQ(0, movie.GetTime());
    now += 1000000;
    EXPECT_FALSE(movie.IsDone());
    EXPECT_EQ(600, movie.GetTime());
    // The frame drawn is the one showing at the clock's time.
    CZR_Image image;
    ASSERT_TRUE(movie.GetFrameImage(movie.GetTime(), &image, nullptr, 24));
    const std::string expected =
        test::ffmpegOutput({"-i", path, "-vf", "select=eq(n\\,25)", "-frames:v", "1", "-f",
                            "rawvideo", "-pix_fmt", "rgb24", "-"});
    ASSERT_EQ(expected.size(), size_t(image.size));
    int largest = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        largest = std::max(largest, std::abs(int(uint8_t(expected[i])) - int(image.pixels[i])));
    }
    EXPECT_LE(largest, 3);
    now += 999999;
    EXPECT_FALSE(movie.IsDone());
    now += 1;
    EXPECT_TRUE(movie.IsDone());
    // Playing ends once the first picture was taken, which the workers decode in real time: on a
    // loaded machine later than the test's clock reaches the end.
    EXPECT_TRUE(zr::test::waitFor([&] { return movie.IsDone() && !movie.IsPlaying(); }));
    now += 5000000;
    EXPECT_EQ(1200, movie.GetTime());
}

TEST_F(PlaybackTest, SeekingWhilePlayingPlaysOnFromThereAndStoppingHoldsTheTime) {
    MovieFiles();
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(MoviePath("tone.wav").c_str()));
    ASSERT_TRUE(movie.Start(false));
    now += 250000;
    movie.SetTime(300);
    now += 500000;
    EXPECT_EQ(600, movie.GetTime());
    movie.Stop();
    now += 500000;
    EXPECT_EQ(600, movie.GetTime());
    EXPECT_FALSE(movie.IsDone());
    ASSERT_TRUE(movie.Start(false));
    now += 100000;
    EXPECT_EQ(660, movie.GetTime());
    ASSERT_TRUE(movie.Start(true));
    EXPECT_EQ(0, movie.GetTime());
}

TEST_F(PlaybackTest, AStillIsDoneAtOnceAndAnEmptyWrapperNeverStarts) {
    CZR_Movie empty;
    EXPECT_FALSE(empty.Start(true));
    EXPECT_FALSE(empty.IsDone());
    EXPECT_FALSE(empty.IsPlaying());
    MovieFiles();
    CZR_Movie movie;
    ASSERT_TRUE(movie.OpenFile(MoviePath("video_only.mkv").c_str()));
    movie.SetTime(movie.GetDuration());
    ASSERT_TRUE(movie.Start(false));
    EXPECT_TRUE(movie.IsDone());
}

} // namespace
} // namespace zr::media_test
