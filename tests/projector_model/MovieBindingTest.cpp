/*
 * Binds movie files to window records and checks what SetSwf and the refresh calls leave in the
 * record and in the static change count. Each test writes a movie built by MakeSwf, or arbitrary
 * bytes, into the fixture's temporary folder. It then resets the count, binds the file and
 * compares the sizes with the twips divided by 20. PresentBytes and HeaderBytes decide whether a
 * cut file still holds the whole header, which is the rule the truncation test expects SetSwf to
 * follow. The last test replaces bound files and checks that refreshing measures each window again
 * according to its size mode.
 */
#include "tests/projector_model/ModelTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <zlib.h>

namespace {

using D = CZR_VistrobeData;

// The uncompressed bytes a movie file holds: a compressed one inflated as far as it goes.
std::string PresentBytes(const std::string& file) {
    // Files shorter than the 8-byte prefix, or without the compressed 'C' signature, are taken as
    // they stand.
    if (file.size() < 8 || file[0] != 'C') {
        return file;
    }
    // The result keeps the prefix but with an 'F' signature, so HeaderBytes can be applied to it
    // as to a plain movie.
    std::string out = "F" + file.substr(1, 7);
    z_stream zs{};
    inflateInit(&zs);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + 8));
    zs.avail_in = static_cast<uInt>(file.size() - 8);
    char chunk[4096];
    int result = Z_OK;
    // Z_SYNC_FLUSH hands out whatever a cut stream yields. Once no progress is possible, inflate
    // stops returning Z_OK (buffer error, stream end or data error), and the bytes gathered so far
    // are kept.
    while (result == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        result = inflate(&zs, Z_SYNC_FLUSH);
        out.append(chunk, sizeof chunk - zs.avail_out);
    }
    inflateEnd(&zs);
    return out;
}

// Signature, version, length, the RECT, rate and frame count.
size_t HeaderBytes(const std::string& movie) {
    // The top five bits of the RECT's first byte give the width of each of its four fields.
    const size_t bits = static_cast<unsigned char>(movie[8]) >> 3;
    // The 8-byte prefix, then 5 + 4 × bits rounded up to whole bytes, then 2 bytes of rate and 2
    // of frame count. With 15-bit fields that is 8 + 9 + 4 = 21.
    return 8 + (5 + 4 * bits + 7) / 8 + 4;
}
using zr::model_test::MakeSwf;
using zr::model_test::PathOf;

// Each test gets its own temporary folder, which the fixture holds for the test's lifetime.
class MovieBinding : public testing::Test {
protected:
    // These helpers use EXPECT rather than ASSERT, because gtest's ASSERT macros only work in
    // functions returning void.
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
        // 11000 × 8000 twips is 550 × 400 pixels; a fresh record follows the movie's size, so the
        // window takes it too.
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

        // Binding the same path again changes no stored value and so counts nothing.
        D::ResetChangeCount();
        EXPECT_TRUE(data.SetSwf(movie));
        EXPECT_EQ(D::GetChangeCount(false), 0);
    }
}

TEST_F(MovieBinding, NativeSizeTruncatesTwipsToPixels) {
    D data(nullptr);
    // 1001 / 20 = 50.05 and 39 / 20 = 1.95; both are truncated, to 50 and 1, not rounded.
    ASSERT_TRUE(data.SetSwf(Movie("odd.swf", 1001, 39, false)));
    EXPECT_EQ(data.native_width, 50);
    EXPECT_EQ(data.native_height, 1);
}

TEST_F(MovieBinding, SameMovieAgainIsMeasuredAgainWithoutCounting) {
    D data(nullptr);
    const CZR_Path movie = Movie("m.swf", 2000, 2000, false);
    ASSERT_TRUE(data.SetSwf(movie));
    // This spoils the native width and switches to custom mode so the window cannot follow.
    // Binding again must still measure 2000 / 20 = 100, yet neither the native width nor the
    // unchanged path counts.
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
    // Set directly rather than through SetWindowSize, so nothing is counted before the reset. The
    // window keeps the 320 × 240 of a fresh record, and only the path counts.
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
    // The path and compression differ but the size is the same 300 × 200 pixels, so width and
    // height stay and only the path counts.
    ASSERT_TRUE(data.SetSwf(Movie("b.swf", 6000, 4000, true)));
    EXPECT_EQ(D::GetChangeCount(false), 1);
}

