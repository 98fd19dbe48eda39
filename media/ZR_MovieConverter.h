#pragma once

// The movie converter: one movie file exported to a QuickTime movie or an AVI file, with the
// exporter's settings dialogs and a small modeless progress window. The export runs on a worker
// thread while the window shows percent and time left and stays responsive; Cancel stops the
// export and no partial output is left.

#include "media/ZR_AtomContainer.h"
#include "media/ZR_ExportDialogs.h"
#include "platform/media/MovieExport.h"
#include "platform/media/Movies.h"
#include "ui/ZR_ControlButton.h"
#include "ui/ZR_ControlProgress.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_Dialog.h"

#include <memory>
#include <string>

// 16.16 fixed-point, as the movie toolkit hands progress over.
using ZR_Fixed = int32_t;
constexpr ZR_Fixed kZR_FixedOne = 0x10000;

// Seconds left when `fraction` of the work took `elapsedTicks` (sixtieths of a second). Nothing
// done yet gives the largest estimate rather than a division by zero.
long ZR_EstimateSecondsLeft(ZR_Fixed fraction, long elapsedTicks);

// The show-progress choice handed to the converter.
struct ZR_BoolFlag {
    bool value = false;
};

// Progress messages and the answer that stops the work.
constexpr short kZR_MovieProgressOpen = 0;
constexpr short kZR_MovieProgressUpdatePercent = 1;
constexpr short kZR_MovieProgressClose = 2;
constexpr zr::tb::OSStatus kZR_UserCanceledErr = -128;

using ZR_MovieProgressProc = zr::tb::OSStatus (*)(zr::media::Movie* movie, short message,
                                                  short operation, ZR_Fixed fraction, void* refcon);

class CZR_ProgressDialog : public CZR_Dialog {
public:
    ~CZR_ProgressDialog() override = default;

    bool OnInitDialog() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;

    // Opens the window (shown at once); Cancel sets *cancelFlag. 0 when made, -1 otherwise.
    int Show(zr::tb::WindowRef parent, bool* cancelFlag);
    using CZR_Dialog::Show;
    void SetProgress(int percent);
    void SetMessage(const char* text);
    void SetTimeLeft(int seconds);

    // The window's controls, for tests.
    CZR_ControlProgressBar& Bar() { return bar; }
    CZR_ControlStaticText& TimeText() { return timeText; }
    CZR_ControlButton& CancelButton() { return cancelButton; }

private:
    CZR_ControlProgressBar bar;
    CZR_ControlStaticText timeText;
    CZR_ControlStaticText message;
    CZR_ControlButton cancelButton;
    bool* cancelFlag = nullptr;
};

// An export that went wrong says why in the string table's words, in a message over `window`;
// one that went through or was cancelled shows nothing.
void ZR_ReportExportStatus(zr::tb::WindowRef window, zr::media::ExportStatus status);

class CZR_MovieConverter {
public:
    CZR_MovieConverter();
    ~CZR_MovieConverter();
    CZR_MovieConverter(const CZR_MovieConverter&) = delete;
    CZR_MovieConverter& operator=(const CZR_MovieConverter&) = delete;

    // Opens the movie or sound file at the path and installs the progress procedure; false when
    // it is no movie the exporter reads.
    bool Open(const char* path);
    void ApplyProgressProc();
    void SetShowProgress(const ZR_BoolFlag* choice);
    bool SetShowProgressAndApply(const ZR_BoolFlag* choice);
    // The settings dialogs of the QuickTime movie or AVI export: video settings, then sound
    // settings. True when both were confirmed; the choices are kept in Settings().
    bool ShowMovieExportDialog(const ZR_BoolFlag* choice);
    bool ShowAviExportDialog(const ZR_BoolFlag* choice);

    // Exports the open movie to the path with the chosen settings (a confirmed existing file is
    // replaced). With the progress procedure installed the export runs on a worker thread while
    // the progress window is shown; otherwise it runs here. An export that went wrong says why
    // (ZR_ReportExportStatus) before this returns; a cancelled one shows nothing.
    [[nodiscard]] zr::media::ExportStatus Export(const char* destination);

    const CZR_AtomContainer& Settings() const { return settings; }
    zr::media::ExportContainer Container() const { return container; }
    ZR_MovieProgressProc GetMovieProgressProc() const { return installedProc; }
    CZR_ProgressDialog& ProgressDialog() { return progressDialog; }
    bool Cancelled() const { return cancelled; }

    static zr::tb::OSStatus ProgressProc(zr::media::Movie* movie, short message, short operation,
                                         ZR_Fixed fraction, void* refcon);

private:
    bool ShowExportDialog(const ZR_BoolFlag* choice, zr::media::ExportContainer kind);
    zr::media::ExportStatus RunExport(const char* destination);
    zr::media::ExportStatus ExportWithProgress(const std::string& destination,
                                               const zr::media::MovieExportOptions& options);

    std::unique_ptr<zr::media::Movie> movie;
    CZR_ProgressDialog progressDialog;
    ZR_MovieProgressProc progressProc = nullptr;
    bool cancelled = false; // written through std::atomic_ref while an export thread runs
    long startTicks = 0;
    bool showProgress = false;

    std::string path;
    ZR_MovieProgressProc installedProc = nullptr; // the procedure installed on the movie
    CZR_AtomContainer settings;
    zr::media::ExportContainer container = zr::media::ExportContainer::QuickTimeMovie;
};
