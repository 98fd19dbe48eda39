// The movie converter on the toolbox model without a backend: the time-left estimate and text,
// the progress window and its Cancel, the settings dialogs and the atoms they keep.

#include "MovieFiles.h"

#include "media/ZR_MovieConverter.h"
#include "media/ZR_MovieMessages.h"
#include "media/ZR_VideoExportSettings.h"
#include "platform/cf/CFBundle.h"
#include "platform/files/FileErrors.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/HeldCreate.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/toolbox/TestHarness.h"

#include <cerrno>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <set>

namespace zr::media_test {
namespace {

namespace fs = std::filesystem;
namespace tb = zr::tb;
using zr::media::ExportContainer;
using zr::media::ExportStatus;
using zr::media::ExportVideoCodec;
using zr::media::MovieExportOptions;

// The progress window's Cancel button is found by this signature with id 0, while the settings
// dialogs' OK and Cancel buttons use id 32000, so the same signature names two different buttons
// depending on the id.
constexpr tb::ControlID kCancel{tb::FourCC("not!"), 0};
constexpr tb::ControlID kOK{tb::FourCC("ok  "), 32000};
constexpr tb::ControlID kDialogCancel{tb::FourCC("not!"), 32000};

// Scales by kZR_FixedOne, so 1.0 maps to kZR_FixedOne and 0.5 to half of it, which is the form the
// progress procedure and the estimate take their fraction in.
ZR_Fixed Fixed(double value) {
    return ZR_Fixed(value * kZR_FixedOne);
}

// The table implies 60 ticks to the second: 0.5 done after 600 ticks is 10 s spent, and 10 × 0.5 /
// 0.5 leaves 10; 0.25 leaves 10 × 0.75 / 0.25 = 30; 0.1 after 60 ticks is 1 s spent and leaves 1 ×
// 0.9 / 0.1 = 9.
TEST(EstimateSecondsLeftTest, FromFractionAndTicks) {
    const struct {
        double fraction;
        long ticks;
        long seconds;
    } cases[] = {
        {0.5, 600, 10},               // half done after ten seconds
        {0.25, 600, 30},              // a quarter: three times as long again
        {1.0, 600, 0},                // done
        {0.1, 60, 9},    {0.0, 0, 0}, // nothing done, no time gone
        {0.0, 600, 536},              // nothing done: the division saturates instead of trapping
    };
    for (const auto& c : cases) {
        // Failures are tagged with the fraction, so a wrong row can be told apart from the others
        // in one run.
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(ZR_EstimateSecondsLeft(Fixed(c.fraction), c.ticks), c.seconds);
    }
}

// Each test loads its nibs from the source tree's resources folder and restores the previous
// folder afterwards; harness script mismatches become ordinary test failures.
class ConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ADD_FAILURE is non-fatal, so a harness complaint is recorded and the test still runs to
        // its end and tears down.
        harness.OnFailure([](const std::string& message) { ADD_FAILURE() << message; });
        // Saved before it is redirected so TearDown can put it back; otherwise later tests in the
        // same process would keep reading nibs from this folder.
        savedNibFolder = tb::GetNibResourceFolder();
        tb::SetNibResourceFolderForTesting(ZR_SOURCE_DIR "/resources");
        source = MoviePath("mjpeg_pcm.avi");
    }
    void TearDown() override { tb::SetNibResourceFolderForTesting(savedNibFolder); }

    static std::string Text(CZR_ControlStaticText& text) {
        char buffer[256];
        // The size is passed in as the buffer's capacity for GetText to use.
        int size = sizeof buffer;
        return text.GetText(buffer, &size) ? std::string(buffer) : std::string("<none>");
    }

    // Used after a close, with a WindowRef saved beforehand, to tell whether the window was
    // disposed.
    static bool Alive(tb::WindowRef window) { return tb::IsValidWindowPtr(window); }

    tb::TestHarness harness;
    std::string savedNibFolder;
    std::string source;
};

