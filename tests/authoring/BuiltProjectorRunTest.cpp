// A projector built from the assembled Vintrel.app, run as a program offscreen: the main window
// shows a corpus movie, a masked sub-window a scripted stand-in movie that retitles the main
// window and then closes both windows, which ends the program.
#include "tests/authoring/BuilderScene.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MaskPictures.h"
#include "tests/support/StandinHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The real template inside the assembled app, so the built projector contains a runtime that can
// actually run.
const fs::path kTemplate = fs::path(ZR_VINTREL_APP) / "Contents" / "Resources" / "pr_tmp";

// The value of the embed parameter `name` of an NPP_New line; empty when it was not given.
std::string Param(const json& started, const std::string& name) {
    // argn and argv are parallel arrays. With argn ["src","quality"] and argv ["/x.swf","low"],
    // the name "quality" is at index 1, so the result is "low". A name that is absent gives an
    // empty string.
    const json& argn = started["argn"];
    const auto found = std::find(argn.begin(), argn.end(), name);
    return found == argn.end() ? std::string()
                               : started["argv"][size_t(found - argn.begin())].get<std::string>();
}

// Matches the src parameter by exact string equality, so the movie path must be spelled the way
// the projector passes it; the caller uses canonical paths for that reason. Returns the first
// matching line, or null if none matches.
const json* StartedWith(const std::vector<json>& started, const fs::path& movie) {
    for (const json& line : started) {
        if (Param(line, "src") == movie.string()) {
            return &line;
        }
    }
    return nullptr;
}

// stat follows links, and the runtime counts only if its owner-execute bit is set.
bool HasRuntime() {
    struct stat info {};
    const fs::path runtime = kTemplate / "u" / "Vistrobe";
    return stat(runtime.c_str(), &info) == 0 && (info.st_mode & S_IXUSR);
}

// The four request lines produce the four NPN_Evaluate entries checked below, in this order. The
// last one closes the sub-window after the main window, which lets the program end.
const char* const kScript = "#standin\n"
                            "on loaded\n"
                            "paint movie\n"
                            "on null 5\n"
                            "request Window.setTitle main \"b64:Built and running\"\n"
                            "request Window.getTitle main\n"
                            "request Window.close main\n"
                            "request Window.close shaped\n";

