/*
 * Checks LateLibrary, which opens a shared library at run time, fills function pointers through
 * chained Resolve calls and records the first reason it cannot be used, whether a failed open, a
 * failed lookup or Refuse. On Keep it either leaves the library loaded or prints one "No
 * <purpose>: <error>" line on stderr. Each case uses dlopen with RTLD_NOLOAD to see whether a
 * library is loaded before and after a LateLibrary leaves scope. Cases that need a library
 * unloaded therefore use ones the test binary does not link. Later cases cover LoadLateTable and
 * module folders searched in order.
 */
#include "platform/system/LateLibrary.h"
#include "platform/system/OwnModules.h"

#include "tests/support/TestEnvironment.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using zr::platform::LateLibrary;

// A system library this program does not load by itself, so whether it stays loaded shows.
constexpr const char* kUnusedLibrary = "libgif.so.7";

// RTLD_NOLOAD makes dlopen return a handle only when the library is already in the process,
// without loading it. The reference that handle adds is dropped at once, so the check itself never
// keeps a library loaded.
bool IsLoaded(const char* soname) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (handle) {
        dlclose(handle);
    }
    return handle != nullptr;
}

// Keep's line on stderr for a library that is not complete.
std::string KeepRefusal(LateLibrary& library) {
    // Stderr is captured around Keep, so the result is exactly what Keep printed. Callers pass
    // only incomplete libraries, for which Keep must return false.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(library.Keep("test pictures"));
    return testing::internal::GetCapturedStderr();
}

TEST(LateLibrary, AMissingLibraryFailsSayingWhy) {
    LateLibrary library("libzr-no-such-library.so.1");
    double (*cosine)(double) = nullptr;
    // The open failed, so Resolve finds nothing and the pointer stays null.
    library.Resolve("cos", &cosine);
    EXPECT_FALSE(library.Complete());
    EXPECT_EQ(cosine, nullptr);
    EXPECT_NE(library.Error().find("libzr-no-such-library.so.1"), std::string::npos)
        << library.Error();
    // The refusal line is "No ", then the purpose given to Keep, then ": ", then the same text
    // Error returns, and a newline.
    EXPECT_EQ(KeepRefusal(library), "No test pictures: " + library.Error() + "\n");
}

TEST(LateLibrary, AMissingFunctionClosesTheLibraryAgain) {
    // Asserted first: a library that something else had already loaded would stay loaded, and the
    // unloading checks below would prove nothing.
    ASSERT_FALSE(IsLoaded(kUnusedLibrary));
    {
        LateLibrary library(kUnusedLibrary);
        void (*present)() = nullptr;
        void (*missing)() = nullptr;
        void (*after)() = nullptr;
        // Resolve returns the library, so lookups chain. DGifCloseFile is still asked for after
        // DGifNoSuchFunction fails, and the Error check below shows the recorded failure stays the
        // first one.
        library.Resolve("DGifOpen", &present)
            .Resolve("DGifNoSuchFunction", &missing)
            .Resolve("DGifCloseFile", &after);
        // Still loaded after a failed lookup: a failed Resolve alone does not unload the library.
        EXPECT_TRUE(IsLoaded(kUnusedLibrary));
        EXPECT_NE(present, nullptr);
        EXPECT_EQ(missing, nullptr);
        EXPECT_FALSE(library.Complete());
        // The first function missing is the one named.
        EXPECT_EQ(library.Error(), std::string(kUnusedLibrary) + " lacks DGifNoSuchFunction");
        EXPECT_EQ(KeepRefusal(library), "No test pictures: libgif.so.7 lacks DGifNoSuchFunction\n");
        // A refused Keep closes the library at once, before the LateLibrary itself is destroyed.
        EXPECT_FALSE(IsLoaded(kUnusedLibrary));
    }
    EXPECT_FALSE(IsLoaded(kUnusedLibrary));
}

TEST(LateLibrary, ALibraryNotKeptClosesItself) {
    ASSERT_FALSE(IsLoaded(kUnusedLibrary));
    {
        LateLibrary library(kUnusedLibrary);
        // With no Resolve calls at all, an opened library counts as complete.
        EXPECT_TRUE(library.Complete());
        EXPECT_TRUE(IsLoaded(kUnusedLibrary));
    }
    // Destroying a LateLibrary that was never kept unloads it.
    EXPECT_FALSE(IsLoaded(kUnusedLibrary));
}

TEST(LateLibrary, ARefusedLibraryIsNotKept) {
    LateLibrary library("libm.so.6");
    library.Refuse("libm.so.6 is of the wrong version");
    // A later reason does not replace the first.
    library.Refuse("another reason");
    EXPECT_FALSE(library.Complete());
    EXPECT_EQ(KeepRefusal(library), "No test pictures: libm.so.6 is of the wrong version\n");
}

