/*
 * Runs the authoring program from start to quit. ZR_VintrelMain takes the singleton, keeps the
 * command-line project path and installs the application event handler. It then calls the init,
 * run and quit hooks in turn, the quit hook only after both others succeeded, and always releases
 * the singleton and deletes the work folder. The init hook prepares the work folder, the system
 * check and the preferences. The run hook shows the splash, builds the main dialog and runs the
 * event loop, and the quit hook saves. The handler sends commands, quit events and hot keys to the
 * current command target.
 */
#include "authoring/ZR_Application.h"

#include "authoring/ZR_AboutBox.h"
#include "authoring/ZR_AppPreferences.h"
#include "authoring/ZR_MainDialog.h"
#include "authoring/ZR_UpdateCheck.h"
#include "foundation/ZR_SpecialFolders.h"
#include "foundation/ZR_System.h"
#include "media/ZR_Movie.h"
#include "platform/media/Movies.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Nib.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_Cursor.h"
#include "ui/ZR_Dialog.h"
#include "ui/ZR_Help.h"
#include "ui/ZR_Menu.h"
#include "ui/ZR_MessageBox.h"
#include "ui/ZR_Nib.h"
#include "ui/ZR_Window.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace tb = zr::tb;

namespace {

constexpr const char* kWorkFolderName = "_vintrel";
constexpr int kErrorTitle = 10000;
constexpr int kWorkFolderMessage = 10510;
constexpr int kSettingsNotSaved = 10540;
constexpr int kDamagedSettingsKept = 10541;
constexpr int kSettingsNotSavedBecause = 10542;
constexpr int kSettingsLockedTooLong = 10543;
constexpr int kSystemMessage = 10019;
constexpr int kCarbonLibMessage = 10018;
constexpr int kQuickTimeMessage = 10020;
constexpr int kUpdateTitle = 11007;
constexpr int kUpdateMessage = 11008;
constexpr int kProductCode = 1189;
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 7;
constexpr int kMainWindowUserValue = 2001;
constexpr int kSplashUserValue = 0;
constexpr tb::UInt32 kQuitCommand = tb::FourCC("quit");

// HandleEvent dispatches on the event class alone, and any event it does not claim goes on to the
// next handler.
constexpr tb::EventTypeSpec kHandledEvents[] = {
    {tb::kEventClassCommand, tb::kEventCommandProcess},
    {tb::kEventClassApplication, tb::kEventAppQuit},
    {tb::kEventClassKeyboard, tb::kEventHotKeyPressed},
};

// These are function-local statics, so the singleton slot and the hooks exist at first use, and
// the hooks start at the program's own functions.
std::unique_ptr<CZR_Application>& TheApplication() {
    static std::unique_ptr<CZR_Application> application;
    return application;
}

struct Hooks {
    ZR_AppHook init = &AppInitHook;
    ZR_AppHook run = &AppRunHook;
    ZR_AppHook quit = &AppQuitHook;
};

Hooks& TheHooks() {
    static Hooks hooks;
    return hooks;
}

// data is the handler itself, which Install passes as user data.
tb::OSStatus AppEventHandlerProc(tb::EventHandlerCallRef next, tb::EventRef event, void* data) {
    return static_cast<CZR_AppEventHandler*>(data)->HandleEvent(next, event);
}

// A relative path on the command line is the user's, so it follows the process's working
// folder (the framework's own relative paths follow the bundle).
CZR_Path ProjectPathFromArgument(const char* argument) {
    std::error_code error;
    // std::filesystem::absolute joins a relative argument to the current working folder: "a.proj"
    // run from /work gives /work/a.proj. On an error the path is empty, and OpenFirstProject then
    // falls back to the selector.
    const std::filesystem::path absolute = std::filesystem::absolute(argument, error);
    return error ? CZR_Path() : CZR_Path(absolute.string());
}

// The project named on the command line, else the selector; the selector shows both windows
// itself when it ends.
void OpenFirstProject(CZR_MainDialog& main, const CZR_Path& argument) {
    // A project that fails to open also leads to the selector.
    if (!argument.IsEmpty() && main.OpenProject(argument)) {
        main.Show(true);
        main.GetSettingsWindow().Show(true);
        return;
    }
    main.ShowProjectSelector();
}

// The splash stays up from its creation until the main window is built.
std::unique_ptr<CZR_SplashWindow> ShowSplash(CZR_Nib* nib) {
    ZR_SPLASHINFO info;
    info.versionMajor = kVersionMajor;
    info.versionMinor = kVersionMinor;
    info.textX = 10;
    info.textY = 40;
    auto splash = std::make_unique<CZR_SplashWindow>(info);
    (void)splash->CreateFromNib(nib, "IDD_SPLASH", tb::WindowRef{}, kSplashUserValue);
    // The event loop has not started yet, so no paint event would draw the splash; it is painted
    // by hand.
    splash->Show(true);
    splash->OnPaint();
    return splash;
}

// Why the settings could not be saved, in words; empty when that is not known.
std::string SaveFailureReason(int error) {
    if (error == 0)
        return {};
    // EWOULDBLOCK means the lock wait ran out and gets the program's own message; any other errno
    // value gets the system's text from strerror.
    if (error == EWOULDBLOCK)
        return ZR_LocalizedOrEmpty(kSettingsLockedTooLong);
    return std::strerror(error);
}

} // namespace

