#pragma once

// A projector through the Qt backend (offscreen unless a platform is set): a bundle in a
// temporary folder with the stand-in plug-in and the runtime's nib, and the runtime made but not
// started. Fixtures write their movies into resources_ and start app_ themselves.

#include "platform/cf/CFBundle.h"
#include "platform/qt/QtBackend.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Toolbox.h"
#include "runtime/ZR_Vistrobe.h"
#include "tests/support/StandinHarness.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace zr::vistrobe_qt_test {

class QtProjectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        zr::tb::ResetToolbox();
        ASSERT_TRUE(zr::qt::StartQtBackend(argc, argv));
        const auto bundle = dir_.path() / "Test.app";
        resources_ = bundle / "Contents/Resources";
        std::filesystem::create_directories(resources_ / "English.lproj");
        std::filesystem::create_directory_symlink(zr::test::standinBundle("full"),
                                                  resources_ / "Flash Player.plugin");
        std::filesystem::copy_file(std::filesystem::path(ZR_RESOURCES_DIR) / "main.nib.xml",
                                   resources_ / "main.nib.xml");
        zr::cf::setMainBundleFolder(bundle.string() + "/");
        app_ = std::make_unique<CZR_Vistrobe>();
    }
    void TearDown() override {
        if (app_) {
            app_->Shutdown();
            app_.reset();
        }
        zr::qt::StopQtBackend();
        zr::tb::ResetToolbox();
        zr::cf::setMainBundleFolder("");
    }
    // Lets Qt and the model catch up with each other.
    static void Pump() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            zr::tb::RunPendingEvents();
        }
    }

    zr::test::TempDir dir_{"vistrobe_qt"};
    zr::test::StandinLog log_{dir_.path() / "standin.jsonl"};
    std::filesystem::path resources_;
    std::unique_ptr<CZR_Vistrobe> app_;

private:
    static inline int argc = 1;
    static inline char name[] = "zr_vistrobe_qt_tests";
    static inline char* argv[] = {name, nullptr};
};

} // namespace zr::vistrobe_qt_test
