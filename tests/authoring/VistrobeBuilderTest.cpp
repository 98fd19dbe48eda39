/*
 * Drives the Mac projector builder through a fresh BuilderScene per case. Successful builds must
 * pass checkMacBundle and report exactly the expected status messages. Refused projects and
 * failing links must change nothing. Invalid output names are rejected. The replace flags decide
 * whether existing output is kept, and an injected failure at each file operation must leave the
 * previous bundle intact. The common guard is a snapshotTree taken before the build and compared
 * after it, which shows that nothing in the sources, the output folder or the shared temp folder
 * changed or was left behind.
 */
#include "tests/authoring/BuilderScene.h"

#include "platform/files/FileErrors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace fs = std::filesystem;
using zr::test::BuilderScene;
using zr::test::snapshotTree;

namespace {

using Kind = CZR_VistrobeBuilder::MacKind;

// A bundle file name together with the template runtime folder letter that its MacOS copy must
// match.
struct BuiltBundle {
    std::string fileName;
    std::string runtimeFolder;
};

// setup runs on a fresh scene before the build. bundles lists every bundle that must exist
// afterwards, and statuses is the exact sequence of messages expected.
struct BuildCase {
    const char* label;
    std::function<void(BuilderScene&)> setup;
    std::vector<BuiltBundle> bundles;
    std::vector<std::string> statuses;
};

// A function-local static, built on first use and shared by every later call.
const std::vector<BuildCase>& buildCases() {
    static const std::vector<BuildCase> cases = {
        {"PowerPC",
         [](BuilderScene& s) { s.enableOnly(Kind::kMacPpc, "Ppc.app"); },
         {{"Ppc.app", "p"}},
         {"Building Mac PPC"}},
        {"Intel",
         [](BuilderScene& s) { s.enableOnly(Kind::kMacIntel, "Intel.app"); },
         {{"Intel.app", "i"}},
         {"Building Mac Intel"}},
        {"universal",
         [](BuilderScene& s) { s.enableOnly(Kind::kMacUniversal, "Uni.app"); },
         {{"Uni.app", "u"}},
         {"Building Mac Universal Binary"}},
        {"three targets, three names",
         [](BuilderScene& s) {
             // All three targets are on with distinct names, so the statuses must arrive in the
             // order PPC, Intel, Universal.
             s.project.output_macppc = s.project.output_macintel = true;
             s.project.output_macuniversal = true;
             s.project.output_macppc_filename = "A.app";
             s.project.output_macintel_filename = "B.app";
             s.project.output_macuniversal_filename = "C.app";
         },
         {{"A.app", "p"}, {"B.app", "i"}, {"C.app", "u"}},
         {"Building Mac PPC", "Building Mac Intel", "Building Mac Universal Binary"}},
        {"custom icon present",
         [](BuilderScene& s) {
             s.enableOnly(Kind::kMacUniversal, "Icon.app");
             s.project.output_mac_appicon = true;
             // The checker then expects custom.icns in Resources, copied from art/custom.icns.
             s.project.output_mac_appicon_path =
                 CZR_Path(s.file("art/custom.icns", "ICON").string());
         },
         {{"Icon.app", "u"}},
         {"Building Mac Universal Binary"}},
        {"custom icon missing falls back to the default",
         [](BuilderScene& s) {
             s.enableOnly(Kind::kMacUniversal, "Icon.app");
             s.project.output_mac_appicon = true;
             // The path is never written, so the checker expects the default app.icns instead.
             s.project.output_mac_appicon_path = CZR_Path((s.sources / "gone.icns").string());
         },
         {{"Icon.app", "u"}},
         {"Building Mac Universal Binary"}},
        {"custom icon off",
         [](BuilderScene& s) {
             s.enableOnly(Kind::kMacUniversal, "Icon.app");
             // A real icon file whose flag stays off: the default icon must be used and
             // custom.icns must not appear in Resources.
             s.project.output_mac_appicon_path = CZR_Path(s.file("custom.icns", "ICON").string());
         },
         {{"Icon.app", "u"}},
         {"Building Mac Universal Binary"}},
        {"masks: good, on a transparent window",
         [](BuilderScene& s) {
             s.enableOnly(Kind::kMacIntel, "Mask.app");
             auto& main = *s.project.main_data;
             main.window_type = CZR_VistrobeData::kTypeMask;
             main.window_mask = CZR_Path(s.maskPicture("shape.bmp").string());
             // other.bmp belongs to a transparent window. The checker expects only masks of
             // windows of type 1, so other.bmp must not appear in _mask_.
             auto* clear = s.project.AddSubWindow();
             clear->window_name = "clear";
             clear->window_type = CZR_VistrobeData::kTypeTransparent;
             clear->window_mask = CZR_Path(s.maskPicture("other.bmp").string());
         },
         {{"Mask.app", "i"}},
         {"Building Mac Intel"}},
        {"one file shared by two windows is copied once",
         [](BuilderScene& s) {
             s.enableOnly(Kind::kMacPpc, "Shared.app");
             auto* sub = s.project.AddSubWindow();
             sub->window_name = "sub";
             // The sub-window reuses the main movie, and data.txt is written twice to the same
             // path with the same bytes, so each must be copied only once.
             sub->swf = s.project.main_data->swf;
             sub->more_files.Append(CZR_Path(s.file("data.txt", "data").string()));
             s.project.main_data->more_files.Append(CZR_Path(s.file("data.txt", "data").string()));
         },
         {{"Shared.app", "p"}},
         {"Building Mac PPC"}},
        {"nested sub-windows and extra folders with links and modes",
         [](BuilderScene& s) {
             s.enableOnly(Kind::kMacUniversal, "Deep.app");
             // The modes 0755 and 0444 and the relative link run-link must all survive the copy,
             // because the checker compares modes and link text.
             s.file("kit/run.sh", "#!/bin/sh\n", 0755);
             s.file("kit/read-only.txt", "fixed", 0444);
             fs::create_symlink("run.sh", s.sources / "kit" / "run-link");
             // The trailing '/' names the folder itself, which is copied as Resources/kit.
             s.project.main_data->more_files.Append(CZR_Path((s.sources / "kit").string() + "/"));
             auto* sub = s.project.AddSubWindow();
             sub->window_name = "sub";
             sub->swf = CZR_Path(s.movie("sub.swf", "subs").string());
             // A sub-window of a sub-window: its movie must be collected too, although its mask
             // would not be.
             auto* nested = sub->AddSubWindow();
             nested->window_name = "nested";
             nested->swf = CZR_Path(s.movie("nested.swf", "subs").string());
         },
         {{"Deep.app", "u"}},
         {"Building Mac Universal Binary"}},
        {"bundle name with XML characters",
         [](BuilderScene& s) { s.enableOnly(Kind::kMacPpc, "R&D <One>.v2.app"); },
         {{"R&D <One>.v2.app", "p"}},
         {"Building Mac PPC"}},
    };
    return cases;
}

TEST(VistrobeBuilder, BuildsBundlesThatTheCheckerAccepts) {
    for (const BuildCase& c : buildCases()) {
        SCOPED_TRACE(c.label);
        BuilderScene scene;
        c.setup(scene);
        // The scene's own root is skipped, so only leftovers elsewhere in the shared temp folder
        // count.
        const std::string tmpBefore =
            snapshotTree(zr::test::isolatedRoot() / "tmp", scene.root.path());
        ASSERT_TRUE(scene.build()) << scene.builder.GetErrorText();
        // A successful build must leave no error text.
        EXPECT_EQ(scene.builder.GetErrorText(), "");
        EXPECT_EQ(scene.statuses, c.statuses);
        std::vector<std::string> expectedNames;
        for (const BuiltBundle& bundle : c.bundles) {
            expectedNames.push_back(bundle.fileName);
            const auto problems = scene.check(bundle.fileName, bundle.runtimeFolder);
            EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
        }
        // Sorted to match outputNames, which also sorts.
        std::sort(expectedNames.begin(), expectedNames.end());
        // Nothing but the bundles: no staging folder or parked bundle is left behind.
        EXPECT_EQ(scene.outputNames(), expectedNames);
        EXPECT_EQ(snapshotTree(zr::test::isolatedRoot() / "tmp", scene.root.path()), tmpBefore);
    }
}

// A sub-window named "masked" with that mask.
void MaskedSubWindow(BuilderScene& scene, const fs::path& mask) {
    CZR_VistrobeData* window = scene.project.AddSubWindow();
    window->window_name = "masked";
    window->window_type = CZR_VistrobeData::kTypeMask;
    window->window_mask = CZR_Path(mask.string());
}

// A tenth of a second of silence as a WAVE file: 8 kHz, mono, 16 bits.
std::string WaveOfSilence() {
    // Writes value as bytes little-endian bytes.
    const auto le = [](uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += char((value >> (8 * i)) & 0xFF);
        return out;
    };
    // 0.1 s × 8000 samples/s × 2 bytes = 1600 bytes of data. The RIFF size 36 + 1600 covers "WAVE"
    // (4), the fmt chunk (8 + 16) and the data chunk header (8).
    const uint32_t data = 1600;
    // The fmt fields are PCM format 1, 1 channel, 8000 Hz, byte rate 16000 (= 8000 × 2), block
    // align 2 and 16 bits per sample.
    return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
           le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(data, 4) + std::string(data, '\0');
}

// messagePart is a substring that the builder's error text must contain.
struct RefusedCase {
    const char* label;
    std::function<void(BuilderScene&)> setup;
    const char* messagePart;
};

TEST(VistrobeBuilder, RefusesProjectsWhoseFilesWouldReplaceOneAnother) {
    const std::vector<RefusedCase> cases = {
        {"two different movies of one name",
         [](BuilderScene& s) {
             // A second main.swf from another folder: two sources compete for one name in
             // Resources.
             s.project.AddSubWindow()->swf = CZR_Path(s.movie("main.swf", "elsewhere").string());
         },
         "Two different files"},
        {"two different masks of one name",
         [](BuilderScene& s) {
             auto& main = *s.project.main_data;
             main.window_type = CZR_VistrobeData::kTypeMask;
             main.window_mask = CZR_Path(s.maskPicture("a/m.bmp").string());
             auto* sub = s.project.AddSubWindow();
             sub->window_type = CZR_VistrobeData::kTypeMask;
             sub->window_mask = CZR_Path(s.maskPicture("b/m.bmp").string());
         },
         "Two different files"},
        {"a mask that is no picture",
         [](BuilderScene& s) { MaskedSubWindow(s, s.file("broken.png", "not a picture")); },
         "/broken.png\" of the window \"masked\" is missing or is no picture"},
        {"a sound as a mask",
         [](BuilderScene& s) { MaskedSubWindow(s, s.file("tone.wav", WaveOfSilence())); },
         "/tone.wav\" of the window \"masked\" is missing or is no picture"},
        {"a missing mask", [](BuilderScene& s) { MaskedSubWindow(s, s.sources / "gone.png"); },
         "/gone.png\" of the window \"masked\" is missing or is no picture"},
        {"an extra file named vs.dat",
         [](BuilderScene& s) {
             // Each of these cases gives a source the name of an item the bundle already needs:
             // the settings file, the default icon, the custom icon or the plug-in.
             s.project.main_data->more_files.Append(CZR_Path(s.file("vs.dat", "x").string()));
         },
         "vs.dat"},
        {"an extra file named like the default icon",
         [](BuilderScene& s) {
             s.project.main_data->more_files.Append(CZR_Path(s.file("app.icns", "x").string()));
         },
         "app.icns"},
        {"a movie named like the custom icon",
         [](BuilderScene& s) {
             s.project.output_mac_appicon = true;
             s.project.output_mac_appicon_path = CZR_Path(s.file("art/logo.icns", "I").string());
             s.project.main_data->swf = CZR_Path(s.movie("logo.icns").string());
         },
         "logo.icns"},
        {"an extra folder named like the plug-in",
         [](BuilderScene& s) {
             s.file("Flash Player.plugin/x", "x");
             s.project.main_data->more_files.Append(
                 CZR_Path((s.sources / "Flash Player.plugin").string()));
         },
         "Flash Player.plugin"},
        {"a missing extra file",
         [](BuilderScene& s) {
             s.project.main_data->more_files.Append(CZR_Path((s.sources / "gone.txt").string()));
         },
         "gone.txt"},
        {"a missing template folder",
         [](BuilderScene& s) {
             s.builder.SetTemplateFolder(CZR_Path((s.root.path() / "none").string()));
         },
         "template"},
        {"a template without the kind's runtime",
         [](BuilderScene& s) { fs::remove_all(s.templateFolder / "u"); }, "template"},
        {"a template without the plug-in",
         [](BuilderScene& s) { fs::remove_all(s.templateFolder / "Flash Player.plugin"); },
         "template"},
        {"a missing output folder",
         [](BuilderScene& s) {
             s.project.output_folder = CZR_Path((s.root.path() / "no").string());
         },
         "output folder"},
        {"only the Linux target",
         [](BuilderScene& s) {
             // Linux is not a Mac target, so this counts as having nothing to build.
             s.project.output_macuniversal = false;
             s.project.output_linux = true;
         },
         "No projector"},
        {"nothing enabled", [](BuilderScene& s) { s.project.output_macuniversal = false; },
         "No projector"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.label);
        BuilderScene scene;
        // Universal is enabled before setup, so cases that turn it off end up with no target at
        // all.
        scene.enableOnly(Kind::kMacUniversal, "Out.app");
        c.setup(scene);
        // A snapshot of the whole sandbox: a refusal must not create, change or leave anything
        // anywhere in it.
        const std::string before = snapshotTree(scene.root.path());
        EXPECT_FALSE(scene.build());
        EXPECT_NE(scene.builder.GetErrorText().find(c.messagePart), std::string::npos)
            << scene.builder.GetErrorText();
        EXPECT_EQ(snapshotTree(scene.root.path()), before);
    }
}

// Every item the bundle gets from a link is a copy of what the link names: the template's runtime
// and plug-in, a movie named by an absolute link, extra files and what links in an extra folder
// lead to outside it. Links from one item of an extra folder to another stay links, relative, and
// hard links stay hard links.
TEST(VistrobeBuilder, BundlesHoldCopiesOfWhatLinksName) {
    BuilderScene scene;
    scene.enableOnly(Kind::kMacUniversal, "Linked.app");
    const fs::path elsewhere = scene.root.path() / "elsewhere";
    fs::create_directories(elsewhere);
    // The runtime becomes an absolute link and the plug-in a relative one, so the template's own
    // items are links that must be copied as what they lead to.
    fs::rename(scene.templateFolder / "u" / "Vistrobe", elsewhere / "runtime");
    fs::create_symlink(elsewhere / "runtime", scene.templateFolder / "u" / "Vistrobe");
    fs::rename(scene.templateFolder / "Flash Player.plugin", elsewhere / "plugin");
    fs::create_symlink("../elsewhere/plugin", scene.templateFolder / "Flash Player.plugin");

    const fs::path movie = scene.movie("real-movie.swf", "movies");
    // The movie is reached through an absolute link whose own name, Intro.swf, is the name
    // expected in the bundle.
    fs::create_symlink(movie, scene.sources / "Intro.swf");
    scene.project.main_data->swf = CZR_Path((scene.sources / "Intro.swf").string());
    scene.file("notes/real.txt", "notes");
    fs::create_symlink("notes/real.txt", scene.sources / "notes.txt");
    scene.project.main_data->more_files.Append(CZR_Path((scene.sources / "notes.txt").string()));

    const fs::path kit = scene.sources / "kit";
    scene.file("kit/run.sh", "#!/bin/sh\n", 0755);
    scene.file("kit/docs/read.txt", "read me");
    scene.file("outside/data.bin", "data");
    scene.file("outside/folder/inner.txt", "inner");
    // A hard link inside kit; the copies must stay one file (checked with equivalent below).
    fs::create_hard_link(kit / "run.sh", kit / "docs" / "run-again.sh");
    // Links that stay inside kit must remain relative links. Links leading outside must become
    // copies, and the absolute link to docs/read.txt must become the relative "docs/read.txt".
    fs::create_symlink("run.sh", kit / "run-link");
    fs::create_symlink("../run.sh", kit / "docs" / "up-link");
    fs::create_symlink(kit / "docs" / "read.txt", kit / "absolute-inside");
    fs::create_symlink("../outside/data.bin", kit / "data-link");
    fs::create_symlink(scene.sources / "outside" / "folder", kit / "folder-link");
    // This link lies in a folder that is copied through folder-link, so in the copy it must end up
    // as a regular file.
    fs::create_symlink("../../kit/run.sh", scene.sources / "outside" / "folder" / "back");
    scene.project.main_data->more_files.Append(CZR_Path(kit.string() + "/"));

    ASSERT_TRUE(scene.build()) << scene.builder.GetErrorText();
    const fs::path bundle = scene.output / "Linked.app" / "Contents";
    const fs::path resources = bundle / "Resources";
    const auto isFile = [](const fs::path& p) {
        return fs::is_regular_file(fs::symlink_status(p));
    };
    EXPECT_TRUE(isFile(bundle / "MacOS" / "Vistrobe"));
    EXPECT_EQ(zr::test::readFile(bundle / "MacOS" / "Vistrobe"), "#!/bin/sh\necho universal\n");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(resources / "Flash Player.plugin")));
    EXPECT_TRUE(isFile(resources / "Flash Player.plugin" / "Contents" / "Info.plist"));
    EXPECT_EQ(fs::read_symlink(resources / "Flash Player.plugin" / "Current"),
              "Contents/MacOS/Flash Player");
    EXPECT_TRUE(isFile(resources / "Intro.swf"));
    EXPECT_EQ(zr::test::readFile(resources / "Intro.swf"), zr::test::readFile(movie));
    EXPECT_TRUE(isFile(resources / "notes.txt"));
    EXPECT_EQ(zr::test::readFile(resources / "notes.txt"), "notes");

    const fs::path copiedKit = resources / "kit";
    EXPECT_EQ(fs::read_symlink(copiedKit / "run-link"), "run.sh");
    EXPECT_TRUE(fs::equivalent(copiedKit / "run.sh", copiedKit / "docs" / "run-again.sh"))
        << "names of one file stay one file";
    EXPECT_EQ(fs::read_symlink(copiedKit / "docs" / "up-link"), "../run.sh");
    EXPECT_EQ(fs::read_symlink(copiedKit / "absolute-inside"), "docs/read.txt");
    EXPECT_TRUE(isFile(copiedKit / "data-link"));
    EXPECT_EQ(zr::test::readFile(copiedKit / "data-link"), "data");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(copiedKit / "folder-link")));
    EXPECT_EQ(zr::test::readFile(copiedKit / "folder-link" / "inner.txt"), "inner");
    EXPECT_TRUE(isFile(copiedKit / "folder-link" / "back"));

    // No link in the bundle leads out of it.
    const fs::path realBundle = fs::canonical(scene.output / "Linked.app");
    for (const auto& entry : fs::recursive_directory_iterator(realBundle)) {
        if (entry.is_symlink()) {
            const fs::path target = fs::canonical(entry.path());
            // A target whose path relative to the bundle starts with ".." lies outside it.
            EXPECT_NE(*target.lexically_relative(realBundle).begin(), "..") << entry.path();
        }
    }
}