// Before any SetTimeLeft the field reads "0". Up to one second the text says "less than N second",
// and negatives read like 0. Above 60 seconds it switches to minutes and rounds up, so 61 becomes
// "about 2 minutes" and 3600 "about 60 minutes", with no hours.
TEST_F(ConverterTest, TimeLeftTexts) {
    CZR_ProgressDialog dialog;
    bool cancelled = false;
    // Shown with no parent, and with a flag the dialog would set on Cancel; 0 means it opened.
    ASSERT_EQ(dialog.Show(nullptr, &cancelled), 0);
    EXPECT_EQ(Text(dialog.TimeText()), "0");
    const struct {
        int seconds;
        const char* text;
    } cases[] = {
        {0, "less than 0 second"},  {1, "less than 1 second"}, {2, "2 seconds"},
        {60, "60 seconds"},         {61, "about 2 minutes"},   {3600, "about 60 minutes"},
        {-5, "less than 0 second"},
    };
    for (const auto& c : cases) {
        dialog.SetTimeLeft(c.seconds);
        EXPECT_EQ(Text(dialog.TimeText()), c.text) << c.seconds;
    }
}

// The window the progress procedure opens, updates and closes; after Cancel every call answers
// the cancel error and only the close still reaches the window.
TEST_F(ConverterTest, ProgressProcedureAndCancel) {
    CZR_MovieConverter converter;
    ASSERT_TRUE(converter.Open(source.c_str()));
    auto proc = &CZR_MovieConverter::ProgressProc;
    // With no converter as the reference, the open message still answers noErr.
    EXPECT_EQ(proc(nullptr, kZR_MovieProgressOpen, 0, 0, nullptr), tb::noErr) << "no reference";

    ASSERT_EQ(proc(nullptr, kZR_MovieProgressOpen, 0, 0, &converter), tb::noErr);
    // Kept before any close so Alive can check the same window after the converter disposes it.
    const tb::WindowRef window = *converter.ProgressDialog().GetWindowRef();
    ASSERT_TRUE(Alive(window));
    EXPECT_TRUE(tb::IsWindowVisible(window));
    tb::Rect bounds;
    ASSERT_EQ(tb::GetWindowBounds(window, tb::kWindowContentRgn, &bounds), tb::noErr);
    // The content area is 320 by 155.
    EXPECT_EQ(bounds.right - bounds.left, 320);
    EXPECT_EQ(bounds.bottom - bounds.top, 155);
    tb::ControlRef defaultButton;
    ASSERT_EQ(tb::GetWindowDefaultButton(window, &defaultButton), tb::noErr);
    // Cancel is the window's default button, so the default key press cancels the export.
    EXPECT_EQ(defaultButton, *converter.ProgressDialog().CancelButton().GetControlRef());

    // Half done ten seconds after the window opened: ten seconds left.
    tb::AdvanceVirtualClock(tb::GetCurrentEventTime() + 10);
    // The bar shows the fraction as a percentage.
    EXPECT_EQ(proc(nullptr, kZR_MovieProgressUpdatePercent, 0, Fixed(0.5), &converter), tb::noErr);
    EXPECT_EQ(converter.ProgressDialog().Bar().GetPos(), 50);
    EXPECT_EQ(Text(converter.ProgressDialog().TimeText()), "10 seconds");
    // At the same ten seconds, 0.42 done leaves 10 × 0.58 / 0.42 ≈ 13.8, which shows as 14.
    EXPECT_EQ(proc(nullptr, kZR_MovieProgressUpdatePercent, 0, Fixed(0.42), &converter), tb::noErr);
    EXPECT_EQ(converter.ProgressDialog().Bar().GetPos(), 42);
    EXPECT_EQ(Text(converter.ProgressDialog().TimeText()), "14 seconds");

    // The scripted click runs inside the modal loop, and the step after it ends the loop, so
    // Cancel is handled before the loop returns.
    harness.Click(kCancel).Do([window] { (void)tb::QuitAppModalLoopForWindow(window); });
    EXPECT_EQ(tb::RunAppModalLoopForWindow(window), tb::noErr);
    ASSERT_TRUE(converter.Cancelled());
    // Once cancelled, updates only answer the cancel error, and the bar keeps its last value.
    EXPECT_EQ(proc(nullptr, kZR_MovieProgressUpdatePercent, 0, Fixed(0.9), &converter),
              kZR_UserCanceledErr);
    EXPECT_EQ(converter.ProgressDialog().Bar().GetPos(), 42) << "the window is not touched";
    // Close answers the cancel error as well but still disposes the window.
    EXPECT_EQ(proc(nullptr, kZR_MovieProgressClose, 0, 0, &converter), kZR_UserCanceledErr);
    EXPECT_FALSE(Alive(window)) << "closed after a cancel too";
}

