// Loading the player plug-in from its bundle or as a library, with the stand-in's variants.

#include "platform/npapi/NPAPI.h"
#include "runtime/ZR_PluginLoader.h"
#include "tests/support/StandinHarness.h"
#include "tests/support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using zr::test::StandinLog;

// Chooses the entry point a case goes through: ZR_PluginLoad on the variant's bundle folder, or
// ZR_PluginLoadDylib on its executable file directly.
enum class Path { Bundle, Library };

// One plug-in variant with the error text its load must report and the calls the plug-in logs
// while loading and while unloading, each in order.
struct LoadCase {
    const char* variant;
    const char* error; // null when the load succeeds
    // On a failed load the list stops at the failing step: bad_entry_points logs two of the three
    // calls of kFullLoad and never reaches NP_Initialize.
    std::vector<std::string> loadCalls;
    std::vector<std::string> unloadCalls;
};

// These overloads let gtest print a parameter by its name instead of dumping its bytes.
void PrintTo(Path p, std::ostream* out) {
    *out << (p == Path::Bundle ? "Bundle" : "Library");
}
void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.variant;
}

// The order a successful load calls into the plug-in: the security switch, the entry point table,
// then initialization.
const std::vector<std::string> kFullLoad = {"Flash_DisableLocalSecurity", "NP_GetEntryPoints",
                                            "NP_Initialize"};

// no_security fails with the symbols text and logs no call at all, so every symbol is resolved
// before the first one is called. Only the full variant logs NP_Shutdown on unload, and failed
// loads log nothing on unload.
const LoadCase kLoadCases[] = {
    {"full", nullptr, kFullLoad, {"NP_Shutdown"}},
    {"no_shutdown", nullptr, kFullLoad, {}},
    {"no_security", kZR_PluginErrorSymbols, {}, {}},
    {"bad_entry_points",
     kZR_PluginErrorTable,
     {"Flash_DisableLocalSecurity", "NP_GetEntryPoints"},
     {}},
    {"bad_initialize", kZR_PluginErrorInit, kFullLoad, {}},
};

// Whether the process still has the library mapped.
bool IsLoaded(const std::filesystem::path& library) {
    // RTLD_NOLOAD makes dlopen return a handle only when the library is already mapped, never
    // loading it; the reference it takes is dropped at once so the check does not keep the library
    // alive.
    void* handle = dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// The parameter is every variant paired with each path, so both loaders run every case.
class PluginLoad : public ::testing::TestWithParam<std::tuple<LoadCase, Path>> {
protected:
    // The library path prints "loading lib: [path]" to stdout; capturing it keeps the output quiet
    // and pins its exact text.
    ZR_PLUGIN* Load(const LoadCase& c, Path path, const char** error) {
        if (path == Path::Bundle)
            return ZR_PluginLoad(CZR_Path(zr::test::standinBundle(c.variant).string()), error);
        ::testing::internal::CaptureStdout();
        ZR_PLUGIN* plugin =
            ZR_PluginLoadDylib(zr::test::standinExecutable(c.variant).c_str(), error);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "loading lib: [" + zr::test::standinExecutable(c.variant).string() + "]\n");
        return plugin;
    }

    // A fresh temporary folder per test; log_ reads the plug-in's calls from log.jsonl inside it.
    zr::test::TempDir dir_;
    StandinLog log_{dir_.path() / "log.jsonl"};
};

TEST_P(PluginLoad, CallsEntryPointsInOrderAndReportsTheFailingStep) {
    const auto& [c, path] = GetParam();
    // Starting from a non-null text shows whether the loader writes the error: success must set it
    // to null, failure to the case's text.
    const char* error = "unset";
    // The holder owns the loaded plug-in; its reset() below unloads it.
    ZR_PluginHolder plugin(Load(c, path, &error));

    EXPECT_EQ(plugin != nullptr, c.error == nullptr);
    if (c.error)
        EXPECT_STREQ(error, c.error);
    else
        EXPECT_EQ(error, nullptr);
    EXPECT_THAT(log_.calls(), ElementsAreArray(c.loadCalls));

    // Clearing first keeps the load calls out of the unload check.
    log_.clear();
    plugin.reset();
    EXPECT_THAT(log_.calls(), ElementsAreArray(c.unloadCalls));
    // Nothing of the plug-in stays loaded, also after a failed load.
    EXPECT_FALSE(IsLoaded(zr::test::standinExecutable(c.variant)));
}

// The generated names, such as bad_initialize_library, must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Variants, PluginLoad,
                         ::testing::Combine(::testing::ValuesIn(kLoadCases),
                                            ::testing::Values(Path::Bundle, Path::Library)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).variant) +
                                    (std::get<1>(info.param) == Path::Bundle ? "_bundle"
                                                                             : "_library");
                         });

