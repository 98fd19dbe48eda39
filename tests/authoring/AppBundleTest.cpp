// The template folder the build assembles inside Vintrel.app, and projectors built from it.
#include "tests/authoring/BuilderScene.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

#include "platform/system/OwnModules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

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

TEST(VintrelApp, ResourcesHoldEveryNibAndTheLocalizedTexts) {
    const fs::path resources = kTemplate.parent_path();
    for (const auto& entry : fs::directory_iterator(ZR_RESOURCES_DIR)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".nib.xml")) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(fs::is_regular_file(resources / name));
        }
    }
    EXPECT_TRUE(fs::is_regular_file(resources / "English.lproj" / "Localizable.strings"));
}

TEST(VintrelApp, TemplateFolderHoldsWhatProjectorsAreMadeOf) {
    EXPECT_TRUE(fs::is_regular_file(kTemplate / "English.lproj" / "Localizable.strings"));
    // Built projectors find their about box and context menu here.
    EXPECT_TRUE(fs::is_regular_file(kTemplate / "English.lproj" / "main.nib.xml"));
    EXPECT_TRUE(
        executable(kTemplate / "Flash Player.plugin" / "Contents" / "MacOS" / "Flash Player"));
    EXPECT_TRUE(fs::is_regular_file(kTemplate / "Flash Player.plugin" / "Contents" / "Info.plist"));
    EXPECT_TRUE(fs::is_regular_file(kTemplate / "app.icns"));
    for (const char* kind : {"p", "i", "u"}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(fs::is_directory(kTemplate / kind));
        if (hasRuntime()) {
            EXPECT_TRUE(executable(kTemplate / kind / "Vistrobe"));
            for (const char* module : zr::platform::kProgramModules) {
                EXPECT_TRUE(fs::is_regular_file(kTemplate / kind / module)) << module;
            }
        }
    }
}

TEST(VintrelApp, TheProgramCarriesItsModules) {
    const fs::path macOS = fs::path(ZR_VINTREL_APP) / "Contents" / "MacOS";
    EXPECT_TRUE(executable(macOS / "Vintrel"));
    for (const char* module : zr::platform::kProgramModules) {
        EXPECT_TRUE(fs::is_regular_file(macOS / module)) << module;
    }
}

// Started without a display (none named, or one that does not answer), either program says so
// in one line and ends with status 1, instead of the platform's multi-line abort (status 134 or,
// through a -1, 255).
TEST(VintrelApp, ProgramsWithoutADisplaySaySoInOneLine) {
    const std::pair<const char*, fs::path> programs[] = {
        {"Vintrel", fs::path(ZR_VINTREL_APP) / "Contents" / "MacOS" / "Vintrel"},
        {"Vistrobe", kTemplate / "u" / "Vistrobe"},
    };
    zr::test::TempDir dir;
    const fs::path said = dir.path() / "stderr";
    for (const auto& [name, program] : programs) {
        if (!executable(program))
            continue;
        for (const char* display : {"-u DISPLAY", "DISPLAY=:987"}) {
            SCOPED_TRACE(std::string(name) + " " + display);
            const std::string command = std::string("env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ") +
                                        display + " '" + program.string() + "' 2>'" +
                                        said.string() + "'";
            EXPECT_EQ(zr::test::runTool({"sh", "-c", command}), 1);
            EXPECT_EQ(zr::test::readFile(said),
                      std::string(name) +
                          ": no display could be opened (it needs an X or Wayland session)\n");
        }
    }
}

bool isElf(const fs::path& file) {
    char magic[4] = {};
    std::ifstream(file, std::ios::binary).read(magic, sizeof magic);
    return std::string_view(magic, sizeof magic) == "\177ELF";
}

// The ELF files under `folder`, one of each name and size: the template's runtimes are copies.
std::vector<fs::path> distinctElfFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::set<std::pair<std::string, uintmax_t>> seen;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && isElf(entry.path()) &&
            seen.insert({entry.path().filename().string(), entry.file_size()}).second) {
            files.push_back(entry.path());
        }
    }
    return files;
}

// Each entry of the run paths (RUNPATH and RPATH) the file's dynamic section names.
std::vector<std::string> runPaths(const fs::path& file) {
    std::vector<std::string> paths;
    std::istringstream lines(zr::test::toolOutput({"readelf", "--dynamic", "--wide", file}));
    for (std::string line; std::getline(lines, line);) {
        const size_t open = line.find('[');
        if ((line.find("(RUNPATH)") == std::string::npos &&
             line.find("(RPATH)") == std::string::npos) ||
            open == std::string::npos) {
            continue;
        }
        std::istringstream entries(line.substr(open + 1, line.rfind(']') - open - 1));
        for (std::string entry; std::getline(entries, entry, ':');) {
            paths.push_back(entry);
        }
    }
    return paths;
}

// A user's machine has no build folder, and whatever sat at its path would be trusted: no program
// or library the bundles ship (the template's, so every built projector's, too) names it outside
// its debugging information, and run paths, if any, lead only from the file's own folder.
TEST(VintrelApp, NothingShippedNamesTheBuildFolder) {
    std::vector<fs::path> bundles = {ZR_VINTREL_APP};
#ifdef ZR_SAMPLE_APP
    bundles.push_back(ZR_SAMPLE_APP);
#endif
    zr::test::TempDir dir;
    const fs::path stripped = dir.path() / "stripped";
    int checked = 0;
    for (const fs::path& bundle : bundles) {
        for (const fs::path& file : distinctElfFiles(bundle)) {
            SCOPED_TRACE(file.string());
            ASSERT_EQ(zr::test::runTool({"objcopy", "--strip-debug", file, stripped}), 0);
            EXPECT_EQ(zr::test::readFile(stripped).find(ZR_BUILD_DIR), std::string::npos);
            for (const std::string& path : runPaths(file)) {
                EXPECT_TRUE(path.starts_with("$ORIGIN")) << path;
            }
            ++checked;
        }
    }
    // At least the program and its two modules.
    EXPECT_GE(checked, 3);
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
        // Movies in the built projector find the engine beside its executable.
        for (const char* module : zr::platform::kProgramModules) {
            EXPECT_TRUE(fs::is_regular_file(scene.output / name / "Contents" / "MacOS" / module))
                << module;
        }
    }
}

} // namespace
