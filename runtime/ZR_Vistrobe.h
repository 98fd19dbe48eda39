#pragma once

// The runtime's application object: the project read from "vs.dat", the loaded player plug-in
// and the list of open projector windows, which the scripting API looks windows up in by name.

#include "foundation/ZR_Path.h"
#include "platform/toolbox/Events.h"
#include "projector_model/ZR_VistrobeDataList.h"
#include "projector_model/ZR_VistrobeDataTags.h"
#include "runtime/ZR_PluginInstance.h"
#include "runtime/ZR_PluginLoader.h"
#include "runtime/ZR_VistrobeWindowOwner.h"

#include <memory>
#include <string>
#include <vector>

class CZR_VistrobeData;
class CZR_VistrobeWindow;

// The prefix of the runtime's work folder in the temporary folder.
inline constexpr const char* kZR_VistrobeWorkFolder = "qnvsso_";
// The custom event that carries a function to the main thread, and its parameters.
inline constexpr zr::tb::EventClass kZR_EventClassMainThreadCall = 0xFFFFAA00;
inline constexpr zr::tb::EventKind kZR_EventMainThreadCall = 1;
inline constexpr zr::tb::EventParamName kZR_EventParamFunction = zr::tb::FourCC("func");
inline constexpr zr::tb::EventParamName kZR_EventParamData = zr::tb::FourCC("data");

using ZR_MainThreadFunction = void (*)(void* data);

// Why a start failed: the program's one error box names it.
enum class ZR_StartFailure {
    None,
    Settings,      // "vs.dat" unreadable or damaged; the status holds the reader's error code
    PluginMissing, // no plug-in bundle in the projector
    PluginBroken,  // the plug-in bundle could not be loaded or initialised
    MainWindow,    // the main window could not be made
    MaskPicture,   // the masked main window's picture is missing or no picture; GetFailedFile
    MaskMovie,     // that picture is no still picture, and movie files cannot be opened here
};

class CZR_Vistrobe : public CZR_VistrobeWindowOwner {
public:
    CZR_Vistrobe();
    virtual ~CZR_Vistrobe();
    CZR_Vistrobe(const CZR_Vistrobe&) = delete;
    CZR_Vistrobe& operator=(const CZR_Vistrobe&) = delete;

    // Registers the callback names, reads the settings (defaults when the file is absent) and
    // starts; false when the settings are invalid or the start fails, with the cause kept.
    [[nodiscard]] virtual bool Init(const CZR_Path& settingsPath);
    // Loads the plug-in and opens the main window and the visible sub-windows.
    [[nodiscard]] virtual bool Start(CZR_VistrobeDataList* settings);
    // Destroys and deletes every window, then unloads the plug-in; true.
    virtual bool Shutdown();
    // The application's own instance record, which nothing creates: these answer false (or no
    // text) while it is absent.
    virtual bool SetParam(const char* name, const char* value);
    virtual const char* GetParam(const char* name);
    virtual bool StartInstance();
    virtual bool CallSwhx(const char* name, const char* value);
    virtual bool CallSwhxEncoded(const char* text, const char* value);

    // The first open window whose name equals `name` exactly; null when none.
    CZR_VistrobeWindow* FindWindowByName(const char* name) const;
    // A new listed and started window from one window's settings; null for an unknown window
    // type or a window that could not be made.
    CZR_VistrobeWindow* CreateProjectorWindow(CZR_VistrobeData* settings);
    void AddWindow(std::unique_ptr<CZR_VistrobeWindow> window);
    // Deletes a listed window; false when the window is not listed.
    bool RemoveWindow(CZR_VistrobeWindow* window);
    // The runtime ends with its last open window.
    void WindowClosed(CZR_VistrobeWindow* window) override;
    bool IsMainWindow(const CZR_VistrobeWindow* window) const override;

    CZR_VistrobeWindow* GetMainWindow() const { return mainWindow; }
    const std::vector<std::unique_ptr<CZR_VistrobeWindow>>& GetWindows() const { return windows; }
    CZR_VistrobeDataList& GetProject() { return project; }
    int GetStatus() const { return status; }
    ZR_StartFailure GetStartFailure() const { return startFailure; }
    // The file a failed start names (the mask picture), else empty.
    const std::string& GetFailedFile() const { return failedFile; }

    // Whether the application loop is still to run after a successful Init.
    bool IsFinished() const { return finished; }

private:
    void OpenSubWindows(CZR_VistrobeData& main);
    [[nodiscard]] bool Fail(ZR_StartFailure failure, int code = 0);

    // Declared first so that it is unloaded after every window and instance is gone.
    ZR_PluginHolder plugin;
    CZR_VistrobeDataList project;
    CZR_VistrobeWindow* mainWindow = nullptr; // owned by the list
    std::vector<std::unique_ptr<CZR_VistrobeWindow>> windows;
    ZR_InstanceHolder instance; // never created
    CZR_VistrobeDataReader reader;
    int status = 0;
    ZR_StartFailure startFailure = ZR_StartFailure::None;
    std::string failedFile;
    // Set by Start when a modal main window has run its whole loop: there is nothing left to run.
    bool finished = false;
    zr::tb::EventHandlerRef mainThreadHandler;
};

// Registers the callback names the windows call in the movie, in their fixed order.
void ZR_RegisterMovieCallbacks();
// Has the running loop call the function with the data word on the main thread; thread-safe.
[[nodiscard]] bool ZR_RunOnMainThread(ZR_MainThreadFunction function, void* data);
// Whether the caller runs on the thread that started the runtime.
bool ZR_IsMainThread();

// The program: work folder, settings from the bundle, the event loop and the tear-down. The
// exit status: 0 after a normal run, -1 when start-up failed, after one error box naming why.
int ZR_VistrobeMain();
