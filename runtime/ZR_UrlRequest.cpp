/*
 * Serves the plug-in's URL requests and fills the browser function table. LoadUrl answers
 * "javascript:" URLs at once and sends http and https to StartHttpLoad and every other URL to
 * LoadFile. Both of those go through StartLoad, which keeps a ZR_URLREQUEST in the shared Requests
 * list and binds the transfer's callbacks to it. OnHttpStart opens the plug-in stream, OnHttpData
 * writes the bytes at a growing offset, and OnHttpEnd removes the request, notifies the plug-in
 * and closes the stream. Cancelled requests wait in Retired until a task posted to the main thread
 * clears them. File URLs resolve absolute paths as given and relative paths inside the Resources
 * folder.
 */
#include "runtime/ZR_UrlRequest.h"

#include "foundation/ZR_HttpRequest.h"
#include "foundation/ZR_SpecialFolders.h"
#include "platform/files/RegularFile.h"
#include "platform/net/Http.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Services.h"
#include "platform/toolbox/Windows.h"
#include "runtime/ZR_BrowserFuncs.h"
#include "runtime/ZR_PluginInstance.h"
#include "runtime/ZR_PluginLoader.h"
#include "runtime/ZR_PluginStream.h"
#include "runtime/ZR_ScriptObjects.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// A zero time-out leaves the network layer's default in place, since HttpSpec copies only positive
// values.
struct Timeouts {
    std::chrono::milliseconds connect{0};
    std::chrono::milliseconds stall{0};
};

// A function-local static, so the value set by the test hook applies to every load started after
// it.
Timeouts& TimeoutsForTesting() {
    static Timeouts timeouts;
    return timeouts;
}

// A holder that still owns its stream when it is dropped closes it as a network error, so every
// path ends the stream. The normal endings release the stream from the holder first.
struct StreamCloser {
    void operator()(ZR_PLUGINSTREAM* stream) const { ZR_StreamClose(stream, NPRES_NETWORK_ERR); }
};
using StreamHolder = std::unique_ptr<ZR_PLUGINSTREAM, StreamCloser>;

// One http, https or file load in flight.
struct ZR_URLREQUEST {
    NPP npp = nullptr;
    void* notifyData = nullptr;
    ZR_PLUGININSTANCE* instance = nullptr;
    StreamHolder stream;
    std::string url;
    // The byte position for the next chunk written to the plug-in stream.
    int32_t offset = 0;
    std::unique_ptr<zr::net::UrlStream> transfer;
    // True for file loads; a failed file load shows no error alert.
    bool file = false;
};

// Owns every load in flight. The transfer callbacks hold raw pointers to these elements, so an
// element stays valid only while it is in this list or in Retired.
std::list<std::unique_ptr<ZR_URLREQUEST>>& Requests() {
    static std::list<std::unique_ptr<ZR_URLREQUEST>> requests;
    return requests;
}

// Cancelled loads: a transfer may be the caller that cancelled it, so it is freed after the event.
std::list<std::unique_ptr<ZR_URLREQUEST>>& Retired() {
    static std::list<std::unique_ptr<ZR_URLREQUEST>> retired;
    return retired;
}

// Does nothing when there is no current plug-in or it has no urlnotify entry.
void NotifyUrl(NPP npp, const char* url, NPReason reason, void* notifyData) {
    const ZR_PLUGIN* plugin = ZR_CurrentPlugin();
    if (plugin != nullptr && plugin->funcs.urlnotify != nullptr) {
        plugin->funcs.urlnotify(npp, url, reason, notifyData);
    }
}

// Tells the plug-in how the load ended, then ends its stream with the same reason.
void FinishLoad(NPP npp, const std::string& url, StreamHolder stream, NPReason reason,
                void* notifyData) {
    // The notification goes out before the stream is closed, and both carry the same reason.
    NotifyUrl(npp, url.c_str(), reason, notifyData);
    ZR_StreamClose(stream.release(), reason);
}

// Compares only the prefix's length, so a text shorter than the prefix fails at its NUL.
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
    // The NPP must still lead to the very instance that started the load, and that instance must
    // not be waiting to be destroyed.
    return ZR_InstanceFromNPP(request.npp) == request.instance && !request.instance->destroyPending;
}