// A link that leads nowhere, or back into a folder being copied, fails the build while it copies:
// no output is left and the sources stay as they were.
TEST(VistrobeBuilder, LinksLeadingNowhereOrBackFailTheBuild) {
    const std::vector<RefusedCase> cases = {
        {"an extra file that is a link to nothing",
         [](BuilderScene& s) {
             fs::create_symlink("nowhere.txt", s.sources / "dangling.txt");
             s.project.main_data->more_files.Append(
                 CZR_Path((s.sources / "dangling.txt").string()));
         },
         "leads to nothing"},
        {"an extra folder whose link leads out of it to nothing",
         [](BuilderScene& s) {
             s.file("kit/a.txt", "a");
             // The link points out of kit to a file that does not exist.
             fs::create_symlink("../nowhere.txt", s.sources / "kit" / "gone");
             s.project.main_data->more_files.Append(CZR_Path((s.sources / "kit").string()));
         },
         "leads to nothing"},
        {"an extra folder whose link leads back into it through another folder",
         [](BuilderScene& s) {
             s.file("kit/a.txt", "a");
             s.file("shared/b.txt", "b");
             // kit/shared leads to shared, and shared/kit leads back to kit, forming a loop
             // through another folder.
             fs::create_symlink(s.sources / "shared", s.sources / "kit" / "shared");
             fs::create_symlink(s.sources / "kit", s.sources / "shared" / "kit");
             s.project.main_data->more_files.Append(CZR_Path((s.sources / "kit").string()));
         },
         "leads back"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.label);
        BuilderScene scene;
        scene.enableOnly(Kind::kMacUniversal, "Out.app");
        c.setup(scene);
        // Only the sources are snapshotted here. The output must simply be empty: no bundle and no
        // staging folder.
        const std::string before = snapshotTree(scene.sources);
        EXPECT_FALSE(scene.build());
        EXPECT_NE(scene.builder.GetErrorText().find(c.messagePart), std::string::npos)
            << scene.builder.GetErrorText();
        EXPECT_TRUE(scene.outputNames().empty());
        EXPECT_EQ(snapshotTree(scene.sources), before);
    }
}

