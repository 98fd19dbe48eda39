#include "ui/ZR_Nib.h"

#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"
#include "platform/toolbox/Nib.h"

#include <string>

namespace {

// The folder of the main bundle's resource "<name>.nib.xml"; empty when there is none.
std::string BundleNibFolder(const std::string& name) {
    const CFBundleRef bundle = CFBundleGetMainBundle();
    if (!bundle)
        return {};
    const zr::cf::StringHolder resource(zr::cf::createFromUtf8(name + ".nib"));
    if (!resource)
        return {};
    const zr::cf::URLHolder url(
        CFBundleCopyResourceURL(bundle, resource.get(), CFSTR("xml"), nullptr));
    if (!url)
        return {};
    const zr::cf::URLHolder parent(
        CFURLCreateCopyDeletingLastPathComponent(kCFAllocatorDefault, url.get()));
    if (!parent)
        return {};
    const zr::cf::StringHolder path(CFURLCopyFileSystemPath(parent.get(), kCFURLPOSIXPathStyle));
    std::string folder;
    if (path)
        zr::cf::toUtf8(path.get(), folder);
    return folder;
}

} // namespace

CZR_Nib::~CZR_Nib() {
    DisposeRef(&nibRef);
}

bool CZR_Nib::OpenMain(CFBundleRef bundle) {
    if (bundle)
        return false;
    return Open("main");
}

// A folder set for nibs (by the program or a test) comes first, then the main bundle's
// resources.
bool CZR_Nib::Open(const char* nibName) {
    if (!nibName)
        return false;
    DisposeRef(&nibRef);
    const std::string name = nibName;
    std::string folder = zr::tb::GetNibResourceFolder();
    if (folder.empty())
        folder = BundleNibFolder(name);
    if (folder.empty())
        return false;
    return zr::tb::CreateNibReferenceInFolder(folder, name, &nibRef) == zr::tb::noErr;
}

bool CZR_Nib::DisposeRef(zr::tb::NibRef* ref) {
    if (!ref || !*ref)
        return true;
    const bool disposed = zr::tb::DisposeNibReference(*ref) == zr::tb::noErr;
    *ref = zr::tb::NibRef();
    return disposed;
}

CZR_Nib* ZR_GetMainNib() {
    // Never freed: windows and menus may be read from it until the very end of the run.
    static CZR_Nib* const nib = [] {
        auto* holder = new CZR_Nib;
        holder->OpenMain(nullptr);
        return holder;
    }();
    return nib;
}
