// The movie converter's settings dialogs and progress window as real windows: choices made by
// typing, arrow keys and clicks on their widgets, and the export stopped by clicking Cancel while
// it runs.
#include "QtTestWaits.h"

#include "media/ZR_MovieConverter.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtPeers.h"
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/Windows.h"
#include "tests/qt/QtTestFixture.h"
#include "tests/support/HeldCreate.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace zr::qt {
namespace {

namespace fs = std::filesystem;
using zr::media::ExportContainer;
using zr::media::ExportStatus;
using zr::media::MovieExportOptions;

// Default id paired with a signature to find a control; the progress window's Cancel button is
// looked up with id 0 instead.
constexpr int kUserValue = 32000;

// sig is four characters plus the terminator, so signatures are padded with spaces, as in "ok  ";
// null comes back for a closed window, a missing control or a peer that is not a T.
template <class T> T* PeerOf(tb::WindowRef w, const char (&sig)[5], int id = kUserValue) {
    tb::ControlRef c;
    if (!tb::IsValidWindowPtr(w) || tb::GetControlByID(w, {tb::FourCC(sig), id}, &c) != tb::noErr)
        return nullptr;
    return dynamic_cast<T*>(ControlPeer(c));
}

class MovieConverterPeersTest : public ::testing::Test {
protected:
    // Makes one source movie for the whole suite: a second of 96x64 test picture at 10 frames per
    // second in Motion JPEG, with 16-bit PCM sine sound at 22050 Hz. Every test opens it.
    static void SetUpTestSuite() {
        folder_ = new test::TempDir("converter-qt");
        ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=96x64:rate=10:duration=1",
                                     "-f", "lavfi", "-i", "sine=sample_rate=22050:duration=1",
                                     "-c:v", "mjpeg", "-c:a", "pcm_s16le", Path("source.avi")}));
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static std::string Path(const std::string& name) { return (folder_->path() / name).string(); }

    // Each test gets a fresh backend, and the nib folder is set before any dialog can load.
    void SetUp() override {
        ASSERT_TRUE(StartTestBackend());
        tb::SetNibResourceFolderForTesting(ZR_TEST_NIB_DIR "/../../resources");
    }
    void TearDown() override { StopTestBackend(); }

    // Runs each step once the window holding its signature's widget stands, in turn, from the
    // running loops; a step whose window never comes fails the test and stops the rest.
    struct Step {
        const char* signature;
        int id;
        std::function<void(tb::WindowRef)> act;
    };
    // The timer belongs to the application, so it outlives this call and keeps firing every 10 ms
    // while a dialog call blocks in its modal loop. The step index and try count live in a shared
    // pair that every copy of the lambda sees; 1000 tries at 10 ms give each step at least ten
    // seconds.
    void WhenShown(std::vector<Step> steps) {
        auto* timer = new QTimer(QApplication::instance());
        auto state = std::make_shared<std::pair<size_t, int>>(0, 0); // step, tries
        QObject::connect(timer, &QTimer::timeout, [timer, state, steps] {
            auto& [index, tries] = *state;
            const Step& step = steps[index];
            // Terminated copy of the signature, used only in messages.
            char sig[5] = {};
            std::copy(step.signature, step.signature + 4, sig);
            tb::WindowRef w = nullptr;
            QWidget* peer = nullptr;
            for (tb::WindowRef each : tb::GetWindowList()) {
                tb::ControlRef c;
                // The !w check keeps the first window whose control has a visible peer.
                if (!w &&
                    tb::GetControlByID(each, {Code(step.signature), step.id}, &c) == tb::noErr &&
                    ControlPeer(c) && ControlPeer(c)->isVisible()) {
                    w = each;
                    peer = ControlPeer(c);
                }
            }
            if (!w && ++tries < 1000)
                return;
            if (!w) {
                ADD_FAILURE() << "no window with " << sig;
                // Ending every modal loop lets the blocked dialog or export call return, so the
                // test fails instead of hanging.
                for (tb::WindowRef each : tb::GetWindowList())
                    (void)tb::QuitAppModalLoopForWindow(each);
                timer->deleteLater();
                timer->stop();
                return;
            }
            // Reset so each step gets its own full wait.
            tries = 0;
            EXPECT_TRUE(WaitForActiveWindow(peer->window())) << sig;
            step.act(w);
            // After the last step the timer stops and is deleted later, from the event loop rather
            // than inside its own timeout.
            if (++index == steps.size()) {
                timer->deleteLater();
                timer->stop();
            }
        });
        timer->start(10);
    }

    // The ASSERT only returns from this helper; the step that called it goes on.
    static void Click(tb::WindowRef w, const char (&sig)[5], int id = kUserValue) {
        QWidget* peer = PeerOf<QWidget>(w, sig, id);
        ASSERT_NE(peer, nullptr) << sig;
        QTest::mouseClick(peer, Qt::LeftButton, {}, peer->rect().center());
    }

    // Clicks into the field, then End and one Backspace per character empty it whatever it held,
    // before the text is typed key by key; the wait checks that the field shows exactly that text.
    static void TypeInto(tb::WindowRef w, const char (&sig)[5], const char* text) {
        auto* field = PeerOf<QLineEdit>(w, sig);
        ASSERT_NE(field, nullptr) << sig;
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        QTest::keyClick(field, Qt::Key_End);
        for (int left = int(field->text().size()); left > 0; --left)
            QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        EXPECT_TRUE(WaitUntil([&] { return field->text().toStdString() == text; })) << sig;
    }

    static test::TempDir* folder_;
};

