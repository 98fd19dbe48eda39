#include "authoring/ZR_BuilderFiles.h"

#include "foundation/ZR_Files.h"
#include "platform/files/SpecialFolders.h"

namespace zr::builder {

namespace {
constexpr const char* kStagingPrefix = ".vintrel-build";
} // namespace

CZR_Path childPath(const CZR_Path& folder, const std::string& name) {
    CZR_Path out;
    ZR_PathCombineAbsolute(out, name.c_str(), folder);
    return out;
}

CZR_Path folderForm(CZR_Path path) {
    ZR_PathEnsureTrailingSlash(path);
    return path;
}

std::string itemName(CZR_Path path) {
    ZR_PathRemoveTrailingSeparator(path);
    return ZR_PathGetFileName(path, false);
}

std::string absoluteText(const CZR_Path& path) {
    CZR_Path plain = path;
    ZR_PathRemoveTrailingSeparator(plain);
    return ZR_PathGetAbsolute(plain, 0);
}

bool itemExists(const CZR_Path& path) {
    const std::string posix = zr::fileSystemPath(path);
    FSRef ref;
    return !posix.empty() && FSPathMakeRef(posix.c_str(), &ref, nullptr) == noErr;
}

bool isRealFolder(const CZR_Path& path) {
    CZR_Path plain = path;
    ZR_PathRemoveTrailingSeparator(plain);
    const std::string posix = zr::fileSystemPath(plain);
    FSRef ref;
    Boolean isFolder = false;
    return !posix.empty() && FSPathMakeRef(posix.c_str(), &ref, &isFolder) == noErr && isFolder;
}

bool moveInto(const CZR_Path& item, const CZR_Path& folder, const std::string& name) {
    const std::string from = zr::fileSystemPath(item);
    const std::string to = zr::fileSystemPath(folder);
    FSRef itemRef;
    FSRef folderRef;
    FSRef moved;
    return !from.empty() && !to.empty() &&
           FSPathMakeRef(from.c_str(), &itemRef, nullptr) == noErr &&
           FSPathMakeRef(to.c_str(), &folderRef, nullptr) == noErr &&
           ZR_FSMoveRename(&itemRef, &folderRef, name.c_str(), &moved) == noErr;
}

StagingFolder::~StagingFolder() {
    if (!path_.IsEmpty() && !keep_) {
        (void)ZR_FolderDelete(path_, true);
    }
}

bool StagingFolder::Create(const CZR_Path& parent) {
    FSRef parentRef;
    FSRef made;
    std::string name;
    const std::string posix = zr::fileSystemPath(parent);
    if (posix.empty() || FSPathMakeRef(posix.c_str(), &parentRef, nullptr) != noErr ||
        ZR_FSCreatePrivateFolder(&parentRef, kStagingPrefix, name, &made) != noErr) {
        return false;
    }
    path_ = folderForm(CZR_Path(ZR_FSRefGetPOSIXPath(&made)));
    return true;
}

} // namespace zr::builder
