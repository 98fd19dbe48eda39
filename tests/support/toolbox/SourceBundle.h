#pragma once

// Runs a test program as if from an application bundle "<isolated root>/Vintrel.app" whose
// resources are copies of source-tree folders (their contents) and files, so that nibs, texts and
// icons are found by name the way the programs find them.

#include "platform/cf/CFBundle.h"
#include "tests/support/TestEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <system_error>
#include <utility>
#include <vector>

namespace zr::test {

class SourceBundle : public testing::Environment {
public:
    explicit SourceBundle(std::vector<std::filesystem::path> sources)
        : sources(std::move(sources)) {}

    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path bundle = isolatedRoot() / "Vintrel.app";
        const fs::path resources = bundle / "Contents/Resources";
        fs::create_directories(resources);
        for (const fs::path& source : sources) {
            std::error_code ec;
            const fs::path target =
                fs::is_directory(source) ? resources : resources / source.filename();
            fs::copy(source, target,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
            ASSERT_FALSE(ec) << source << ": " << ec.message();
        }
        zr::cf::setMainBundleFolder(bundle.string() + "/");
    }
    void TearDown() override { zr::cf::setMainBundleFolder(""); }

private:
    std::vector<std::filesystem::path> sources;
};

} // namespace zr::test