test::TempDir* MovieConverterPeersTest::folder_ = nullptr;

// Trace: the "x" in eWid is refused, so the second step finds the same dialog again with the width
// field focused; the three steps give frame rate 5, a key frame every 2, size 48 by 32, Medium
// quality, read back as kExportQualityNormal, and 8 kHz 8-bit sound.
TEST_F(MovieConverterPeersTest, SettingsDialogsTakeTheirChoicesFromRealInput) {
    CZR_MovieConverter converter;
    ASSERT_TRUE(converter.Open(Path("source.avi").c_str()));
    std::string codecShown;
    int ratesOffered = 0;
    WhenShown({
        {"eFps", kUserValue,
         [&](tb::WindowRef w) {
             auto* codec = PeerOf<QComboBox>(w, "pCdc");
             codecShown = codec ? codec->currentText().toStdString() : "";
             TypeInto(w, "eFps", "5");
             TypeInto(w, "eKey", "2");
             TypeInto(w, "eWid", "x"); // refused: the dialog stays, the field takes the focus
             Click(w, "ok  ");
         }},
        {"eWid", kUserValue,
         [&](tb::WindowRef w) {
             auto* width = PeerOf<QLineEdit>(w, "eWid");
             EXPECT_EQ(width->window()->focusWidget(), width);
             TypeInto(w, "eWid", "48");
             TypeInto(w, "eHgt", "32");
             auto* quality = PeerOf<QComboBox>(w, "pQal");
             quality->setFocus();
             QTest::keyClick(quality, Qt::Key_Up); // High to Medium
             EXPECT_TRUE(WaitUntil([&] { return quality->currentText() == "Medium"; }));
             Click(w, "ok  ");
         }},
        {"cSnd", kUserValue,
         [&](tb::WindowRef w) {
             auto* rate = PeerOf<QComboBox>(w, "pRat");
             ratesOffered = rate ? rate->count() : 0;
             rate->setFocus();
             QTest::keyClick(rate, Qt::Key_Down); // 8 kHz
             auto* size = PeerOf<QComboBox>(w, "pSiz");
             size->setFocus();
             QTest::keyClick(size, Qt::Key_Up); // 8-bit
             EXPECT_TRUE(WaitUntil(
                 [&] { return rate->currentText() == "8 kHz" && size->currentText() == "8-bit"; }));
             Click(w, "ok  ");
         }},
    });
    // Blocks in the dialogs' modal loops; the steps run inside them from the timer.
    ASSERT_TRUE(converter.ShowAviExportDialog(nullptr));
    EXPECT_EQ(codecShown, "Motion JPEG");
    EXPECT_EQ(ratesOffered, 7);
    MovieExportOptions chosen;
    ASSERT_TRUE(ZR_ReadExportSettings(converter.Settings(), &chosen));
    EXPECT_EQ(converter.Container(), ExportContainer::Avi);
    EXPECT_EQ(chosen.frameRate, 5);
    EXPECT_EQ(chosen.keyFrameInterval, 2);
    EXPECT_EQ(chosen.width, 48);
    EXPECT_EQ(chosen.height, 32);
    EXPECT_EQ(chosen.quality, zr::media::kExportQualityNormal);
    EXPECT_TRUE(chosen.sound);
    EXPECT_EQ(chosen.soundRate, 8000);
    EXPECT_EQ(chosen.soundBits, 8);

    // Cancel in the second dialog cancels the whole choice and keeps the old settings.
    WhenShown({{"ok  ", kUserValue, [](tb::WindowRef w) { Click(w, "ok  "); }},
               {"cSnd", kUserValue, [](tb::WindowRef w) { Click(w, "not!"); }}});
    // OK in the first dialog, then not! in the sound dialog: the call returns false and the
    // container stays Avi from the first run.
    EXPECT_FALSE(converter.ShowMovieExportDialog(nullptr));
    EXPECT_EQ(converter.Container(), ExportContainer::Avi);
}