TEST_F(ConverterTest, OpenAndTheProgressChoice) {
    CZR_MovieConverter converter;
    // Open fails on a null path and on a missing file, and no progress procedure is installed
    // then.
    EXPECT_FALSE(converter.Open(nullptr));
    EXPECT_FALSE(converter.Open((fs::path(source).parent_path() / "missing.avi").c_str()));
    EXPECT_EQ(converter.GetMovieProgressProc(), nullptr);
    ASSERT_TRUE(converter.Open(source.c_str()));
    // A successful Open installs the progress procedure by default.
    EXPECT_EQ(converter.GetMovieProgressProc(), &CZR_MovieConverter::ProgressProc);

    // A fresh flag is false.
    ZR_BoolFlag choice;
    EXPECT_FALSE(choice.value);
    // A false choice takes the procedure off the movie, and the call still reports success.
    EXPECT_TRUE(converter.SetShowProgressAndApply(&choice));
    EXPECT_EQ(converter.GetMovieProgressProc(), nullptr) << "removed from the movie";
    // With no choice held, applying leaves whatever the movie already has.
    converter.SetShowProgress(nullptr);
    converter.ApplyProgressProc();
    EXPECT_EQ(converter.GetMovieProgressProc(), nullptr) << "no choice keeps the old one";
    choice.value = true;
    EXPECT_TRUE(converter.SetShowProgressAndApply(&choice));
    EXPECT_EQ(converter.GetMovieProgressProc(), &CZR_MovieConverter::ProgressProc);
}

// Options go through write, serialize and parse and come back field by field.
TEST_F(ConverterTest, SettingsRoundTripThroughTheStoredAtoms) {
    MovieExportOptions options;
    options.container = ExportContainer::Avi;
    options.codec = ExportVideoCodec::Png;
    options.width = 320;
    options.height = 240;
    options.frameRate = 12.5;
    options.keyFrameInterval = 30;
    options.quality = zr::media::kExportQualityNormal;
    options.sound = false;
    options.soundRate = 22050;
    options.soundChannels = 1;
    options.soundBits = 8;
    CZR_AtomContainer container;
    // A second write replaces the first rather than adding to it, so exactly one 'vide' child
    // remains.
    ASSERT_TRUE(ZR_WriteExportSettings(options, &container));
    ASSERT_TRUE(ZR_WriteExportSettings(options, &container)) << "written twice, kept once";
    const auto stored = container.Serialize();
    CZR_AtomContainer parsed;
    ASSERT_TRUE(parsed.Parse(stored.data(), stored.size()));
    EXPECT_EQ(parsed.CountChildrenOfType(parsed.Root(), ZR_FourCC("vide")), 1);

    MovieExportOptions read;
    ASSERT_TRUE(ZR_ReadExportSettings(parsed, &read));
    EXPECT_EQ(read.codec, ExportVideoCodec::Png);
    EXPECT_EQ(read.width, 320);
    EXPECT_EQ(read.height, 240);
    EXPECT_FLOAT_EQ(read.frameRate, 12.5);
    EXPECT_EQ(read.keyFrameInterval, 30);
    EXPECT_EQ(read.quality, zr::media::kExportQualityNormal);
    // video reads back as true although the options above never set it.
    EXPECT_TRUE(read.video);
    EXPECT_FALSE(read.sound);
    EXPECT_EQ(read.soundRate, 22050);
    EXPECT_EQ(read.soundChannels, 1);
    EXPECT_EQ(read.soundBits, 8);

    // The layout the exporter's readers know: 'sptl' starts with the codec type.
    CZR_VideoExportSettings video;
    // The exporter's own reader parses the same atoms.
    EXPECT_TRUE(video.ReadVideo(&parsed));
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.spatial[0], 'p');

    // Short or out-of-range atoms leave the values as they were.
    CZR_AtomContainer odd;
    // A 'soun' atom with no data of its own, holding one child whose data is two bytes long and
    // one whose value is out of range.
    const ZR_Atom sound = odd.InsertChild(odd.Root(), ZR_FourCC("soun"), 0, 1, nullptr, 0);
    const unsigned char shortRate[] = {0, 1};
    const unsigned char badSize[] = {0, 24};
    ASSERT_NE(odd.InsertChild(sound, ZR_FourCC("ssrt"), 0, 1, shortRate, 2), nullptr);
    ASSERT_NE(odd.InsertChild(sound, ZR_FourCC("ssss"), 0, 1, badSize, 2), nullptr);
    MovieExportOptions kept;
    // The read still succeeds, and both fields keep the defaults of a fresh MovieExportOptions:
    // soundRate 0 and soundBits 16.
    EXPECT_TRUE(ZR_ReadExportSettings(odd, &kept));
    EXPECT_EQ(kept.soundRate, 0);
    EXPECT_EQ(kept.soundBits, 16);
    // A container with no settings at all makes the read fail.
    EXPECT_FALSE(ZR_ReadExportSettings(CZR_AtomContainer(), &kept));
}

