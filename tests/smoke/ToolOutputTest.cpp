// What ffprobe and ffmpeg print is kept by the content of the files they read: the same bytes
// are answered from the folder, bytes rewritten in place are asked afresh, a failure is not kept.
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

size_t kept(const fs::path& folder) {
    std::error_code ec;
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder / "tool-output", ec)) {
        count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
}

// Points the kept answers at a folder of the test's own while it lives.
class CacheFolder {
public:
    explicit CacheFolder(const fs::path& folder) {
        if (const char* old = std::getenv("ZR_TEST_CACHE")) {
            before = old;
        }
        ::setenv("ZR_TEST_CACHE", folder.c_str(), 1);
    }
    ~CacheFolder() {
        if (before.empty()) {
            ::unsetenv("ZR_TEST_CACHE");
        } else {
            ::setenv("ZR_TEST_CACHE", before.c_str(), 1);
        }
    }
    CacheFolder(const CacheFolder&) = delete;
    CacheFolder& operator=(const CacheFolder&) = delete;

private:
    std::string before;
};

bool makeTone(const fs::path& file, const std::string& seconds) {
    return zr::test::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=" + seconds,
                                "-c:a", "pcm_s16le", file.string()});
}

TEST(ToolOutput, KeptByTheContentOfTheFilesRead) {
    const zr::test::TempDir cache("tool-cache");
    const zr::test::TempDir files("tool-files");
    const CacheFolder folder(cache.path());
    const fs::path tone = files.path() / "tone.wav";
    ASSERT_TRUE(makeTone(tone, "0.5"));
    const std::vector<std::string> probe = {"-of", "csv=p=0", "-show_entries", "format=duration",
                                            tone.string()};

    const std::string first = zr::test::ffprobeOutput(probe);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(kept(cache.path()), 1u);
    // Asked again, the answer comes from the folder: one marked there is what comes back.
    for (const auto& entry : fs::directory_iterator(cache.path() / "tool-output")) {
        ASSERT_TRUE(zr::test::writeFile(entry.path(), "marked"));
    }
    EXPECT_EQ(zr::test::ffprobeOutput(probe), "marked");

    // The file rewritten in place under the same name is asked about afresh.
    ASSERT_TRUE(makeTone(tone, "0.25"));
    const std::string rewritten = zr::test::ffprobeOutput(probe);
    EXPECT_NE(rewritten, "marked");
    EXPECT_NE(rewritten, first);
    EXPECT_EQ(kept(cache.path()), 2u);

    // A run that fails is not kept.
    EXPECT_EQ(zr::test::ffprobeOutput({(files.path() / "none.wav").string()}), "");
    EXPECT_EQ(kept(cache.path()), 2u);
}

} // namespace