TEST_F(MovieBinding, FilesThatAreNoMovieChangeNothing) {
    const CZR_Path good = Movie("good.swf", 11000, 8000, false);
    const std::string intact = MakeSwf(4000, 3000, false);
    // Each case must fail and leave the earlier binding intact: text, an empty file, an unknown
    // FWX signature over otherwise intact bytes, a path that does not exist, a folder and an empty
    // path.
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

// Every prefix of a movie either binds with the movie's full size, when it holds the whole
// header, or leaves the record untouched.
TEST_F(MovieBinding, TruncatedMoviesNeverCrash) {
    for (const bool compressed : {false, true}) {
        const std::string full = MakeSwf(11000, 8000, compressed);
        // Measured on the uncompressed form: in the compressed one, everything past the 8-byte
        // prefix is deflated, so its byte 8 is not the RECT's first byte.
        const size_t header = HeaderBytes(MakeSwf(11000, 8000, false));
        for (size_t length = 0; length < full.size(); ++length) {
            SCOPED_TRACE((compressed ? "compressed, " : "plain, ") + std::to_string(length));
            const std::string cut = full.substr(0, length);
            // A prefix must bind exactly when the bytes it holds, or inflates to, reach the end of
            // the frame count.
            const bool whole = PresentBytes(cut).size() >= header;
            // An untouched record supplies the expected values for a failed bind.
            const D fresh(nullptr);
            D data(nullptr);
            D::ResetChangeCount();
            // One file name per mode, overwritten at each length.
            const CZR_Path path = File(compressed ? "cutc.swf" : "cut.swf", cut);
            ASSERT_EQ(data.SetSwf(path), whole);
            if (whole) {
                EXPECT_EQ(data.swf.text, path.text);
                EXPECT_EQ(data.native_width, 550);
                EXPECT_EQ(data.native_height, 400);
                EXPECT_EQ(D::GetChangeCount(false), 3);
            } else {
                EXPECT_EQ(data.swf.text, fresh.swf.text);
                EXPECT_EQ(data.native_width, fresh.native_width);
                EXPECT_EQ(data.window_width, fresh.window_width);
                EXPECT_EQ(D::GetChangeCount(false), 0);
            }
        }
    }
}

// Stages of 1,638 pixels or more need frame fields of 17 bits or more.
TEST_F(MovieBinding, WideStagesBind) {
    // 32780 twips is 1639 pixels, just past the 1638 of the comment above. The last row is close
    // to the 32-bit limit and must come out as 50000000 × 49999999.
    const struct {
        int32_t width, height; // twips
    } rows[] = {{38400, 21600}, {32780, 20}, {7680000, 4320000}, {1000000000, 999999980}};
    for (const auto& row : rows) {
        for (const bool compressed : {false, true}) {
            SCOPED_TRACE(std::to_string(row.width) + (compressed ? " compressed" : " plain"));
            D data(nullptr);
            ASSERT_TRUE(data.SetSwf(Movie("wide.swf", row.width, row.height, compressed)));
            EXPECT_EQ(data.native_width, row.width / 20);
            EXPECT_EQ(data.native_height, row.height / 20);
            EXPECT_EQ(data.window_width, row.width / 20);
        }
    }
}

// Binding a compressed movie writes no file: the temporary folder stays as it was, down to the
// times at which its files were written.
TEST_F(MovieBinding, CompressedMoviesBindWithoutWritingFiles) {
    const CZR_Path movie = Movie("c.swf", 11000, 8000, true);
    // Lists every entry under TMPDIR with its last write time, sorted so that the order of
    // iteration does not matter.
    const auto listing = [] {
        std::vector<std::pair<std::string, std::filesystem::file_time_type>> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(
                 std::filesystem::path(std::getenv("TMPDIR")))) {
            files.emplace_back(entry.path().string(), entry.last_write_time());
        }
        std::sort(files.begin(), files.end());
        return files;
    };
    // Taken after the movie is written, so only files made while binding would differ.
    const auto before = listing();
    D data(nullptr);
    ASSERT_TRUE(data.SetSwf(movie));
    EXPECT_EQ(data.native_width, 550);
    EXPECT_EQ(listing(), before);
}

