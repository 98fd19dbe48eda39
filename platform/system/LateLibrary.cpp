/*
 * Opens a library with dlopen, records the first reason it is incomplete, and on Keep either
 * releases the handle so it stays open or closes it and prints that reason.
 */
#include "platform/system/LateLibrary.h"

#include <cstdio>
#include <dlfcn.h>

namespace zr::platform {

void LateLibrary::Close::operator()(void* handle) const {
    dlclose(handle);
}

LateLibrary::LateLibrary(const std::string& name) : name_(name) {
    handle_.reset(dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : name + " cannot be opened";
    }
}

LateLibrary LateLibrary::Unavailable(std::string why) {
    LateLibrary library;
    library.error_ = std::move(why);
    return library;
}

void* LateLibrary::Find(const char* symbol) {
    if (!handle_) {
        return nullptr;
    }
    void* found = dlsym(handle_.get(), symbol);
    // Only the first missing symbol is recorded, so Error names the earliest failure.
    if (!found && error_.empty()) {
        error_ = name_ + " lacks " + symbol;
    }
    return found;
}

void LateLibrary::Refuse(std::string why) {
    if (error_.empty()) {
        error_ = std::move(why);
    }
}

bool LateLibrary::Keep(const char* what) {
    if (Complete()) {
        // Never closed: what was resolved from it is used until the program ends.
        (void)handle_.release();
        return true;
    }
    // Resetting the handle calls dlclose through Close before the message is printed.
    handle_.reset();
    std::fprintf(stderr, "No %s: %s\n", what, error_.c_str());
    return false;
}

} // namespace zr::platform