// The export is held at its start until Cancel was clicked in the shown window: the window
// answered the click while the export ran, the export stops, no file is left and the window
// goes.
TEST_F(MovieConverterPeersTest, CancelClickStopsTheExport) {
    CZR_MovieConverter converter;
    ASSERT_TRUE(converter.Open(Path("source.avi").c_str()));
    const std::string out = Path("cancelled.mov");
    // The export waits at the creation of out until the hold is released, which the step does only
    // after converter.Cancelled() turns true, so Cancel is clicked while the export runs.
    test::HeldCreate hold(out);
    std::string title;
    // The Cancel button carries id 0, not kUserValue.
    WhenShown({{"not!", 0, [&](tb::WindowRef w) {
                    auto* cancel = PeerOf<QPushButton>(w, "not!", 0);
                    title = cancel ? cancel->text().toStdString() : "";
                    Click(w, "not!", 0);
                    EXPECT_TRUE(WaitUntil([&] { return converter.Cancelled(); }));
                    hold.Release();
                }}});
    EXPECT_EQ(converter.Export(out.c_str()), ExportStatus::Cancelled);
    hold.Release();
    EXPECT_EQ(title, "Cancel");
    EXPECT_FALSE(fs::exists(out));
    // The progress window is gone once Export returns, and no file whose name holds ".zrsave" is
    // left in the folder.
    EXPECT_FALSE(tb::IsValidWindowPtr(*converter.ProgressDialog().GetWindowRef()));
    for (const auto& entry : fs::directory_iterator(folder_->path()))
        EXPECT_EQ(entry.path().filename().string().find(".zrsave"), std::string::npos);
}

// Without steps, the export runs to Done; ffprobe reports a Motion JPEG stream in the output, and
// the progress window is closed.
TEST_F(MovieConverterPeersTest, FinishedExportClosesTheWindow) {
    CZR_MovieConverter converter;
    ASSERT_TRUE(converter.Open(Path("source.avi").c_str()));
    const std::string out = Path("done.mov");
    ASSERT_EQ(converter.Export(out.c_str()), ExportStatus::Done);
    EXPECT_TRUE(fs::exists(out));
    EXPECT_FALSE(tb::IsValidWindowPtr(*converter.ProgressDialog().GetWindowRef()));
    EXPECT_NE(test::ffprobeOutput({"-show_streams", out}).find("codec_name=mjpeg"),
              std::string::npos);
}

} // namespace
} // namespace zr::qt
