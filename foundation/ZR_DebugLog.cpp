/*
 * Writes formatted debug messages to standard error or, once a log has been started, appends them
 * to a file in the user's state folder. ZR_LogStart saves an empty file and records its path in a
 * function-local static. ZR_Log reopens that file in append mode for each message and closes it
 * again, so no handle stays open between calls. Both outputs format into a 256-byte stack buffer,
 * so longer messages are truncated.
 */
#include "foundation/ZR_DebugLog.h"

#include "foundation/ZR_Files.h"
#include "platform/files/SpecialFolders.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kMessageBuffer = 256;

// An empty path means no log is active; ZR_Log checks this before opening anything.
std::string& LogPath() {
    static std::string path;
    return path;
}

// The message cut to 255 characters; false when it cannot be formatted.
bool Format(char (&buffer)[kMessageBuffer], const char* format, va_list arguments) {
    // vsnprintf returns the untruncated length, which can exceed 255. Only a negative result, an
    // encoding error, counts as failure, so a long message is kept cut short rather than rejected.
    return format != nullptr && std::vsnprintf(buffer, sizeof buffer, format, arguments) >= 0;
}

// Rejects null, empty, any name containing '/', and the entries '.' and '..', so the joined path
// stays directly inside the state folder.
bool IsPlainName(const char* name) {
    return name != nullptr && *name != '\0' && std::strchr(name, '/') == nullptr &&
           std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

void ZR_DebugPrint(const char* format, ...) {
    char buffer[kMessageBuffer];
    va_list arguments;
    va_start(arguments, format);
    const bool formatted = Format(buffer, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "%s\n", formatted ? buffer : "ERROR PRINTING TO CONSOLE!!!!");
}

bool ZR_LogStart(const char* fileName) {
    // Cleared first, so any failure below leaves logging off instead of pointing at an earlier
    // run's file.
    LogPath().clear();
    if (!IsPlainName(fileName)) {
        return false;
    }
    const std::string folder = ZR_UserStateFolder(true);
    if (folder.empty()) {
        return false;
    }
    const std::string path = folder + "/" + fileName;
    // Saves zero bytes, so every successful start begins with an empty log.
    if (!ZR_FileSaveAtomically(CZR_Path(path), "", 0, nullptr, true)) {
        return false;
    }
    // Set only after the empty file was written, so ZR_Log never appends to a path that could not
    // be saved.
    LogPath() = path;
    return true;
}

void ZR_Log(const char* sourceFile, int line, const char* format, ...) {
    if (LogPath().empty()) {
        return;
    }
    // FileClose closes the handle at scope end, which also flushes the line to the file.
    const std::unique_ptr<std::FILE, FileClose> file(ZR_FileOpen(CZR_Path(LogPath()), "a"));
    if (!file) {
        return;
    }
    char buffer[kMessageBuffer];
    va_list arguments;
    va_start(arguments, format);
    const bool formatted = Format(buffer, format, arguments);
    va_end(arguments);
    if (formatted) {
        std::fprintf(file.get(), "%s: line: %d; %s\n", sourceFile != nullptr ? sourceFile : "",
                     line, buffer);
    }
}
