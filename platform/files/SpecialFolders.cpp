/*
 * Maps a folder domain and type to a path. User domains draw on XDG environment variables, the
 * user-dirs.dirs file and defaults under $HOME, while the local and system domains get fixed
 * system paths. FSFindFolder builds on this mapping: it may create missing user folders as 0700,
 * then turns the path into an FSRef and follows a link to its folder. ZR_FSCreatePrivateFolder
 * makes a uniquely named folder with mkdtemp and keeps it only when ZR_FSIsPrivateFolder accepts
 * it. injectedFault can make any creation fail with a chosen errno.
 */
#include "platform/files/SpecialFolders.h"

#include "platform/files/FileRefs.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace zr::files;

namespace {

// Only an absolute value counts; an unset, empty or relative variable reads as empty, so its
// default is used instead.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value == '/' ? std::string(value) : std::string();
}

std::string home() {
    std::string h = env("HOME");
    return h.empty() ? "/" : h;
}

std::string dataHome() {
    const std::string d = env("XDG_DATA_HOME");
    return d.empty() ? home() + "/.local/share" : d;
}

std::string configHome() {
    const std::string c = env("XDG_CONFIG_HOME");
    return c.empty() ? home() + "/.config" : c;
}

// A user folder: its variable, then the user-dirs file, then $HOME/<fallback>.
std::string userDir(const std::string& key, const char* fallback) {
    const std::string fromEnv = env(key.c_str());
    if (!fromEnv.empty()) {
        return fromEnv;
    }
    // A missing file reads as no lines, so the fallback under $HOME is used.
    std::ifstream file(configHome() + "/user-dirs.dirs");
    std::string line;
    // Lines must read exactly KEY="value", with no spaces: XDG_MUSIC_DIR="$HOME/Music" gives
    // home() + "/Music".
    const std::string prefix = key + "=\"";
    while (std::getline(file, line)) {
        if (!line.starts_with(prefix) || !line.ends_with("\"")) {
            continue;
        }
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.starts_with("$HOME")) {
            value = home() + value.substr(5);
        }
        // A value that is still relative after "$HOME" expansion is skipped, and the search goes
        // on, so a later line for the same key can still apply.
        if (value.starts_with("/")) {
            return value;
        }
    }
    return home() + "/" + fallback;
}

// Domain 0 is treated as the user domain as well.
bool userDomain(SInt16 domain) {
    return domain == kUserDomain || domain == 0;
}

// Types without a user mapping give an empty string, which FSFindFolder reports as fnfErr.
std::string userFolder(OSType type) {
    switch (type) {
    case kTemporaryFolderType: {
        const std::string tmp = env("TMPDIR");
        return tmp.empty() ? "/tmp" : tmp;
    }
    case kDocumentsFolderType:
        return userDir("XDG_DOCUMENTS_DIR", "Documents");
    case kDesktopFolderType:
        return userDir("XDG_DESKTOP_DIR", "Desktop");
    case kMovieDocumentsFolderType:
        return userDir("XDG_VIDEOS_DIR", "Videos");
    case kMusicDocumentsFolderType:
        return userDir("XDG_MUSIC_DIR", "Music");
    case kPictureDocumentsFolderType:
        return userDir("XDG_PICTURES_DIR", "Pictures");
    case kSharedUserDataFolderType:
        return userDir("XDG_PUBLICSHARE_DIR", "Public");
    case kApplicationSupportFolderType:
    case kDomainLibraryFolderType:
        return dataHome();
    case kPreferencesFolderType:
        return configHome();
    case kApplicationsFolderType:
        return dataHome() + "/applications";
    case kFontsFolderType:
        return dataHome() + "/fonts";
    case kTrashFolderType:
        return dataHome() + "/Trash/files";
    case kStartupItemsFolderType:
        return configHome() + "/autostart";
    case kSystemFolderType:
        return "/";
    default:
        return {};
    }
}

// The local domain maps under /usr/local, the system domain under /usr; preferences are /etc/xdg
// for both.
std::string sharedFolder(SInt16 domain, OSType type) {
    const bool local = domain == kLocalDomain;
    switch (type) {
    case kTemporaryFolderType:
        return userFolder(type);
    case kApplicationSupportFolderType:
    case kDomainLibraryFolderType:
        return local ? "/usr/local/share" : "/usr/share";
    case kApplicationsFolderType:
        return local ? "/usr/local/share/applications" : "/usr/share/applications";
    case kFontsFolderType:
        return local ? "/usr/local/share/fonts" : "/usr/share/fonts";
    case kPreferencesFolderType:
        return "/etc/xdg";
    case kSystemFolderType:
        return "/";
    default:
        return {};
    }
}