// --- CZR_AppEventHandler -------------------------------------------------------------------

CZR_AppEventHandler::~CZR_AppEventHandler() {
    // Not the virtual: a subclass part is gone by now.
    CZR_AppEventHandler::Remove();
}

bool CZR_AppEventHandler::Install() {
    // A second call keeps the first installation and succeeds.
    if (handlerRef) {
        return true;
    }
    return tb::InstallEventHandler(tb::GetApplicationEventTarget(), &AppEventHandlerProc,
                                   kHandledEvents, this, &handlerRef) == tb::noErr;
}

bool CZR_AppEventHandler::Remove() {
    if (handlerRef) {
        tb::RemoveEventHandler(handlerRef);
        // The reference is cleared so that a later Remove, such as the destructor's, does nothing.
        handlerRef = tb::EventHandlerRef{};
    }
    return true;
}

bool CZR_AppEventHandler::Command(tb::EventRef event) {
    tb::HICommand command;
    // An unreadable command parameter returns false, so the event goes on to the next handler; a
    // window target is asked before a dialog target.
    if (tb::GetEventParameter(event, tb::kEventParamDirectObject, &command) != tb::noErr) {
        return false;
    }
    if (windowTarget) {
        return windowTarget->OnCommand(command.commandID, &event);
    }
    if (dialogTarget) {
        return dialogTarget->OnCommand(command.commandID, &event);
    }
    return false;
}

bool CZR_AppEventHandler::Quit() {
    // The desktop ending the program goes the way of the Quit command, so nothing unsaved is lost
    // without a question and the window frames and recent lists are kept.
    if (windowTarget || !dialogTarget) {
        // With a window as target, or with no target at all, the quit event is left to the next
        // handler.
        return false;
    }
    tb::EventRef none = nullptr;
    // No command event exists here, so the dialog gets a pointer to a null event.
    return dialogTarget->OnCommand(kQuitCommand, &none);
}

void CZR_AppEventHandler::HotKey() {
    if (!windowTarget && dialogTarget) {
        dialogTarget->OnReserved30();
    }
}

tb::OSStatus CZR_AppEventHandler::HandleEvent(tb::EventHandlerCallRef next, tb::EventRef event) {
    switch (tb::GetEventClass(event)) {
    case tb::kEventClassCommand:
        if (Command(event)) {
            return tb::noErr;
        }
        break;
    case tb::kEventClassKeyboard:
        if (tb::GetEventKind(event) == tb::kEventHotKeyPressed) {
            // The hot key still goes on to the next handler after the dialog has seen it.
            HotKey();
        }
        break;
    case tb::kEventClassApplication:
        if (Quit()) {
            return tb::noErr;
        }
        break;
    default:
        break;
    }
    return tb::CallNextEventHandler(next, event);
}

// --- CZR_Application -----------------------------------------------------------------------

CZR_Application::~CZR_Application() = default;

CZR_Application* CZR_Application::Instance() {
    std::unique_ptr<CZR_Application>& application = TheApplication();
    if (!application) {
        // The constructor is private, so std::make_unique cannot reach it and plain new is used.
        application.reset(new CZR_Application);
    }
    return application.get();
}

void CZR_Application::Release() {
    std::unique_ptr<CZR_Application>& application = TheApplication();
    if (application) {
        // After Release, the next Instance builds a new object with no handler, so Init must run
        // again before command targets take effect.
        application->handler = nullptr;
        application.reset();
    }
}