void OnHttpStart(ZR_URLREQUEST* request) {
    if (!InstanceAlive(*request)) {
        return;
    }
    // Each start writes from byte 0.
    request->offset = 0;
    const ZR_InstanceCallGuard guard(request->instance);
    // A refused stream stays closed: it gets no data and is not destroyed.
    (void)ZR_StreamOpen(request->stream.get());
}

void OnHttpData(ZR_URLREQUEST* request, const uint8_t* data, size_t size) {
    if (!InstanceAlive(*request) || !request->stream->opened || size == 0) {
        return;
    }
    // Capped so the length fits the int32 the stream write takes.
    const int32_t length = static_cast<int32_t>(std::min<size_t>(size, INT32_MAX));
    const ZR_InstanceCallGuard guard(request->instance);
    ZR_StreamWriteChunk(request->stream.get(), data, request->offset, length);
    // The next chunk is written just after this one.
    request->offset += length;
}

// The box waits for no answer and is modal to the movie's window alone: other loads, the movie
// and quitting go on while it is up.
void ShowNetworkError(const ZR_PLUGININSTANCE& instance) {
    zr::tb::AlertRequest request;
    request.type = zr::tb::kAlertStopAlert;
    request.title = "Network Error";
    request.text = "An error occurred while downloading data";
    if (instance.host != nullptr) {
        request.parent = instance.host->window;
    }
    request.waits = false;
    zr::tb::DialogItemIndex item{};
    (void)zr::tb::RunStandardAlert(request, &item);
}

void OnHttpEnd(ZR_URLREQUEST* request, const zr::net::HttpResponse& outcome) {
    const std::unique_ptr<ZR_URLREQUEST> taken = TakeRequest(request);
    if (taken == nullptr) {
        return;
    }
    if (!InstanceAlive(*taken)) {
        // The stream is marked unopened before the request and its holder are freed on return.
        taken->stream->opened = false;
        return;
    }
    // Any outcome that does not succeed is reported as a network error.
    const NPReason reason = outcome.Succeeded() ? NPRES_DONE : NPRES_NETWORK_ERR;
    {
        const ZR_InstanceCallGuard guard(taken->instance);
        FinishLoad(taken->npp, taken->url, std::move(taken->stream), reason, taken->notifyData);
    }
    // Only a failed http or https load raises the alert. A failed file load is reported through
    // the notification alone.
    if (reason != NPRES_DONE && !taken->file) {
        ShowNetworkError(*taken->instance);
    }
}

// An empty post gives a plain GET. Otherwise the post is parsed as raw request text: its header
// lines, minus the reserved ones, become request headers, and what follows becomes the body.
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
    // The length is capped to fit the int that ParseRequest takes.
    raw.ParseRequest(post.data(), static_cast<int>(std::min<size_t>(post.size(), INT_MAX)));
    ZR_DropReservedRequestHeaders(raw);
    for (const auto& header : raw.headers) {
        spec.headers.push_back({header->name, header->value});
    }
    int length = 0;
    const unsigned char* body = raw.GetBody(&length);
    // A negative length is treated as an empty body.
    spec.body.assign(body, body + std::max(length, 0));
    return spec;
}

using StartTransfer =
    std::function<std::unique_ptr<zr::net::UrlStream>(zr::net::UrlStreamClient client)>;

// The plug-in stream opens when the transfer begins and ends with it.
void StartLoad(ZR_PLUGININSTANCE* instance, NPP npp, const char* url, StreamHolder stream,
               void* notifyData, bool file, const StartTransfer& start) {
    // The list owns the request. The three callbacks reach it only through r, which stays valid
    // while the request is in Requests or Retired.
    auto request = std::make_unique<ZR_URLREQUEST>();
    ZR_URLREQUEST* r = request.get();
    r->npp = npp;
    r->notifyData = notifyData;
    r->instance = instance;
    r->stream = std::move(stream);
    r->url = url;
    r->file = file;
    zr::net::UrlStreamClient client;
    client.onStart = [r](int, const std::vector<zr::net::HttpHeader>&) { OnHttpStart(r); };
    client.onData = [r](const uint8_t* data, size_t size) { OnHttpData(r, data, size); };
    client.onEnd = [r](const zr::net::HttpResponse& outcome) { OnHttpEnd(r, outcome); };
    Requests().push_back(std::move(request));
    r->transfer = start(std::move(client));
}