TEST(BuiltProjector, RunsItsMoviesAndEndsByItself) {
    if (!HasRuntime()) {
        GTEST_SKIP() << "the runtime program is not part of this build";
    }
    zr::test::BuilderScene scene;
    // Replaces the sandbox's fake template with the real one.
    scene.builder.SetTemplateFolder(CZR_Path(kTemplate.string()));
    CZR_VistrobeData& main = *scene.project.main_data;
    const fs::path corpusMovie = scene.sources / "SimpleRedBackground.swf";
    fs::copy_file(fs::path(ZR_SWF_CORPUS) / "SimpleRedBackground.swf", corpusMovie);
    ASSERT_TRUE(main.SetSwf(CZR_Path(corpusMovie.string())));
    main.SetWindowName("main");
    main.SetWindowTitle("Before");
    main.SetWindowIsVisible(true);
    // Quality, scale and background colour are set away from the sub-window's values, so the
    // parameter table below can tell the two windows apart.
    main.SetFlashQuality(CZR_VistrobeData::kQualityLow);
    main.SetFlashScale(CZR_VistrobeData::kScaleExactFit);
    main.SetUseFlashBgcolor(true);
    main.SetFlashBgcolor(0x336699);
    CZR_VistrobeData& sub = *scene.project.AddSubWindow();
    const fs::path scripted =
        zr::test::writeStandinMovie(scene.sources, "shaped.swf", 100, 100, 0x336699, kScript);
    ASSERT_TRUE(sub.SetSwf(CZR_Path(scripted.string())));
    sub.SetWindowName("shaped");
    // A mask window whose disc picture must end up in _mask_ and which must still start with its
    // own settings.
    sub.SetWindowType(CZR_VistrobeData::kTypeMask);
    ASSERT_TRUE(sub.SetWindowMask(
        CZR_Path(zr::test::writeDiscMask(scene.sources / "disc.png", 100, 40).string())));
    sub.SetWindowWidth(100);
    sub.SetWindowHeight(100);
    sub.SetWindowIsVisible(true);
    sub.SetFlashShowMenu(false);
    scene.enableOnly(CZR_VistrobeBuilder::kMacUniversal, "Name.app");
    ASSERT_TRUE(scene.build()) << scene.builder.GetErrorText();
    const fs::path app = scene.output / "Name.app";
    // The bundle must first pass the independent checker before it is run.
    const auto problems = zr::test::checkMacBundle(scene.project, {app, kTemplate, "u"});
    ASSERT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    EXPECT_TRUE(fs::is_regular_file(app / "Contents/Resources/English.lproj/main.nib.xml"));

    // TMPDIR points at an empty folder, so any work folder the projector fails to remove shows up
    // at the end.
    const fs::path temp = scene.root.path() / "tmp";
    fs::create_directories(temp);
    const fs::path logFile = scene.root.path() / "standin.jsonl";
    // The log reader is created before the spawn, so it sees every line the run writes.
    zr::test::StandinLog log(logFile);
    const pid_t pid = zr::test::spawnProgram(
        app / "Contents/MacOS/Vistrobe", {"QT_QPA_PLATFORM=offscreen", "TMPDIR=" + temp.string(),
                                          "ZR_STANDIN_LOG=" + logFile.string()});
    ASSERT_GT(pid, 0);
    // The limit only guards against a hang; a run takes a few seconds.
    const int status = zr::test::waitForExit(pid, std::chrono::seconds(120));

    const auto started = log.linesOf("NPP_New");
    // One NPP_New line per window.
    ASSERT_EQ(started.size(), 2u);
    // Canonical, because the projector reports resolved paths and the comparison is on strings.
    const fs::path resources = fs::canonical(app / "Contents/Resources");
    const json* mainStart = StartedWith(started, resources / "SimpleRedBackground.swf");
    const json* subStart = StartedWith(started, resources / "shaped.swf");
    ASSERT_NE(mainStart, nullptr) << ::testing::PrintToString(started);
    ASSERT_NE(subStart, nullptr) << ::testing::PrintToString(started);
    // Each window's own settings, as embed parameters.
    const struct {
        const json* started;
        const char* name;
        const char* expected;
    } params[] = {
        {mainStart, "quality", "low"},     {mainStart, "scale", "exactfit"},
        {mainStart, "bgcolor", "#996633"}, {mainStart, "menu", "true"},
        {subStart, "quality", "high"},     {subStart, "scale", "showall"},
        {subStart, "bgcolor", ""},         {subStart, "menu", "false"},
    };
    // SCOPED_TRACE names the parameter in any failure message, since one loop checks all eight.
    for (const auto& param : params) {
        SCOPED_TRACE(param.name);
        EXPECT_EQ(Param(*param.started, param.name), param.expected);
    }
    const auto movies = log.linesOf("movie");
    ASSERT_EQ(movies.size(), 2u);
    for (const json& movie : movies) {
        EXPECT_EQ(movie["ok"], true) << movie.dump();
    }

    const auto requests = log.linesOf("NPN_Evaluate");
    // Requests follow the script's order: 0 sets the title, 1 reads it back, 2 closes main, and 3
    // closes shaped.
    ASSERT_EQ(requests.size(), 4u);
    const std::string title = "QnVpbHQgYW5kIHJ1bm5pbmc="; // "Built and running"
    EXPECT_NE(requests[0]["script"].get<std::string>().find("Window.setTitle(\"main\",\"" + title +
                                                            "\")"),
              std::string::npos);
    // The window answers with the title the movie gave it, encoded as it was sent.
    EXPECT_EQ(requests[1]["value"]["value"], "<string>" + title + "</string>")
        << requests[1].dump();
    EXPECT_NE(requests[3]["script"].get<std::string>().find("Window.close(\"shaped\")"),
              std::string::npos);

    // A clean end means exit status 0, exactly one plug-in shutdown and an empty work folder.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(log.linesOf("NP_Shutdown").size(), 1u);
    EXPECT_TRUE(fs::is_empty(temp)) << "a work folder was left behind";
}

} // namespace