bool CZR_Application::Init() {
    if (!handler) {
        (void)eventHandler.Install();
        // The installation's result is ignored, so handler points at eventHandler even when
        // installation failed.
        handler = &eventHandler;
    }
    return true;
}

void CZR_Application::SetCommandDialog(CZR_Dialog* dialog) {
    // Before Init, handler is null and the target is dropped.
    if (handler) {
        handler->dialogTarget = dialog;
        handler->windowTarget = nullptr;
    }
}

void CZR_Application::SetCommandWindow(CZR_Window* window) {
    if (handler) {
        handler->windowTarget = window;
        handler->dialogTarget = nullptr;
    }
}

void CZR_Application::SetHooksForTesting(ZR_AppHook init, ZR_AppHook run, ZR_AppHook quit) {
    // All three hooks are replaced at once; ResetHooksForTesting restores the program's own by
    // assigning a default Hooks.
    TheHooks() = Hooks{init, run, quit};
}

void CZR_Application::ResetHooksForTesting() {
    TheHooks() = Hooks{};
}

// --- Gates ---------------------------------------------------------------------------------

int ZR_SystemGateMessage(int32_t systemVersion, bool hasCarbonLib, int32_t carbonLibVersion) {
    // Traced as given: a value below 0x0900 stops at once; from 0x0900 to 0x0FFF the library must
    // be present and above 0x105, so 0x0922 with 0x105 gives 10018 and with 0x106 passes; from
    // 0x1000 on, the library is not asked about.
    if (systemVersion < 0x0900) {
        return kSystemMessage;
    }
    const bool classic = systemVersion < 0x1000;
    if (classic && (!hasCarbonLib || carbonLibVersion <= 0x105)) {
        return kCarbonLibMessage;
    }
    return 0;
}

int ZR_QuickTimeGateMessage(bool present, int32_t quickTimeVersion) {
    // Both conditions must hold: an absent QuickTime gives 10020 whatever the version, and a
    // present one passes at 0x0400 or above.
    return present && quickTimeVersion >= 0x0400 ? 0 : kQuickTimeMessage;
}

// --- The update check at start -------------------------------------------------------------

CZR_StartupUpdateCheck::~CZR_StartupUpdateCheck() {
    // The flag is cleared before the join, so a box the worker already posted to the main thread
    // does nothing once this object is gone.
    wanted->store(false);
    Wait();
}

bool CZR_StartupUpdateCheck::Start(CheckFunction check) {
    // joinable stays true after the thread has finished, until Wait joins it, so a second Start
    // before Wait fails even when the first check is done.
    if (worker.joinable() || !check) {
        return false;
    }
    // The worker holds its own shared pointer to the flag, so the flag outlives this object for
    // the posted closure.
    worker = std::thread([check = std::move(check), wanted = wanted] {
        // A failed or negative check posts nothing.
        if (!check()) {
            return;
        }
        tb::PostToMainThread([wanted] {
            if (wanted->load()) {
                ZR_MessageBoxFromIds(tb::WindowRef{}, kZR_MB_OK | kZR_MB_IconNote, kUpdateTitle,
                                     kUpdateMessage);
            }
        });
    });
    return true;
}

void CZR_StartupUpdateCheck::Wait() {
    if (worker.joinable()) {
        worker.join();
    }
}

bool ZR_IsNewerVersionAvailable() {
    CZR_UpdateCheck check;
    // A failed Check counts as no newer version.
    return check.Check(kProductCode, kVersionMajor, kVersionMinor) && check.IsNewer();
}

// --- Menu bar ------------------------------------------------------------------------------

bool ZR_InstallVintrelMenuBar(const CZR_Nib* nib) {
    // A null nib or a failed load returns false before the Preferences command is touched.
    if (!nib || tb::SetMenuBarFromNib(nib->nibRef, "IDR_MENU") != tb::noErr)
        return false;
    tb::EnableMenuCommand(nullptr, tb::kHICommandPreferences);
    return true;
}

// --- Hooks ---------------------------------------------------------------------------------

