/*
 * Checks that movies named by paths relative to the working folder are found when reading, and
 * saved there when writing. The fixture creates a temporary folder with a "sub" folder and makes
 * it the working folder for each test. It restores the previous working folder afterwards.
 */
#include "CorpusSupport.h"
#include "TagTestSupport.h"

#include "swftk/ZR_SwfControlTags.h"
#include "swftk/ZR_SwfFileReader.h"
#include "swftk/ZR_SwfMovieWriter.h"
#include "swftk/ZR_SwfReader.h"

#include "foundation/ZR_Path.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace swftk;
using namespace swftest;

namespace {

namespace fs = std::filesystem;

// Runs the test in a folder of its own as the working folder, the previous one restored after.
class SwfRelativePaths : public testing::Test {
protected:
    // The folders must exist before current_path can switch into them.
    void SetUp() override {
        saved = fs::current_path();
        fs::create_directories(folder.path() / "sub");
        fs::current_path(folder.path());
    }
    // TearDown runs before the fixture's members are destroyed, so the temporary folder is no
    // longer the working folder when its destructor runs.
    void TearDown() override { fs::current_path(saved); }

    zr::test::TempDir folder;
    fs::path saved;
};

} // namespace

TEST_F(SwfRelativePaths, ReadersOpenMoviesNamedFromTheWorkingFolder) {
    const Bytes movie = LoadMovie("DoAction-CS6.swf");
    ASSERT_FALSE(movie.empty());
    ASSERT_TRUE(WriteBytes((folder.path() / "sub" / "movie.swf").string(), movie));
    // Three spellings of one file, including a detour through "..", must all name the same movie.
    for (const char* name : {"sub/movie.swf", "./sub/movie.swf", "sub/../sub/movie.swf"}) {
        SCOPED_TRACE(name);
        CZR_SwfReader reader;
        EXPECT_TRUE(reader.Open(CZR_Path(name), true, 0, true));
        EXPECT_EQ(reader.lastError, 0);
        EXPECT_EQ(reader.data, movie);
        CZR_SwfFileReader header;
        EXPECT_TRUE(header.Open(CZR_Path(name), true));
        // CZR_SwfFileReader reads only the header here, and the length it reports must match the
        // file.
        EXPECT_EQ(header.fileLength, movie.size());
    }
    CZR_SwfReader missing;
    EXPECT_FALSE(missing.Open(CZR_Path("sub/none.swf"), true, 0, false));
    // A file that does not exist fails with kSwfErrorOpen.
    EXPECT_EQ(missing.lastError, kSwfErrorOpen);
}

TEST_F(SwfRelativePaths, TheMovieWriterSavesIntoTheWorkingFolder) {
    CZR_SwfMovieWriter writer;
    writer.SetHeader(200, 100, 12, 6);
    ASSERT_TRUE(writer.Open(CZR_Path("sub/written.swf"), false));
    CZR_SwfEnd end;
    writer.WriteTag(&end);
    const std::uint32_t length = writer.Close();
    EXPECT_NE(length, 0u);
    const fs::path saved = folder.path() / "sub" / "written.swf";
    ASSERT_TRUE(fs::exists(saved));
    // The size on disk is the length Close returned.
    EXPECT_EQ(fs::file_size(saved), length);
    // The existing file is found under the same name.
    CZR_SwfMovieWriter again;
    // The file saved under a relative name is found again under that name, so opening without
    // overwrite fails.
    EXPECT_FALSE(again.Open(CZR_Path("sub/written.swf"), false));
}
