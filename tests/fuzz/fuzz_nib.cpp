// Opens the input as a nib file and builds every window, menu bar and menu it describes.
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/Nib.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// One private folder per process; the nib loader reads files by name from a folder.
const std::string& Folder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_nib.XXXXXX";
        char* made = mkdtemp(pattern.data());
        if (!made)
            std::abort();
        return std::string(made);
    }();
    return folder;
}

void BuildAll(zr::tb::NibRef nib) {
    for (const std::string& name : zr::tb::GetNibWindowNames(nib)) {
        zr::tb::WindowRef w;
        (void)zr::tb::CreateWindowFromNib(nib, name, &w);
        (void)zr::tb::GetNibControlIDs(nib, name);
    }
    for (const std::string& name : zr::tb::GetNibMenuBarNames(nib)) {
        zr::tb::MenuBarHandle bar;
        (void)zr::tb::CreateMenuBarFromNib(nib, name, &bar);
    }
    for (const std::string& name : zr::tb::GetNibMenuNames(nib)) {
        zr::tb::MenuRef m;
        (void)zr::tb::CreateMenuFromNib(nib, name, &m);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(Folder() + "/input.nib.xml", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    zr::tb::ResetToolbox();
    zr::tb::NibRef nib;
    if (zr::tb::CreateNibReferenceInFolder(Folder(), "input", &nib) == zr::tb::noErr) {
        BuildAll(nib);
        (void)zr::tb::DisposeNibReference(nib);
    }
    zr::tb::ResetToolbox();
    return 0;
}
