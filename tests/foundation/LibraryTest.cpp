// The library loader against bundles made in a temporary folder around the system maths library.

#include "foundation/ZR_Library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The maths library the test program itself is linked with.
fs::path MathLibrary() {
    // The candidate paths are tried in order and the first that exists is returned; they cover the
    // usual multiarch x86_64 and aarch64 locations and the /lib64 layout.
    for (const char* candidate :
         {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6",
          "/lib/aarch64-linux-gnu/libm.so.6", "/lib64/libm.so.6"}) {
        if (fs::exists(candidate)) {
            return candidate;
        }
    }
    // An empty path means none of the candidates exists; the loading test skips itself on it
    // instead of failing.
    return {};
}

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own folder named after the test, under TMPDIR or else /tmp, and any
        // leftover from an interrupted run is removed first so the bundles start from nothing.
        root = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // "<name>.bundle" whose Contents/MacOS/<name> is a link to `executable`, or holds `bytes`
    // when no executable is given.
    fs::path MakeBundle(const std::string& name, const fs::path& executable,
                        const std::string& bytes = {}) {
        const fs::path bundle = root / (name + ".bundle");
        fs::create_directories(bundle / "Contents" / "MacOS");
        const fs::path exe = bundle / "Contents" / "MacOS" / name;
        // With neither an executable nor bytes, Contents/MacOS exists but holds no file, which is
        // the no-executable case below.
        if (!executable.empty()) {
            fs::create_symlink(executable, exe);
        } else if (!bytes.empty()) {
            // The temporary stream is closed at the end of this statement, so the bytes are on
            // disk before any Load.
            std::ofstream(exe, std::ios::binary) << bytes;
        }
        return bundle;
    }

    fs::path root;
};

TEST_F(LibraryTest, FindsFunctionsOfALoadedBundle) {
    const fs::path libm = MathLibrary();
    if (libm.empty()) {
        GTEST_SKIP() << "no maths library found";
    }
    CZR_Library library;
    // Load is given the bundle folder, not the executable; the executable inside is the link to
    // the maths library.
    ASSERT_TRUE(library.Load(MakeBundle("Maths", libm).c_str()));
    EXPECT_TRUE(library.IsLoaded());

    auto* cosine = reinterpret_cast<double (*)(double)>(library.GetProcAddress("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    // The wide-character lookup must find the very same address as the narrow one.
    EXPECT_EQ(library.GetProcAddressW(L"cos"), reinterpret_cast<void*>(cosine));
    EXPECT_EQ(library.GetProcAddress("no_such_function"), nullptr);
    EXPECT_EQ(library.GetProcAddressW(L"no_such_function"), nullptr);
    // Empty and null names, narrow or wide, must answer null.
    EXPECT_EQ(library.GetProcAddress(""), nullptr);
    EXPECT_EQ(library.GetProcAddress(nullptr), nullptr);
    EXPECT_EQ(library.GetProcAddressW(nullptr), nullptr);

    EXPECT_TRUE(library.Unload());
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.GetProcAddress("cos"), nullptr) << "nothing held after unloading";
    EXPECT_TRUE(library.Unload()) << "a second unload is harmless";

    // A second bundle under a new name is loaded into the same holder after Unload, and a
    // different symbol is looked up.
    ASSERT_TRUE(library.Load(MakeBundle("Again", libm).c_str())) << "the holder can be reused";
    EXPECT_NE(library.GetProcAddress("sin"), nullptr);
}

TEST_F(LibraryTest, PathsThatAreNotBundlesAreRefused) {
    // plain.so is a regular file, so this case shows Load wants a folder rather than any existing
    // path.
    std::ofstream(root / "plain.so") << "not a folder";
    const struct {
        const char* label;
        fs::path path;
    } cases[] = {
        {"missing", root / "Missing.bundle"},
        {"plain file", root / "plain.so"},
        {"empty path", fs::path()},
    };
    for (const auto& c : cases) {
        CZR_Library library;
        EXPECT_FALSE(library.Load(c.path.c_str())) << c.label;
        EXPECT_FALSE(library.IsLoaded()) << c.label;
        EXPECT_EQ(library.GetProcAddress("cos"), nullptr) << c.label;
        // Unload on a holder whose Load failed must still report success.
        EXPECT_TRUE(library.Unload()) << c.label;
    }
}

// Opening only looks at the folder; an executable that is missing or not code shows only when a
// function is asked for, and then as a null answer.
TEST_F(LibraryTest, ExecutableIsLoadedOnlyWhenAFunctionIsAskedFor) {
    // Both bundles are made while the array is built, before any Load; the first has an empty
    // MacOS folder and the second a shell script where the code should be.
    const struct {
        const char* label;
        fs::path bundle;
    } cases[] = {
        {"no executable", MakeBundle("Empty", {})},
        {"not code", MakeBundle("Text", {}, "#!/bin/sh\necho hello\n")},
    };
    for (const auto& c : cases) {
        CZR_Library library;
        // Load succeeds on the folder alone, even though neither executable can be loaded.
        ASSERT_TRUE(library.Load(c.bundle.c_str())) << c.label;
        EXPECT_EQ(library.GetProcAddress("cos"), nullptr) << c.label;
        // The second request must answer null too, so a failed attempt to load the executable
        // leaves nothing that makes later lookups succeed.
        EXPECT_EQ(library.GetProcAddress("cos"), nullptr) << c.label << ", asked again";
        EXPECT_TRUE(library.Unload()) << c.label;
    }
}

} // namespace
