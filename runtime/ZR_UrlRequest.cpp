#include "runtime/ZR_UrlRequest.h"

#include "foundation/ZR_HttpRequest.h"
#include "foundation/ZR_SpecialFolders.h"
#include "platform/net/Http.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Windows.h"
#include "runtime/ZR_BrowserFuncs.h"
#include "runtime/ZR_PluginInstance.h"
#include "runtime/ZR_PluginLoader.h"
#include "runtime/ZR_PluginStream.h"
#include "runtime/ZR_ScriptObjects.h"
#include "ui/ZR_MessageBox.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kJavascriptScheme = "javascript:";
constexpr const char* kScriptAnswerType = "text/hxml";
// Headers that frame the message or name the server: the network layer sets them itself.
constexpr std::string_view kReservedHeaders[] = {"host", "content-length", "transfer-encoding",
                                                 "connection"};

struct Timeouts {
    std::chrono::milliseconds connect{0};
    std::chrono::milliseconds stall{0};
};

Timeouts& TimeoutsForTesting() {
    static Timeouts timeouts;
    return timeouts;
}

struct StreamCloser {
    void operator()(ZR_PLUGINSTREAM* stream) const { ZR_StreamClose(stream, NPRES_NETWORK_ERR); }
};
using StreamHolder = std::unique_ptr<ZR_PLUGINSTREAM, StreamCloser>;

// One http or https load in flight.
struct ZR_URLREQUEST {
    NPP npp = nullptr;
    void* notifyData = nullptr;
    ZR_PLUGININSTANCE* instance = nullptr;
    StreamHolder stream;
    std::string url;
    int32_t offset = 0;
    std::unique_ptr<zr::net::UrlStream> transfer;
};

std::list<std::unique_ptr<ZR_URLREQUEST>>& Requests() {
    static std::list<std::unique_ptr<ZR_URLREQUEST>> requests;
    return requests;
}

// Cancelled loads: a transfer may be the caller that cancelled it, so it is freed after the event.
std::list<std::unique_ptr<ZR_URLREQUEST>>& Retired() {
    static std::list<std::unique_ptr<ZR_URLREQUEST>> retired;
    return retired;
}

void NotifyUrl(NPP npp, const char* url, NPReason reason, void* notifyData) {
    const ZR_PLUGIN* plugin = ZR_CurrentPlugin();
    if (plugin != nullptr && plugin->funcs.urlnotify != nullptr) {
        plugin->funcs.urlnotify(npp, url, reason, notifyData);
    }
}

// Tells the plug-in how the load ended, then ends its stream with the same reason.
void FinishLoad(NPP npp, const std::string& url, StreamHolder stream, NPReason reason,
                void* notifyData) {
    NotifyUrl(npp, url.c_str(), reason, notifyData);
    ZR_StreamClose(stream.release(), reason);
}

bool StartsWith(const char* text, std::string_view prefix) {
    return std::strncmp(text, prefix.data(), prefix.size()) == 0;
}

bool IsHttpUrl(const char* url) {
    return StartsWith(url, "http://") || StartsWith(url, "https://");
}

// Takes the request out of the list; it is freed when the caller's holder goes.
std::unique_ptr<ZR_URLREQUEST> TakeRequest(ZR_URLREQUEST* request) {
    auto& requests = Requests();
    const auto it = std::find_if(requests.begin(), requests.end(),
                                 [&](const auto& r) { return r.get() == request; });
    if (it == requests.end()) {
        return nullptr;
    }
    std::unique_ptr<ZR_URLREQUEST> taken = std::move(*it);
    requests.erase(it);
    return taken;
}

// The instance may have gone while the load ran; its stream is then dropped unannounced.
bool InstanceAlive(const ZR_URLREQUEST& request) {
    return ZR_InstanceFromNPP(request.npp) == request.instance && !request.instance->destroyPending;
}

void OnHttpStart(ZR_URLREQUEST* request) {
    if (!InstanceAlive(*request)) {
        return;
    }
    request->offset = 0;
    const ZR_InstanceCallGuard guard(request->instance);
    // A refused stream stays closed: it gets no data and is not destroyed.
    (void)ZR_StreamOpen(request->stream.get());
}