// The two dialogs in turn, driven by clicks and typing; the choices land in the atoms.
TEST_F(ConverterTest, SettingsDialogs) {
    CZR_MovieConverter converter;
    ZR_BoolFlag choice;
    // Without an open movie the dialog is refused before any window is shown, so no script is
    // consumed.
    EXPECT_FALSE(converter.ShowAviExportDialog(&choice)) << "no movie open";
    ASSERT_TRUE(converter.Open(source.c_str()));

    // The click is queued before the dialog opens and is played inside its loop; a cancelled
    // dialog stores no settings.
    harness.Click(kDialogCancel);
    EXPECT_FALSE(converter.ShowMovieExportDialog(&choice));
    EXPECT_TRUE(converter.Settings().IsEmpty());

    // The steps run in order across both dialogs. Non-numeric frame-rate text makes OK refuse, the
    // fields are then filled with valid numbers, the second OK moves on, and the sound check box
    // is toggled before the last OK.
    harness.Type({tb::FourCC("eFps"), 32000}, "abc")
        .Click(kOK) // refused: the dialog stays
        .Type({tb::FourCC("eFps"), 32000}, "5")
        .Type({tb::FourCC("eWid"), 32000}, "48")
        .Type({tb::FourCC("eHgt"), 32000}, "32")
        .Click(kOK)
        .Click({tb::FourCC("cSnd"), 32000})
        .Click(kOK);
    ASSERT_TRUE(converter.ShowAviExportDialog(&choice));
    EXPECT_EQ(converter.Container(), ExportContainer::Avi);
    MovieExportOptions chosen;
    ASSERT_TRUE(ZR_ReadExportSettings(converter.Settings(), &chosen));
    EXPECT_EQ(chosen.frameRate, 5);
    EXPECT_EQ(chosen.width, 48);
    EXPECT_EQ(chosen.height, 32);
    EXPECT_FALSE(chosen.sound) << "the check box was on and got clicked off";
    // The codec was never touched in the script, so the dialog's Mjpeg comes through.
    EXPECT_EQ(chosen.codec, ExportVideoCodec::Mjpeg);
    // The dialog's progress choice came back false and was applied, removing the procedure.
    EXPECT_EQ(converter.GetMovieProgressProc(), nullptr) << "the choice was no progress";

    // Exported here, without a window: the output follows the choices.
    const std::string out = ScratchPath("dialog-choices.avi");
    ASSERT_EQ(converter.Export(out.c_str()), ExportStatus::Done);
    // Probe returns a stream's fields as strings; the frame rate reads as the fraction 5/1.
    const auto video = Probe(out, "video");
    EXPECT_EQ(video.at("width"), "48");
    EXPECT_EQ(video.at("r_frame_rate"), "5/1");
    // With sound switched off the file has no audio stream at all.
    EXPECT_TRUE(Probe(out, "audio").empty());
}

// The window's loop is kept waiting (by a script step) until the export has put its file in
// place, so it never runs out of things to do while the export works.
TEST_F(ConverterTest, ExportWithTheProgressWindow) {
    CZR_MovieConverter converter;
    ASSERT_TRUE(converter.Open(source.c_str()));
    const std::string out = ScratchPath("with-progress.mov");
    std::promise<void> renamed;
    // The hook watches every file operation and returns 0 so each one goes ahead; it only signals
    // when the finished file is renamed into place.
    ZR_ScopedFileFault watch([&renamed, out](ZR_FileOp op, const std::string& path) {
        if (op == ZR_FileOp::Rename && path == out)
            renamed.set_value();
        return 0;
    });
    // Shared so the script step can hold its own copy of the future after this scope's promise is
    // fulfilled.
    std::shared_future<void> placed = renamed.get_future().share();
    // This step blocks the progress window's loop until the rename, so the script cannot run dry
    // before the export finishes.
    harness.Do([placed] { placed.wait(); });
    ASSERT_EQ(converter.Export(out.c_str()), ExportStatus::Done);
    EXPECT_TRUE(fs::exists(out));
    // The export closes its progress window itself on success.
    EXPECT_FALSE(Alive(*converter.ProgressDialog().GetWindowRef())) << "closed at the end";
    EXPECT_FALSE(converter.Cancelled());
}

