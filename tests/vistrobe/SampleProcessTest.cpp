// The sample projector run as a program, offscreen: the stand-in acts out the sample's script,
// the log shows what it did, and the program ends by itself once its last window is closed.

#include "tests/support/ChildProcess.h"
#include "tests/support/StandinHarness.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

} // namespace

TEST(SampleProcess, RunsTheSampleScriptOffscreen) {
    zr::test::TempDir dir("sample");
    const fs::path app = dir.path() / "Sample.app";
    fs::copy(ZR_SAMPLE_APP, app, fs::copy_options::recursive);
    const fs::path temp = dir.path() / "tmp";
    fs::create_directories(temp);
    const fs::path logFile = dir.path() / "standin.jsonl";
    zr::test::StandinLog log(logFile);

    const pid_t pid = zr::test::spawnProgram(
        app / "Contents/MacOS/Vistrobe", {"QT_QPA_PLATFORM=offscreen", "TMPDIR=" + temp.string(),
                                          "ZR_STANDIN_LOG=" + logFile.string()});
    ASSERT_GT(pid, 0);
    // The limit only guards against a hang; a run takes a second or two.
    const int status = zr::test::waitForExit(pid, std::chrono::seconds(120));

    const auto movies = log.linesOf("movie");
    ASSERT_EQ(movies.size(), 1u);
    EXPECT_EQ(movies[0]["ok"], true);
    EXPECT_EQ(movies[0]["background"], "#336699");
    const auto started = log.linesOf("NPP_New");
    ASSERT_EQ(started.size(), 1u);
    const json& argn = started[0]["argn"];
    const json& argv = started[0]["argv"];
    const auto src = std::find(argn.begin(), argn.end(), "src");
    ASSERT_NE(src, argn.end());
    EXPECT_EQ(argv[size_t(src - argn.begin())],
              fs::canonical(app / "Contents/Resources/sample.swf").string());
    bool painted = false;
    for (const json& event : log.linesOf("NPP_HandleEvent")) {
        painted = painted || event["what"] == 6;
    }
    EXPECT_TRUE(painted);
    std::vector<std::string> scripts;
    for (const json& line : log.linesOf("NPN_Evaluate")) {
        scripts.push_back(line["script"]);
    }
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_NE(scripts[0].find("Window.setTitle(\"MainWindow\",\"U2FtcGxlIHByb2plY3Rvcg==\")"),
              std::string::npos);
    EXPECT_NE(scripts[1].find("Window.setPosition(\"MainWindow\",\"120\",\"80\")"),
              std::string::npos);
    EXPECT_NE(scripts[2].find("Window.close(\"MainWindow\")"), std::string::npos);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(log.linesOf("NP_Shutdown").size(), 1u);
    // The work folder went with the run.
    EXPECT_TRUE(fs::is_empty(temp));
}