// Creates the folder and its missing parents, each new one private to the user.
bool createFolders(const std::string& path) {
    // An existing entry is accepted only if it is a folder or a link that leads to one; a file in
    // the way fails.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode) ||
               (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    }
    const std::string parent = parentOf(path);
    // Parents are created first; the recursion ends when parentOf returns the path unchanged.
    if (parent != path && !createFolders(parent)) {
        return false;
    }
    if (int fault = injectedFault(ZR_FileOp::Create, path)) {
        errno = fault;
        return false;
    }
    // EEXIST counts as success, since the folder may have been made by another process between the
    // lstat and the mkdir.
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

std::string ZR_SpecialFolderPath(SInt16 domain, OSType folderType) {
    if (userDomain(domain)) {
        return userFolder(folderType);
    }
    if (domain == kLocalDomain || domain == kSystemDomain) {
        return sharedFolder(domain, folderType);
    }
    return {};
}

OSErr FSFindFolder(SInt16 domain, OSType folderType, Boolean createFolder, FSRef* foundRef) {
    if (!foundRef) {
        return paramErr;
    }
    const std::string path = ZR_SpecialFolderPath(domain, folderType);
    if (path.empty()) {
        return fnfErr;
    }
    // Only user-domain folders are ever created; a missing system folder fails at FSPathMakeRef
    // instead.
    if (createFolder && userDomain(domain) && !createFolders(path)) {
        return ZR_OSErrFromErrno(errno);
    }
    // A link standing for a special folder (a moved Documents folder) leads to the folder.
    Boolean isFolder = false, wasAliased = false;
    OSErr err = FSPathMakeRef(path.c_str(), foundRef, &isFolder);
    if (err == noErr) {
        err = FSResolveAliasFile(foundRef, true, &isFolder, &wasAliased);
    }
    // A path that resolves to something other than a folder gives dirNFErr.
    if (err == noErr && !isFolder) {
        err = dirNFErr;
    }
    return err;
}

OSErr ZR_FSCreatePrivateFolder(const FSRef* parent, const char* prefix, std::string& name,
                               FSRef* newRef) {
    // The prefix must be non-empty and free of "/", so the new folder stays directly inside the
    // parent.
    if (!prefix || !*prefix || std::string(prefix).find('/') != std::string::npos) {
        return bdNamErr;
    }
    const std::string folder = ZR_FSRefGetPOSIXPath(parent);
    if (folder.empty()) {
        return fnfErr;
    }
    // The root parent is special-cased to avoid "//". With parent "/tmp" and prefix "job", the
    // pattern "/tmp/job-XXXXXX" has its six X's replaced by mkdtemp, which creates the folder with
    // mode 0700.
    std::string pattern = (folder == "/" ? "" : folder) + "/" + prefix + "-XXXXXX";
    if (int fault = injectedFault(ZR_FileOp::Create, pattern)) {
        return ZR_OSErrFromErrno(fault);
    }
    if (!mkdtemp(pattern.data())) {
        return ZR_OSErrFromErrno(errno);
    }
    FSRef made;
    OSErr err = FSPathMakeRef(pattern.c_str(), &made, nullptr);
    // The folder is checked again after it is made, and one that fails the check is removed before
    // the error is returned.
    if (err == noErr && !ZR_FSIsPrivateFolder(&made)) {
        err = permErr;
    }
    if (err != noErr) {
        rmdir(pattern.c_str());
        return err;
    }
    // name receives only the last component, such as "job-" followed by six characters.
    name = pattern.substr(pattern.rfind('/') + 1);
    if (newRef) {
        *newRef = made;
    }
    return noErr;
}

// True only for a folder owned by the effective user with no permission bits for group or others
// (mode & 077 is zero); a ref that resolveRef fails on is not private.
bool ZR_FSIsPrivateFolder(const FSRef* folder) {
    std::string path;
    struct stat st;
    return resolveRef(folder, path, &st) == noErr && S_ISDIR(st.st_mode) &&
           st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Uses $XDG_STATE_HOME when it is absolute, else $HOME/.local/state; when creation was asked for
// and fails, the result is empty, so callers never get a folder that is not there.
std::string ZR_UserStateFolder(bool create) {
    const std::string fromEnv = env("XDG_STATE_HOME");
    const std::string folder = fromEnv.empty() ? home() + "/.local/state" : fromEnv;
    return !create || createFolders(folder) ? folder : std::string();
}
