#pragma once

// Compiling and running AppleScript text with the system's default scripting component. This
// system has no such component, so compiling fails (and running, which needs a compiled
// script, fails too); a test can install a component of its own to follow the object's steps.

#include "foundation/ZR_Path.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

// A scripting component: compiled scripts and results are numbered by it, 0 standing for none.
class CZR_ScriptingComponent {
public:
    virtual ~CZR_ScriptingComponent() = default;
    // The number of the compiled script; 0 when the text does not compile.
    virtual uint32_t Compile(std::string_view source) = 0;
    // Runs a compiled script; false when it ends in an error, else the result's number is set.
    virtual bool Execute(uint32_t script, uint32_t* result) = 0;
    virtual void Dispose(uint32_t id) = 0;
};

using ZR_ScriptingComponentOpener = std::function<std::unique_ptr<CZR_ScriptingComponent>()>;
// Test hook: what opening the default component gives; an empty function restores "none".
void ZR_SetScriptingComponentOpenerForTesting(ZR_ScriptingComponentOpener opener);

class CZR_AppleScript {
public:
    CZR_AppleScript() = default;
    ~CZR_AppleScript() { (void)Close(); }
    CZR_AppleScript(const CZR_AppleScript&) = delete;
    CZR_AppleScript& operator=(const CZR_AppleScript&) = delete;

    // Disposes the script and the result, then closes the component. Always true.
    bool Close();
    // Compiles the text up to its first NUL, replacing what an earlier compile left. False when
    // no component opens or the text does not compile; the component then stays open until
    // Close.
    [[nodiscard]] bool Compile(const char* source);
    // Reads a regular file of at most 16 MiB and compiles its text. False when the file cannot
    // be read whole.
    [[nodiscard]] bool CompileFile(const CZR_Path& path);
    // Runs the compiled script; false when no component is open or the script fails.
    [[nodiscard]] bool Execute();

    std::unique_ptr<CZR_ScriptingComponent> component;
    uint32_t script = 0;
    uint32_t result = 0;
};
