#pragma once

// A picture library that only some files need (libtiff, giflib and the compressors libtiff
// brings), opened by its ABI name when the first such file is read rather than when the program
// starts. Each reader resolves the functions it calls into a table, once.

#include <cstdio>
#include <dlfcn.h>

namespace zr::media {

// The library, or null (with a line on stderr saying why `what` fails) when it cannot be opened.
inline void* OpenLateLibrary(const char* soname, const char* what) {
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        std::fprintf(stderr, "No %s: %s\n", what, why ? why : soname);
    }
    return library;
}

template <typename Function> bool ResolveLate(void* library, const char* name, Function* out) {
    *out = reinterpret_cast<Function>(dlsym(library, name));
    return *out != nullptr;
}

// Closes a library that lacked a function, saying so.
inline void RefuseLateLibrary(void* library, const char* soname, const char* what) {
    std::fprintf(stderr, "No %s: %s lacks a function\n", what, soname);
    dlclose(library);
}

} // namespace zr::media