void OnHttpData(ZR_URLREQUEST* request, const uint8_t* data, size_t size) {
    if (!InstanceAlive(*request) || !request->stream->opened || size == 0) {
        return;
    }
    const int32_t length = static_cast<int32_t>(std::min<size_t>(size, INT32_MAX));
    const ZR_InstanceCallGuard guard(request->instance);
    ZR_StreamWriteChunk(request->stream.get(), data, request->offset, length);
    request->offset += length;
}

void OnHttpEnd(ZR_URLREQUEST* request, const zr::net::HttpResponse& outcome) {
    const std::unique_ptr<ZR_URLREQUEST> taken = TakeRequest(request);
    if (taken == nullptr) {
        return;
    }
    if (!InstanceAlive(*taken)) {
        taken->stream->opened = false;
        return;
    }
    const NPReason reason = outcome.Succeeded() ? NPRES_DONE : NPRES_NETWORK_ERR;
    {
        const ZR_InstanceCallGuard guard(taken->instance);
        FinishLoad(taken->npp, taken->url, std::move(taken->stream), reason, taken->notifyData);
    }
    if (reason != NPRES_DONE) {
        ZR_ErrorBox(nullptr, "Network Error", "An error occurred while downloading data");
    }
}

zr::net::HttpRequestSpec HttpSpec(const std::string& url, const std::vector<uint8_t>& post) {
    zr::net::HttpRequestSpec spec;
    spec.url = url;
    const Timeouts& timeouts = TimeoutsForTesting();
    if (timeouts.connect.count() > 0) {
        spec.options.connectTimeout = timeouts.connect;
    }
    if (timeouts.stall.count() > 0) {
        spec.options.stallTimeout = timeouts.stall;
    }
    if (post.empty()) {
        return spec;
    }
    spec.method = zr::net::HttpMethod::Post;
    CZR_HttpRequest raw;
    raw.ParseRequest(post.data(), static_cast<int>(std::min<size_t>(post.size(), INT_MAX)));
    for (const auto& header : raw.headers) {
        std::string name = header->name;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (std::find(std::begin(kReservedHeaders), std::end(kReservedHeaders), name) ==
            std::end(kReservedHeaders)) {
            spec.headers.push_back({header->name, header->value});
        }
    }
    int length = 0;
    const unsigned char* body = raw.GetBody(&length);
    spec.body.assign(body, body + std::max(length, 0));
    return spec;
}

// An http or https load: the plug-in stream opens when the response begins and ends with it.
void StartHttpLoad(ZR_PLUGININSTANCE* instance, NPP npp, const char* url, StreamHolder stream,
                   void* notifyData, const std::vector<uint8_t>& post) {
    auto request = std::make_unique<ZR_URLREQUEST>();
    ZR_URLREQUEST* r = request.get();
    r->npp = npp;
    r->notifyData = notifyData;
    r->instance = instance;
    r->stream = std::move(stream);
    r->url = url;
    zr::net::UrlStreamClient client;
    client.onStart = [r](int, const std::vector<zr::net::HttpHeader>&) { OnHttpStart(r); };
    client.onData = [r](const uint8_t* data, size_t size) { OnHttpData(r, data, size); };
    client.onEnd = [r](const zr::net::HttpResponse& outcome) { OnHttpEnd(r, outcome); };
    Requests().push_back(std::move(request));
    r->transfer = zr::net::UrlStream::Start(HttpSpec(r->url, post), std::move(client));
}

// A file is read whole and passed in one go, inside the plug-in's call.
void LoadFile(NPP npp, const char* url, StreamHolder stream, void* notifyData) {
    std::string path;
    std::vector<char> bytes;
    if (!ZR_UrlFilePath(url, path) || !ZR_ReadRegularFile(path, bytes)) {
        FinishLoad(npp, url, std::move(stream), NPRES_NETWORK_ERR, notifyData);
        return;
    }
    if (ZR_StreamOpen(stream.get())) {
        ZR_StreamWriteChunk(stream.get(), bytes.data(), 0, static_cast<int32_t>(bytes.size()));
    }
    FinishLoad(npp, url, std::move(stream), NPRES_DONE, notifyData);
}

