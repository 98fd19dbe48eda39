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

// A bundle in the temporary folder; its Resources folder, ending in "/".
std::string MakeBundle() {
    const auto app = std::filesystem::temp_directory_path() / "zr_fuzz_bridge_url/Test.app";
    std::filesystem::create_directories(app / "Contents/Resources/English.lproj");
    zr::cf::setMainBundleFolder(app.string() + "/");
    return (app / "Contents/Resources/").string();
}

bool HasParentStep(std::string_view path) {
    return path == ".." || path.starts_with("../") || path.ends_with("/..") ||
           path.find("/../") != std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string resources = MakeBundle();
    const std::string url(reinterpret_cast<const char*>(data), size);
    std::string path;
    if (!ZR_UrlFilePath(url.c_str(), path)) {
        return 0;
    }
    // Every answer is absolute; one inside the Resources folder never climbs out of it.
    if (!path.starts_with("/") ||
        (path.starts_with(resources) &&
         HasParentStep(std::string_view(path).substr(resources.size())))) {
        std::abort();
    }
    return 0;
}
