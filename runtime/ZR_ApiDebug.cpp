/*
 * Writes each "trace" text from the movie to standard output as one line. It flushes at once so
 * lines show up even when output is buffered.
 */
#include "runtime/ZR_ApiDebug.h"

#include <cstdio>
#include <cstring>

char* CZR_ApiDebug::Handle(std::string_view method, const ZR_ApiArgs& args) {
    static const ZR_ApiMethod<CZR_ApiDebug> kMethods[] = {
        {"trace", &CZR_ApiDebug::Trace},
    };
    return ZR_ApiCallMethod(*this, kMethods, method, args);
}

char* CZR_ApiDebug::Trace(const ZR_ApiArgs& args) {
    const auto text = DecodeText(args, 0);
    std::fwrite(text.get(), 1, std::strlen(text.get()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return nullptr;
}
