/*
 * Runs the runtime's application. ZR_VistrobeMain makes a work folder, finds the settings file in
 * the bundle and passes it to CZR_Vistrobe::Init, which reads the settings and calls Start. Start
 * loads the player plug-in, installs the handler for main-thread calls and opens the main window
 * and the visible sub-windows. The window list owns every window through unique_ptr, and
 * mainWindow only points at one of its entries. A failed start records its cause and status
 * through Fail, and the program then shows one error box built from them. Shutdown destroys the
 * windows, releases URL requests, removes the handler and unloads the plug-in, in that order.
 */
#include "runtime/ZR_Vistrobe.h"

#include "foundation/ZR_SpecialFolders.h"
#include "platform/toolbox/EventLoop.h"
#include "runtime/ZR_Identifiers.h"
#include "runtime/ZR_InstanceCall.h"
#include "runtime/ZR_MaskRegion.h"
#include "runtime/ZR_SwhxWriter.h"
#include "runtime/ZR_UrlRequest.h"
#include "runtime/ZR_VistrobeWindow.h"
#include "ui/ZR_MessageBox.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace tb = zr::tb;

namespace {

constexpr const char* kPluginBundleName = "Flash Player.plugin";
constexpr const char* kSettingsFileName = "vs.dat";
// The title text of the start-up error box, the same for every cause.
constexpr int kStartErrorTitle = 10000;
// The texts of the start-up error box by cause; the settings' text takes the reader's code.
constexpr int kStartErrorSettings = 3010;
constexpr int kStartErrorPluginMissing = 3011;
constexpr int kStartErrorPluginBroken = 3012;
constexpr int kStartErrorMainWindow = 3013;
constexpr int kStartErrorMaskPicture = 3014;
constexpr int kStartErrorMaskMovie = 3015;

// ZR_RegisterMovieCallbacks registers these twelve names in array order; the windows later call
// several of them by name, such as onWindowResize, onMenuCommand and apiInitFinished.
constexpr std::array<const char*, 12> kMovieCallbacks = {
    "menuCommand",      "addWindowForm",    "setThisWindowForm", "onMenuCommand",
    "onWindowResize",   "onWindowPosition", "onWindowClose",     "onWindowActivate",
    "onWindowMinimize", "onWindowMaximize", "onWindowRestore",   "apiInitFinished",
};

// The one event type the main-thread handler is installed for; ZR_RunOnMainThread posts exactly
// this class and kind.
constexpr tb::EventTypeSpec kMainThreadCallEvent[] = {
    {kZR_EventClassMainThreadCall, kZR_EventMainThreadCall}};

// A function-local static that takes the id of the first thread to call it. Start later overwrites
// it with the starting thread, so before Start, ZR_IsMainThread compares against whichever thread
// asked first.
std::thread::id& MainThreadId() {
    static std::thread::id id = std::this_thread::get_id();
    return id;
}

// Runs a posted function with its data word. An event of another kind, one missing either
// parameter, or one with a null function is dropped, but the handler still answers noErr, so the
// event goes no further.
tb::OSStatus MainThreadCallHandler(tb::EventHandlerCallRef, tb::EventRef event, void*) {
    ZR_MainThreadFunction function = nullptr;
    void* data = nullptr;
    if (tb::GetEventKind(event) == kZR_EventMainThreadCall &&
        tb::GetEventParameter(event, kZR_EventParamFunction, &function) == tb::noErr &&
        tb::GetEventParameter(event, kZR_EventParamData, &data) == tb::noErr && function) {
        function(data);
    }
    return tb::noErr;
}

// Maps a cause to the text id of the error box; for example PluginBroken gives 3012. None,
// MainWindow and any value outside the switch fall through to the main-window text.
int StartErrorText(ZR_StartFailure failure) {
    switch (failure) {
    case ZR_StartFailure::Settings:
        return kStartErrorSettings;
    case ZR_StartFailure::PluginMissing:
        return kStartErrorPluginMissing;
    case ZR_StartFailure::PluginBroken:
        return kStartErrorPluginBroken;
    case ZR_StartFailure::MaskPicture:
        return kStartErrorMaskPicture;
    case ZR_StartFailure::MaskMovie:
        return kStartErrorMaskMovie;
    case ZR_StartFailure::None:
    case ZR_StartFailure::MainWindow:
        break;
    }
    return kStartErrorMainWindow;
}

// Plain and masked windows share the base class and are told apart later by the type passed to
// Init. The app is passed twice, once as the application and once as the owner told of closes. An
// unknown type gives null, which CreateProjectorWindow reports as failure.
std::unique_ptr<CZR_VistrobeWindow> NewWindowOfType(int32_t type, CZR_Vistrobe* app) {
    switch (type) {
    case kZR_WindowTypePlain:
    case kZR_WindowTypeMasked:
        return std::make_unique<CZR_VistrobeWindow>(app, app);
    case kZR_WindowTypeTransparent:
        return std::make_unique<CZR_VistrobeWindowTransparent>(app, app);
    default:
        return nullptr;
    }
}

} // namespace

