#include "runtime/ZR_VistrobeWindow.h"

#include "foundation/ZR_HttpRequest.h"
#include "runtime/ZR_ApiFamily.h"
#include "runtime/ZR_UrlRequest.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kFileScheme = "file://";

// A `malloc`'ed copy of the bytes followed by a NUL, so the answer reads as text up to its first
// NUL byte.
char* NewBytes(const void* bytes, size_t length) {
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) {
        return nullptr;
    }
    if (length > 0) {
        std::memcpy(copy, bytes, length);
    }
    copy[length] = '\0';
    return copy;
}

bool IsHttpUrl(std::string_view url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

// The path of a file URL: "file://" dropped; a relative path is read inside the bundle's
// Resources folder.
std::string FilePathOf(std::string_view url) {
    if (url.starts_with(kFileScheme)) {
        url.remove_prefix(kFileScheme.size());
    }
    return std::string(url);
}

} // namespace

char* CZR_VistrobeWindow::Dispatch(size_t* loadedLength, const char* name, uint32_t count,
                                   const NPVariant* args) {
    // The movie's numbers may ask for more than there is: such a request answers nothing, and
    // the runtime goes on.
    try {
        return DispatchRequest(loadedLength, name, count, args);
    } catch (...) {
        return nullptr;
    }
}

char* CZR_VistrobeWindow::DispatchRequest(size_t* loadedLength, const char* name, uint32_t count,
                                          const NPVariant* args) {
    if (!name) {
        return nullptr;
    }
    const ZR_ApiArgs list{count, args};
    const std::string_view request(name);
    if (!request.starts_with(':')) {
        return families.Dispatch(request, list);
    }
    // Every bridge request reads its first argument.
    if (count < 1 || !args) {
        return nullptr;
    }
    const std::string_view first = list.Text(0);
    if (request == ":request1") {
        request1.assign(first);
        return ZR_ApiNewText("");
    }
    if (request == ":request2") {
        request2.assign(first);
        return ZR_ApiNewText("");
    }
    if (request == ":request") {
        // The parts are escaped, so any text arrives as the string it was.
        std::string invoke = "<invoke name=\"";
        ZR_AppendXmlEscaped(invoke, request1);
        invoke += "\" returntype=\"javascript\"><arguments><string>";
        ZR_AppendXmlEscaped(invoke, request2);
        invoke += "</string><string>";
        ZR_AppendXmlEscaped(invoke, first);
        invoke += "</string></arguments></invoke>";
        return ZR_ApiNewText(invoke);
    }
    if (request == ":postData") {
        postData = std::make_unique<uint8_t[]>(first.size());
        std::memcpy(postData.get(), first.data(), first.size());
        postLength = first.size();
        return ZR_ApiNewText("");
    }
    const bool post = request == ":post";
    if (!post && request != ":getURL") {
        return nullptr;
    }
    // A URL holding a NUL would name something other than what the movie asked for.
    if (first.find('\0') != std::string_view::npos) {
        return nullptr;
    }
    const std::string url(first);
    return post ? LoadUrl(url.c_str(), reinterpret_cast<const char*>(postData.get()), postLength,
                          loadedLength)
                : LoadUrl(url.c_str(), nullptr, 0, loadedLength);
}

char* CZR_VistrobeWindow::LoadUrl(const char* url, const char* post, size_t length,
                                  size_t* loadedLength) {
    if (loadedLength) {
        *loadedLength = 0;
    }
    if (!url) {
        return nullptr;
    }
    char* loaded = nullptr;
    size_t size = 0;
    if (IsHttpUrl(url)) {
        if (length > size_t(INT_MAX)) {
            return nullptr;
        }
        // The request layer bounds a synchronous send as a whole, so a stalled server cannot
        // hold the event loop for ever.
        CZR_HttpRequest http(url, post ? 1 : 0);
        if (post) {
            http.ParseRequest(reinterpret_cast<const unsigned char*>(post), int(length));
            ZR_DropReservedRequestHeaders(http);
        }
        if (!(post ? http.SendPost() : http.SendGet())) {
            return nullptr;
        }
        size = size_t(http.GetResponseLength());
        loaded = NewBytes(http.GetResponse(), size);
    } else {
        std::vector<char> bytes;
        if (!ZR_ReadRegularFile(FilePathOf(url), bytes)) {
            return nullptr;
        }
        size = bytes.size();
        loaded = NewBytes(bytes.data(), size);
    }
    if (loaded && loadedLength) {
        *loadedLength = size;
    }
    return loaded;
}