TEST(VistrobeBuilder, RefusedOutputNamesChangeNothingAroundTheOutputFolder) {
    const std::vector<std::string> names = {
        "", ".", "..", "a/b", "/abs/Out.app", "Out\n.app", "../Out.app", "Tab\t.app"};
    for (const std::string& name : names) {
        SCOPED_TRACE(::testing::PrintToString(name));
        BuilderScene scene;
        // Things a wrong destination or staging folder would hit.
        zr::test::writeFile(scene.root.path() / "keep" / "file.txt", "keep");
        // These files are what a name such as "a/b" or "../Out.app" would overwrite if it were
        // used.
        zr::test::writeFile(scene.output / "a" / "b", "keep");
        scene.enableOnly(Kind::kMacPpc, name);
        // The replace flag is on, so any misused destination would actually be removed; the
        // snapshots prove that none is touched.
        scene.project.replace_macppc = true;
        const std::string before = snapshotTree(scene.root.path());
        const std::string tmpBefore =
            snapshotTree(zr::test::isolatedRoot() / "tmp", scene.root.path());
        EXPECT_FALSE(scene.build());
        EXPECT_NE(scene.builder.GetErrorText().find("not a valid file name"), std::string::npos);
        EXPECT_EQ(snapshotTree(scene.root.path()), before);
        EXPECT_EQ(snapshotTree(zr::test::isolatedRoot() / "tmp", scene.root.path()), tmpBefore);
    }
}