// Init calls this before it starts, so the callback names exist before any movie is called; later
// calls do nothing.
void ZR_RegisterMovieCallbacks() {
    // The identifier table numbers names for the whole process: register them once.
    static const bool registered = [] {
        for (const char* name : kMovieCallbacks) {
            ZR_RegisterCallbackName(name);
        }
        return true;
    }();
    (void)registered;
}

// Posts rather than calls: the function runs later, when the application event loop delivers the
// event to MainThreadCallHandler. True only means the event was queued. A null function is refused
// before anything is posted, and the data pointer must stay valid until the call.
bool ZR_RunOnMainThread(ZR_MainThreadFunction function, void* data) {
    if (!function) {
        return false;
    }
    tb::Event event = tb::CreateEvent(kZR_EventClassMainThreadCall, kZR_EventMainThreadCall);
    event.Set(kZR_EventParamFunction, function);
    event.Set(kZR_EventParamData, data);
    return tb::PostEventToQueue(std::move(event), tb::kEventPriorityStandard,
                                tb::GetApplicationEventTarget()) == tb::noErr;
}

bool ZR_IsMainThread() {
    return std::this_thread::get_id() == MainThreadId();
}

CZR_Vistrobe::CZR_Vistrobe() = default;

// ZR_VistrobeMain has usually called Shutdown already. The window list, handler ref and plug-in
// holder are cleared by then, so those steps do nothing on this second call.
CZR_Vistrobe::~CZR_Vistrobe() {
    Shutdown();
}

// With no settings file, Start runs on the default-made project; if that project has no main_data,
// Start fails with MainWindow.
bool CZR_Vistrobe::Init(const CZR_Path& settingsPath) {
    ZR_RegisterMovieCallbacks();
    if (!ZR_FileExists(settingsPath)) {
        return Start(&project);
    }
    if (!project.ReadRuntimeSettings(settingsPath)) {
        // The reader's error code becomes the status, which the error box shows for this cause.
        return Fail(ZR_StartFailure::Settings, int(project.load_error));
    }
    return Start(&project);
}

// Records the cause and code that ZR_VistrobeMain's error box reads, and always returns false so
// callers can return it directly.
bool CZR_Vistrobe::Fail(ZR_StartFailure failure, int code) {
    startFailure = failure;
    status = code;
    return false;
}

