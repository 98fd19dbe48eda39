/*
 * Exports one open movie file through the media exporter, driven by saved settings and an optional
 * progress window. Open installs ProgressProc, the settings dialogs store their choices, and
 * Export reads those settings back. Without an installed procedure, the export runs on the calling
 * thread. With one, ExportWithProgress sends the Open message, which shows the window, and runs
 * ExportMovie on a worker thread. The worker posts updates to the main thread, and each update
 * calls the procedure to redraw the bar and time left. The window's modal loop runs until the
 * worker's last post ends it. The Cancel button sets the converter's cancelled flag through an
 * atomic_ref, and the worker polls that flag.
 */
#include "media/ZR_MovieConverter.h"

#include "media/ZR_MovieMessages.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Windows.h"
#include "ui/ZR_MessageBox.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

namespace tb = zr::tb;
using zr::media::ExportStatus;
using zr::media::MovieExportOptions;

namespace {

constexpr ZR_Fixed kFixedMax = std::numeric_limits<ZR_Fixed>::max();
constexpr ZR_Fixed kFixedMin = std::numeric_limits<ZR_Fixed>::min();
// Ticks are sixtieths of a second; TickCount scales the event time, in seconds, by this.
constexpr long kTicksPerSecond = 60;
// How often the exporting thread asks for the window to be brought up to date at most, besides
// every change of the percentage.
constexpr auto kUpdateEvery = std::chrono::milliseconds(250);

// Every fixed-point result passes through here, so overflow clamps to the 32-bit range instead of
// wrapping; e.g. Long2Fix(40000) is 40000 × 65536, above INT32_MAX, and becomes kFixedMax.
ZR_Fixed Saturate(int64_t value) {
    return ZR_Fixed(std::clamp<int64_t>(value, kFixedMin, kFixedMax));
}

ZR_Fixed Long2Fix(long value) {
    return Saturate(int64_t(value) * kZR_FixedOne);
}

// To the nearest whole number, halves away from zero.
long Fix2Long(ZR_Fixed value) {
    const int64_t v = value;
    // Example: 0x18000 (1.5) gives (0x18000 + 0x8000) >> 16 = 2, and -1.5 gives -2.
    return long(v >= 0 ? (v + 0x8000) >> 16 : -((-v + 0x8000) >> 16));
}

ZR_Fixed X2Fix(double value) {
    // Rounded to the nearest 1/65536; e.g. 0.25 becomes 16384.
    return Saturate(int64_t(std::llround(value * kZR_FixedOne)));
}

ZR_Fixed FixMul(ZR_Fixed a, ZR_Fixed b) {
    // The product is formed in 64 bits and divided by one; e.g. 0.5 × 100.0 (0x8000 × 0x640000)
    // gives 0x320000, which is 50.0.
    return Saturate((int64_t(a) * b) / kZR_FixedOne);
}

// A zero divisor gives the largest value of the dividend's sign instead of a trap.
ZR_Fixed FixDiv(ZR_Fixed a, ZR_Fixed b) {
    if (b == 0) {
        return a < 0 ? kFixedMin : kFixedMax;
    }
    // The dividend is widened and scaled first; e.g. 1.0 / 0.25 gives 65536 × 65536 / 16384 =
    // 262144, which is 4.0.
    return Saturate((int64_t(a) * kZR_FixedOne) / b);
}

long TickCount() {
    return long(tb::GetCurrentEventTime() * kTicksPerSecond);
}

tb::Rect Bounds(int left, int top, int right, int bottom) {
    tb::Rect r;
    tb::SetRect(&r, left, top, right, bottom);
    return r;
}

// What the exporting thread and the window's loop share; it outlives both.
struct ExportRun {
    std::atomic<double> fraction{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    bool loopEnded = false; // main thread only: later posts find nothing to update
    // The worker overwrites this with ExportMovie's result before it sets done.
    ExportStatus status = ExportStatus::Cancelled;
};

} // namespace

// The total time is elapsed / fraction, and the time left is the total minus elapsed, converted to
// seconds and rounded. Example: fraction 0.25 after 600 ticks gives 1/0.25 = 4.0, a total of 2400
// ticks, 1800 ticks left, so 30 seconds. A zero fraction divides to kFixedMax, and the product
// saturates.
long ZR_EstimateSecondsLeft(ZR_Fixed fraction, long elapsedTicks) {
    const ZR_Fixed elapsed = Long2Fix(elapsedTicks);
    const ZR_Fixed total = FixMul(FixDiv(kZR_FixedOne, fraction), elapsed);
    return Fix2Long(FixDiv(Saturate(int64_t(total) - elapsed), Long2Fix(kTicksPerSecond)));
}

// Each control is made at a fixed box, and any creation failure aborts initialization. The single
// button becomes both the window's default and cancel button.
bool CZR_ProgressDialog::OnInitDialog() {
    tb::Rect r = Bounds(19, 43, 300, 59);
    if (!bar.Create(this, tb::FourCC("pPbr"), &r, nullptr))
        return false;
    bar.SetRange(0, 100, false);
    bar.SetPos(0, false);
    r = Bounds(20, 20, 300, 36);
    if (!message.Create(this, tb::FourCC("tMsg"), &r, ""))
        return false;
    r = Bounds(20, 68, 300, 84);
    if (!timeText.Create(this, tb::FourCC("tTim"), &r, "0"))
        return false;
    r = Bounds(123, 115, 193, 135);
    if (!cancelButton.Create(this, tb::FourCC("not!"), &r, "Cancel"))
        return false;
    tb::ControlFontStyleRec style;
    style.flags = tb::kControlUseFontMask;
    style.font = tb::kControlFontBigSystemFont;
    tb::ControlRef button = *cancelButton.GetControlRef();
    (void)tb::SetControlFontStyle(button, style);
    (void)tb::SetWindowDefaultButton(window, button);
    (void)tb::SetWindowCancelButton(window, button);
    return true;
}

// Only the Cancel command is handled; any other command returns false.
bool CZR_ProgressDialog::OnCommand(tb::UInt32 command, tb::EventRef*) {
    if (command != tb::FourCC("not!"))
        return false;
    // An export thread may be reading the flag meanwhile.
    if (cancelFlag)
        std::atomic_ref<bool>(*cancelFlag).store(true);
    return true;
}

// The flag pointer is stored before the window is made, so OnCommand can find it.
int CZR_ProgressDialog::Show(tb::WindowRef parent_, bool* cancelFlag_) {
    cancelFlag = cancelFlag_;
    return Create(100, 100, 320, 155, kZR_DialogShow, parent_, 0) ? 0 : -1;
}

void CZR_ProgressDialog::SetProgress(int percent) {
    bar.SetPos(percent, true);
}

void CZR_ProgressDialog::SetMessage(const char* text) {
    message.SetText(text ? text : "", true);
}

void CZR_ProgressDialog::SetTimeLeft(int seconds) {
    // Negative seconds count as 0. Values up to 1 read "less than N second", values up to 60 read
    // as seconds, and larger values round up to minutes: 61 gives 2 minutes, and so does 120.
    const unsigned value = unsigned(std::max(seconds, 0));
    char text[256];
    if (value <= 1)
        std::snprintf(text, sizeof text, "less than %u second", value);
    else if (value <= 60)
        std::snprintf(text, sizeof text, "%u seconds", value);
    else
        std::snprintf(text, sizeof text, "about %u minutes", (value + 59) / 60);
    timeText.SetText(text, true);
}

CZR_MovieConverter::CZR_MovieConverter() = default;

CZR_MovieConverter::~CZR_MovieConverter() = default;

// The held movie and path change only on success. ProgressProc becomes both the chosen and the
// installed procedure, so progress is shown until a choice says otherwise.
bool CZR_MovieConverter::Open(const char* moviePath) {
    if (!moviePath)
        return false;
    auto opened = zr::media::NewMovieFromFile(moviePath);
    // A still picture opens as a movie but has nothing the exporter reads.
    if (!opened || !opened->av)
        return false;
    movie = std::move(opened);
    path = moviePath;
    progressProc = ProgressProc;
    installedProc = progressProc;
    return true;
}

void CZR_MovieConverter::ApplyProgressProc() {
    // RunExport tests installedProc to pick the export path, so this choice decides whether the
    // progress window appears.
    installedProc = showProgress ? progressProc : nullptr;
}

void CZR_MovieConverter::SetShowProgress(const ZR_BoolFlag* choice) {
    // A null choice leaves the current setting as it is.
    if (choice)
        showProgress = choice->value;
}

bool CZR_MovieConverter::SetShowProgressAndApply(const ZR_BoolFlag* choice) {
    SetShowProgress(choice);
    ApplyProgressProc();
    return true;
}

bool CZR_MovieConverter::ShowMovieExportDialog(const ZR_BoolFlag* choice) {
    return ShowExportDialog(choice, zr::media::ExportContainer::QuickTimeMovie);
}

bool CZR_MovieConverter::ShowAviExportDialog(const ZR_BoolFlag* choice) {
    return ShowExportDialog(choice, zr::media::ExportContainer::Avi);
}

bool CZR_MovieConverter::ShowExportDialog(const ZR_BoolFlag* choice,
                                          zr::media::ExportContainer kind) {
    // The show-progress choice is applied even when no movie is open.
    SetShowProgress(choice);
    ApplyProgressProc();
    if (!movie)
        return false;
    MovieExportOptions options;
    (void)ZR_ReadExportSettings(settings, &options);
    options.container = kind;
    CZR_VideoExportDialog video(&options);
    if (video.DoModal(nullptr) != kZR_ExportDialogOK)
        return false;
    CZR_SoundExportDialog sound(&options);
    if (sound.DoModal(nullptr) != kZR_ExportDialogOK)
        return false;
    // The container is kept only after both dialogs were confirmed; the settings write decides the
    // return value.
    container = kind;
    return ZR_WriteExportSettings(options, &settings);
}

void ZR_ReportExportStatus(tb::WindowRef window, ExportStatus status) {
    const int message = ZR_ExportStatusMessage(status);
    // Message id 0 means the status has nothing to report.
    if (message != 0)
        (void)ZR_ErrorBoxFromIds(window, kZR_ExportStatusTitleMessage, message);
}

ExportStatus CZR_MovieConverter::Export(const char* destination) {
    const ExportStatus status = RunExport(destination);
    // As a movie that stops playing early says why, once its progress window has gone.
    ZR_ReportExportStatus(nullptr, status);
    return status;
}

ExportStatus CZR_MovieConverter::RunExport(const char* destination) {
    if (!movie || !destination)
        return ExportStatus::SourceUnreadable;
    MovieExportOptions options;
    (void)ZR_ReadExportSettings(settings, &options);
    options.container = container;
    if (!installedProc)
        return zr::media::ExportMovie(path, destination, options, true, nullptr);
    return ExportWithProgress(destination, options);
}

ExportStatus CZR_MovieConverter::ExportWithProgress(const std::string& destination,
                                                    const MovieExportOptions& options) {
    const ZR_MovieProgressProc proc = installedProc;
    // A cancel belongs to the export it stopped; the progress procedure refuses every message
    // while it stands.
    cancelled = false;
    // The Open message shows the window and starts the clock. A refusal cancels the export before
    // any thread starts.
    if (proc(movie.get(), kZR_MovieProgressOpen, 0, 0, this) != tb::noErr)
        return ExportStatus::Cancelled;
    const tb::WindowRef window = *progressDialog.GetWindowRef();
    // The update lambda and the worker each hold a copy of this pointer, so posts still queued
    // after this function returns find the state alive. loopEnded turns them into no-ops.
    auto run = std::make_shared<ExportRun>();
    // Brings the window up to date on the main thread; the last post also ends the loop.
    const auto update = [this, run, proc, window] {
        if (run->loopEnded)
            return;
        // A refusal from the procedure, as after a cancel, sets stop, so the worker's next
        // callback returns false.
        if (proc(movie.get(), kZR_MovieProgressUpdatePercent, 0, X2Fix(run->fraction), this) !=
            tb::noErr)
            run->stop = true;
        if (run->done)
            (void)tb::QuitAppModalLoopForWindow(window);
    };
    // The export stops at its next step once Cancel was clicked, without waiting for the window
    // to be brought up to date first.
    bool* cancelFlag = &cancelled;
    // The worker captures its own copies of the path, destination and options. It posts only when
    // the whole percentage changes or 250 ms have passed, e.g. 0.423 → 42, which bounds the main
    // thread's queue.
    std::thread worker([run, update, cancelFlag, source = path, destination, options] {
        int shownPercent = -1;
        auto shownAt = std::chrono::steady_clock::now();
        run->status =
            zr::media::ExportMovie(source, destination, options, true, [&](double fraction) {
                run->fraction = fraction;
                const int percent = int(fraction * 100);
                const auto now = std::chrono::steady_clock::now();
                if (percent != shownPercent || now - shownAt >= kUpdateEvery) {
                    shownPercent = percent;
                    shownAt = now;
                    tb::PostToMainThread(update);
                }
                return !run->stop && !std::atomic_ref<bool>(*cancelFlag).load();
            });
        // done is set after status, and the post that follows quits the modal loop.
        run->done = true;
        tb::PostToMainThread(update);
    });
    // Without a window, or when the loop fails, stop is set so the worker ends at its next step.
    // join then waits for it.
    if (!window || tb::RunAppModalLoopForWindow(window) != tb::noErr)
        run->stop = true;
    worker.join();
    // Set only after join, so any update still queued does nothing.
    run->loopEnded = true;
    (void)proc(movie.get(), kZR_MovieProgressClose, 0, kZR_FixedOne, this);
    return run->status;
}

tb::OSStatus CZR_MovieConverter::ProgressProc(zr::media::Movie*, short message, short,
                                              ZR_Fixed fraction, void* refcon) {
    auto* self = static_cast<CZR_MovieConverter*>(refcon);
    // A null refcon accepts every message without acting.
    if (!self)
        return tb::noErr;
    // After a cancel, every message is refused with the user-canceled code. Close still destroys
    // the window.
    if (self->cancelled) {
        // The window goes even after a cancel; every other message is only refused.
        if (message == kZR_MovieProgressClose)
            self->progressDialog.Destroy();
        return kZR_UserCanceledErr;
    }
    switch (message) {
    case kZR_MovieProgressUpdatePercent:
        // Example: a fraction of 0x8000 (0.5) times 100.0 rounds to 50.
        self->progressDialog.SetProgress(int(Fix2Long(FixMul(fraction, Long2Fix(100)))));
        self->progressDialog.SetTimeLeft(
            int(std::min<long>(ZR_EstimateSecondsLeft(fraction, TickCount() - self->startTicks),
                               std::numeric_limits<int>::max())));
        break;
    case kZR_MovieProgressClose:
        self->progressDialog.Destroy();
        break;
    case kZR_MovieProgressOpen:
        // Clears any earlier cancel and lends the flag's address to the window, which sets it on
        // Cancel.
        self->cancelled = false;
        self->progressDialog.Show(nullptr, &self->cancelled);
        self->startTicks = TickCount();
        break;
    default:
        break;
    }
    return tb::noErr;
}
