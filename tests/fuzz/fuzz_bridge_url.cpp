// The file a movie's URL names: whatever the URL, a relative one never leaves the bundle's
// Resources folder.
#include "platform/cf/CFBundle.h"
#include "runtime/ZR_UrlRequest.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

// A bundle in the temporary folder; its folder, ending in "/".
std::string MakeBundle(const char* name) {
    const auto app = std::filesystem::temp_directory_path() / "zr_fuzz_bridge_url" / name;
    std::filesystem::create_directories(app / "Contents/Resources/English.lproj");
    return app.string() + "/";
}

bool HasParentStep(std::string_view path) {
    return path == ".." || path.starts_with("../") || path.ends_with("/..") ||
           path.find("/../") != std::string_view::npos;
}

// The path of the URL with the main bundle at `bundle`; empty when refused.
std::string PathIn(const std::string& bundle, const std::string& url) {
    zr::cf::setMainBundleFolder(bundle);
    std::string path;
    return ZR_UrlFilePath(url.c_str(), path) ? path : std::string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string first = MakeBundle("A.app");
    static const std::string second = MakeBundle("B.app");
    const std::string url(reinterpret_cast<const char*>(data), size);
    const std::string path = PathIn(first, url);
    if (path.empty()) {
        return 0;
    }
    // An absolute path does not depend on the bundle; a relative one lies in its Resources.
    if (!path.starts_with("/")) {
        std::abort();
    }
    if (PathIn(second, url) == path) {
        return 0;
    }
    const std::string resources = first + "Contents/Resources/";
    if (!path.starts_with(resources) ||
        HasParentStep(std::string_view(path).substr(resources.size()))) {
        std::abort();
    }
    return 0;
}
