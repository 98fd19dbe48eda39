#pragma once

// The application's own bundle: the "X.app" folder whose Contents/MacOS/ holds the running
// executable, its resources and its localized string tables (Resources/English.lproj/).

#include "platform/cf/CFURL.h"
#include "platform/cf/StringsTable.h"

#include <map>
#include <mutex>
#include <string>

namespace zr::cf {

class Bundle final : public Object {
public:
    // `folder` is the bundle folder, ending in "/".
    explicit Bundle(std::string folder) : folder_(std::move(folder)) {}
    const std::string& folder() const { return folder_; }
    // The table of that name ("Localizable" when empty), read on first use.
    const StringsTable& table(const std::u16string& name) const;

private:
    std::string folder_;
    mutable std::mutex mutex_;
    mutable std::map<std::u16string, StringsTable> tables_;
};

// The bundle folder enclosing an executable path ("/a/X.app/Contents/MacOS/x" gives
// "/a/X.app/"); empty when the executable is not inside such a layout.
std::string bundleFolderForExecutable(const std::string& executable);
// The running executable's path, "" when it cannot be read.
std::string executablePath();
// Test hook: makes `folder` the main bundle; an empty text returns to the executable's bundle.
void setMainBundleFolder(const std::string& folder);

} // namespace zr::cf

using CFBundleRef = const zr::cf::Bundle*;

// Not retained for the caller; null when the program does not run from a bundle.
CFBundleRef CFBundleGetMainBundle();
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
// The existing item Contents/Resources/[subDir/]name[.type], else the same inside
// English.lproj; null when neither exists.
CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef name, CFStringRef type,
                                 CFStringRef subDir);
// The table's text for `key`; `value` when the key is missing and `value` is not empty, else
// the key itself.
CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value,
                                        CFStringRef tableName);
