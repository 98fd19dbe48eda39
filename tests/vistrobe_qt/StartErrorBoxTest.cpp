// The one box of a projector whose masked main window cannot be made, as a person sees it through
// the Qt backend: it names the mask picture and why it could not be read, and a click on OK ends
// the run. This projector cannot read movies: its movie engine module is not where it looks.

#include "platform/system/OwnModules.h"
#include "projector_model/ZR_VistrobeData.h"
#include "projector_model/ZR_VistrobeDataList.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vistrobe_qt/QtProjectorTest.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <link.h>
#include <string>

namespace {

namespace fs = std::filesystem;

bool MovieEngineLoaded() {
    bool loaded = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (fs::path(info->dlpi_name).filename().string().starts_with("libzr_movie_engine"))
                *static_cast<bool*>(data) = true;
            return 0;
        },
        &loaded);
    return loaded;
}

struct MaskFile {
    const char* name;
    const char* file;
    std::function<bool(const fs::path&)> make; // null: the file is absent
    const char* says;                          // what the box says of it after its name
};

void PrintTo(const MaskFile& c, std::ostream* out) {
    *out << c.name;
}

bool WriteMovie(const fs::path& file) {
    return zr::test::runFfmpeg(
        {"-f", "lavfi", "-i", "color=c=black:s=64x48:d=0.4", "-pix_fmt", "yuv420p", file.string()});
}

bool WriteDamagedPng(const fs::path& file) {
    return zr::test::writeFile(file, std::string("\x89PNG\r\n\x1a\n", 8) + "cut short");
}

bool WriteText(const fs::path& file) {
    return zr::test::writeFile(file, "a mask drawn as words\n");
}

constexpr const char* kNoPicture = "is missing or is no picture.";
constexpr const char* kNoMovies = "is no still picture, and movies cannot be read.";

class StartErrorBox : public zr::vistrobe_qt_test::QtProjectorTest,
                      public ::testing::WithParamInterface<MaskFile> {
protected:
    void SetUp() override {
        // The engine, once asked for, stays as it was found for the whole process.
        ASSERT_FALSE(MovieEngineLoaded()) << "an earlier test in this process loaded the engine";
        QtProjectorTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        fs::copy_file(fs::path(ZR_RESOURCES_DIR) / "English.lproj/Localizable.strings",
                      resources_ / "English.lproj/Localizable.strings");
        fs::create_directory(dir_.path() / "no-modules");
        zr::platform::SetModuleFoldersForTesting({(dir_.path() / "no-modules").string()});
    }
    void TearDown() override {
        zr::platform::SetModuleFoldersForTesting({ZR_MODULE_DIR});
        QtProjectorTest::TearDown();
    }
};

TEST_P(StartErrorBox, NamesTheMaskAndWhyAndEndsTheRunOnOK) {
    const MaskFile& c = GetParam();
    // A bundle's mask pictures are in its "_mask_" folder.
    fs::create_directory(resources_ / "_mask_");
    const fs::path mask = resources_ / "_mask_" / c.file;
    if (c.make) {
        ASSERT_TRUE(c.make(mask));
    }
    CZR_VistrobeDataList project;
    project.main_data->window_type = CZR_VistrobeData::kTypeMask;
    project.main_data->window_mask = CZR_Path(mask.string());
    ASSERT_TRUE(project.WriteRuntimeSettings(CZR_Path((resources_ / "vs.dat").string())));

    QString title;
    QString text;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->buttons().isEmpty())
            return;
        poll.stop();
        title = box->text();
        text = box->informativeText();
        QTest::mouseClick(box->buttons().at(0), Qt::LeftButton);
    });
    poll.start();

    EXPECT_EQ(ZR_VistrobeMain(), -1);

    EXPECT_EQ(title, "Projector error");
    EXPECT_EQ(text.toStdString(),
              "The projector could not be started: its window's mask picture \"" + mask.string() +
                  "\" " + c.says);
    EXPECT_TRUE(zr::tb::GetWindowList().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Masks, StartErrorBox,
    ::testing::Values(MaskFile{"AMovie", "mask.mp4", WriteMovie, kNoMovies},
                      MaskFile{"WordsNamedAsAPicture", "mask.png", WriteText, kNoMovies},
                      MaskFile{"ADamagedPicture", "mask.png", WriteDamagedPng, kNoPicture},
                      MaskFile{"Absent", "absent.png", nullptr, kNoPicture}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
