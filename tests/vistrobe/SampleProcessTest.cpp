// The sample projector run as a program, offscreen: the stand-in acts out the sample's script,
// the log shows what it did, and the program ends by itself once its last window is closed.

#include "runtime/ZR_VistrobeWindow.h"
#include "tests/support/StandinHarness.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Runs the program with the environment; its pid.
pid_t Spawn(const fs::path& program, const std::vector<std::string>& environment) {
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    for (const std::string& entry : environment) {
        putenv(const_cast<char*>(entry.c_str()));
    }
    const std::string path = program.string();
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// The exit status once the process ended within the time; -1000 when it did not.
int WaitFor(pid_t pid, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1000;
}

bool WindowFamilyRegistered() {
    CZR_VistrobeWindow probe(nullptr);
    return probe.GetFamilies().Find(ZR_ApiFamilyId::Window) != nullptr;
}

} // namespace

TEST(SampleProcess, RunsTheSampleScriptOffscreen) {
    zr::test::TempDir dir("sample");
    const fs::path app = dir.path() / "Sample.app";
    fs::copy(ZR_SAMPLE_APP, app, fs::copy_options::recursive);
    const fs::path temp = dir.path() / "tmp";
    fs::create_directories(temp);
    const fs::path logFile = dir.path() / "standin.jsonl";
    zr::test::StandinLog log(logFile);

    const pid_t pid = Spawn(app / "Contents/MacOS/Vistrobe",
                            {"QT_QPA_PLATFORM=offscreen", "TMPDIR=" + temp.string(),
                             "ZR_STANDIN_LOG=" + logFile.string()});
    ASSERT_GT(pid, 0);
    const bool canClose = WindowFamilyRegistered();
    int status = -1000;
    if (canClose) {
        status = WaitFor(pid, std::chrono::seconds(30));
    } else {
        // Stopped once the script has made its last request.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (log.linesOf("NPN_Evaluate").size() < 3 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (status == -1000) {
        kill(pid, SIGKILL);
        WaitFor(pid, std::chrono::seconds(5));
    }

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

    if (!canClose) {
        GTEST_SKIP() << "the movie closes its window through the Window family, which this "
                        "build does not register: the end of the run is not checked";
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(log.linesOf("NP_Shutdown").size(), 1u);
    // The work folder went with the run.
    EXPECT_TRUE(fs::is_empty(temp));
}