// An http or https load.
void StartHttpLoad(ZR_PLUGININSTANCE* instance, NPP npp, const char* url, StreamHolder stream,
                   void* notifyData, const std::vector<uint8_t>& post) {
    // The spec is built once, when the lambda is made. The lambda is mutable so that the spec can
    // be moved into Start.
    StartLoad(instance, npp, url, std::move(stream), notifyData, false,
              [spec = HttpSpec(url, post)](zr::net::UrlStreamClient client) mutable {
                  return zr::net::UrlStream::Start(std::move(spec), std::move(client));
              });
}

// A file's stream opens when its first bytes are ready, and they arrive in chunks from the
// event loop, as an HTTP response's do; a file that cannot be opened ends inside the call.
void LoadFile(ZR_PLUGININSTANCE* instance, NPP npp, const char* url, StreamHolder stream,
              void* notifyData) {
    zr::files::RegularFile file;
    // A file that cannot be opened ends the load inside this call, with a network error and no
    // alert.
    if (!ZR_OpenUrlFile(url, file)) {
        FinishLoad(npp, url, std::move(stream), NPRES_NETWORK_ERR, notifyData);
        return;
    }
    StartLoad(instance, npp, url, std::move(stream), notifyData, true,
              [&file](zr::net::UrlStreamClient client) {
                  return zr::net::UrlStream::StartFile(std::move(file), std::move(client));
              });
}

// A "javascript:" URL is not run: the plug-in gets a text naming this instance.
void AnswerScriptUrl(ZR_PLUGININSTANCE* instance, NPP npp, const char* url, void* notifyData) {
    StreamHolder stream(ZR_StreamCreate(npp, url, kScriptAnswerType, notifyData));
    char body[64];
    const int length = std::snprintf(body, sizeof body, "file://%" PRIXPTR "__flashplugin_unique__",
                                     reinterpret_cast<uintptr_t>(instance));
    const bool delivered = ZR_StreamOpen(stream.get()) &&
                           ZR_StreamWriteMemory(stream.get(), body, static_cast<uint32_t>(length));
    // The notification reports whether the text reached the plug-in.
    NotifyUrl(npp, url, delivered ? NPRES_DONE : NPRES_NETWORK_ERR, notifyData);
    ZR_StreamClose(stream.release(), NPRES_DONE);
}

NPError LoadUrl(NPP npp, const char* url, void* notifyData, std::vector<uint8_t> post) {
    ZR_PLUGININSTANCE* instance = ZR_InstanceFromNPP(npp);
    // No new load starts for an instance that is being torn down.
    if (instance == nullptr || instance->destroyPending) {
        return NPERR_INVALID_INSTANCE_ERROR;
    }
    if (url == nullptr) {
        return NPERR_INVALID_URL;
    }
    // Only a request without a body is answered this way. A "javascript:" URL with a body goes on
    // to the file path below.
    if (post.empty() && StartsWith(url, kJavascriptScheme)) {
        AnswerScriptUrl(instance, npp, url, notifyData);
        return NPERR_NO_ERROR;
    }
    // Every http, https or file stream carries the movie MIME type, whatever the content.
    StreamHolder stream(ZR_StreamCreate(npp, url, kZR_MovieMimeType, notifyData));
    if (IsHttpUrl(url)) {
        StartHttpLoad(instance, npp, url, std::move(stream), notifyData, post);
    } else {
        LoadFile(instance, npp, url, std::move(stream), notifyData);
    }
    return NPERR_NO_ERROR;
}

// Splits on '/' only and looks for a step that is exactly "..": "a/../b" and "../x" are true,
// "a..b" and "a\\..\\b" are false. The loop runs while start <= size, so the last step is checked
// even when it is empty.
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

// The path a file URL names: "file://" stripped (so "file:///a" stays absolute), the rest
// URL-decoded. False for no path, or one that a decoded NUL would cut short.
bool DecodeFileUrl(const char* url, std::string& part) {
    if (url == nullptr) {
        return false;
    }
    part = StartsWith(url, "file://") ? url + 7 : url;
    if (part.find("%00") != std::string::npos) {
        return false;
    }
    // The decoded text ends at its first NUL, and the string is cut to that length.
    part.resize(std::strlen(ZR_UrlDecode(part.data())));
    return !part.empty();
}

