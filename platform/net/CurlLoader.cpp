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

// Declared as defined below, so that the library's are taken with the same types.
extern "C" CURLcode curl_easy_setopt(CURL* easy, int option, ...);
extern "C" CURLcode curl_easy_getinfo(CURL* easy, int info, ...);

namespace {

// The library's stable ABI name.
constexpr const char* kCurlLibrary = "libcurl.so.4";

#define ZR_CURL_FUNCTIONS(F)                                                                       \
    F(curl_global_init)                                                                            \
    F(curl_easy_init)                                                                              \
    F(curl_easy_cleanup)                                                                           \
    F(curl_easy_setopt)                                                                            \
    F(curl_easy_getinfo)                                                                           \
    F(curl_easy_perform)                                                                           \
    F(curl_easy_strerror)                                                                          \
    F(curl_free)                                                                                   \
    F(curl_slist_append)                                                                           \
    F(curl_slist_free_all)                                                                         \
    F(curl_url)                                                                                    \
    F(curl_url_cleanup)                                                                            \
    F(curl_url_get)                                                                                \
    F(curl_url_set)

struct Curl {
    bool ok = false;
    ZR_CURL_FUNCTIONS(ZR_LATE_FUNCTION)
    void ResolveFrom(zr::platform::LateLibrary& library) { ZR_CURL_FUNCTIONS(ZR_LATE_RESOLVE) }
};

const Curl& Lib() {
    static const Curl curl = zr::platform::LoadLateTable<Curl>(kCurlLibrary, "network transfers");
    return curl;
}

} // namespace

// Only what libcurl itself handed out reaches the functions below that take a handle, so those
// run only once the library is there.
extern "C" {

CURLcode curl_global_init(long flags) {
    return Lib().ok ? Lib().curl_global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
    return Lib().ok ? Lib().curl_easy_init() : nullptr;
}

void curl_easy_cleanup(CURL* easy) {
    Lib().curl_easy_cleanup(easy);
}

// The one value after the option is a long, a curl_off_t or a pointer, by the option's range.
CURLcode curl_easy_setopt(CURL* easy, int option, ...) {
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = Lib().curl_easy_setopt(easy, option, va_arg(args, long));
    } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
        result = Lib().curl_easy_setopt(easy, option, va_arg(args, curl_off_t));
    } else {
        result = Lib().curl_easy_setopt(easy, option, va_arg(args, void*));
    }
    va_end(args);
    return result;
}

// Every query takes a pointer to where its answer goes.
CURLcode curl_easy_getinfo(CURL* easy, int info, ...) {
    va_list args;
    va_start(args, info);
    const CURLcode result = Lib().curl_easy_getinfo(easy, info, va_arg(args, void*));
    va_end(args);
    return result;
}

CURLcode curl_easy_perform(CURL* easy) {
    return Lib().curl_easy_perform(easy);
}

const char* curl_easy_strerror(CURLcode code) {
    return Lib().ok ? Lib().curl_easy_strerror(code) : "the network library could not be loaded";
}

void curl_free(void* pointer) {
    if (pointer) {
        Lib().curl_free(pointer);
    }
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    return Lib().ok ? Lib().curl_slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    if (list) {
        Lib().curl_slist_free_all(list);
    }
}

CURLU* curl_url(void) {
    return Lib().ok ? Lib().curl_url() : nullptr;
}

void curl_url_cleanup(CURLU* url) {
    if (url) {
        Lib().curl_url_cleanup(url);
    }
}

CURLUcode curl_url_get(CURLU* url, CURLUPart what, char** part, unsigned int flags) {
    return Lib().curl_url_get(url, what, part, flags);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart what, const char* part, unsigned int flags) {
    return Lib().curl_url_set(url, what, part, flags);
}

} // extern "C"
