// The ui tests run as if from an application bundle whose resources are the source tree's, so
// that the main nib is found by name the way the programs find it.
#include "platform/cf/CFBundle.h"
#include "tests/support/TestEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

class UiBundle : public testing::Environment {
public:
    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path bundle = zr::test::isolatedRoot() / "Vintrel.app";
        const fs::path resources = bundle / "Contents/Resources";
        fs::create_directories(resources);
        std::error_code ec;
        fs::copy(fs::path(ZR_SOURCE_DIR) / "resources", resources,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << ec.message();
        zr::cf::setMainBundleFolder(bundle.string() + "/");
    }
    void TearDown() override { zr::cf::setMainBundleFolder(""); }
};

[[maybe_unused]] testing::Environment* const g_bundle =
    testing::AddGlobalTestEnvironment(new UiBundle);

} // namespace
