#pragma once

// The frame of the authoring program: the one application object with its handler of commands,
// the application-quit event and hot keys, the three hooks that start it (init, run) and end it
// (quit), and the start-up sequence itself.

#include "foundation/ZR_Path.h"
#include "platform/toolbox/Events.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class CZR_Dialog;
class CZR_Nib;
class CZR_Window;

// The handler on the application target: commands go to the command target (a window or a
// dialog), the application-quit event to the dialog's 'quit' command, hot keys to the dialog.
class CZR_AppEventHandler {
public:
    CZR_AppEventHandler() = default;
    virtual ~CZR_AppEventHandler();
    CZR_AppEventHandler(const CZR_AppEventHandler&) = delete;
    CZR_AppEventHandler& operator=(const CZR_AppEventHandler&) = delete;

    [[nodiscard]] virtual bool Install();
    virtual bool Remove();
    // The command of the event to the command target; true when the target handled it.
    virtual bool Command(zr::tb::EventRef event);
    // The application-quit event: the dialog target quits the way its 'quit' command does (it may
    // ask to save, and the user may cancel); true when it took the request.
    virtual bool Quit();
    void HotKey();

    zr::tb::OSStatus HandleEvent(zr::tb::EventHandlerCallRef next, zr::tb::EventRef event);

    CZR_Window* windowTarget = nullptr;
    CZR_Dialog* dialogTarget = nullptr;

private:
    zr::tb::EventHandlerRef handlerRef;
};

using ZR_AppHook = bool (*)();

class CZR_Application {
public:
    ~CZR_Application();
    CZR_Application(const CZR_Application&) = delete;
    CZR_Application& operator=(const CZR_Application&) = delete;

    // Made on the first call and kept until Release.
    static CZR_Application* Instance();
    static void Release();

    // Installs the handler once; always true (a failed installation leaves menus without effect).
    bool Init();
    // Exactly one target is kept: setting one clears the other. Nothing before Init.
    void SetCommandDialog(CZR_Dialog* dialog);
    void SetCommandWindow(CZR_Window* window);
    CZR_AppEventHandler* GetHandler() const { return handler; }

    // The hooks main runs; the program's own ones unless replaced.
    static void SetHooksForTesting(ZR_AppHook init, ZR_AppHook run, ZR_AppHook quit);
    static void ResetHooksForTesting();

    // The project file given on the command line (empty: none), opened instead of the selector.
    void SetProjectArgument(const CZR_Path& path) { projectArgument = path; }
    const CZR_Path& GetProjectArgument() const { return projectArgument; }

private:
    CZR_Application() = default;

    CZR_AppEventHandler* handler = nullptr;
    CZR_AppEventHandler eventHandler;
    CZR_Path projectArgument;
};

// The menu bar "IDR_MENU" of the program's nib. This desktop shows no application menu, so File
// keeps Quit and Edit keeps Preferences: they carry the application menu's commands, and its own
// Preferences item, the first that their keys reach, is enabled. False without the bar.
[[nodiscard]] bool ZR_InstallVintrelMenuBar(const CZR_Nib* nib);

// The program's hooks.
bool AppInitHook();
bool AppRunHook();
bool AppQuitHook();

// The start-up sequence: Instance, Init, the init hook, the run hook (the event loop), the quit
// hook, Release. A start that stopped (a hook answered false) ends with 1 and saves nothing;
// otherwise 0. The one argument after the program name is a project file to open.
int ZR_VintrelMain(int argc, char** argv);

// The system requirements: the message number that stops the start (10019 system, 10018 the
// Carbon library on a classic system, 10020 QuickTime), or 0 when the versions pass.
int ZR_SystemGateMessage(int32_t systemVersion, bool hasCarbonLib, int32_t carbonLibVersion);
int ZR_QuickTimeGateMessage(bool present, int32_t quickTimeVersion);

// The update check at start: the check runs on a thread of its own, so a slow or silent server
// never holds the windows up; when it finds a newer version the main thread shows box
// 11007/11008. Destroying the object waits for the thread; an answer that arrives later is
// dropped.
class CZR_StartupUpdateCheck {
public:
    // True when a newer version exists.
    using CheckFunction = std::function<bool()>;

    CZR_StartupUpdateCheck() = default;
    ~CZR_StartupUpdateCheck();
    CZR_StartupUpdateCheck(const CZR_StartupUpdateCheck&) = delete;
    CZR_StartupUpdateCheck& operator=(const CZR_StartupUpdateCheck&) = delete;

    // False when a check runs already.
    [[nodiscard]] bool Start(CheckFunction check);
    // Waits for the thread; what it posted stays queued for the main loop.
    void Wait();

private:
    std::thread worker;
    std::shared_ptr<std::atomic<bool>> wanted = std::make_shared<std::atomic<bool>>(true);
};

// The check the program runs: the update server asked for product 1189, version 1.7.
bool ZR_IsNewerVersionAvailable();
