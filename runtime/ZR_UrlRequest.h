#pragma once

// The browser side of URL loads: the plug-in asks for a URL (with a notification when the load
// ends) and gets its bytes as a stream. "javascript:" URLs are answered at once with a fixed
// text; http and https load asynchronously and report on the main thread; anything else is a
// file, whose stream opens inside the call and whose bytes follow from the event loop in chunks
// of 102400 bytes, as HTTP data does. Every load that gets under way ends with one
// NPP_URLNotify.

#include "platform/npapi/NPAPI.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class CZR_HttpRequest;
struct ZR_PLUGININSTANCE;
namespace zr::files {
class RegularFile;
}

// The user agent text, the same for every instance.
inline constexpr const char* kZR_UserAgent =
    "Mozilla/5.0 (Macintosh; U; Intel Mac OS X; en) AppleWebKit/418 (KHTML, like Gecko) "
    "Safari/417.9.3";

// Opens the URL in the user's browser, whatever the target. NPERR_INVALID_URL when the URL is
// refused (only http, https, ftp and mailto are handed on) or no browser could be started.
NPError NPN_GetURL(NPP npp, const char* url, const char* target);
// A load whose end is reported with the notify data.
NPError NPN_GetURLNotify(NPP npp, const char* url, const char* target, void* notifyData);
// The same with a post body: raw request text ("Name: value" lines, a NUL, then the body) whose
// header lines become request headers. A body of length 0 loads with GET.
NPError NPN_PostURLNotify(NPP npp, const char* url, const char* target, uint32_t length,
                          const char* body, NPBool isFile, void* notifyData);

// The file a file URL names: "file://" is stripped (so "file:///a" stays absolute), the rest
// URL-decoded ("+" a space, "%XX" a byte); a relative path lies in the bundle's Resources
// folder and may not climb out of it with "..". False for a path that cannot be allowed.
[[nodiscard]] bool ZR_UrlFilePath(const char* url, std::string& path);

// Removes the headers that frame the message or name the server (Host, Content-Length,
// Transfer-Encoding, Connection), whose names are compared without surrounding blanks and in
// any case: the network layer sets those itself.
void ZR_DropReservedRequestHeaders(CZR_HttpRequest& request);

// Opens the regular file a file URL names (as ZR_UrlFilePath), of at most INT32_MAX bytes. A
// relative path is opened where it lies inside the Resources folder on disk: a link there that
// leads out of the folder is refused.
[[nodiscard]] bool ZR_OpenUrlFile(const char* url, zr::files::RegularFile& file);

// Reads a whole regular file of at most INT32_MAX bytes; false for anything else, since a pipe or
// a device could block the host or never end. A path that starts with neither "/" nor "\\" is
// opened inside the Resources folder on disk, and may not lead out of it.
[[nodiscard]] bool ZR_ReadRegularFile(const std::string& path, std::vector<char>& bytes);

// Ends the loads in flight for an instance that is going away, without calling the plug-in; they
// are freed once the current event is over.
void ZR_UrlRequestsCancel(ZR_PLUGININSTANCE* instance);
// Ends every load and frees it at once, cancelled ones included: the runtime's tear-down, outside
// any transfer's callback, while the plug-in is still loaded.
void ZR_UrlRequestsRelease();
// The number of http, https and file loads in flight.
size_t ZR_UrlRequestsInFlight();
// The loads not yet freed: in flight, or cancelled and waiting for the end of their event.
size_t ZR_UrlRequestsHeld();

// Test hook: the connect and stall time-outs of http and https loads (0 restores the defaults).
void ZR_SetUrlRequestTimeoutsForTesting(std::chrono::milliseconds connect,
                                        std::chrono::milliseconds stall);
