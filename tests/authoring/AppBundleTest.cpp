// The template folder the build assembles inside Vintrel.app, and a projector built from it that
// runs here.
#include "tests/authoring/BuilderScene.h"
#include "tests/support/StandinHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path kTemplate = fs::path(ZR_VINTREL_APP) / "Contents" / "Resources" / "pr_tmp";

bool executable(const fs::path& file) {
    struct stat info {};
    return stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR);
}

bool hasRuntime() {
    return executable(kTemplate / "u" / "Vistrobe");
}

TEST(VintrelApp, TemplateFolderHoldsWhatProjectorsAreMadeOf) {
    EXPECT_TRUE(fs::is_regular_file(kTemplate / "English.lproj" / "Localizable.strings"));
    EXPECT_TRUE(
        executable(kTemplate / "Flash Player.plugin" / "Contents" / "MacOS" / "Flash Player"));
    EXPECT_TRUE(fs::is_regular_file(kTemplate / "Flash Player.plugin" / "Contents" / "Info.plist"));
    EXPECT_TRUE(fs::is_regular_file(kTemplate / "app.icns"));
    for (const char* kind : {"p", "i", "u"}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(fs::is_directory(kTemplate / kind));
        if (hasRuntime()) {
            EXPECT_TRUE(executable(kTemplate / kind / "Vistrobe"));
        }
    }
}

TEST(VintrelApp, EveryMacTargetBuildsFromTheAssembledTemplate) {
    if (!hasRuntime()) {
        GTEST_SKIP() << "the runtime program is not part of this build";
    }
    zr::test::BuilderScene scene;
    scene.builder.SetTemplateFolder(CZR_Path(kTemplate.string()));
    scene.project.output_macppc = scene.project.output_macintel = true;
    scene.project.output_macuniversal = true;
    scene.project.output_macppc_filename = "P.app";
    scene.project.output_macintel_filename = "I.app";
    scene.project.output_macuniversal_filename = "U.app";
    ASSERT_TRUE(scene.build()) << scene.builder.GetErrorText();
    for (const auto& [name, kind] : {std::pair{"P.app", "p"}, {"I.app", "i"}, {"U.app", "u"}}) {
        SCOPED_TRACE(name);
        const auto problems =
            zr::test::checkMacBundle(scene.project, {scene.output / name, kTemplate, kind});
        EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    }
}

// Runs the program with a private temporary folder and the offscreen display; its exit status,
// or -1 when it had to be killed after the time limit.
int runProjector(const fs::path& program, const fs::path& tmp) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("TMPDIR=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0) {
            env.push_back(entry);
        }
    }
    env.push_back("TMPDIR=" + tmp.string());
    env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (auto& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
        return -2;
    }
    int status = 0;
    for (int i = 0; i < 600; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

TEST(VintrelApp, BuiltProjectorRunsItsWindowsAndEndsByItself) {
    if (!hasRuntime()) {
        GTEST_SKIP() << "the runtime program is not part of this build";
    }
    zr::test::BuilderScene scene;
    scene.builder.SetTemplateFolder(CZR_Path(kTemplate.string()));
    scene.enableOnly(CZR_VistrobeBuilder::kMacUniversal, "Show.app");
    auto& main = *scene.project.main_data;
    ASSERT_TRUE(main.SetSwf(CZR_Path(
        zr::test::writeStandinMovie(scene.sources, "show.swf", 120, 90, 0x204060,
                                    "#standin\non loaded\nrequest Application.getFullPath\n"
                                    "on null 40\nquit\n")
            .string())));
    main.SetWindowIsVisible(true);
    main.SetWindowName("main");
    CZR_VistrobeData* sub = scene.project.AddSubWindow();
    ASSERT_TRUE(sub->SetSwf(
        CZR_Path(zr::test::writeStandinMovie(scene.sources, "panel.swf", 40, 30, 0x806040,
                                             "#standin\non loaded\nrequest Application.getFolder\n")
                     .string())));
    sub->SetWindowName("panel");
    sub->SetWindowIsVisible(true);
    sub->SetWindowType(CZR_VistrobeData::kTypeMask);
    ASSERT_TRUE(sub->SetWindowMask(CZR_Path(scene.maskPicture("panel-mask.bmp").string())));
    ASSERT_TRUE(scene.build()) << scene.builder.GetErrorText();
    const auto problems = scene.check("Show.app", "u");
    ASSERT_TRUE(problems.empty()) << ::testing::PrintToString(problems);

    const fs::path tmp = scene.root.path() / "run-tmp";
    fs::create_directories(tmp);
    zr::test::StandinLog log(scene.root.path() / "standin.log");
    EXPECT_EQ(runProjector(scene.output / "Show.app" / "Contents" / "MacOS" / "Vistrobe", tmp), 0);

    const auto instances = log.linesOf("NPP_New");
    ASSERT_EQ(instances.size(), 2u);
    for (const auto& [index, movie] : {std::pair{0, "show.swf"}, {1, "panel.swf"}}) {
        const auto& values = instances[index]["argv"];
        const bool namesMovie = std::any_of(values.begin(), values.end(), [&](const auto& v) {
            return v.template get<std::string>().find(movie) != std::string::npos;
        });
        EXPECT_TRUE(namesMovie) << instances[index].dump();
    }
    const auto answers = log.linesOf("NPN_Evaluate");
    ASSERT_GE(answers.size(), 2u);
    for (const auto& answer : answers) {
        if (answer["script"].get<std::string>().find("getFull") != std::string::npos ||
            answer["script"].get<std::string>().find("getFolder") != std::string::npos) {
            EXPECT_EQ(answer["value"]["type"], "string") << answer.dump();
        }
    }
    // The runtime's work folder is gone.
    EXPECT_TRUE(fs::is_empty(tmp));
}

} // namespace
