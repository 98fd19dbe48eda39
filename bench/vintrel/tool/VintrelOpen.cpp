// zr_vintrel_open FOLDER make WINDOWS: a bundle of the program's resources in FOLDER and a
// project of that many windows, FOLDER/projectWINDOWS.vntl.
// zr_vintrel_open FOLDER start: the program's start with that bundle (Qt backend offscreen, menu
// bar, main window from its nib, shown) to the main window painted, then exit, as the start's
// peers (bench/startup's zr_startup_peer) end once painted.
// zr_vintrel_open FOLDER open FILE [click|rename|check|save|close|reopen|idle]...: the same start,
// then the project opened through the main window's own command, then each action as the user's
// input: a click on the list's second row, a new name typed into the Name box and Tab (the current
// window renamed), a click on a target's check box of the output pane, the Save command as the
// menu hands it to the window (the project saved in place), the project closed as File > New
// closes it, the file opened again, or ten seconds of the event loop with nothing to do. The
// differences between these are what opening, a click, an edit and a save cost above the start. The
// resident memory after the start and after each step is printed, one line each ("open 123456
// KiB").
#include "ResidentStep.h"
#include "authoring/ZR_Application.h"
#include "authoring/ZR_MainDialog.h"
#include "foundation/ZR_SpecialFolders.h"
#include "platform/cf/CFBundle.h"
#include "platform/qt/QtBackend.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Services.h"
#include "ui/ZR_Menu.h"
#include "ui/ZR_Nib.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool MakeProject(CZR_MainDialog& main, int windows, const std::string& file) {
    main.ResetProject();
    CZR_VistrobeDataList& project = main.GetProject();
    project.main_data->SetWindowTitle("Main window \xc3\xa9");
    for (int i = 1; i < windows; ++i) {
        CZR_VistrobeData* sub = project.main_data->AddSubWindow();
        if (!sub) {
            return false;
        }
        const std::string name = "Window" + std::to_string(i);
        sub->SetWindowName(name.c_str());
        sub->SetWindowTitle(("Title of " + name).c_str());
    }
    return main.SaveProject(CZR_Path(file));
}

constexpr int kMainWindow = 2001;
constexpr int kWindowsPane = 2200;
constexpr int kOutputPane = 2201;

zr::tb::ControlRef PaneControl(CZR_MainDialog& main, zr::tb::OSType signature, int pane) {
    zr::tb::ControlRef control;
    if (zr::tb::GetControlByID(*main.GetWindowRef(), {signature, pane}, &control) != zr::tb::noErr)
        return nullptr;
    return control;
}

// Acts out one click or save through the input queue, as the backend does for the user, and
// answers whether it had its effect: the row's window chosen, the file written again.
bool Act(CZR_MainDialog& main, const std::string& action, const fs::path& file) {
    namespace tb = zr::tb;
    CZR_VistrobeDataList& project = main.GetProject();
    if (action == "click") {
        tb::ControlRef list;
        if (project.main_data->sub_data.empty() ||
            tb::GetControlByID(*main.GetWindowRef(), {tb::FourCC("lvFl"), kWindowsPane}, &list) !=
                tb::noErr)
            return false;
        tb::input::ClickDataBrowserItem(list, 2);
        tb::RunPendingEvents();
        return project.current_data == project.main_data->sub_data.front().get();
    }
    if (action == "rename") {
        // The current window's name box: typed over, then left with Tab.
        const tb::ControlRef box = PaneControl(main, tb::FourCC("eNam"), kWindowsPane);
        if (!box || !project.current_data)
            return false;
        const std::string name =
            "Renamed" + std::to_string(project.current_data->window_name.size());
        // Typing reaches the main window once it is the active one.
        tb::input::ActivateWindow(*main.GetWindowRef());
        tb::RunPendingEvents();
        tb::input::FocusField(box);
        tb::RunPendingEvents();
        tb::input::TypeText(name);
        tb::input::KeyPress(tb::input::kVK_Tab, 9);
        tb::RunPendingEvents();
        return project.current_data && project.current_data->window_name == name;
    }
    if (action == "check") {
        // A target's check box of the output pane, shown by its tab.
        const tb::ControlRef tabs = PaneControl(main, tb::FourCC("tbSt"), kMainWindow);
        const tb::ControlRef box = PaneControl(main, tb::FourCC("cPpc"), kOutputPane);
        const bool before = project.output_macppc;
        if (!tabs || !box)
            return false;
        tb::input::ClickControl(tabs, 2);
        tb::RunPendingEvents();
        tb::input::ClickControl(box);
        tb::RunPendingEvents();
        return project.output_macppc != before;
    }
    if (action == "close") {
        main.CloseProject();
        return project.main_data->sub_data.empty();
    }
    if (action == "reopen")
        return main.OpenProject(CZR_Path(file.string()));
    if (action == "idle") {
        // As the user leaves the program alone, the resident memory a system monitor then reads.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            tb::RunPendingEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    if (action == "save") {
        std::error_code error;
        const auto before = fs::last_write_time(file, error);
        (void)main.OnCommand(tb::FourCC("save"), nullptr);
        return fs::last_write_time(file, error) != before;
    }
    return false;
}

