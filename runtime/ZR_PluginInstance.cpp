/*
 * Manages plug-in instances and the host records that give them a drawing area. Instances are kept
 * in a process-wide set so that an NPP handed back by the plug-in can be checked before use.
 * Starting runs NPP_New, fetches the scriptable object, sets the window and streams the movie. A
 * call guard counts each call into the plug-in, and a destruction asked for during such a call
 * waits until the outermost guard ends, so every step after a call checks whether that happened.
 */
#include "runtime/ZR_PluginInstance.h"

#include "runtime/ZR_BrowserFuncs.h"
#include "runtime/ZR_PluginLoader.h"
#include "runtime/ZR_PluginStream.h"
#include "runtime/ZR_UrlRequest.h"

#include <cctype>
#include <climits>
#include <filesystem>
#include <set>

namespace {

// Only addresses are stored. An entry is added at creation and removed just before the record is
// freed.
std::set<const ZR_PLUGININSTANCE*>& LiveInstances() {
    static std::set<const ZR_PLUGININSTANCE*> live;
    return live;
}

// Case-insensitive byte comparison that also requires equal length: "Src" matches "SRC", but "src"
// does not match "srcx". b must not be null.
bool SameName(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// Null when no plug-in is current or its table lacks the entry.
template <typename Entry> Entry PluginEntry(Entry NPPluginFuncs::*entry) {
    ZR_PLUGIN* plugin = ZR_CurrentPlugin();
    return plugin ? plugin->funcs.*entry : nullptr;
}

// Delivers the movie file whole; the stream is told of its end only when it was opened, with
// the reason saying whether every byte arrived.
bool DeliverMovie(ZR_PLUGININSTANCE* instance) {
    ZR_PLUGINSTREAM* stream =
        ZR_StreamCreate(&instance->npp, instance->sourcePath.c_str(), kZR_MovieMimeType, nullptr);
    // Writing is skipped when opening fails; closing always runs and frees the stream record.
    const bool delivered = ZR_StreamOpen(stream) && ZR_StreamWriteFile(stream);
    ZR_StreamClose(stream, delivered ? NPRES_DONE : NPRES_NETWORK_ERR);
    return delivered;
}

} // namespace

ZR_PLUGINHOST* ZR_HostCreate(zr::tb::WindowRef window, int16_t width, int16_t height) {
    auto* host = new ZR_PLUGINHOST;
    host->window = window;
    host->width = width < 0 ? 0 : width;
    host->height = height < 0 ? 0 : height;
    host->eventHandler = ZR_HostPassEvent;
    host->port.port = &host->pixels;
    NPWindow& w = host->npWindow;
    w.window = &host->port;
    w.width = uint32_t(host->width);
    w.height = uint32_t(host->height);
    // NPRect order is top, left, bottom, right, so the height goes in bottom and the width in
    // right.
    w.clipRect = {0, 0, uint16_t(host->height), uint16_t(host->width)};
    w.type = NPWindowTypeDrawable;
    return host;
}

void ZR_HostDestroy(ZR_PLUGINHOST* host) {
    // Detaches the instance so it no longer points at the freed host; the instance itself lives
    // on.
    if (host && host->instance)
        host->instance->host = nullptr;
    delete host;
}

void ZR_HostSetPixels(ZR_PLUGINHOST* host, const NPPixelPort& pixels) {
    if (host)
        host->pixels = pixels;
}

bool ZR_HostPassEvent(ZR_PLUGINHOST* host, NPEvent* event) {
    auto handleEvent = PluginEntry(&NPPluginFuncs::event);
    if (!host || !event || !host->instance || !host->instance->started || !handleEvent)
        return false;
    ZR_PLUGININSTANCE* instance = host->instance;
    ZR_InstanceCallGuard guard(instance);
    return handleEvent(&instance->npp, event) != 0;
}

bool ZR_HostHandleEvent(ZR_PLUGINHOST* host, NPEvent* event) {
    return host && host->eventHandler && host->eventHandler(host, event);
}

int ZR_HostGetProperty(const ZR_PLUGINHOST* host, int number) {
    if (!host || number < 7 || number > 10)
        return 0;
    // Example: number 9 reads bit 2, the instance-running flag (4). Numbers outside 7 to 10 read
    // as 0.
    return (host->flags >> (number - 7)) & 1;
}

void ZR_HostSetProperty(ZR_PLUGINHOST* host, int number, int value) {
    if (!host || number < 7 || number > 10)
        return;
    const int bit = 1 << (number - 7);
    host->flags = value ? (host->flags | bit) : (host->flags & ~bit);
}

ZR_PLUGININSTANCE* ZR_InstanceCreate(ZR_PLUGINHOST* host) {
    auto* instance = new ZR_PLUGININSTANCE;
    instance->host = host;
    instance->npp.ndata = instance;
    // Registered before anything else so that ZR_InstanceFromNPP recognizes it from the start.
    LiveInstances().insert(instance);
    const bool transparent = host && (host->flags & kZR_HostTransparent);
    ZR_InstanceSetParam(instance, "type", kZR_MovieMimeType);
    ZR_InstanceSetParam(instance, "allowscriptaccess", "always");
    ZR_InstanceSetParam(instance, "quality", "high");
    ZR_InstanceSetParam(instance, "wmode", transparent ? "transparent" : "opaque");
    ZR_InstanceSetParam(instance, "salign", "LT");
    ZR_InstanceSetParam(instance, "scale", "exactfit");
    return instance;
}

void ZR_InstanceSetParam(ZR_PLUGININSTANCE* instance, const char* name, const char* value) {
    if (!instance || !name || !value)
        return;
    for (auto& [n, v] : instance->params)
        if (SameName(n, name)) {
            // The stored name keeps its original case; only the value changes.
            v = value;
            return;
        }
    instance->params.emplace_back(name, value);
}

void ZR_InstanceSetIntParam(ZR_PLUGININSTANCE* instance, const char* name, int value) {
    ZR_InstanceSetParam(instance, name, std::to_string(value).c_str());
}

const char* ZR_InstanceGetParam(const ZR_PLUGININSTANCE* instance, const char* name) {
    if (!instance || !name)
        return nullptr;
    for (const auto& [n, v] : instance->params)
        if (SameName(n, name))
            return v.c_str();
    return nullptr;
}

bool ZR_InstanceStart(ZR_PLUGININSTANCE* instance) {
    auto newInstance = PluginEntry(&NPPluginFuncs::newp);
    // More than INT16_MAX parameters cannot be counted in NPP_New's int16 argument.
    if (!instance || instance->started || !newInstance || instance->params.size() > INT16_MAX)
        return false;
    ZR_InstanceCallGuard guard(instance);
    const char* src = ZR_InstanceGetParam(instance, "SRC");
    const bool hasSource = src != nullptr;
    instance->sourcePath = hasSource ? ZR_RealPath(src) : "empty";
    // The plug-in sees the parameters as two arrays of texts; they stay ours.
    std::vector<char*> names, values;
    // The pointers alias the params strings, so params must not change until NPP_New returns.
    for (auto& [n, v] : instance->params) {
        names.push_back(n.data());
        values.push_back(v.data());
    }
    // Copied into a mutable string because NPP_New takes a non-const type.
    std::string mimeType = kZR_MovieMimeType;
    if (newInstance(mimeType.data(), &instance->npp, NP_EMBED, int16_t(names.size()), names.data(),
                    values.data(), nullptr) != NPERR_NO_ERROR)
        return false;
    // Set before the destruction check so that a deferred destruction, run by the guard, still
    // calls NPP_Destroy.
    instance->started = true;
    if (guard.destroyed())
        return false;
    NPObject* object = nullptr;
    auto getValue = PluginEntry(&NPPluginFuncs::getvalue);
    if (getValue &&
        getValue(&instance->npp, NPPVpluginScriptableNPObject, &object) == NPERR_NO_ERROR)
        instance->object = object;
    auto setWindow = PluginEntry(&NPPluginFuncs::setwindow);
    if (setWindow && instance->host && !guard.destroyed())
        setWindow(&instance->npp, &instance->host->npWindow);
    // Checked again after delivery, because the stream calls into the plug-in, which may ask for
    // destruction.
    if (guard.destroyed() || (hasSource && !DeliverMovie(instance)) || guard.destroyed())
        return false;
    if (instance->host)
        instance->host->flags |= kZR_HostInstanceRunning;
    return true;
}

ZR_InstanceCallGuard::ZR_InstanceCallGuard(ZR_PLUGININSTANCE* instance) : instance_(instance) {
    ++instance_->busy;
}

// Guards nest, so only the outermost one's destructor can carry out the deferred destruction. The
// instance may be freed once it does.
ZR_InstanceCallGuard::~ZR_InstanceCallGuard() {
    if (--instance_->busy == 0 && instance_->destroyPending)
        ZR_InstanceDestroy(instance_);
}

void ZR_InstanceDestroy(ZR_PLUGININSTANCE* instance) {
    if (!instance)
        return;
    // Inside a guarded call the record is only marked; the guard's destructor calls back here once
    // busy reaches 0.
    if (instance->busy > 0) {
        instance->destroyPending = true;
        return;
    }
    // Loads in flight must not reach a later instance that happens to get the same address.
    ZR_UrlRequestsCancel(instance);
    if (instance->host) {
        instance->host->flags &= ~kZR_HostInstanceRunning;
        if (instance->host->instance == instance)
            instance->host->instance = nullptr;
    }
    // The object is released before NPP_Destroy. The record leaves the live set only after that,
    // just before it is freed.
    if (instance->object)
        ZR_BrowserFuncs()->releaseobject(instance->object);
    auto destroy = PluginEntry(&NPPluginFuncs::destroy);
    if (instance->started && destroy)
        destroy(&instance->npp, nullptr);
    LiveInstances().erase(instance);
    delete instance;
}

ZR_PLUGININSTANCE* ZR_InstanceFromNPP(NPP npp) {
    // Compares addresses only, so an unknown NPP is never dereferenced; a null npp gives null.
    for (const ZR_PLUGININSTANCE* instance : LiveInstances())
        if (npp && &instance->npp == npp)
            return const_cast<ZR_PLUGININSTANCE*>(instance);
    return nullptr;
}

std::string ZR_RealPath(const char* path) {
    if (!path)
        return {};
    std::error_code ec;
    // canonical fails for a missing file, so such a path is returned as given; null gives an empty
    // text.
    const std::filesystem::path resolved = std::filesystem::canonical(path, ec);
    return ec ? std::string(path) : resolved.string();
}