bool AppInitHook() {
    CZR_WaitCursor busy;
    // Without its own folder the program has nowhere safe for undo steps and build files.
    if (!ZR_CreateWorkFolder(kWorkFolderName)) {
        ZR_ErrorBoxFromIds(tb::WindowRef{}, kErrorTitle, kWorkFolderMessage, ZR_GetLastFileError());
        return false;
    }
    const int gate =
        ZR_SystemGateMessage(ZR_GetSystemVersion(), ZR_HasCarbonLib(), ZR_GetCarbonLibVersion());
    if (gate != 0) {
        ZR_ErrorBoxFromIds(tb::WindowRef{}, kErrorTitle, gate);
        return false;
    }
    // A missing or damaged file leaves the defaults.
    (void)ZR_GetAppPreferences().Load();
    return true;
}

bool AppRunHook() {
    // The cursor is held by pointer so that it can end before the event loop rather than at the
    // hook's end.
    auto busy = std::make_unique<CZR_WaitCursor>();
    CZR_Nib* nib = ZR_GetMainNib();
    std::unique_ptr<CZR_SplashWindow> splash = ShowSplash(nib);

    const int gate = ZR_QuickTimeGateMessage(ZR_IsQuickTimePresent(), ZR_GetQuickTimeVersion());
    if (gate != 0) {
        ZR_ErrorBoxFromIds(tb::WindowRef{}, kErrorTitle, gate);
        return false;
    }
    (void)ZR_InstallVintrelMenuBar(nib);
    CZR_Path help;
    if (ZR_PathNextToApplication(help, kZR_HelpFileName, false)) {
        (void)ZR_RegisterHelp(help);
    }

    // The check lives until the hook returns, through the whole event loop; its destructor then
    // drops any late answer and waits for the thread.
    CZR_StartupUpdateCheck updateCheck;
    if (ZR_GetAppPreferences().check_software_updates) {
        (void)updateCheck.Start(&ZR_IsNewerVersionAvailable);
    }

    auto main = std::make_unique<CZR_MainDialog>();
    (void)main->CreateFromNib(nib, "IDD_MAIN_DIALOG", tb::WindowRef{}, kMainWindowUserValue);
    CZR_Application* application = CZR_Application::Instance();
    // From here the menus reach the main dialog; the splash goes only after the main window is
    // built.
    application->SetCommandDialog(main.get());
    splash->Destroy();
    splash.reset();
    // The busy cursor ends where the user's part begins.
    busy.reset();

    OpenFirstProject(*main, application->GetProjectArgument());
    tb::RunApplicationEventLoop();

    // The target is cleared before the dialog is destroyed, so no command reaches it afterwards.
    application->SetCommandDialog(nullptr);
    main->Destroy();
    return true;
}

bool AppQuitHook() {
    CZR_AppPreferences& preferences = ZR_GetAppPreferences();
    // A failed save shows the reason when one is known; a successful one warns about a damaged
    // file set aside, if there was one.
    if (!preferences.Save()) {
        const std::string reason = SaveFailureReason(preferences.save_error);
        if (reason.empty())
            ZR_ErrorBoxFromIds(tb::WindowRef{}, kErrorTitle, kSettingsNotSaved);
        else
            ZR_ErrorBoxFromIds(tb::WindowRef{}, kErrorTitle, kSettingsNotSavedBecause,
                               reason.c_str());
    } else if (!preferences.damaged_file_kept_as.empty()) {
        ZR_WarningBoxFromIds(tb::WindowRef{}, kErrorTitle, kDamagedSettingsKept,
                             preferences.damaged_file_kept_as.c_str());
    }
    // This runs after the save, and nothing here writes the store again, so only the lists in
    // memory are emptied.
    preferences.ClearRecentLists();
    return true;
}

int ZR_VintrelMain(int argc, char** argv) {
    CZR_Application* application = CZR_Application::Instance();
    // Only the first argument counts, and an empty one is ignored.
    if (argc > 1 && argv[1] && argv[1][0] != '\0') {
        application->SetProjectArgument(ProjectPathFromArgument(argv[1]));
    }
    const Hooks hooks = TheHooks();
    // Init always answers true; && stops at the first hook that fails, so run never follows a
    // failed init.
    const bool started = application->Init() && hooks.init() && hooks.run();
    // A start that stopped has loaded nothing worth keeping: saving now would overwrite the
    // user's settings with defaults.
    if (started) {
        hooks.quit();
    }
    // Release and the deletion of the work folder happen whether or not the start succeeded.
    CZR_Application::Release();
    (void)ZR_DeleteWorkFolder();
    return started ? 0 : 1;
}
