/*
 * Keeps the numbers of a compiled script and of its last result, both issued by a scripting
 * component that comes from a process-wide opener. Compile opens a fresh component, Execute runs
 * the script and replaces the earlier result, and Close disposes both numbers and drops the
 * component. A mutex guards the opener, so a test can replace it while other threads open
 * components. CompileFile reads a regular file up to a size cap and passes its text to Compile.
 */
#include "foundation/ZR_AppleScript.h"

#include "foundation/ZR_Files.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

// A script text is small; a file beyond this is not read into memory.
constexpr long kMaxScriptFileBytes = 16L * 1024 * 1024;

std::mutex& OpenerMutex() {
    // Function-local statics, built on first use.
    static std::mutex mutex;
    return mutex;
}

ZR_ScriptingComponentOpener& Opener() {
    static ZR_ScriptingComponentOpener opener;
    return opener;
}

std::unique_ptr<CZR_ScriptingComponent> OpenDefaultComponent() {
    std::lock_guard<std::mutex> lock(OpenerMutex());
    // An empty opener gives null, the default "no component".
    return Opener() ? Opener()() : nullptr;
}

struct FileClose {
    // unique_ptr calls this only for a non-null file.
    void operator()(FILE* file) const { std::fclose(file); }
};

// Only a regular file: a pipe or a device could block the program or never end.
bool ReadScriptFile(const CZR_Path& path, std::string& text) {
    const std::string posix = zr::fileSystemPath(path);
    std::error_code error;
    // The error_code overload reports failure through `error` instead of throwing.
    if (posix.empty() || !std::filesystem::is_regular_file(posix, error)) {
        return false;
    }
    const std::unique_ptr<FILE, FileClose> file(ZR_FileOpen(path, "r"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        return false;
    }
    const long size = std::ftell(file.get());
    if (size < 0 || size > kMaxScriptFileBytes || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return false;
    }
    text.assign(size_t(size), '\0');
    // Compile stops at the first NUL, so a file containing one compiles only its text up to that
    // NUL.
    return std::fread(text.data(), 1, text.size(), file.get()) == text.size();
}

} // namespace

void ZR_SetScriptingComponentOpenerForTesting(ZR_ScriptingComponentOpener opener) {
    std::lock_guard<std::mutex> lock(OpenerMutex());
    Opener() = std::move(opener);
}

bool CZR_AppleScript::Close() {
    // Numbers are disposed only while the component that issued them is still open.
    if (component) {
        if (script != 0) {
            component->Dispose(script);
        }
        if (result != 0) {
            component->Dispose(result);
        }
    }
    script = 0;
    result = 0;
    component.reset();
    return true;
}

bool CZR_AppleScript::Compile(const char* source) {
    (void)Close();
    component = OpenDefaultComponent();
    if (!component) {
        return false;
    }
    script = component->Compile(source ? std::string_view(source, std::strlen(source)) : "");
    return script != 0;
}

bool CZR_AppleScript::CompileFile(const CZR_Path& path) {
    std::string text;
    return ReadScriptFile(path, text) && Compile(text.c_str());
}

bool CZR_AppleScript::Execute() {
    if (!component || script == 0) {
        return false;
    }
    uint32_t produced = 0;
    const bool ran = component->Execute(script, &produced);
    // The result of an earlier run is dropped, not leaked.
    if (result != 0) {
        component->Dispose(result);
    }
    // A failed run leaves no result, stored as 0.
    result = ran ? produced : 0;
    return ran;
}