// The order matters: the plug-in is loaded and made current before any window creates an instance
// of it, and the main-thread handler is installed before any movie runs.
bool CZR_Vistrobe::Start(CZR_VistrobeDataList* settings) {
    if (!settings || !settings->main_data) {
        return Fail(ZR_StartFailure::MainWindow);
    }
    CZR_Path pluginPath;
    if (!ZR_GetBundleResourcePath(pluginPath, kPluginBundleName)) {
        return Fail(ZR_StartFailure::PluginMissing);
    }
    // The holder takes ownership. A null result means the bundle was found but could not be
    // loaded.
    plugin.reset(ZR_PluginLoad(pluginPath, nullptr));
    if (!plugin) {
        return Fail(ZR_StartFailure::PluginBroken);
    }
    // Windows read the current plug-in (UpdatePluginWindow calls ZR_CurrentPlugin), so it is set
    // before the first window exists.
    ZR_SetCurrentPlugin(plugin.get());

    // From here on, the thread that started the runtime counts as the main thread, whichever
    // thread first called MainThreadId.
    MainThreadId() = std::this_thread::get_id();
    // Installed only once. Shutdown zeroes the ref, so a later Start installs the handler again.
    if (!mainThreadHandler) {
        tb::InstallEventHandler(tb::GetApplicationEventTarget(), &MainThreadCallHandler,
                                kMainThreadCallEvent, this, &mainThreadHandler);
    }

    CZR_VistrobeData& mainData = *settings->main_data;
    // CreateProjectorWindow also starts the movie and, for a modal window, runs that window's loop
    // to its end before it returns.
    mainWindow = CreateProjectorWindow(&mainData);
    if (!mainWindow) {
        // The one cause a person can mend is named: the mask picture that cannot be read, or
        // the movies this projector cannot read.
        if (mainData.window_type == CZR_VistrobeData::kTypeMask &&
            !ZR_MaskRegionFromFile(mainData.window_mask)) {
            // The mask path is kept as text, and the error box shows it in place of a status code.
            failedFile = mainData.window_mask.text;
            return Fail(ZR_MaskNeedsMovies(mainData.window_mask) ? ZR_StartFailure::MaskMovie
                                                                 : ZR_StartFailure::MaskPicture);
        }
        return Fail(ZR_StartFailure::MainWindow);
    }
    if (mainWindow->IsModal()) {
        // Its loop has run to its end: the program ends without any other window.
        finished = true;
        return true;
    }
    // The main window obeys its visible flag; sub-windows are opened only when their own flag is
    // set.
    mainWindow->Show(mainData.window_is_visible);
    OpenSubWindows(mainData);
    return true;
}

// Hidden sub-windows are not created at all. A sub-window that cannot be made is skipped; it
// neither stops the others nor fails the start.
void CZR_Vistrobe::OpenSubWindows(CZR_VistrobeData& main) {
    for (const auto& sub : main.sub_data) {
        if (!sub->window_is_visible) {
            continue;
        }
        if (CZR_VistrobeWindow* window = CreateProjectorWindow(sub.get())) {
            window->Show(true);
        }
    }
}

// Every window is destroyed while it is still listed, which drops its plug-in instance. Clearing
// the list then deletes the window objects, and mainWindow is nulled because it pointed into that
// list.
bool CZR_Vistrobe::Shutdown() {
    for (const auto& window : windows) {
        window->Destroy();
    }
    windows.clear();
    mainWindow = nullptr;
    // Loads the windows' instances left behind go before the loop's queue and the plug-in do.
    ZR_UrlRequestsRelease();
    if (mainThreadHandler) {
        tb::RemoveEventHandler(mainThreadHandler);
        mainThreadHandler = {};
    }
    // The current-plug-in pointer is cleared before the unload, so nothing still reads a plug-in
    // that is gone.
    if (plugin) {
        ZR_SetCurrentPlugin(nullptr);
        plugin.reset();
    }
    return true;
}

bool CZR_Vistrobe::SetParam(const char* name, const char* value) {
    if (!instance) {
        return false;
    }
    ZR_InstanceSetParam(instance.get(), name, value);
    return true;
}

const char* CZR_Vistrobe::GetParam(const char* name) {
    return instance ? ZR_InstanceGetParam(instance.get(), name) : nullptr;
}

bool CZR_Vistrobe::StartInstance() {
    return instance && ZR_InstanceStart(instance.get());
}

bool CZR_Vistrobe::CallSwhx(const char* name, const char* value) {
    if (!instance) {
        return false;
    }
    // The reply is an allocated string that the caller owns. It is freed here, and only whether it
    // arrived is reported.
    char* result = ZR_InstanceCallSwhx(instance.get(), name, value);
    const bool answered = result != nullptr;
    std::free(result);
    return answered;
}

bool CZR_Vistrobe::CallSwhxEncoded(const char* text, const char* value) {
    if (!instance || !text) {
        return false;
    }
    CZR_SwhxWriter writer;
    writer.SetText(text);
    char* result = ZR_InstanceCallSwhx(instance.get(), writer.Text(), value);
    // The reply (base64) has no reader: only whether one came counts.
    const bool answered = result != nullptr;
    std::free(result);
    return answered;
}

CZR_VistrobeWindow* CZR_Vistrobe::FindWindowByName(const char* name) const {
    if (!name) {
        return nullptr;
    }
    // A closed window keeps its object until shutdown; it no longer answers to its name, so a
    // window opened again under that name is found.
    for (const auto& window : windows) {
        if (window->IsOpen() && window->GetSettings() &&
            window->GetSettings()->window_name == name) {
            return window.get();
        }
    }
    return nullptr;
}

