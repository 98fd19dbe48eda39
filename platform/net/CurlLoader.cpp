// libcurl and the TLS and protocol libraries it brings (some thirty) are loaded when the first
// transfer starts, not when the program starts: the libcurl functions Http.cpp calls are defined
// here and call the library opened on first use. When it cannot be opened, transfers fail the way
// libcurl reports a failed start-up.

// The two variadic functions are defined below with an int option: va_start needs a last named
// parameter that is not promoted, which the header's enum types are. Same ABI.
#define curl_easy_setopt zr_curl_easy_setopt_as_declared
#define curl_easy_getinfo zr_curl_easy_getinfo_as_declared
#include <curl/curl.h>
#undef curl_easy_setopt
#undef curl_easy_getinfo

#include "platform/system/LateLibrary.h"

#include <cstdarg>

namespace {

// The library's stable ABI name.
constexpr const char* kCurlLibrary = "libcurl.so.4";

struct Curl {
    bool ok = false;
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    CURLcode (*easySetopt)(CURL* easy, int option, ...) = nullptr;
    CURLcode (*easyGetinfo)(CURL* easy, int info, ...) = nullptr;
    decltype(&::curl_easy_perform) easyPerform = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    decltype(&::curl_free) free = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_cleanup) urlCleanup = nullptr;
    decltype(&::curl_url_get) urlGet = nullptr;
    decltype(&::curl_url_set) urlSet = nullptr;
};

Curl Open() {
    Curl c;
    zr::platform::LateLibrary library(kCurlLibrary);
    library.Resolve("curl_global_init", &c.globalInit)
        .Resolve("curl_easy_init", &c.easyInit)
        .Resolve("curl_easy_cleanup", &c.easyCleanup)
        .Resolve("curl_easy_setopt", &c.easySetopt)
        .Resolve("curl_easy_getinfo", &c.easyGetinfo)
        .Resolve("curl_easy_perform", &c.easyPerform)
        .Resolve("curl_easy_strerror", &c.easyStrerror)
        .Resolve("curl_free", &c.free)
        .Resolve("curl_slist_append", &c.slistAppend)
        .Resolve("curl_slist_free_all", &c.slistFreeAll)
        .Resolve("curl_url", &c.url)
        .Resolve("curl_url_cleanup", &c.urlCleanup)
        .Resolve("curl_url_get", &c.urlGet)
        .Resolve("curl_url_set", &c.urlSet);
    c.ok = library.Keep("network transfers");
    return c;
}

const Curl& Lib() {
    static const Curl curl = Open();
    return curl;
}

} // namespace

// Only what libcurl itself handed out reaches the functions below that take a handle, so those
// run only once the library is there.
extern "C" {

CURLcode curl_global_init(long flags) {
    return Lib().ok ? Lib().globalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
    return Lib().ok ? Lib().easyInit() : nullptr;
}

void curl_easy_cleanup(CURL* easy) {
    Lib().easyCleanup(easy);
}

// The one value after the option is a long, a curl_off_t or a pointer, by the option's range.
CURLcode curl_easy_setopt(CURL* easy, int option, ...) {
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = Lib().easySetopt(easy, option, va_arg(args, long));
    } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
        result = Lib().easySetopt(easy, option, va_arg(args, curl_off_t));
    } else {
        result = Lib().easySetopt(easy, option, va_arg(args, void*));
    }
    va_end(args);
    return result;
}

// Every query takes a pointer to where its answer goes.
CURLcode curl_easy_getinfo(CURL* easy, int info, ...) {
    va_list args;
    va_start(args, info);
    const CURLcode result = Lib().easyGetinfo(easy, info, va_arg(args, void*));
    va_end(args);
    return result;
}

CURLcode curl_easy_perform(CURL* easy) {
    return Lib().easyPerform(easy);
}

const char* curl_easy_strerror(CURLcode code) {
    return Lib().ok ? Lib().easyStrerror(code) : "the network library could not be loaded";
}

void curl_free(void* pointer) {
    if (pointer) {
        Lib().free(pointer);
    }
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    return Lib().ok ? Lib().slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    if (list) {
        Lib().slistFreeAll(list);
    }
}

CURLU* curl_url(void) {
    return Lib().ok ? Lib().url() : nullptr;
}

void curl_url_cleanup(CURLU* url) {
    if (url) {
        Lib().urlCleanup(url);
    }
}

CURLUcode curl_url_get(CURLU* url, CURLUPart what, char** part, unsigned int flags) {
    return Lib().urlGet(url, what, part, flags);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart what, const char* part, unsigned int flags) {
    return Lib().urlSet(url, what, part, flags);
}

} // extern "C"
