/*
 * Resolves special folders, bundle resources and paths beside the application, and manages one
 * private work folder in the user's temporary folder. The work folder's state is the remembered
 * prefix and actual name in the globals below, and every path and delete call goes through them.
 * ZR_CreateWorkFolder fills them in. Names carry the maker's pid and start time, so folderMaker
 * can tell leftovers of ended processes from folders whose maker still runs. The temporary-folder
 * path is rebuilt on each call rather than cached.
 */
#include "foundation/ZR_SpecialFolders.h"

#include "foundation/ZR_CFString.h"
#include "foundation/ZR_CopyEngine.h"
#include "foundation/ZR_Files.h"
#include "platform/cf/CFBundle.h"
#include "platform/files/Launch.h"

#include <climits>
#include <cstdio>
#include <random>
#include <string>

namespace {

// The work folder's actual name. Before any successful ZR_CreateWorkFolder it is empty or a random
// placeholder that names no existing folder.
std::string g_workFolderName;
// The prefix passed to the last ZR_CreateWorkFolder. It is compared there so that a call with the
// same name keeps the folder.
std::string g_workFolderPrefix;
// Stored absolute with a trailing slash. It is empty until ZR_SetCurrentFolder runs.
std::string g_currentFolder;

CZR_Path folderPath(const FSRef& ref) {
    CZR_Path path(&ref);
    ZR_PathEnsureTrailingSlash(path);
    return path;
}

// The folder is made absolute into out, and the name follows one slash; a null name leaves out as
// the folder itself. It always answers true.
bool pathInFolder(CZR_Path& out, const CZR_Path& folder, const char* name) {
    ZR_PathMakeAbsolute(out, folder);
    ZR_PathEnsureTrailingSlash(out);
    out.text += name ? name : "";
    return true;
}

// found stays false when no work folder name is remembered or the temporary-folder path does not
// resolve to an existing item.
FSRef workFolderRef(bool& found) {
    FSRef ref{};
    found = false;
    if (g_workFolderName.empty()) {
        return ref;
    }
    CZR_Path path;
    ZR_PathInTempFolder(path, g_workFolderName.c_str(), false);
    const std::string posix = zr::fileSystemPath(path);
    found = !posix.empty() && FSPathMakeRef(posix.c_str(), &ref, nullptr) == noErr;
    return ref;
}

// A name that no folder has: used when the work folder could not be made.
std::string unusedName(const std::string& prefix) {
    // sizeof counts the terminating NUL, so subtracting one picks among the 62 letters and digits
    // only.
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    // The "-unavailable-" text cannot parse in folderMaker (no digits after the prefix dash), so a
    // placeholder never passes as a folder made by any process.
    std::string name = prefix + "-unavailable-";
    for (int i = 0; i < 12; ++i) {
        name += kLetters[device() % (sizeof(kLetters) - 1)];
    }
    return name;
}

// A work folder's name records its maker, "<prefix>-<pid>.<start time>-<random>", so that a
// folder left over by a process that is gone can be told from one whose maker still runs.
std::string makerMark(const ZR_ProcessIdentity& maker) {
    return std::to_string(maker.pid) + "." + std::to_string(maker.startTime);
}

// The maker that a work folder's name records; false for a name of any other form.
bool folderMaker(const std::string& name, const std::string& prefix, ZR_ProcessIdentity& maker) {
    // For prefix "job" and name "job-123.456-abcdef", rest is "123.456-abcdef" and %n stores 8
    // (the length of "123.456-"). The size 14 equals 8 + 6, so pid is 123 and the start time is
    // 456. used stays 0 when the dash after the start time is missing. Exactly six characters must
    // follow that dash.
    if (!name.starts_with(prefix + "-")) {
        return false;
    }
    const std::string rest = name.substr(prefix.size() + 1);
    unsigned long long pid = 0, start = 0;
    int used = 0;
    if (std::sscanf(rest.c_str(), "%llu.%llu-%n", &pid, &start, &used) != 2 || used == 0 ||
        rest.size() != static_cast<size_t>(used) + 6 || pid == 0 || pid > INT32_MAX) {
        return false;
    }
    maker = {static_cast<int>(pid), static_cast<UInt64>(start)};
    return true;
}

bool madeByThisProcess(const std::string& name, const std::string& prefix) {
    const ZR_ProcessIdentity self = ZR_CurrentProcessIdentity();
    ZR_ProcessIdentity maker{};
    // Matching the start time as well as the pid keeps a reused pid from claiming another
    // process's folder.
    return folderMaker(name, prefix, maker) && maker.pid == self.pid &&
           maker.startTime == self.startTime;
}

// Removes private work folders of ours with this prefix whose maker is gone (its process id
// runs no more, or runs another process). A folder whose maker cannot be told is left alone.
void removeLeftovers(const FSRef* temp, const std::string& prefix) {
    ZR_FSIteratorHolder iterator;
    // Without an iterator over the temporary folder, no leftover is looked at.
    if (FSOpenIterator(temp, kFSIterateFlat, iterator.out()) != noErr) {
        return;
    }
    FSRef item;
    ItemCount count = 0;
    // The loop fetches one item per call and stops at the first error, which includes reaching the
    // end of the folder.
    while (FSGetCatalogInfoBulk(iterator.get(), 1, &count, nullptr, kFSCatInfoNone, nullptr, &item,
                                nullptr, nullptr) == noErr) {
        ZR_ProcessIdentity maker{};
        // A start time of 0 counts as unknown and is skipped. A different current start time means
        // the pid ended or now runs another process. The private-folder test comes last, so only
        // folders of ours are removed.
        if (folderMaker(ZR_FSIteratorName(iterator.get(), 0), prefix, maker) &&
            maker.startTime != 0 && ZR_ProcessStartTime(maker.pid) != maker.startTime &&
            ZR_FSIsPrivateFolder(&item)) {
            // One that cannot be removed now is tried again by the next process.
            static_cast<void>(ZR_FsuFolderRemove(&item));
        }
    }
}

} // namespace