TEST(LateLibrary, ACompleteLibraryIsKeptAndItsFunctionsWork) {
    double (*cosine)(double) = nullptr;
    double (*squareRoot)(double) = nullptr;
    {
        LateLibrary library("libm.so.6");
        // Both lookups succeed, so Complete holds and Error is the empty string.
        library.Resolve("cos", &cosine).Resolve("sqrt", &squareRoot);
        EXPECT_TRUE(library.Complete());
        EXPECT_EQ(library.Error(), "");
        testing::internal::CaptureStderr();
        EXPECT_TRUE(library.Keep("test pictures"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    // The pointers are called after the LateLibrary is gone, which works only because Keep left
    // libm loaded.
    ASSERT_NE(cosine, nullptr);
    ASSERT_NE(squareRoot, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_DOUBLE_EQ(squareRoot(16.0), 4.0);
}

TEST(LateLibrary, AKeptLibraryStaysLoaded) {
    // Another library than the cases above use, which must find theirs unloaded.
    constexpr const char* kKept = "libtiff.so.6";
    ASSERT_FALSE(IsLoaded(kKept));
    {
        LateLibrary library(kKept);
        void (*close)() = nullptr;
        library.Resolve("TIFFClose", &close);
        EXPECT_TRUE(library.Keep("test pictures"));
    }
    // Unlike ALibraryNotKeptClosesItself, leaving scope after Keep leaves the library in the
    // process.
    EXPECT_TRUE(IsLoaded(kKept));
}

// One list of names is expanded twice: through ZR_LATE_FUNCTION into one member per function, and
// through ZR_LATE_RESOLVE into the lookups that fill those members.
#define ZR_TEST_ZLIB_FUNCTIONS(F) F(zlibVersion) F(crc32)

struct TestZlib {
    bool ok = false;
    ZR_TEST_ZLIB_FUNCTIONS(ZR_LATE_FUNCTION)
    void ResolveFrom(LateLibrary& library) { ZR_TEST_ZLIB_FUNCTIONS(ZR_LATE_RESOLVE) }
};

// A table made from one list of names holds each function under its own name.
TEST(LateLibrary, ATableFromOneListHoldsEachFunctionUnderItsName) {
    // LoadLateTable builds a TestZlib from the named library and sets ok only when it is complete,
    // as the failing load below shows.
    const auto kept = zr::platform::LoadLateTable<TestZlib>("libz.so.1", "test sums");
    ASSERT_TRUE(kept.ok);
    // The version string from the loaded library must match the header the test was built with.
    EXPECT_STREQ(kept.zlibVersion(), ZLIB_VERSION);
    const Bytef abc[] = {'a', 'b', 'c'};
    // crc32 of three known bytes is compared with a fixed sum, so a pointer filed under the wrong
    // name would not pass.
    EXPECT_EQ(kept.crc32(0, abc, 3), 0x352441c2u);

    testing::internal::CaptureStderr();
    const auto missing =
        zr::platform::LoadLateTable<TestZlib>("libzr-no-such-library.so.1", "test sums");
    // A failed load prints the refusal line with the given purpose and leaves every pointer of the
    // table null.
    EXPECT_TRUE(testing::internal::GetCapturedStderr().starts_with("No test sums: "));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.zlibVersion, nullptr);
    EXPECT_EQ(missing.crc32, nullptr);
}

// The folders of our own modules: the first one that loads wins, and failing ones say why.
TEST(OwnModules, TheFirstLoadableModuleOfTheFoldersOpens) {
    // Three folders: one without the module, one holding a file that is not a shared object, and
    // one holding a real library copied under the module's name.
    zr::test::TempDir empty;
    zr::test::TempDir broken;
    zr::test::TempDir good;
    ASSERT_TRUE(zr::test::writeFile(broken.path() / "libzr_test_module.so", "not a module\n"));
    const char* libm = "/lib/x86_64-linux-gnu/libm.so.6";
    ASSERT_TRUE(
        zr::test::writeFile(good.path() / "libzr_test_module.so", zr::test::readFile(libm)));

    // With only the empty folder searched, Error says the module was not found.
    zr::platform::SetModuleFoldersForTesting({empty.str()});
    EXPECT_EQ(zr::platform::OpenOwnModule("libzr_test_module.so").Error(),
              "libzr_test_module.so was not found");

    zr::platform::SetModuleFoldersForTesting({empty.str(), broken.str()});
    LateLibrary notAModule = zr::platform::OpenOwnModule("libzr_test_module.so");
    EXPECT_FALSE(notAModule.Complete());
    // The failure from the folder with the bad file names that folder in its error.
    EXPECT_NE(notAModule.Error().find(broken.str()), std::string::npos) << notAModule.Error();

    // The folders are tried in the order given. The empty and the broken one are passed over, and
    // the copy of libm in the third opens, so cos resolves.
    zr::platform::SetModuleFoldersForTesting({empty.str(), broken.str(), good.str()});
    LateLibrary module = zr::platform::OpenOwnModule("libzr_test_module.so");
    double (*cosine)(double) = nullptr;
    module.Resolve("cos", &cosine);
    EXPECT_TRUE(module.Complete()) << module.Error();
}

} // namespace