// Cancel clicked while the export is held at its start: the export stops, the window closes and
// no file is left.
TEST_F(ConverterTest, CancelStopsTheExport) {
    CZR_MovieConverter converter;
    ASSERT_TRUE(converter.Open(source.c_str()));
    const std::string out = ScratchPath("cancelled.mov");
    // Creation of the output is held until Release, so the queued Cancel is handled before the
    // export writes anything.
    test::HeldCreate hold(out);
    harness.Click(kCancel).Do([&] { hold.Release(); });
    EXPECT_EQ(converter.Export(out.c_str()), ExportStatus::Cancelled);
    EXPECT_TRUE(converter.Cancelled());
    EXPECT_FALSE(Alive(*converter.ProgressDialog().GetWindowRef()));
    // Neither the output nor any temporary ".zrsave" file is left in the scratch folder.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(harness.Alerts().empty()) << "a cancel is no failure to tell of";
    for (const auto& entry : fs::directory_iterator(fs::path(out).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".zrsave"), std::string::npos);

    // The same converter exports again afterwards.
    const std::string again = ScratchPath("after-cancel.mov");
    // The same wait-for-rename hold as in ExportWithTheProgressWindow keeps the new window's loop
    // busy until the export finishes.
    std::promise<void> renamed;
    ZR_ScopedFileFault watch([&renamed, again](ZR_FileOp op, const std::string& path) {
        if (op == ZR_FileOp::Rename && path == again)
            renamed.set_value();
        return 0;
    });
    std::shared_future<void> placed = renamed.get_future().share();
    harness.Do([placed] { placed.wait(); });
    EXPECT_EQ(converter.Export(again.c_str()), ExportStatus::Done);
    EXPECT_TRUE(fs::exists(again));
    // A new export clears the cancelled state left by the previous one.
    EXPECT_FALSE(converter.Cancelled());
}

// Creating the output fails with EACCES. The script waits for that refusal, and the queued OK
// answers the single alert.
TEST_F(ConverterTest, FailedExportClosesTheWindow) {
    CZR_MovieConverter converter;
    ASSERT_TRUE(converter.Open(source.c_str()));
    const std::string out = ScratchPath("refused.mov");
    std::promise<void> tried;
    ZR_ScopedFileFault refuse([&tried, out](ZR_FileOp op, const std::string& path) {
        // Every other operation and path passes untouched.
        if (op != ZR_FileOp::Create || path != out)
            return 0;
        tried.set_value();
        // The errno value makes the create fail as a permission error.
        return EACCES;
    });
    std::shared_future<void> refused = tried.get_future().share();
    harness.Do([refused] { refused.wait(); });
    // The answer is queued ahead of time because the alert blocks until it is dismissed.
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    EXPECT_EQ(converter.Export(out.c_str()), ExportStatus::WriteFailed);
    EXPECT_FALSE(Alive(*converter.ProgressDialog().GetWindowRef()));
    EXPECT_FALSE(fs::exists(out));
    // Said once, after the progress window went.
    ASSERT_EQ(1u, harness.Alerts().size());
    // The failure is reported as a stop alert.
    EXPECT_EQ(tb::kAlertStopAlert, harness.Alerts().back().type);
}

// The text of an entry of a string table file.
std::string TableEntry(const std::string& table, int number) {
    // An entry is matched as a line starting with "N" = ", so for 12 the table text \n"12" =
    // "Hello"; gives Hello. A number with no entry returns an empty string.
    const std::string key = "\n\"" + std::to_string(number) + "\" = \"";
    const size_t at = table.find(key);
    if (at == std::string::npos) {
        return {};
    }
    const size_t start = at + key.size();
    // Text is cut at the next quote-semicolon; escapes inside the text are kept as written.
    return table.substr(start, table.find("\";", start) - start);
}