SInt16 ZR_DomainFromIndex(int index) {
    switch (index) {
    case 0:
        return kSystemDomain;
    case 1:
        return kLocalDomain;
    case 3:
        return kNetworkDomain;
    case 4:
        return kClassicDomain;
    default:
        return kUserDomain;
    }
}

CZR_Path ZR_GetSpecialFolder(OSType folderType, int domain) {
    FSRef ref;
    // kCreateFolder asks for the folder to be made if it is missing; any error gives an empty
    // path.
    if (FSFindFolder(ZR_DomainFromIndex(domain), folderType, kCreateFolder, &ref) != noErr) {
        return {};
    }
    return folderPath(ref);
}

CZR_Path ZR_GetAppSupportFolder(int domain) {
    return ZR_GetSpecialFolder(kApplicationSupportFolderType, domain);
}

CZR_Path ZR_GetDocumentsFolder() {
    // Index 2 falls to the default case, the user domain.
    return ZR_GetSpecialFolder(kDocumentsFolderType, 2);
}

CZR_Path ZR_GetDesktopFolder() {
    return ZR_GetSpecialFolder(kDesktopFolderType, 2);
}

CZR_Path ZR_GetTempFolder() {
    FSRef ref;
    const OSErr err = FSFindFolder(kUserDomain, kTemporaryFolderType, kCreateFolder, &ref);
    // The error is recorded on success too, so a stale earlier error is not left behind.
    ZR_SetLastFileError(err);
    return err == noErr ? folderPath(ref) : CZR_Path();
}

CZR_Path ZR_GetResourcesFolder() {
    CFBundleRef bundle = CFBundleGetMainBundle();
    if (!bundle) {
        return {};
    }
    // The folder holding English.lproj is found by locating that item and dropping the last path
    // component.
    CZR_CFString name("English.lproj");
    const zr::cf::URLHolder url(CFBundleCopyResourceURL(bundle, name.string, nullptr, nullptr));
    if (!url) {
        return {};
    }
    const zr::cf::URLHolder parent(
        CFURLCreateCopyDeletingLastPathComponent(kCFAllocatorDefault, url.get()));
    CZR_Path path(parent.get());
    ZR_PathEnsureTrailingSlash(path);
    return path;
}

CZR_Path ZR_GetCurrentFolder() {
    return CZR_Path(g_currentFolder.c_str());
}

void ZR_SetCurrentFolder(const CZR_Path& path) {
    CZR_Path absolute;
    ZR_PathMakeAbsolute(absolute, path);
    ZR_PathEnsureTrailingSlash(absolute);
    g_currentFolder = absolute.text;
}