// Init creates the native window and embeds the plug-in; if either step fails, the unique_ptr
// deletes the half-made object. The window is listed before ApiInitFinished, so FindWindowByName
// can see it while the movie's callbacks run.
CZR_VistrobeWindow* CZR_Vistrobe::CreateProjectorWindow(CZR_VistrobeData* settings) {
    if (!settings) {
        return nullptr;
    }
    std::unique_ptr<CZR_VistrobeWindow> window = NewWindowOfType(settings->window_type, this);
    if (!window || !window->Init(settings, settings->window_type)) {
        return nullptr;
    }
    CZR_VistrobeWindow* created = window.get();
    AddWindow(std::move(window));
    created->ApiInitFinished();
    // A modal window runs its loop once it is listed and its movie runs.
    created->RunModal();
    return created;
}

// A null window is ignored, so the list never holds an empty entry.
void CZR_Vistrobe::AddWindow(std::unique_ptr<CZR_VistrobeWindow> window) {
    if (window) {
        windows.push_back(std::move(window));
    }
}

// Erasing the entry deletes the window, so the caller's pointer is invalid afterwards. An unlisted
// pointer returns false and leaves the list as it was.
bool CZR_Vistrobe::RemoveWindow(CZR_VistrobeWindow* window) {
    const auto it = std::find_if(windows.begin(), windows.end(),
                                 [window](const auto& listed) { return listed.get() == window; });
    if (it == windows.end()) {
        return false;
    }
    if (mainWindow == window) {
        mainWindow = nullptr;
    }
    windows.erase(it);
    return true;
}

// A null window is never the main window, even while mainWindow is null.
bool CZR_Vistrobe::IsMainWindow(const CZR_VistrobeWindow* window) const {
    return window && window == mainWindow;
}

// Closed windows stay listed until shutdown, so the check looks at IsOpen rather than at the
// list's size. For example, with a main window and one sub-window, closing the sub-window keeps
// the loop running; closing the main window too ends it.
void CZR_Vistrobe::WindowClosed(CZR_VistrobeWindow*) {
    const bool anyOpen = std::any_of(windows.begin(), windows.end(),
                                     [](const auto& window) { return window->IsOpen(); });
    if (!anyOpen) {
        tb::QuitApplicationEventLoop();
    }
}

int ZR_VistrobeMain() {
    char workFolder[256];
    // The folder name is the prefix followed by the current event time in sixtieths of a second,
    // so at 12.5 s the prefix is followed by 750. Runs started at different times therefore get
    // different folders.
    std::snprintf(workFolder, sizeof workFolder, "%s%d", kZR_VistrobeWorkFolder,
                  int(tb::GetCurrentEventTime() * 60.0));
    // Without a work folder the runtime still runs; only compressed movies need it.
    (void)ZR_CreateWorkFolder(workFolder);

    CZR_Path settingsPath;
    // A settings file missing from the bundle leaves an empty path, so no partly filled path is
    // passed on to Init.
    if (!ZR_GetBundleResourcePath(settingsPath, kSettingsFileName)) {
        settingsPath = CZR_Path();
    }

    int exitStatus = 0;
    {
        // The scope makes the app's destructor run before the work folder is deleted.
        CZR_Vistrobe app;
        if (app.Init(settingsPath)) {
            // A modal main window has already run its whole loop inside Start, so the application
            // loop is skipped.
            if (!app.IsFinished()) {
                tb::RunApplicationEventLoop();
            }
            app.Shutdown();
        } else {
            const ZR_StartFailure failure = app.GetStartFailure();
            // The mask causes show the failed file's name; every other cause shows the status
            // number, which is the reader's code for Settings and 0 for the rest.
            if (failure == ZR_StartFailure::MaskPicture || failure == ZR_StartFailure::MaskMovie)
                ZR_ErrorBoxFromIds(tb::WindowRef{}, kStartErrorTitle, StartErrorText(failure),
                                   app.GetFailedFile().c_str());
            else
                ZR_ErrorBoxFromIds(tb::WindowRef{}, kStartErrorTitle, StartErrorText(failure),
                                   app.GetStatus());
            exitStatus = -1;
        }
    }
    (void)ZR_DeleteWorkFolder();
    return exitStatus;
}
