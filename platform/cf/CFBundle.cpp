/*
 * Finds the application bundle from the running executable's path and answers resource and
 * localized-string lookups inside it. The main bundle is resolved once under a shared mutex,
 * either lazily by CFBundleGetMainBundle or explicitly by setMainBundleFolder. It is made
 * immortal, so callers need not retain or release it. Each Bundle reads a strings table from
 * English.lproj on the first request and caches it behind its own mutex. The Copy functions return
 * new URL or string references that the caller must release.
 */
#include "platform/cf/CFBundle.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zr::cf {
namespace {

constexpr const char* kLocalizedFolder = "Contents/Resources/English.lproj/";
constexpr const char* kResourcesFolder = "Contents/Resources/";

bool readWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    // Returns false only when the file cannot be opened or a read error sets badbit; reaching end
    // of file is expected.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

struct MainBundleState {
    std::mutex mutex;
    bool resolved = false;
    Bundle* bundle = nullptr;
    // Bundles replaced through the test hook stay alive: callers may still hold them.
    std::vector<std::unique_ptr<Bundle>> all;
};

MainBundleState& state() {
    static MainBundleState s;
    return s;
}

// The caller holds s.mutex. Resolved is set even for an empty folder, so a program outside a
// bundle is not searched again and keeps getting null. The trailing '/' is added because lookups
// append relative paths directly to the folder.
void installBundle(MainBundleState& s, const std::string& folder) {
    s.resolved = true;
    s.bundle = nullptr;
    if (folder.empty()) {
        return;
    }
    s.all.push_back(std::make_unique<Bundle>(folder.back() == '/' ? folder : folder + "/"));
    s.bundle = s.all.back().get();
    s.bundle->makeImmortal();
}

bool exists(const std::string& path, bool& isFolder) {
    struct stat st {};
    // Any stat failure counts as absent, not only a missing path; isFolder is written only on
    // success.
    if (stat(path.c_str(), &st) != 0) {
        return false;
    }
    isFolder = S_ISDIR(st.st_mode);
    return true;
}

} // namespace

std::string executablePath() {
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink writes no terminating NUL and truncates silently, so a result that fills the whole
    // buffer is treated as failure.
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) {
        return {};
    }
    return std::string(buffer.data(), static_cast<size_t>(n));
}

const StringsTable& Bundle::table(const std::u16string& name) const {
    std::lock_guard lock(mutex_);
    // An empty name and "Localizable" share one cache entry.
    const std::u16string key = name.empty() ? u"Localizable" : name;
    auto found = tables_.find(key);
    if (found != tables_.end()) {
        return found->second;
    }
    // The entry is inserted before the read, so a missing or unreadable file is remembered as an
    // empty table and is not read again. The reference stays valid because std::map does not move
    // its elements.
    StringsTable& table = tables_[key];
    std::string fileName;
    std::string bytes;
    // A name that cannot convert to UTF-8 leaves the table empty.
    if (utf16ToUtf8(key, fileName) &&
        readWholeFile(folder_ + kLocalizedFolder + fileName + ".strings", bytes)) {
        parseStringsTable(bytes, table);
    }
    return table;
}

std::string bundleFolderForExecutable(const std::string& executable) {
    // Trace for "/a/X.app/Contents/MacOS/x": folder is "/a/X.app/Contents/MacOS", which ends in
    // the suffix, so bundle is "/a/X.app". nameStart is 3, and the size 8 is greater than 7, so
    // the result is "/a/X.app/". A bare "/a/.app" is rejected.
    const size_t slash = executable.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    const std::string suffix = "/Contents/MacOS";
    const std::string folder = executable.substr(0, slash);
    // The folder must be strictly longer than the suffix, so "/Contents/MacOS" alone is rejected.
    if (folder.size() <= suffix.size() ||
        folder.compare(folder.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return {};
    }
    const std::string bundle = folder.substr(0, folder.size() - suffix.size());
    // When there is no '/', npos + 1 wraps to 0, and the whole text is taken as the name.
    const size_t nameStart = bundle.rfind('/') + 1;
    if (bundle.size() <= nameStart + 4 || bundle.compare(bundle.size() - 4, 4, ".app") != 0) {
        return {};
    }
    return bundle + "/";
}

void setMainBundleFolder(const std::string& folder) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Bundles installed earlier stay alive in s.all.
    installBundle(s, folder.empty() ? bundleFolderForExecutable(executablePath()) : folder);
}

} // namespace zr::cf

CFBundleRef CFBundleGetMainBundle() {
    auto& s = zr::cf::state();
    std::lock_guard lock(s.mutex);
    // Resolution happens once; later calls return the cached pointer, even when it is null.
    if (!s.resolved) {
        zr::cf::installBundle(s, zr::cf::bundleFolderForExecutable(zr::cf::executablePath()));
    }
    return s.bundle;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
    return bundle ? new zr::cf::URL(bundle->folder()) : nullptr;
}

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef name, CFStringRef type,
                                 CFStringRef subDir) {
    std::string file, extension, folder;
    // Fails when the name is missing or empty, or when any given string cannot convert to UTF-8.
    if (!bundle || !name || !zr::cf::toUtf8(name, file) || file.empty() ||
        (type && !zr::cf::toUtf8(type, extension)) || (subDir && !zr::cf::toUtf8(subDir, folder))) {
        return nullptr;
    }
    if (!extension.empty()) {
        // A type of "png" and a type of ".png" both give "name.png".
        file += (extension.front() == '.' ? "" : ".") + extension;
    }
    if (!folder.empty() && folder.back() != '/') {
        folder.push_back('/');
    }
    // Contents/Resources is searched first, so an item there hides one of the same name in
    // English.lproj.
    for (const char* place : {zr::cf::kResourcesFolder, zr::cf::kLocalizedFolder}) {
        std::string path = bundle->folder() + place + folder + file;
        bool isFolder = false;
        if (zr::cf::exists(path, isFolder)) {
            if (isFolder) {
                path.push_back('/');
            }
            return new zr::cf::URL(std::move(path));
        }
    }
    return nullptr;
}

CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value,
                                        CFStringRef tableName) {
    if (!key) {
        return nullptr;
    }
    if (bundle) {
        // A null tableName reads as empty, which selects Localizable.
        const auto& table = bundle->table(std::u16string(zr::cf::unitsOf(tableName)));
        const auto found = table.find(std::u16string(zr::cf::unitsOf(key)));
        if (found != table.end()) {
            return zr::cf::createString(found->second);
        }
    }
    // The result is always a reference the caller owns. The fallback strings are retained so that
    // the caller releases every result the same way.
    if (value && CFStringGetLength(value) > 0) {
        return static_cast<CFStringRef>(CFRetain(value));
    }
    return static_cast<CFStringRef>(CFRetain(key));
}