bool ZR_PathInSpecialFolder(CZR_Path& out, const char* name, OSType folderType, int domain) {
    return pathInFolder(out, ZR_GetSpecialFolder(folderType, domain), name);
}

bool ZR_PathInAppSupportFolder(CZR_Path& out, const char* name, int domain) {
    return pathInFolder(out, ZR_GetAppSupportFolder(domain), name);
}

bool ZR_PathInDocumentsFolder(CZR_Path& out, const char* name) {
    return pathInFolder(out, ZR_GetDocumentsFolder(), name);
}

bool ZR_PathInDesktopFolder(CZR_Path& out, const char* name) {
    return pathInFolder(out, ZR_GetDesktopFolder(), name);
}

bool ZR_PathInTempFolder(CZR_Path& out, const char* name, bool inWorkFolder) {
    // With a null name, pathInFolder yields the temporary folder ending in "/".
    pathInFolder(out, ZR_GetTempFolder(), nullptr);
    // After a failed ZR_CreateWorkFolder the name is the placeholder, so the path points into a
    // folder that does not exist rather than into the bare temporary folder.
    if (inWorkFolder && !g_workFolderName.empty()) {
        out.text += g_workFolderName + "/";
    }
    out.text += name ? name : "";
    return true;
}

bool ZR_PathNextToApplication(CZR_Path& out, const char* name, bool processFile) {
    FSRef application, parent;
    // processFile is inverted for ZR_GetApplicationFSRef, and a null parent counts as failure.
    if (!ZR_GetApplicationFSRef(&application, !processFile) ||
        !ZR_FSRefGetParent(&application, &parent) || ZR_FSRefIsNull(&parent)) {
        return false;
    }
    out = folderPath(parent);
    out.text += name ? name : "";
    return true;
}

bool ZR_GetBundleResourcePath(CZR_Path& out, const char* name) {
    CFBundleRef bundle = CFBundleGetMainBundle();
    if (!bundle || !name) {
        return false;
    }
    CZR_CFString resource(name);
    const zr::cf::URLHolder url(CFBundleCopyResourceURL(bundle, resource.string, nullptr, nullptr));
    if (!url) {
        return false;
    }
    out.AssignURL(url.get());
    return true;
}

bool ZR_CreateWorkFolder(const char* name) {
    const std::string prefix = name ? name : "";
    bool found = false;
    FSRef existing = workFolderRef(found);
    // The folder is kept only when it still exists, the prefix is the same, the name records this
    // process and it is still private. Any other case makes a new one.
    if (found && prefix == g_workFolderPrefix &&
        madeByThisProcess(g_workFolderName, g_workFolderPrefix) &&
        ZR_FSIsPrivateFolder(&existing)) {
        return true;
    }
    g_workFolderPrefix = prefix;
    // The placeholder is set before any attempt, so every failure path below leaves a name that
    // names no existing folder.
    g_workFolderName = unusedName(prefix);
    if (prefix.empty()) {
        // An empty prefix is refused with bdNamErr; the placeholder stays remembered.
        ZR_SetLastFileError(bdNamErr);
        return false;
    }
    FSRef temp;
    std::string made;
    OSErr err = FSFindFolder(kUserDomain, kTemporaryFolderType, kCreateFolder, &temp);
    if (err == noErr) {
        // Leftovers are cleared before creating, so they do not pile up across runs.
        removeLeftovers(&temp, prefix);
        const std::string marked = prefix + "-" + makerMark(ZR_CurrentProcessIdentity());
        // The marked name is handed to ZR_FSCreatePrivateFolder, and made receives the folder's
        // actual name.
        err = ZR_FSCreatePrivateFolder(&temp, marked.c_str(), made, nullptr);
    }
    ZR_SetLastFileError(err);
    if (err != noErr) {
        return false;
    }
    g_workFolderName = made;
    return true;
}

bool ZR_DeleteWorkFolder() {
    bool found = false;
    FSRef folder = workFolderRef(found);
    if (!found) {
        return true;
    }
    // The name must record this process and the item must still be private; otherwise the call
    // fails without deleting.
    if (!madeByThisProcess(g_workFolderName, g_workFolderPrefix) ||
        !ZR_FSIsPrivateFolder(&folder)) {
        return false;
    }
    return ZR_FsuFolderRemove(&folder) == noErr;
}

std::string ZR_GetWorkFolderName() {
    return g_workFolderName;
}