// A "javascript:" URL is not run: the plug-in gets a text naming this instance.
void AnswerScriptUrl(ZR_PLUGININSTANCE* instance, NPP npp, const char* url, void* notifyData) {
    StreamHolder stream(ZR_StreamCreate(npp, url, kScriptAnswerType, notifyData));
    char body[64];
    const int length = std::snprintf(body, sizeof body, "file://%" PRIXPTR "__flashplugin_unique__",
                                     reinterpret_cast<uintptr_t>(instance));
    const bool delivered = ZR_StreamOpen(stream.get()) &&
                           ZR_StreamWriteMemory(stream.get(), body, static_cast<uint32_t>(length));
    NotifyUrl(npp, url, delivered ? NPRES_DONE : NPRES_NETWORK_ERR, notifyData);
    ZR_StreamClose(stream.release(), NPRES_DONE);
}

NPError LoadUrl(NPP npp, const char* url, void* notifyData, std::vector<uint8_t> post) {
    ZR_PLUGININSTANCE* instance = ZR_InstanceFromNPP(npp);
    if (instance == nullptr || instance->destroyPending) {
        return NPERR_INVALID_INSTANCE_ERROR;
    }
    if (url == nullptr) {
        return NPERR_INVALID_URL;
    }
    if (post.empty() && StartsWith(url, kJavascriptScheme)) {
        AnswerScriptUrl(instance, npp, url, notifyData);
        return NPERR_NO_ERROR;
    }
    StreamHolder stream(ZR_StreamCreate(npp, url, kZR_MovieMimeType, notifyData));
    if (IsHttpUrl(url)) {
        StartHttpLoad(instance, npp, url, std::move(stream), notifyData, post);
    } else {
        LoadFile(npp, url, std::move(stream), notifyData);
    }
    return NPERR_NO_ERROR;
}

bool HasParentStep(std::string_view path) {
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

NPError GetValue(NPP, NPNVariable variable, void* value) {
    if (variable != NPNVWindowNPObject || value == nullptr) {
        return NPERR_INVALID_PARAM;
    }
    *static_cast<NPObject**>(value) = NPN_RetainObject(ZR_GetHostObject(ZR_HostObject::Window));
    return NPERR_NO_ERROR;
}

void InvalidateRect(NPP npp, NPRect* rect) {
    const ZR_PLUGININSTANCE* instance = ZR_InstanceFromNPP(npp);
    if (instance == nullptr || instance->host == nullptr || rect == nullptr) {
        return;
    }
    zr::tb::Rect bounds;
    bounds.top = static_cast<int16_t>(std::min<int>(rect->top, INT16_MAX));
    bounds.left = static_cast<int16_t>(std::min<int>(rect->left, INT16_MAX));
    bounds.bottom = static_cast<int16_t>(std::min<int>(rect->bottom, INT16_MAX));
    bounds.right = static_cast<int16_t>(std::min<int>(rect->right, INT16_MAX));
    (void)zr::tb::InvalWindowRect(instance->host->window, bounds);
}

} // namespace

bool ZR_ReadRegularFile(const std::string& path, std::vector<char>& bytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > static_cast<uintmax_t>(INT32_MAX)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return bytes.size() <= static_cast<size_t>(INT32_MAX);
}

NPError NPN_GetURL(NPP, const char* url, const char*) {
    if (url == nullptr) {
        return NPERR_INVALID_URL;
    }
    CZR_HttpRequest request(url, 0);
    return request.OpenInBrowser() ? NPERR_NO_ERROR : NPERR_INVALID_URL;
}

NPError NPN_GetURLNotify(NPP npp, const char* url, const char*, void* notifyData) {
    return LoadUrl(npp, url, notifyData, {});
}

NPError NPN_PostURLNotify(NPP npp, const char* url, const char*, uint32_t length, const char* body,
                          NPBool, void* notifyData) {
    std::vector<uint8_t> post;
    if (body != nullptr) {
        post.assign(body, body + length);
    }
    return LoadUrl(npp, url, notifyData, std::move(post));
}