// Ends the application loop once the window's peer is being painted: the loop returns when the
// paint in progress has drawn the whole window, so the start ends as the peers' does.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const QWidget* window) : window_(window) { qApp->installEventFilter(this); }

    bool Painted() const { return painted_; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!painted_ && event->type() == QEvent::Paint && object->isWidgetType() &&
            static_cast<QWidget*>(object)->window() == window_) {
            painted_ = true;
            zr::tb::QuitApplicationEventLoop();
        }
        return false;
    }

private:
    const QWidget* window_;
    bool painted_ = false;
};

// A window that is never painted fails the start instead of waiting for ever.
constexpr double kPaintPatience = 60.0;

// Runs the program's loop until the main window has been painted; false when it never was.
bool RunToFirstPaint(CZR_MainDialog& main) {
    const QWidget* window = QWidget::find(WId(zr::qt::NativeWindowId(*main.GetWindowRef())));
    if (!window)
        return false;
    FirstPaint paint(window);
    zr::tb::EventLoopTimerRef timer{};
    if (zr::tb::InstallEventLoopTimer(
            kPaintPatience, 0,
            [](zr::tb::EventLoopTimerRef) { zr::tb::QuitApplicationEventLoop(); },
            &timer) != zr::tb::noErr)
        return false;
    (void)zr::tb::RunApplicationEventLoop();
    (void)zr::tb::RemoveEventLoopTimer(timer);
    return paint.Painted();
}

// Set once an alert came up: the step it reported on failed.
bool alerted = false;

// No one is there to answer an alert: it is printed and answered as Escape would answer it, so
// the run ends failing instead of waiting for a click.
zr::tb::DialogItemIndex AnswerAlert(const zr::tb::AlertRequest& request) {
    std::fprintf(stderr, "zr_vintrel_open: alert: %s %s\n", request.title.c_str(),
                 request.text.c_str());
    alerted = true;
    return request.cancelText.empty() ? zr::tb::kAlertStdAlertOKButton
                                      : zr::tb::kAlertStdAlertCancelButton;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[2], "start") != 0 && argc < 4)) {
        std::fprintf(stderr, "usage: zr_vintrel_open FOLDER make WINDOWS | start | open FILE "
                             "[click|rename|check|save|close|reopen|idle]...\n");
        return 2;
    }
    // The program saves only to absolute paths: a relative project path fails with an alert.
    const fs::path folder = fs::absolute(argv[1]);
    const std::string mode = argv[2];
    const fs::path bundle = folder / "Vintrel.app";
    if (mode == "make") {
        std::error_code error;
        fs::remove_all(bundle, error);
        fs::create_directories(bundle / "Contents/Resources");
        fs::copy(fs::path(ZR_SOURCE_DIR) / "authoring/resources", bundle / "Contents/Resources",
                 fs::copy_options::recursive);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    zr::cf::setMainBundleFolder(bundle.string() + "/");
    // The program makes its work folder at its start.
    if (!ZR_CreateWorkFolder("_vintrel")) {
        std::fprintf(stderr, "zr_vintrel_open: no work folder\n");
        return 1;
    }
    int qtArgc = 1;
    CZR_MainDialog main;
    if (!zr::qt::StartQtBackend(qtArgc, argv) || !ZR_InstallVintrelMenuBar(ZR_GetMainNib()) ||
        !main.CreateFromNib(ZR_GetMainNib(), "IDD_MAIN_DIALOG", nullptr, 2001) ||
        !main.Show(true)) {
        std::fprintf(stderr, "zr_vintrel_open: the main window could not be made\n");
        return 1;
    }
    zr::tb::SetAlertService(&AnswerAlert);
    bool ok = true;
    if (mode == "start") {
        ok = RunToFirstPaint(main);
    } else if (mode == "make") {
        const int windows = std::atoi(argv[3]);
        ok = MakeProject(main, windows,
                         (folder / ("project" + std::to_string(windows) + ".vntl")).string());
    } else if (mode == "open") {
        const fs::path file = fs::absolute(argv[3]);
        // Opened from the painted window, as after `start`: what the run takes beyond it is the
        // opening and the steps.
        ok = RunToFirstPaint(main);
        PrintResident("start");
        ok = ok && main.OpenProject(CZR_Path(file.string()));
        PrintResident("open");
        for (int i = 4; ok && i < argc; ++i) {
            ok = Act(main, argv[i], file);
            PrintResident(argv[i]);
        }
    }
    // The program deletes its work folder at quit; so does this run, so repeated runs leave none.
    if (!ZR_DeleteWorkFolder()) {
        std::fprintf(stderr, "zr_vintrel_open: the work folder could not be deleted\n");
        ok = false;
    }
    if (!ok || alerted) {
        std::fprintf(stderr, "zr_vintrel_open: %s failed\n", mode.c_str());
        return 1;
    }
    return 0;
}
