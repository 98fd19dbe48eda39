#pragma once

// Plug-in instances: the host record of a window's plug-in area, the instance record with its
// embed parameters, starting an instance with its movie stream, event delivery and destruction.

#include "platform/npapi/NPAPI.h"
#include "platform/toolbox/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct ZR_PLUGININSTANCE;
struct ZR_PLUGINHOST;
// Joins an instance, its host and its projector window; defined by the window.
struct ZR_PLUGINLINK;

// Passes an event to the host's instance; whether the plug-in handled it.
using ZR_HostEventHandler = bool (*)(ZR_PLUGINHOST* host, NPEvent* event);
// Receives the movie's requests; answers a malloc'ed result text or null.
using ZR_RequestHandler = char* (*)(ZR_PLUGININSTANCE* instance, const char* name, uint32_t count,
                                    const NPVariant* args);

// Host flags.
inline constexpr int kZR_HostTransparent = 1 << 1;
inline constexpr int kZR_HostInstanceRunning = 1 << 2;

struct ZR_PLUGINHOST {
    zr::tb::WindowRef window;
    // The drawing area: window = &port, at 0,0, clipped to its size, type drawable.
    NPWindow npWindow{};
    ZR_PLUGININSTANCE* instance = nullptr;
    // ZR_HostPassEvent at first; null once the window is being destroyed.
    ZR_HostEventHandler eventHandler = nullptr;
    ZR_PLUGINLINK* link = nullptr;
    int flags = 0;
    // The window's structure bounds and attributes before full screen.
    zr::tb::Rect savedBounds;
    uint32_t savedAttributes = 0;
    // port.port = &pixels, the surface the plug-in draws into.
    NP_Port port{};
    NPPixelPort pixels{};
    zr::tb::EventLoopTimerRef idleTimer;
    int16_t height = 0;
    int16_t width = 0;
};

struct ZR_PLUGININSTANCE {
    ZR_PLUGINHOST* host = nullptr;
    // Embed parameters in insertion order; names match without regard to case.
    std::vector<std::pair<std::string, std::string>> params;
    bool started = false;
    // pdata is the plug-in's; ndata points to this record.
    NPP_t npp{};
    ZR_RequestHandler requestHandler = nullptr;
    ZR_PLUGINLINK* link = nullptr;
    // The plug-in's scriptable object (null when it has none), released at destruction.
    NPObject* object = nullptr;
    // The movie's real path, or "empty" without one.
    std::string sourcePath = "empty";
    // Calls into the plug-in under way on this instance; a destruction asked for meanwhile
    // waits until the outermost one returns.
    int busy = 0;
    bool destroyPending = false;
};

// Marks a call into the plug-in on an instance, which the plug-in may have the host destroy
// (a movie closing its window): the destruction then happens when the guard goes. Callers
// check `destroyed()` before touching the instance again.
class ZR_InstanceCallGuard {
public:
    explicit ZR_InstanceCallGuard(ZR_PLUGININSTANCE* instance);
    ~ZR_InstanceCallGuard();
    ZR_InstanceCallGuard(const ZR_InstanceCallGuard&) = delete;
    ZR_InstanceCallGuard& operator=(const ZR_InstanceCallGuard&) = delete;
    bool destroyed() const { return instance_->destroyPending; }

private:
    ZR_PLUGININSTANCE* instance_;
};

// A host for a plug-in area of the given size drawing into `pixels` (which may be set later).
ZR_PLUGINHOST* ZR_HostCreate(zr::tb::WindowRef window, int16_t width, int16_t height);
void ZR_HostDestroy(ZR_PLUGINHOST* host);
// Points the plug-in's port at a surface (a window's port, or an off-screen buffer).
void ZR_HostSetPixels(ZR_PLUGINHOST* host, const NPPixelPort& pixels);
// The default event handler: NPP_HandleEvent of a started instance.
bool ZR_HostPassEvent(ZR_PLUGINHOST* host, NPEvent* event);
// Calls the host's event handler; false when it has none.
bool ZR_HostHandleEvent(ZR_PLUGINHOST* host, NPEvent* event);
// Numbered flag accessors: 7 to 10 are flag bits 0 to 3 (8 transparent, 9 instance running).
int ZR_HostGetProperty(const ZR_PLUGINHOST* host, int number);
void ZR_HostSetProperty(ZR_PLUGINHOST* host, int number, int value);

// A new instance on the host (which may be null) with the default parameters: type,
// allowscriptaccess, quality, wmode (transparent or opaque by the host's flag), salign, scale.
ZR_PLUGININSTANCE* ZR_InstanceCreate(ZR_PLUGINHOST* host);
// Replaces the value of a parameter of that name (any case), keeping its place, else appends.
void ZR_InstanceSetParam(ZR_PLUGININSTANCE* instance, const char* name, const char* value);
void ZR_InstanceSetIntParam(ZR_PLUGININSTANCE* instance, const char* name, int value);
// The value of the first parameter of that name (any case), or null.
const char* ZR_InstanceGetParam(const ZR_PLUGININSTANCE* instance, const char* name);
// NPP_New with the parameters, the scriptable object, NPP_SetWindow, then the movie named by
// "src" as a stream. False when already started, when the plug-in refuses the instance (it then
// stays unstarted), or when the movie could not be delivered whole (it then stays started).
[[nodiscard]] bool ZR_InstanceStart(ZR_PLUGININSTANCE* instance);
// Releases the scriptable object, NPP_Destroy when started, frees the record; null is allowed.
// Inside a call into the plug-in on this instance it only marks the instance (see the guard).
void ZR_InstanceDestroy(ZR_PLUGININSTANCE* instance);
struct ZR_InstanceDestroyer {
    void operator()(ZR_PLUGININSTANCE* instance) const { ZR_InstanceDestroy(instance); }
};
using ZR_InstanceHolder = std::unique_ptr<ZR_PLUGININSTANCE, ZR_InstanceDestroyer>;
// The live instance whose NPP this is, or null: how an NPP from the plug-in is checked.
ZR_PLUGININSTANCE* ZR_InstanceFromNPP(NPP npp);

// The path with links and relative parts resolved; the path itself when it cannot be resolved.
std::string ZR_RealPath(const char* path);