bool ZR_UrlFilePath(const char* url, std::string& path) {
    if (url == nullptr) {
        return false;
    }
    std::string part = StartsWith(url, "file://") ? url + 7 : url;
    // A decoded NUL would silently cut the name short.
    if (part.find("%00") != std::string::npos) {
        return false;
    }
    part.resize(std::strlen(ZR_UrlDecode(part.data())));
    if (part.empty()) {
        return false;
    }
    if (part.front() == '/') {
        path = part;
        return true;
    }
    const std::string resources = ZR_GetResourcesFolder().text;
    if (resources.empty() || HasParentStep(part)) {
        return false;
    }
    path = resources.back() == '/' ? resources + part : resources + "/" + part;
    return true;
}

void ZR_UrlRequestsCancel(ZR_PLUGININSTANCE* instance) {
    auto& requests = Requests();
    bool cancelled = false;
    for (auto it = requests.begin(); it != requests.end();) {
        if ((*it)->instance != instance) {
            ++it;
            continue;
        }
        (*it)->transfer->Cancel();
        (*it)->stream->opened = false;
        Retired().push_back(std::move(*it));
        it = requests.erase(it);
        cancelled = true;
    }
    // The loop may end first: the tear-down then frees them (ZR_UrlRequestsRelease).
    if (cancelled) {
        zr::tb::PostToMainThread([] { Retired().clear(); });
    }
}

void ZR_UrlRequestsRelease() {
    auto& requests = Requests();
    for (const auto& request : requests) {
        request->transfer->Cancel();
        request->stream->opened = false;
    }
    requests.clear();
    Retired().clear();
}

size_t ZR_UrlRequestsInFlight() {
    return Requests().size();
}

size_t ZR_UrlRequestsHeld() {
    return Requests().size() + Retired().size();
}

void ZR_SetUrlRequestTimeoutsForTesting(std::chrono::milliseconds connect,
                                        std::chrono::milliseconds stall) {
    TimeoutsForTesting() = {connect, stall};
}

void ZR_FillBrowserStreamFuncs(NPNetscapeFuncs& f) {
    f.geturl = ZR_GuardedEntry<&NPN_GetURL, kZR_NPGenericError>::Call;
    f.posturl = [](NPP, const char*, const char*, uint32_t, const char*, NPBool) -> NPError {
        return NPERR_NO_ERROR;
    };
    f.requestread = [](NPStream*, NPByteRange*) -> NPError { return NPERR_NO_ERROR; };
    f.newstream = [](NPP, NPMIMEType, const char*, NPStream**) -> NPError {
        return NPERR_NO_ERROR;
    };
    f.write = [](NPP, NPStream*, int32_t, void*) -> int32_t { return 0; };
    f.destroystream = [](NPP, NPStream*, NPReason) -> NPError { return NPERR_NO_ERROR; };
    f.status = [](NPP, const char*) {};
    f.uagent = [](NPP) { return kZR_UserAgent; };
    f.memalloc = [](uint32_t size) { return std::malloc(size); };
    f.memfree = [](void* pointer) { std::free(pointer); };
    f.memflush = [](uint32_t) -> uint32_t { return 0; };
    f.reloadplugins = [](NPBool) {};
    f.getJavaEnv = []() -> void* { return nullptr; };
    f.getJavaPeer = [](NPP) -> void* { return nullptr; };
    f.geturlnotify = ZR_GuardedEntry<&NPN_GetURLNotify, kZR_NPGenericError>::Call;
    f.posturlnotify = ZR_GuardedEntry<&NPN_PostURLNotify, kZR_NPGenericError>::Call;
    f.getvalue = GetValue;
    f.setvalue = [](NPP, NPPVariable, void*) -> NPError { return NPERR_NO_ERROR; };
    f.invalidaterect = ZR_GuardedEntry<&InvalidateRect>::Call;
    f.invalidateregion = [](NPP, NPRegion) {};
    f.forceredraw = [](NPP) {};
}