// A null error pointer is accepted here because this load is expected to succeed.
TEST(PluginLoadTables, PluginSeesTableSizesOfThisMachineAndTheInterfaceVersion) {
    zr::test::TempDir dir;
    StandinLog log(dir.path() / "log.jsonl");
    ZR_PluginHolder plugin(
        ZR_PluginLoad(CZR_Path(zr::test::standinBundle("full").string()), nullptr));
    ASSERT_TRUE(plugin);

    // at(0) throws when the call was never logged, failing the test instead of reading past the
    // end.
    EXPECT_EQ(log.linesOf("NP_GetEntryPoints").at(0)["size"], sizeof(NPPluginFuncs));
    const auto init = log.linesOf("NP_Initialize").at(0);
    EXPECT_EQ(init["size"], sizeof(NPNetscapeFuncs));
    EXPECT_EQ(init["version"], 14);
    EXPECT_EQ(plugin->funcs.size, sizeof(NPPluginFuncs));
    EXPECT_NE(plugin->funcs.newp, nullptr);
    EXPECT_NE(plugin->shutdown, nullptr);
    // A load through a bundle leaves the bundle set and the library unset.
    EXPECT_TRUE(plugin->bundle);
    EXPECT_FALSE(plugin->library);
}

// One broken layout: make builds it in a fresh folder and returns the path handed to
// ZR_PluginLoad.
struct BrokenBundle {
    const char* name;
    // Builds the bundle under the folder; its path.
    std::filesystem::path (*make)(const std::filesystem::path& folder);
    const char* error; // null: no text at all
};

void PrintTo(const BrokenBundle& c, std::ostream* out) {
    *out << c.name;
}

// Nothing is created, so the load fails and must set the error to null rather than report a text.
std::filesystem::path MissingFolder(const std::filesystem::path& folder) {
    return folder / "Flash Player.plugin";
}

// The executable file exists at the expected place but holds plain text, so it cannot be loaded as
// a library.
std::filesystem::path NotALibrary(const std::filesystem::path& folder) {
    const auto bundle = folder / "Flash Player.plugin";
    EXPECT_TRUE(zr::test::writeFile(bundle / "Contents/MacOS/Flash Player", "not a library\n"));
    return bundle;
}

// The bundle has its folders but no executable file in them.
std::filesystem::path NoExecutable(const std::filesystem::path& folder) {
    const auto bundle = folder / "Flash Player.plugin";
    std::filesystem::create_directories(bundle / "Contents/MacOS");
    return bundle;
}

// Info.plist names an executable whose relative path climbs out of the bundle; the load must fail
// with the load text.
std::filesystem::path ExecutableOutsideBundle(const std::filesystem::path& folder) {
    const auto bundle = folder / "Flash Player.plugin";
    EXPECT_TRUE(zr::test::writeFile(bundle / "Contents/Info.plist",
                                    "<plist version=\"1.0\"><dict><key>CFBundleExecutable</key>"
                                    "<string>../../../elsewhere.so</string></dict></plist>"));
    return bundle;
}

const BrokenBundle kBrokenBundles[] = {
    {"missing", MissingFolder, nullptr},
    {"not_a_library", NotALibrary, kZR_PluginErrorLoad},
    {"no_executable", NoExecutable, kZR_PluginErrorLoad},
    {"executable_outside_bundle", ExecutableOutsideBundle, kZR_PluginErrorLoad},
};

class PluginLoadBroken : public ::testing::TestWithParam<BrokenBundle> {};

TEST_P(PluginLoadBroken, FailsWithItsText) {
    zr::test::TempDir dir;
    const char* error = "unset";
    // make runs while the call's arguments are evaluated, after the folder exists and before the
    // load.
    EXPECT_EQ(ZR_PluginLoad(CZR_Path(GetParam().make(dir.path()).string()), &error), nullptr);
    if (GetParam().error)
        EXPECT_STREQ(error, GetParam().error);
    else
        EXPECT_EQ(error, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Bundles, PluginLoadBroken, ::testing::ValuesIn(kBrokenBundles),
                         [](const auto& info) { return std::string(info.param.name); });

// The captured "loading lib" line is discarded; only the error text is checked.
TEST(PluginLoadLibrary, MissingLibraryFailsWithTheLoadText) {
    zr::test::TempDir dir;
    // The error starts as null so that STREQ proves the loader set it.
    const char* error = nullptr;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ZR_PluginLoadDylib((dir.path() / "none.so").c_str(), &error), nullptr);
    ::testing::internal::GetCapturedStdout();
    EXPECT_STREQ(error, kZR_PluginErrorLoad);
}

// Unloading the current plug-in must reset the current pointer, and unloading null must be
// accepted.
TEST(PluginUnload, ClearsTheCurrentPluginItUnloads) {
    ZR_PLUGIN* plugin = ZR_PluginLoad(CZR_Path(zr::test::standinBundle("full").string()), nullptr);
    ASSERT_NE(plugin, nullptr);
    ZR_SetCurrentPlugin(plugin);
    ZR_PluginUnload(plugin);
    EXPECT_EQ(ZR_CurrentPlugin(), nullptr);
    ZR_PluginUnload(nullptr);
}

TEST(BundleShortVersion, ReadsTheInfoPropertyList) {
    // The result is a malloc'd string that the caller frees with std::free.
    char* version = ZR_BundleShortVersion(zr::test::standinBundle("full").c_str());
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version, "1.0.full");
    std::free(version);

    zr::test::TempDir dir;
    // A missing bundle, a folder without the version entry and a null path all give null.
    EXPECT_EQ(ZR_BundleShortVersion((dir.path() / "none.plugin").c_str()), nullptr);
    EXPECT_EQ(ZR_BundleShortVersion(dir.str().c_str()), nullptr); // a folder without the entry
    EXPECT_EQ(ZR_BundleShortVersion(nullptr), nullptr);
}

} // namespace