// A relative path is opened where it lies inside the Resources folder on disk, so neither ".."
// nor a link can take it out of the bundle.
bool OpenInResources(const std::string& relative, zr::files::RegularFile& file) {
    // When the Resources folder is unknown, every relative path is refused.
    const std::string resources = ZR_GetResourcesFolder().text;
    return !resources.empty() && file.OpenBeneath(resources, relative);
}

// Only the window script object is answered. It is retained, so the caller gets its own reference.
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
    // Each edge is capped at INT16_MAX to fit the 16-bit rectangle: a right edge of 40000 becomes
    // 32767.
    zr::tb::Rect bounds;
    bounds.top = static_cast<int16_t>(std::min<int>(rect->top, INT16_MAX));
    bounds.left = static_cast<int16_t>(std::min<int>(rect->left, INT16_MAX));
    bounds.bottom = static_cast<int16_t>(std::min<int>(rect->bottom, INT16_MAX));
    bounds.right = static_cast<int16_t>(std::min<int>(rect->right, INT16_MAX));
    (void)zr::tb::InvalWindowRect(instance->host->window, bounds);
}

} // namespace

// Spaces and tabs around the name are trimmed and the name is lower-cased before the lookup, so "
// Content-Length " is removed. An all-blank name becomes empty and is kept.
void ZR_DropReservedRequestHeaders(CZR_HttpRequest& request) {
    request.headers.remove_if([](const std::unique_ptr<CZR_HttpHeader>& header) {
        std::string_view name = header->name;
        const size_t first = name.find_first_not_of(" \t");
        name = first == std::string_view::npos
                   ? std::string_view()
                   : name.substr(first, name.find_last_not_of(" \t") - first + 1);
        std::string lower(name);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return std::find(std::begin(kReservedHeaders), std::end(kReservedHeaders), lower) !=
               std::end(kReservedHeaders);
    });
}

bool ZR_ReadRegularFile(const std::string& path, std::vector<char>& bytes) {
    zr::files::RegularFile file;
    // A leading backslash also counts as absolute.
    const bool absolute = path.starts_with('/') || path.starts_with('\\');
    const bool opened = absolute ? file.Open(path) : OpenInResources(path, file);
    // The size limit is checked before the buffer is allocated.
    if (!opened || file.Size() > static_cast<uint64_t>(INT32_MAX)) {
        return false;
    }
    bytes.resize(static_cast<size_t>(file.Size()));
    size_t done = 0;
    while (done < bytes.size()) {
        const int64_t n = file.Read(bytes.data() + done, bytes.size() - done);
        // A read that returns 0 or fails makes the whole read fail.
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // A file that grew since its size was taken is read to the size it had.
    return true;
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
    // A null body gives an empty post, whatever its length, and so a GET.
    if (body != nullptr) {
        post.assign(body, body + length);
    }
    return LoadUrl(npp, url, notifyData, std::move(post));
}

bool ZR_UrlFilePath(const char* url, std::string& path) {
    std::string part;
    if (!DecodeFileUrl(url, part)) {
        return false;
    }
    // DecodeFileUrl accepts only a non-empty path, so front() has a character to read.
    if (part.front() == '/') {
        path = part;
        return true;
    }
    const std::string resources = ZR_GetResourcesFolder().text;
    // This only builds a path text, so ".." is refused here by its text alone.
    if (resources.empty() || HasParentStep(part)) {
        return false;
    }
    // The two parts are joined with exactly one slash.
    path = resources.back() == '/' ? resources + part : resources + "/" + part;
    return true;
}

bool ZR_OpenUrlFile(const char* url, zr::files::RegularFile& file) {
    std::string part;
    if (!DecodeFileUrl(url, part)) {
        return false;
    }
    const bool opened =
        part.front() == '/' ? file.Open(part) : !HasParentStep(part) && OpenInResources(part, file);
    return opened && file.Size() <= static_cast<uint64_t>(INT32_MAX);
}

// Moves each of the instance's requests to Retired while it walks the list. erase returns the next
// element, so the walk goes on without a stale iterator.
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
        // The posted task clears all of Retired, including requests cancelled earlier for other
        // instances.
        zr::tb::PostToMainThread([] { Retired().clear(); });
    }
}

// Unlike cancelling, the requests are freed at once, with nothing posted to the main thread.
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

// Entries with no work behind them report success or give 0 or null. Memory given to the plug-in
// comes from malloc and is returned with free.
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