// Movies replaced after they were bound: each window takes its movie's size as it is now where it
// follows the movie, keeps its own size where it does not, and stays as it was where the file no
// longer reads.
TEST_F(MovieBinding, ReplacedMoviesAreMeasuredAgain) {
    // Three windows bind one 400 × 400 movie: main, one in custom mode and one nested two deep.
    // Two more bind movies that will be deleted and damaged, and one binds nothing.
    const CZR_Path shared = Movie("shared.swf", 8000, 8000, false);
    const CZR_Path gone = Movie("gone.swf", 8000, 8000, false);
    const CZR_Path spoilt = Movie("spoilt.swf", 8000, 8000, true);
    CZR_VistrobeDataList project;
    D& main = *project.main_data;
    ASSERT_TRUE(main.SetSwf(shared));
    D& custom = *main.AddSubWindow();
    custom.window_size = D::kSizeCustom;
    ASSERT_TRUE(custom.SetSwf(shared));
    D& nested = *main.AddSubWindow()->AddSubWindow();
    ASSERT_TRUE(nested.SetSwf(shared));
    D& missing = *main.AddSubWindow();
    ASSERT_TRUE(missing.SetSwf(gone));
    D& damaged = *main.AddSubWindow();
    ASSERT_TRUE(damaged.SetSwf(spoilt));
    D& none = *main.AddSubWindow();
    const int32_t noneWidth = none.window_width;

    // The shared movie becomes 550 × 400 and compressed; one file is removed and the other gets a
    // compressed signature followed by filler bytes.
    Movie("shared.swf", 11000, 8000, true);
    std::filesystem::remove(dir.path() / "gone.swf");
    File("spoilt.swf", "CWS" + std::string(20, '\x7f'));
    D::ResetChangeCount();
    // The refresh is made from the project, which reaches the nested window as well as main's
    // direct sub-windows.
    project.RefreshMovieSizes();

    const struct {
        const char* name;
        const D& window;
        int32_t nativeWidth, width, height;
    } rows[] = {
        {"main", main, 550, 550, 400},       {"custom size", custom, 550, 320, 240},
        {"nested", nested, 550, 550, 400},   {"file gone", missing, 400, 400, 400},
        {"damaged", damaged, 400, 400, 400}, {"no movie", none, 0, noneWidth, none.window_height},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The window without a movie has no native width to check.
        if (row.nativeWidth > 0) {
            EXPECT_EQ(row.window.native_width, row.nativeWidth);
        }
        EXPECT_EQ(row.window.window_width, row.width);
        EXPECT_EQ(row.window.window_height, row.height);
    }
    EXPECT_EQ(main.swf.text, shared.text);
    EXPECT_EQ(D::GetChangeCount(false), 2); // the widths of main and nested

    // One window alone, as the panes ask.
    Movie("shared.swf", 4000, 2000, false);
    // 4000 × 2000 twips is now 200 × 100; the custom window takes the native width but keeps its
    // 320.
    EXPECT_TRUE(custom.RefreshMovieSize());
    EXPECT_EQ(custom.native_width, 200);
    EXPECT_EQ(custom.window_width, 320);
    EXPECT_TRUE(nested.RefreshMovieSize());
    EXPECT_EQ(nested.window_width, 200);
    EXPECT_EQ(nested.window_height, 100);
    EXPECT_EQ(main.window_width, 550) << "only the window asked";
    // A deleted file and an unbound window both give false and change nothing.
    EXPECT_FALSE(missing.RefreshMovieSize());
    EXPECT_FALSE(none.RefreshMovieSize());
    EXPECT_EQ(none.window_width, noneWidth);
}

} // namespace