TEST(VistrobeBuilder, ExistingOutputIsReplacedOnlyWithTheReplaceFlag) {
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "keep");
        BuilderScene scene;
        scene.enableOnly(Kind::kMacIntel, "Old.app");
        // A user file inside the existing bundle.
        zr::test::writeFile(scene.output / "Old.app" / "mine.txt", "the user's");
        const std::string before = snapshotTree(scene.output);
        scene.project.replace_macintel = replace;
        ASSERT_TRUE(scene.build()) << scene.builder.GetErrorText();
        // Without the flag the build still succeeds but leaves the old bundle byte for byte as it
        // was. With the flag the result must pass the checker.
        if (replace) {
            const auto problems = scene.check("Old.app", "i");
            EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
        } else {
            EXPECT_EQ(snapshotTree(scene.output), before);
        }
        EXPECT_EQ(scene.outputNames(), std::vector<std::string>{"Old.app"});
    }
}

TEST(VistrobeBuilder, ReplacingALinkedOutputLeavesTheLinkTargetAlone) {
    BuilderScene scene;
    scene.enableOnly(Kind::kMacPpc, "Linked.app");
    const fs::path elsewhere = scene.root.path() / "elsewhere";
    zr::test::writeFile(elsewhere / "precious.txt", "keep me");
    // The existing output is a link to a folder, so replacing it must remove the link itself, not
    // delete through it.
    fs::create_directory_symlink(elsewhere, scene.output / "Linked.app");
    const std::string before = snapshotTree(elsewhere);
    scene.project.replace_macppc = true;
    ASSERT_TRUE(scene.build()) << scene.builder.GetErrorText();
    EXPECT_EQ(snapshotTree(elsewhere), before);
    EXPECT_FALSE(fs::is_symlink(scene.output / "Linked.app"));
    const auto problems = scene.check("Linked.app", "p");
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

TEST(VistrobeBuilder, ThreeTargetsSharingOneNameFollowTheReplaceFlags) {
    struct Case {
        bool replace;
        const char* survivor;
    };
    // The targets are built in the order PPC, Intel, Universal. Without replacing, the first
    // bundle written, PPC, is kept. With replacing, each target overwrites the previous one and
    // Universal remains.
    for (const Case c : {Case{false, "p"}, Case{true, "u"}}) {
        SCOPED_TRACE(c.replace ? "replace" : "skip");
        BuilderScene scene;
        scene.enableOnly(Kind::kMacPpc, "Same.app");
        scene.project.output_macintel = scene.project.output_macuniversal = true;
        scene.project.replace_macppc = scene.project.replace_macintel = c.replace;
        scene.project.replace_macuniversal = c.replace;
        ASSERT_TRUE(scene.build()) << scene.builder.GetErrorText();
        const auto problems = scene.check("Same.app", c.survivor);
        EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
        EXPECT_EQ(scene.outputNames(), std::vector<std::string>{"Same.app"});
    }
}

bool endsWith(const std::string& text, const std::string& tail) {
    // The size check comes first, because text.size() - tail.size() would wrap around on unsigned
    // values for a shorter text.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(VistrobeBuilder, FailureInTheMiddleKeepsThePreviousBundle) {
    // op and matches select the single file operation that fails. saysWhy marks cases whose report
    // must include the system's reason.
    struct FaultCase {
        const char* label;
        ZR_FileOp op;
        std::function<bool(const std::string&)> matches;
        bool saysWhy = false; // the report gives the system's reason
    };
    // Paths containing ".vintrel-build" belong to the builder's staging area.
    const auto staged = [](const std::string& path) {
        return path.find(".vintrel-build") != std::string::npos;
    };
    const std::vector<FaultCase> cases = {
        {"staging folder", ZR_FileOp::Create,
         [=](const std::string& p) { return staged(p) && endsWith(p, "-XXXXXX"); }, true},
        {"Info.plist", ZR_FileOp::Rename,
         [=](const std::string& p) { return staged(p) && endsWith(p, "/Contents/Info.plist"); }},
        {"PkgInfo", ZR_FileOp::Write,
         [=](const std::string& p) { return staged(p) && p.find("PkgInfo") != std::string::npos; }},
        {"runtime copy", ZR_FileOp::Write,
         [=](const std::string& p) { return staged(p) && endsWith(p, "/MacOS/Vistrobe"); }},
        {"plug-in copy", ZR_FileOp::Write,
         [=](const std::string& p) { return staged(p) && endsWith(p, "/Flash Player"); }},
        {"movie copy", ZR_FileOp::Write,
         [=](const std::string& p) { return staged(p) && endsWith(p, "/Resources/main.swf"); }},
        {"vs.dat", ZR_FileOp::Rename,
         [=](const std::string& p) { return staged(p) && endsWith(p, "/vs.dat"); }},
        {"mask folder", ZR_FileOp::Create,
         [=](const std::string& p) { return staged(p) && endsWith(p, "/_mask_"); }},
        {"mask copy", ZR_FileOp::Write,
         [=](const std::string& p) { return staged(p) && endsWith(p, "/_mask_/shape.bmp"); }},
        {"icon copy", ZR_FileOp::Write,
         [=](const std::string& p) { return staged(p) && endsWith(p, "/app.icns"); }},
        {"moving the previous bundle aside", ZR_FileOp::Rename,
         [](const std::string& p) { return !p.empty() && endsWith(p, "/out/Fault.app"); }},
        {"moving the new bundle in", ZR_FileOp::Rename,
         [=](const std::string& p) {
             // The new bundle leaving staging. Paths under "/previous/" are excluded, so the
             // parked old bundle does not match.
             return staged(p) && endsWith(p, "/Fault.app") &&
                    p.find("/previous/") == std::string::npos;
         }},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.label);
        BuilderScene scene;
        scene.enableOnly(Kind::kMacUniversal, "Fault.app");
        auto& main = *scene.project.main_data;
        main.window_type = CZR_VistrobeData::kTypeMask;
        main.window_mask = CZR_Path(scene.maskPicture("shape.bmp").string());
        // A clean first build, then a marker file, so the snapshot identifies this bundle as the
        // one that must survive.
        ASSERT_TRUE(scene.build()) << scene.builder.GetErrorText();
        zr::test::writeFile(scene.output / "Fault.app" / "marker", "previous build");
        const std::string before = snapshotTree(scene.output);
        scene.project.replace_macuniversal = true;
        int fired = 0;
        {
            // The callback sees every file operation and returns the errno to inject, or 0 to let
            // it run. The block ends the fault before the checks.
            ZR_ScopedFileFault fault([&](ZR_FileOp op, const std::string& path) {
                if (op == c.op && c.matches(path)) {
                    ++fired;
                    return ENOSPC;
                }
                return 0;
            });
            EXPECT_FALSE(scene.build());
        }
        // The fault must actually have fired; otherwise the case would prove nothing.
        EXPECT_GT(fired, 0);
        EXPECT_NE(scene.builder.GetErrorText(), "");
        if (c.saysWhy) {
            EXPECT_NE(scene.builder.GetErrorText().find(std::strerror(ENOSPC)), std::string::npos)
                << scene.builder.GetErrorText();
        }
        // The output must be unchanged, including the marker file, the modification times and the
        // inodes.
        EXPECT_EQ(snapshotTree(scene.output), before);
    }
}

} // namespace
