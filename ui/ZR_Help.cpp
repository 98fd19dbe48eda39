/*
 * Keeps the registered path in a function-local static created on first use; ZR_ShowHelp checks
 * that the file still exists on every call.
 */
#include "ui/ZR_Help.h"

#include "foundation/ZR_Files.h"

namespace {

CZR_Path& HelpFile() {
    static CZR_Path file;
    return file;
}

} // namespace

bool ZR_RegisterHelp(const CZR_Path& helpFile) {
    HelpFile() = helpFile;
    return ZR_FileExists(helpFile);
}

bool ZR_ShowHelp(const char*, const char*) {
    const CZR_Path& file = HelpFile();
    return !file.IsEmpty() && ZR_FileExists(file) && ZR_FileOpenWithFinder(file);
}
