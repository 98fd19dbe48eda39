// The tests run as if from the authoring program's bundle, whose resources are the source tree's
// (the program's nib and texts, and the shared prompts nib), so windows are found by name the
// way the program finds them.
#include "platform/cf/CFBundle.h"
#include "tests/support/TestEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

class VintrelBundle : public testing::Environment {
public:
    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path bundle = zr::test::isolatedRoot() / "Vintrel.app";
        const fs::path resources = bundle / "Contents/Resources";
        fs::create_directories(resources);
        std::error_code ec;
        fs::copy(fs::path(ZR_SOURCE_DIR) / "authoring/resources", resources,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << ec.message();
        fs::copy_file(fs::path(ZR_SOURCE_DIR) / "resources/prompts.nib.xml",
                      resources / "prompts.nib.xml", fs::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << ec.message();
        zr::cf::setMainBundleFolder(bundle.string() + "/");
    }
    void TearDown() override { zr::cf::setMainBundleFolder(""); }
};

[[maybe_unused]] testing::Environment* const g_bundle =
    testing::AddGlobalTestEnvironment(new VintrelBundle);

} // namespace
