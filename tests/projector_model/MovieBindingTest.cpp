#include "tests/projector_model/ModelTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using D = CZR_VistrobeData;
using zr::model_test::MakeSwf;
using zr::model_test::PathOf;

class MovieBinding : public testing::Test {
protected:
    CZR_Path Movie(const std::string& name, int32_t width, int32_t height, bool compressed) {
        const auto file = dir.path() / name;
        EXPECT_TRUE(zr::test::writeFile(file, MakeSwf(width, height, compressed)));
        return PathOf(file);
    }
    CZR_Path File(const std::string& name, const std::string& bytes) {
        const auto file = dir.path() / name;
        EXPECT_TRUE(zr::test::writeFile(file, bytes));
        return PathOf(file);
    }
    zr::test::TempDir dir;
};

TEST_F(MovieBinding, MovieOnFreshRecordSizesTheWindowAndCountsThree) {
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "CWS" : "FWS");
        D data(nullptr);
        const CZR_Path movie = Movie(compressed ? "c.swf" : "u.swf", 11000, 8000, compressed);
        D::ResetChangeCount();
        ASSERT_TRUE(data.SetSwf(movie));
        EXPECT_EQ(D::GetChangeCount(false), 3); // path, width, height
        EXPECT_EQ(data.swf.text, movie.text);
        EXPECT_EQ(data.native_width, 550);
        EXPECT_EQ(data.native_height, 400);
        EXPECT_EQ(data.window_width, 550);
        EXPECT_EQ(data.window_height, 400);

        D::ResetChangeCount();
        EXPECT_TRUE(data.SetSwf(movie));
        EXPECT_EQ(D::GetChangeCount(false), 0);
    }
}

TEST_F(MovieBinding, NativeSizeTruncatesTwipsToPixels) {
    D data(nullptr);
    ASSERT_TRUE(data.SetSwf(Movie("odd.swf", 1001, 39, false)));
    EXPECT_EQ(data.native_width, 50);
    EXPECT_EQ(data.native_height, 1);
}

TEST_F(MovieBinding, SameMovieAgainIsMeasuredAgainWithoutCounting) {
    D data(nullptr);
    const CZR_Path movie = Movie("m.swf", 2000, 2000, false);
    ASSERT_TRUE(data.SetSwf(movie));
    data.native_width = 1;
    data.SetWindowSize(D::kSizeCustom);
    D::ResetChangeCount();
    ASSERT_TRUE(data.SetSwf(movie));
    EXPECT_EQ(data.native_width, 100); // stored again even though the path did not change
    EXPECT_EQ(data.swf.text, movie.text);
    EXPECT_EQ(D::GetChangeCount(false), 0);
}

TEST_F(MovieBinding, CustomSizeModeKeepsTheWindowSize) {
    D data(nullptr);
    data.window_size = D::kSizeCustom;
    D::ResetChangeCount();
    ASSERT_TRUE(data.SetSwf(Movie("m.swf", 11000, 8000, true)));
    EXPECT_EQ(D::GetChangeCount(false), 1);
    EXPECT_EQ(data.native_width, 550);
    EXPECT_EQ(data.window_width, 320);
    EXPECT_EQ(data.window_height, 240);
}

TEST_F(MovieBinding, OtherMovieOfTheSameSizeCountsOnlyThePath) {
    D data(nullptr);
    ASSERT_TRUE(data.SetSwf(Movie("a.swf", 6000, 4000, false)));
    D::ResetChangeCount();
    ASSERT_TRUE(data.SetSwf(Movie("b.swf", 6000, 4000, true)));
    EXPECT_EQ(D::GetChangeCount(false), 1);
}

TEST_F(MovieBinding, FilesThatAreNoMovieChangeNothing) {
    const CZR_Path good = Movie("good.swf", 11000, 8000, false);
    const std::string intact = MakeSwf(4000, 3000, false);
    const std::vector<std::pair<std::string, CZR_Path>> cases = {
        {"text file", File("notes.txt", "Hello, this is text and no movie.\n")},
        {"empty file", File("empty.swf", "")},
        {"FWX signature", File("fwx.swf", "FWX" + intact.substr(3))},
        {"missing file", PathOf(dir.path() / "missing.swf")},
        {"folder", PathOf(dir.path())},
        {"empty path", CZR_Path("")},
    };
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        D data(nullptr);
        ASSERT_TRUE(data.SetSwf(good));
        D::ResetChangeCount();
        EXPECT_FALSE(data.SetSwf(path));
        EXPECT_EQ(D::GetChangeCount(false), 0);
        EXPECT_EQ(data.swf.text, good.text);
        EXPECT_EQ(data.native_width, 550);
        EXPECT_EQ(data.native_height, 400);
        EXPECT_EQ(data.window_width, 550);
    }
}

TEST_F(MovieBinding, TruncatedMoviesNeverCrash) {
    const std::string full = MakeSwf(11000, 8000, false);
    const std::string packed = MakeSwf(11000, 8000, true);
    for (size_t length = 0; length < full.size(); ++length) {
        D data(nullptr);
        data.SetSwf(File("cut.swf", full.substr(0, length)));
    }
    for (size_t length = 0; length < packed.size(); ++length) {
        D data(nullptr);
        data.SetSwf(File("cutc.swf", packed.substr(0, length)));
    }
}

} // namespace
