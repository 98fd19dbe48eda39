/*
 * Records and scripts a plug-in's side of host calls. The constructor saves whichever plug-in was
 * current, makes this object the static `current`, fills its own plug-in record's function table
 * and only then installs that record as the current plug-in. The entries are capture-free lambdas,
 * because the table holds plain function pointers, so they reach the object through `current`.
 * Each entry appends one line to `calls` and answers from the public fields. The destructor puts
 * the saved plug-in back and clears `current`.
 */
#include "tests/runtime/FakePlugin.h"

#include <cinttypes>

FakePlugin* FakePlugin::current = nullptr;

namespace {

// Dereferences `current`, so it may only run while a FakePlugin is alive.
void Note(std::string line) {
    FakePlugin::current->calls.push_back(std::move(line));
}

} // namespace

FakePlugin::FakePlugin() : previous_(ZR_CurrentPlugin()) {
    current = this;
    NPPluginFuncs& f = record_.funcs;
    f.size = sizeof(NPPluginFuncs);
    // Logs the MIME type and the stream's URL, then answers `newStreamAnswer`, which lets a test
    // refuse the stream.
    f.newstream = [](NPP, NPMIMEType type, NPStream* stream, NPBool, uint16_t*) {
        Note(std::string("NewStream ") + type + " " + stream->url);
        return current->newStreamAnswer;
    };
    f.writeready = [](NPP, NPStream*) { return current->writeReadyAnswer; };
    // Accepts the whole chunk: it appends all `len` bytes to `data` and returns `len`. `onWrite`
    // runs after the bytes are stored, so it already sees them.
    f.write = [](NPP, NPStream*, int32_t offset, int32_t len, void* buffer) {
        Note("Write " + std::to_string(offset) + " " + std::to_string(len));
        current->data.append(static_cast<const char*>(buffer), static_cast<size_t>(len));
        if (current->onWrite) {
            current->onWrite();
        }
        return len;
    };
    f.destroystream = [](NPP, NPStream*, NPReason reason) {
        Note("DestroyStream " + std::to_string(reason));
        return NPError{NPERR_NO_ERROR};
    };
    // The notify pointer is logged as its integer value, so a test can match the value it passed
    // in.
    f.urlnotify = [](NPP, const char*, NPReason reason, void* notify) {
        Note("URLNotify " + std::to_string(reason) + " " +
             std::to_string(reinterpret_cast<uintptr_t>(notify)));
    };
    // Installed last, so the host never sees a half-filled table.
    ZR_SetCurrentPlugin(&record_);
}

// Restores the plug-in that was current before this one was built.
FakePlugin::~FakePlugin() {
    ZR_SetCurrentPlugin(previous_);
    current = nullptr;
}
