#pragma once

// A projector window: a toolbox window built from one window's settings with one player plug-in
// instance in it, an event handler that turns window, key and mouse events into plug-in events
// and calls of the movie's callbacks, an idle timer that keeps the plug-in running, and one object
// per scripting API family reached through the request dispatcher.

#include "foundation/ZR_Path.h"
#include "platform/npapi/NPAPI.h"
#include "platform/toolbox/Region.h"
#include "runtime/ZR_ApiRouting.h"
#include "runtime/ZR_MaskRegion.h"
#include "runtime/ZR_PluginInstance.h"
#include "runtime/ZR_TransparentRender.h"
#include "runtime/ZR_VistrobeWindowBuddy.h"
#include "runtime/ZR_VistrobeWindowOwner.h"
#include "ui/ZR_Menu.h"
#include "ui/ZR_Window.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CZR_Vistrobe;
class CZR_VistrobeData;
class CZR_VistrobeWindow;

// Joins a window, its plug-in host and its instance; the instance's requests find the window
// through it.
struct ZR_PLUGINLINK {
    CZR_VistrobeWindow* window = nullptr;
    ZR_PLUGINHOST* host = nullptr;
    ZR_PLUGININSTANCE* instance = nullptr;
};

// Window types of Init.
inline constexpr int kZR_WindowTypePlain = 0;
inline constexpr int kZR_WindowTypeMasked = 1;
inline constexpr int kZR_WindowTypeTransparent = 2;

// The command that opens the about box.
inline constexpr zr::tb::UInt32 kZR_CommandAbout = zr::tb::FourCC("abou");
// Key code of Escape.
inline constexpr zr::tb::UInt32 kZR_KeyEscape = 53;
// Plug-in events of focus changes.
inline constexpr uint16_t kZR_EventGetFocus = 31;
inline constexpr uint16_t kZR_EventLoseFocus = 32;

// Window class and attributes of a window style.
struct ZR_WindowLook {
    zr::tb::WindowClass windowClass = zr::tb::kDocumentWindowClass;
    zr::tb::WindowAttributes attributes = 0;
    bool modal = false;
};
ZR_WindowLook ZR_WindowLookFor(const CZR_VistrobeData& settings, bool transparent);

// The embed parameter words of the settings.
const char* ZR_QualityWord(uint32_t quality);
// Null for a scale that keeps the default.
const char* ZR_ScaleWord(int32_t scale);

class CZR_VistrobeWindow : public CZR_Window {
public:
    // `app` is handed to the window's API families; `owner` is told when the window closes.
    CZR_VistrobeWindow(CZR_Vistrobe* app, CZR_VistrobeWindowOwner* owner);
    ~CZR_VistrobeWindow() override;

    bool Close() override;
    bool Maximize() override;
    bool Minimize() override;
    bool OnClose() override;
    bool OnSize(int width, int height) override;
    bool OnMove(int x, int y) override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;
    bool OnDestroy() override;
    bool OnZoomed() override;
    bool OnCollapsed() override;
    bool OnExpanded() override;
    int GetEventTypes(zr::tb::EventTypeSpec* out) override;

    // Builds the window of the type (plain, masked or transparent) with its plug-in; a modal
    // window's loop is run by RunModal once the window is listed and started.
    virtual bool Init(CZR_VistrobeData* settings, int type);
    // Drops the plug-in's event handler, destroys the instance and disposes the window; true.
    virtual bool Destroy();
    // Starts the instance and calls the movie's "apiInitFinished"; false without an instance.
    virtual bool ApiInitFinished();
    virtual bool Draw(zr::tb::EventRef event);
    virtual bool SetParam(const char* name, const char* value);
    virtual const char* GetParam(const char* name);
    virtual bool CallSwhx(const char* name, const char* value);
    // Answers one request of the movie: a `malloc`'ed text or null. No exception leaves it.
    virtual char* Dispatch(size_t* loadedLength, const char* name, uint32_t count,
                           const NPVariant* args);
    virtual bool SendEvent(NPEvent* event);
    // Loads a URL or file whole: `malloc`'ed bytes (NUL-terminated beyond the length) or null.
    virtual char* LoadUrl(const char* url, const char* postData, size_t postLength,
                          size_t* loadedLength);
    virtual bool SetPluginSize(ZR_PLUGINHOST* host, int width, int height);
    virtual bool UpdatePluginWindow(ZR_PLUGINHOST* host);
    virtual bool DrawMasked();