// An export that went wrong says why in the words of the programs' string tables, under their
// title; one that went through or was cancelled shows nothing.
TEST_F(ConverterTest, ExportFailuresShowTheirTextFromTheStringTable) {
    // Both programs' tables must carry every message with the same numbers.
    for (const char* table : {"/resources/English.lproj/Localizable.strings",
                              "/authoring/resources/English.lproj/Localizable.strings"}) {
        SCOPED_TRACE(table);
        const std::string text = test::readFile(std::string(ZR_SOURCE_DIR) + table);
        ASSERT_FALSE(text.empty());
        test::TempDir folder("strings");
        // The table is copied into a temporary bundle that becomes the main bundle, so message
        // lookups read exactly this file.
        const fs::path bundle = folder.path() / "App.app";
        ASSERT_TRUE(
            test::writeFile(bundle / "Contents/Resources/English.lproj/Localizable.strings", text));
        zr::cf::setMainBundleFolder(bundle.string());
        const std::string title = TableEntry(text, kZR_ExportStatusTitleMessage);
        ASSERT_FALSE(title.empty());

        std::set<std::string> shown;
        // Each failure status raises a stop alert with the shared title and its own text; the set
        // checks that no two texts coincide.
        for (const ExportStatus status :
             {ExportStatus::BadOptions, ExportStatus::SourceUnreadable, ExportStatus::EncodeFailed,
              ExportStatus::WriteFailed, ExportStatus::ReadFailed}) {
            SCOPED_TRACE(int(status));
            const std::string want = TableEntry(text, ZR_ExportStatusMessage(status));
            ASSERT_FALSE(want.empty());
            harness.AnswerAlert(tb::kAlertStdAlertOKButton);
            ZR_ReportExportStatus(nullptr, status);
            ASSERT_FALSE(harness.Alerts().empty());
            EXPECT_EQ(tb::kAlertStopAlert, harness.Alerts().back().type);
            EXPECT_EQ(title, harness.Alerts().back().title);
            EXPECT_EQ(want, harness.Alerts().back().text);
            shown.insert(want);
        }
        EXPECT_EQ(5u, shown.size()) << "each reason its own text";
        const size_t alerts = harness.Alerts().size();
        // Success and cancel add no alert.
        ZR_ReportExportStatus(nullptr, ExportStatus::Done);
        ZR_ReportExportStatus(nullptr, ExportStatus::Cancelled);
        EXPECT_EQ(alerts, harness.Alerts().size());

        // Real exports that fail say so themselves, in the same words: into a folder that does
        // not exist, from a movie file gone since it was opened, from a file that is no movie.
        const fs::path gone = folder.path() / "gone.avi";
        // A copy that is opened first and then deleted, so the export finds its source gone.
        fs::copy_file(source, gone);
        const fs::path notes = folder.path() / "notes.txt";
        ASSERT_TRUE(test::writeFile(notes, "no movie"));
        const struct {
            const char* name;
            fs::path source;
            fs::path destination;
            ExportStatus status;
        } failures[] = {
            {"missing folder", source, folder.path() / "missing" / "out.mov",
             ExportStatus::WriteFailed},
            {"source gone", gone, folder.path() / "gone.mov", ExportStatus::SourceUnreadable},
            {"no movie", notes, folder.path() / "notes.mov", ExportStatus::SourceUnreadable},
        };
        for (const auto& failure : failures) {
            SCOPED_TRACE(failure.name);
            CZR_MovieConverter converter;
            // Opening succeeds for every source except the text file.
            EXPECT_EQ(failure.source != notes, converter.Open(failure.source.c_str()));
            if (failure.source == gone) {
                fs::remove(gone);
            }
            const size_t before = harness.Alerts().size();
            harness.AnswerAlert(tb::kAlertStdAlertOKButton);
            EXPECT_EQ(failure.status, converter.Export(failure.destination.c_str()));
            // Exactly one alert per failed export, and the destination is never created.
            ASSERT_EQ(before + 1, harness.Alerts().size());
            EXPECT_EQ(tb::kAlertStopAlert, harness.Alerts().back().type);
            EXPECT_EQ(title, harness.Alerts().back().title);
            EXPECT_EQ(TableEntry(text, ZR_ExportStatusMessage(failure.status)),
                      harness.Alerts().back().text);
            EXPECT_FALSE(fs::exists(failure.destination));
        }
        // Reset because the temporary bundle folder is removed when the loop body ends.
        zr::cf::setMainBundleFolder("");
    }
}

} // namespace
} // namespace zr::media_test