    bool CreatePlain(CZR_VistrobeData* settings);
    bool CreateMasked(CZR_VistrobeData* settings);
    bool CreateTransparent(CZR_VistrobeData* settings);
    bool EmbedPlugin(CZR_VistrobeData* settings);
    // Runs the modal loop of a modal window; false for other windows.
    bool RunModal();
    // Calls a movie callback and then releases the arguments; whether a result came.
    bool CallMovie(const char* callback, uint32_t count, NPVariant* args);
    // The same with string arguments.
    bool CallMovieStrings(const char* callback, std::initializer_list<const char*> texts);
    void StartDrag() { dragging = true; }
    void StopDrag() { dragging = false; }
    bool IsDragging() const { return dragging; }

    // Masks of a masked window; the settings' mask is number 0.
    int AddMask(const CZR_Path& path);
    bool RemoveMask(int number);
    bool SetMask(int number);
    bool SetFullScreen(bool on);

    // Whether the window still has its toolbox window (a closed window keeps its object).
    bool IsOpen() const { return bool(window); }
    bool IsModal() const { return modal != 0; }
    bool IsTransparent() const { return transparent != 0; }
    CZR_Vistrobe* GetApp() const { return app; }
    CZR_VistrobeData* GetSettings() const { return settings; }
    ZR_PLUGINHOST* GetHost() const { return host; }
    ZR_PLUGININSTANCE* GetInstance() const { return instance.get(); }
    CZR_ApiFamilies& GetFamilies() { return families; }
    CZR_Menu& GetContextMenu() { return contextMenu; }
    // The menus the movies build (kept by the Menu family): the window whose movie built the
    // item of a command, with the menu and item texts filled in (null when no movie did), and
    // taking a window's menus away when the window goes.
    struct MovieMenuHooks {
        CZR_VistrobeWindow* (*findCommand)(CZR_VistrobeWindow& receiver, zr::tb::UInt32 command,
                                           std::string* menuTitle, std::string* itemText) = nullptr;
        void (*windowGone)(CZR_VistrobeWindow& window) = nullptr;
    };
    static void SetMovieMenuHooks(const MovieMenuHooks& hooks);

    static zr::tb::OSStatus HandleEvent(zr::tb::EventHandlerCallRef call, zr::tb::EventRef event,
                                        void* object);

protected:
    char* DispatchRequest(size_t* loadedLength, const char* name, uint32_t count,
                          const NPVariant* args);
    // Brings a size beyond the screen (or below one pixel) within it, and a position that would
    // leave the window's title bar off the screen (an untitled window wholly off it) back onto it
    // (`ZR_PlaceOnScreen`): the settings may come from a damaged file, and the window must show. A
    // size in percent of the screen becomes the window's size in pixels first, fitted the same way.
    // `frame` holds the widths of the window's frame on each side of its content.
    static void FitToScreen(CZR_VistrobeData& data, const zr::tb::Rect& frame = {});
    bool HandleMouse(zr::tb::EventRef event);
    bool RightMouseDown(NPEvent& mouse, zr::tb::Point where);
    void PopUpContextMenu(zr::tb::Point where);
    bool HandleKey(zr::tb::EventRef event);
    bool HandleActivation(bool active);
    bool HandleBoundsChanged(zr::tb::EventRef event);
    void SetMovieParams(const CZR_VistrobeData& data);
    // Points the plug-in at the window's pixels (they move when the window is resized).
    void AttachPortPixels();
    // Drops the plug-in's event handler and idle timer and destroys the instance.
    void DropPlugin();
    // Off-screen renderings of a transparent window.
    bool BuildOffscreen();
    void ReleaseOffscreen();

    CZR_VistrobeWindowBuddy buddy;
    CZR_Menu contextMenu;
    CZR_MenuBar menuBar;
    ZR_PLUGINHOST* host = nullptr; // owned
    ZR_InstanceHolder instance;
    CZR_Vistrobe* app;                    // not owned
    CZR_VistrobeWindowOwner* owner;       // not owned
    CZR_VistrobeData* settings = nullptr; // not owned; the project owns it
    std::string request1;
    std::string request2;
    std::unique_ptr<uint8_t[]> postData;
    size_t postLength = 0;
    bool dragging = false;
    int transparent = 0;
    int modal = 0;
    CZR_ApiFamilies families;
    std::map<int, std::unique_ptr<ZR_MaskRecord>> masks;
    int lastMask = 0;
    zr::tb::PixelMask currentMask;
    CZR_TransparentBuffers offscreen;
    std::unique_ptr<ZR_PLUGINLINK> link;
};

class CZR_VistrobeWindowTransparent : public CZR_VistrobeWindow {
public:
    CZR_VistrobeWindowTransparent(CZR_Vistrobe* app, CZR_VistrobeWindowOwner* owner);
    ~CZR_VistrobeWindowTransparent() override;

    bool Draw(zr::tb::EventRef event) override;
};

// Registers the API family objects of a window in their fixed order.
void ZR_RegisterWindowFamilies(CZR_VistrobeWindow& window, CZR_ApiFamilies& families);
