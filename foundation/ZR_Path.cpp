/*
 * Keeps path texts in the program's C-string encoding, in POSIX ("/") or HFS (":") style as
 * ZR_PathGetStyle judges from the separators. It works on a path by turning the text into a POSIX
 * URL path with urlPathOf, editing that, and turning it back with styledPathOf. Relative texts are
 * taken against the application bundle folder, which ZR_GetApplicationPath looks up afresh on each
 * call. zr::fileSystemPath gives the UTF-8 bytes handed to stat, realpath and the FSRef calls, and
 * an empty result from it means no item. Two file-level states are shared: the last file error and
 * the application spec, cached once found.
 */
#include "foundation/ZR_Path.h"

#include "foundation/ZR_CFString.h"
#include "platform/cf/CFBundle.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>
#include <sys/stat.h>

namespace {

// Shared by every path in the process: set by ZR_PathIsFolder, AssignFSRef and
// ZR_SetLastFileError, and read by ZR_GetLastFileError.
int g_lastFileError = noErr;

// The application bundle's specification, remembered after the first successful lookup.
FSSpec g_applicationSpec{};
// Set only after both lookups succeed, so a failed lookup is tried again on the next call.
bool g_applicationSpecCached = false;

bool endsWith(const std::string& s, char c) {
    return !s.empty() && s.back() == c;
}

// A string's text in the string encoding; false when it does not convert.
bool textOf(CFStringRef s, std::string& out) {
    out.clear();
    if (s && zr::cf::encodeText(zr::cf::unitsOf(s), ZR_GetCStringEncoding(), 0, false, out)) {
        return true;
    }
    // Cleared again so that a partial conversion never stays in out.
    out.clear();
    return false;
}

// Takes over `s`: its text, or "" when it is null or does not convert.
std::string takeText(CFStringRef s) {
    // The holder owns s and releases it on return, whether or not the text converts.
    const zr::cf::StringHolder held(s);
    std::string out;
    textOf(held.get(), out);
    return out;
}

// Empty text, or text that does not convert, gives null; a returned URL comes from a Create call,
// so the caller releases it.
CFURLRef copyURL(const std::string& text, int style, bool isDirectory) {
    if (text.empty()) {
        return nullptr;
    }
    CZR_CFString s(text.c_str());
    if (!s.string) {
        return nullptr;
    }
    return CFURLCreateWithFileSystemPath(kCFAllocatorDefault, s.string,
                                         static_cast<CFURLPathStyle>(style), isDirectory);
}

// A text in the string encoding as file-system bytes (UTF-8). With UTF-8 as the string encoding
// the bytes pass as they are, so every Linux name does; another encoding converts strictly.
bool toFileSystemBytes(const std::string& text, std::string& out) {
    const CFStringEncoding encoding = ZR_GetCStringEncoding();
    if (encoding == kCFStringEncodingUTF8) {
        out = text;
        return true;
    }
    std::u16string units;
    // A failure in either step gives false, and callers then treat the path as having no
    // file-system form.
    return zr::cf::decodeText(text, encoding, false, units) && zr::cf::utf16ToUtf8(units, out);
}

// File-system bytes as a text in the string encoding; false when a character does not convert.
bool fromFileSystemBytes(const std::string& bytes, std::string& out) {
    const CFStringEncoding encoding = ZR_GetCStringEncoding();
    if (encoding == kCFStringEncodingUTF8) {
        out = bytes;
        return true;
    }
    std::u16string units;
    return zr::cf::utf8ToUtf16(bytes, units) && zr::cf::encodeText(units, encoding, 0, false, out);
}

// A path text as its URL holds it (a POSIX path, a folder ending in "/"), and back into a style.
// Both work on the bytes, so no name is lost to a character conversion.
std::string urlPathOf(const std::string& text, int style, bool isDirectory) {
    // HFS text goes through the conversion; any other text passes unchanged, so "/a/b" as a folder
    // becomes "/a/b/".
    if (style == kCFURLHFSPathStyle) {
        return zr::cf::posixPathFromHFS(text, isDirectory);
    }
    return isDirectory && !endsWith(text, '/') ? text + "/" : text;
}

std::string styledPathOf(const std::string& urlPath, int style) {
    if (urlPath.empty()) {
        return {};
    }
    switch (style) {
    case kCFURLHFSPathStyle:
        return zr::cf::hfsPathFromPOSIX(urlPath);
    case kCFURLWindowsPathStyle:
        return zr::cf::windowsPathFromPOSIX(urlPath);
    default:
        // POSIX and the other styles only lose their trailing slashes: "/a/b/" gives "/a/b".
        return zr::cf::pathWithoutTrailingSlashes(urlPath);
    }
}

// The path of an item from its file-system path; a name the string encoding cannot hold empties
// the path rather than leave the old text, which names another item.
void assignFileSystemPath(CZR_Path& path, const std::string& posix, bool isFolder) {
    // Trailing slashes come off before the conversion, and a folder gets exactly one back.
    if (!fromFileSystemBytes(zr::cf::pathWithoutTrailingSlashes(posix), path.text)) {
        path.text.clear();
        return;
    }
    if (isFolder) {
        ZR_PathEnsureTrailingSlash(path);
    }
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// Each character listed in from becomes to; a null text gives "".
std::string replaceChars(const char* text, const char* from, char to) {
    std::string out = text ? text : "";
    for (char& c : out) {
        for (const char* f = from; *f; ++f) {
            if (c == *f) {
                c = to;
            }
        }
    }
    return out;
}

// stat of the item a path names; errno on failure.
bool statPath(const CZR_Path& path, struct stat& st) {
    const std::string posix = zr::fileSystemPath(path);
    // With no file-system form, errno is set to ENOENT so that callers reading it see a missing
    // item rather than an earlier error.
    if (posix.empty()) {
        errno = ENOENT;
        return false;
    }
    return stat(posix.c_str(), &st) == 0;
}

// The last name of an absolute file-system path without a trailing "/" ("/" for the root).
std::string leafOf(const std::string& posix) {
    // With no "/" at all, rfind gives npos and npos + 1 wraps to 0, so the whole text is the leaf;
    // "/a/b" gives "b".
    return posix == "/" ? posix : posix.substr(posix.rfind('/') + 1);
}

// The name an existing item has on its file system, from its file-system path (no trailing "/"):
// a link by its own name, "." and ".." by the folder they reach. False for a missing item (a
// dangling link included) or a name the string encoding cannot hold.
bool storedName(const std::string& posix, std::string& name) {
    struct stat st {};
    if (posix.empty() || stat(posix.c_str(), &st) != 0) {
        return false;
    }
    std::string leaf = leafOf(posix);
    if (leaf == "." || leaf == "..") {
        // realpath names the folder reached: "/x/y/.." gives "/x" and so the name "x".
        std::unique_ptr<char, decltype(&std::free)> real(realpath(posix.c_str(), nullptr),
                                                         &std::free);
        if (!real) {
            return false;
        }
        leaf = leafOf(real.get());
    }
    // An empty name counts as failure, so callers fall back to the last component of the text.
    return fromFileSystemBytes(leaf, name) && !name.empty();
}

std::string extensionOf(const std::string& name, bool withDot) {
    // Only the last dot counts: "a.tar.gz" gives "gz" or ".gz", a name without a dot gives "", and
    // ".profile" gives "profile".
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return {};
    }
    return name.substr(withDot ? dot : dot + 1);
}

} // namespace

namespace zr {

bool fileSystemBytes(const std::string& text, std::string& out) {
    return toFileSystemBytes(text, out);
}

std::string fileSystemPath(const CZR_Path& path) {
    if (path.text.empty()) {
        return {};
    }
    const int style = ZR_PathGetStyle(path);
    std::string bytes;
    // Only a relative text in style 0, the POSIX style, is first joined to the application folder;
    // an HFS text stays as it is here.
    const std::string text =
        style == 0 && ZR_PathIsRelative(path) ? ZR_PathGetAbsolute(path, 0) : path.text;
    // Text that does not convert gives an empty path, which callers read as no file-system item.
    if (!toFileSystemBytes(text, bytes)) {
        return {};
    }
    std::string posix = zr::cf::pathWithoutTrailingSlashes(urlPathOf(bytes, style, false));
    if (!posix.empty() && posix.front() != '/') {
        // a relative HFS text (":folder:name")
        const CZR_Path app = ZR_GetApplicationPath();
        std::string appBytes;
        if (app.IsEmpty() || !toFileSystemBytes(app.text, appBytes)) {
            return {};
        }
        posix = zr::cf::pathWithoutTrailingSlashes(appBytes) + "/" + posix;
    }
    return posix;
}

} // namespace zr

void CZR_Path::Assign(const char* s) {
    // Null clears the text.
    if (!s) {
        text.clear();
        return;
    }
    std::string copy(s);
    text = std::move(copy);
}

void CZR_Path::AssignCFString(CFStringRef s) {
    text = takeText(s);
}

void CZR_Path::AssignURL(CFURLRef url) {
    // A null URL leaves the text unchanged, while a path that does not convert empties it.
    if (!url) {
        return;
    }
    text = takeText(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
    // A folder URL gets one trailing "/".
    if (CFURLHasDirectoryPath(url)) {
        ZR_PathEnsureTrailingSlash(*this);
    }
}

int ZR_PathGetStyle(const CZR_Path& path) {
    const std::string& t = path.text;
    const bool hfs = !t.empty() && t.find("://") == std::string::npos &&
                     t.find(':') != std::string::npos && t.find('/') == std::string::npos;
    return hfs ? kCFURLHFSPathStyle : kCFURLPOSIXPathStyle;
}

void ZR_PathEnsureTrailingSlash(CZR_Path& path) {
    if (path.text.empty()) {
        return;
    }
    // Every trailing "/" or "\" goes before one "/" is added, so "a\\" gives "a/"; an empty text
    // gets nothing.
    while (!path.text.empty() && isSeparator(path.text.back())) {
        path.text.pop_back();
    }
    path.text.push_back('/');
}

void ZR_PathRemoveTrailingSeparator(CZR_Path& path) {
    // Removes only one trailing "/", "\" or ":".
    if (!path.text.empty() && (isSeparator(path.text.back()) || path.text.back() == ':')) {
        path.text.pop_back();
    }
}

bool ZR_PathIsRelative(const CZR_Path& path) {
    // Anything not starting with a separator is relative, an HFS text such as "Disk:x" included.
    return !path.text.empty() && !isSeparator(path.text.front());
}

std::string ZR_PathToPosixSeparators(const char* text) {
    return replaceChars(text, ":\\", '/');
}

std::string ZR_PathToHFSSeparators(const char* text) {
    return replaceChars(text, "/\\", ':');
}

std::string ZR_PathToWindowsSeparators(const char* text) {
    return replaceChars(text, ":/", '\\');
}

bool ZR_PathCombine(CZR_Path& out, const char* name, const CZR_Path& folder) {
    CZR_Path result = folder;
    // An empty folder leaves the name alone, with no "/" in front; the result is always true.
    if (!result.text.empty()) {
        ZR_PathEnsureTrailingSlash(result);
    }
    result.text += name ? name : "";
    out = result;
    return true;
}

bool ZR_PathCombineAbsolute(CZR_Path& out, const char* name, const CZR_Path& folder) {
    const CZR_Path absolute(ZR_PathGetAbsolute(folder, 0).c_str());
    return ZR_PathCombine(out, name, absolute);
}

std::string ZR_PathGetAbsolute(const CZR_Path& path, int style) {
    std::string result = path.text;
    if (result.empty()) {
        return result;
    }
    // A relative text is appended to the application folder, which is looked up on every call.
    if (ZR_PathIsRelative(path)) {
        CZR_Path app = ZR_GetApplicationPath();
        ZR_PathEnsureTrailingSlash(app);
        result = app.text + path.text;
    }
    // Style 0 returns the joined text; any other style is converted through the URL path form,
    // keeping the folder form when the text ends in "/".
    if (style != 0) {
        result = styledPathOf(urlPathOf(result, 0, endsWith(result, '/')), style);
    }
    return result;
}

void ZR_PathGetAbsolute(CZR_Path& out, const CZR_Path& path, int style) {
    out.text = ZR_PathGetAbsolute(path, style);
}

void ZR_PathMakeAbsolute(CZR_Path& out, const CZR_Path& in) {
    ZR_PathGetAbsolute(out, in, 0);
}

bool ZR_PathsEqual(const CZR_Path& a, const CZR_Path& b) {
    // Compares the absolute texts without regard to case and without resolving "." or "..": "/A/b"
    // equals "/a/B", but "/a/" differs from "/a".
    return strcasecmp(ZR_PathGetAbsolute(a, 0).c_str(), ZR_PathGetAbsolute(b, 0).c_str()) == 0;
}

bool ZR_PathsDiffer(const CZR_Path& a, const CZR_Path& b) {
    return !ZR_PathsEqual(a, b);
}

std::string ZR_PathResolve(const CZR_Path& relative, const CZR_Path& base) {
    // An absolute path is returned as its absolute text, and base is ignored.
    if (!ZR_PathIsRelative(relative)) {
        return ZR_PathGetAbsolute(relative, 0);
    }
    const CZR_Path absoluteBase(ZR_PathGetAbsolute(base, 0).c_str());
    // The base counts as a folder when it exists as one or ends in "/"; otherwise relative names
    // resolve in the base's parent.
    std::string text = ZR_PathIsFolder(absoluteBase) || ZR_PathIsFolderForm(absoluteBase)
                           ? absoluteBase.text
                           : ZR_PathGetParent(absoluteBase, false);
    if (!text.empty() && isSeparator(text.back())) {
        text.pop_back();
    }
    std::string component;
    // Empty names (from "//") and "." are skipped, and ".." cuts the last name; cutting past the
    // first name leaves "", which later becomes "/".
    const auto apply = [&text](const std::string& name) {
        if (name.empty() || name == ".") {
            return;
        }
        if (name == "..") {
            const size_t cut = text.find_last_of("/\\");
            text.erase(cut == std::string::npos ? 0 : cut);
            return;
        }
        if (!endsWith(text, '/')) {
            text.push_back('/');
        }
        text += name;
    };
    // Example: base "/x/y/file.txt" (a file) and "../z/" start from "/x/y", go up to "/x" and add
    // "z"; the trailing "/" of the relative makes the result "/x/z/".
    for (char c : relative.text) {
        if (isSeparator(c)) {
            apply(component);
            component.clear();
        } else {
            component.push_back(c);
        }
    }
    apply(component);
    if (text.empty()) {
        return "/";
    }
    CZR_Path result(text.c_str());
    // relative.text cannot be empty here, since ZR_PathIsRelative is false for an empty text, so
    // back() is valid.
    if (ZR_PathIsFolder(result) || isSeparator(relative.text.back())) {
        ZR_PathEnsureTrailingSlash(result);
    }
    return result.text;
}

std::string ZR_PathFromRelative(const CZR_Path& relative, const CZR_Path& base) {
    return ZR_PathResolve(relative, base);
}

std::string ZR_PathGetRelative(const CZR_Path& base, const CZR_Path& target) {
    const std::string b = ZR_PathGetAbsolute(base, 0);
    const std::string t = ZR_PathGetAbsolute(target, 0);
    if (t.empty()) {
        return {};
    }
    // The folder parts end at the last "/"; a text without one gives an empty folder.
    const std::string baseFolder = b.substr(0, b.rfind('/') + 1);
    const std::string targetFolder = t.substr(0, t.rfind('/') + 1);
    size_t common = 0;
    // common only moves at a "/", so a shared prefix such as "/ab" against "/ac" stops at "/".
    for (size_t i = 0; i < baseFolder.size() && i < targetFolder.size(); ++i) {
        if (baseFolder[i] != targetFolder[i]) {
            break;
        }
        if (baseFolder[i] == '/') {
            common = i + 1;
        }
    }
    size_t ups = 0;
    // Each "/" left in the base folder after the shared part is one level up.
    for (size_t i = common; i < baseFolder.size(); ++i) {
        ups += baseFolder[i] == '/' ? 1 : 0;
    }
    const std::string rest = t.substr(common);
    // Example: base "/a/b/c.txt" and target "/a/d/e.txt" share "/a/" and leave one level, giving
    // "../d/e.txt"; a target in the base's own folder gives "./e.txt".
    if (ups == 0) {
        return rest.empty() ? "." : "./" + rest;
    }
    std::string result;
    for (size_t i = 0; i < ups; ++i) {
        result += "../";
    }
    return result + rest;
}

std::string ZR_PathMakeRelative(const CZR_Path& base, const CZR_Path& target) {
    return ZR_PathGetRelative(base, target);
}

// Same as ZR_PathGetRelative, with the arguments the other way round.
std::string ZR_PathRelativeTo(const CZR_Path& target, const CZR_Path& base) {
    return ZR_PathGetRelative(base, target);
}

CFURLRef ZR_PathCopyURL(const CZR_Path& path) {
    // Always made as a non-folder URL, whatever the text ends in.
    return copyURL(path.text, ZR_PathGetStyle(path), false);
}

CFURLRef ZR_PathCopyFileURL(const CZR_Path& path) {
    return ZR_PathCopyURL(path);
}

std::string ZR_PathGetLastComponent(const CZR_Path& path) {
    if (path.text.empty()) {
        return {};
    }
    return zr::cf::lastPathComponent(urlPathOf(path.text, ZR_PathGetStyle(path), false));
}

std::string ZR_PathGetParent(const CZR_Path& path, bool trailingSlash) {
    if (path.text.empty()) {
        return {};
    }
    const int style = ZR_PathGetStyle(path);
    const std::string parent =
        zr::cf::pathDeletingLastComponent(urlPathOf(path.text, style, false));
    CZR_Path result(styledPathOf(parent, style));
    if (trailingSlash) {
        ZR_PathEnsureTrailingSlash(result);
    }
    return result.text;
}

void ZR_PathGetParent(CZR_Path& out, const CZR_Path& path, bool trailingSlash) {
    out.text = ZR_PathGetParent(path, trailingSlash);
}

std::string ZR_PathGetFileName(const CZR_Path& path, bool withoutExtension) {
    if (path.text.empty()) {
        return {};
    }
    // For the name without its extension, the extension is removed from a copy and the name is
    // taken from that copy.
    if (withoutExtension) {
        CZR_Path copy = path;
        ZR_PathReplaceExtension(copy, "");
        return ZR_PathGetFileName(copy, false);
    }
    std::string name;
    // An existing item gives its name as stored on the file system; a missing one falls back to
    // the last component of the text.
    if (storedName(zr::fileSystemPath(path), name)) {
        return name;
    }
    return ZR_PathGetLastComponent(path);
}

std::string ZR_PathGetExtension(const CZR_Path& path, bool withDot) {
    // Unlike ZR_PathGetComponentExtension, this reads the stored name and so consults the file
    // system.
    return extensionOf(ZR_PathGetFileName(path, false), withDot);
}

void ZR_PathGetExtension(std::string& out, const CZR_Path& path, bool withDot) {
    out = ZR_PathGetExtension(path, withDot);
}

std::string ZR_PathGetComponentExtension(const CZR_Path& path, bool withDot) {
    return extensionOf(ZR_PathGetLastComponent(path), withDot);
}

void ZR_PathReplaceExtension(CZR_Path& path, const char* suffix) {
    if (path.text.empty()) {
        return;
    }
    const int style = ZR_PathGetStyle(path);
    const std::string stripped = zr::cf::pathDeletingExtension(urlPathOf(path.text, style, false));
    // The suffix is appended exactly as given, so it must carry its own dot.
    path.text = styledPathOf(stripped, style) + (suffix ? suffix : "");
}

void ZR_PathChangeExtension(CZR_Path& path, const char* suffix) {
    CZR_Path copy = path;
    ZR_PathReplaceExtension(copy, suffix);
    // The result is also made absolute, unlike ZR_PathReplaceExtension.
    path.text = ZR_PathGetAbsolute(copy, 0);
}

void ZR_PathReplaceFileName(CZR_Path& path, const char* name) {
    const char* newName = name ? name : "";
    if (path.text.empty()) {
        path.text = newName;
        return;
    }
    const int style = ZR_PathGetStyle(path);
    const std::string urlPath = urlPathOf(path.text, style, endsWith(path.text, '/'));
    const std::string folder =
        endsWith(urlPath, '/') ? urlPath : zr::cf::pathDeletingLastComponent(urlPath);
    CZR_Path result(styledPathOf(folder, style));
    ZR_PathEnsureTrailingSlash(result);
    path.text = result.text + newName;
}

bool ZR_PathGetParentFolder(const CZR_Path& path, CZR_Path& out) {
    const CZR_Path parent(ZR_PathGetParent(path, false).c_str());
    // out is set even when the parent does not exist; the result only tells whether it is a
    // folder.
    out.text = ZR_PathGetAbsolute(parent, 0);
    return ZR_FolderExists(out);
}

bool ZR_FileExists(const CZR_Path& path) {
    struct stat st {};
    // True for any item that stat reaches, folders included.
    return statPath(path, st);
}

bool ZR_PathExists(const CZR_Path& path) {
    return ZR_FileExists(path);
}

bool ZR_FolderExists(const CZR_Path& path) {
    struct stat st {};
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

bool ZR_PathIsFolderForm(const CZR_Path& path) {
    return !path.text.empty() && endsWith(urlPathOf(path.text, ZR_PathGetStyle(path), false), '/');
}

bool ZR_PathIsFolder(const CZR_Path& path) {
    if (path.text.empty()) {
        return false;
    }
    struct stat st {};
    const bool found = statPath(path, st);
    // A found item, folder or not, clears the error; a missing one records its errno as an error
    // code.
    g_lastFileError = found ? noErr : ZR_OSErrFromErrno(errno);
    return found && S_ISDIR(st.st_mode);
}

int ZR_GetLastFileError() {
    return g_lastFileError;
}

void ZR_SetLastFileError(int error) {
    g_lastFileError = error;
}

CZR_Path ZR_GetApplicationPath() {
    CZR_Path path;
    CFBundleRef bundle = CFBundleGetMainBundle();
    if (!bundle) {
        return path;
    }
    // The bundle folder itself, any symbolic link on the way resolved.
    std::string folder = bundle->folder();
    // A folder that realpath cannot resolve is kept as the bundle reports it.
    if (char* real = realpath(folder.c_str(), nullptr)) {
        folder = real;
        std::free(real);
    }
    // The folder form adds a trailing "/"; a name that does not convert leaves the path empty.
    assignFileSystemPath(path, folder, true);
    return path;
}

void ZR_GetApplicationPath(CZR_Path& out) {
    out = ZR_GetApplicationPath();
}

CZR_Path ZR_GetApplicationFolder() {
    const CZR_Path app = ZR_GetApplicationPath();
    return CZR_Path(ZR_PathGetParent(app, false).c_str());
}

void CZR_Path::AssignFSRef(const FSRef* ref) {
    Boolean isAlias = false;
    Boolean isFolder = false;
    // The error from the alias test is recorded even when the path is then assigned.
    g_lastFileError = FSIsAliasFile(ref, &isAlias, &isFolder);
    const std::string posix = ref ? ZR_FSRefGetPOSIXPath(ref) : std::string();
    if (!posix.empty()) {
        // An alias gets the file form even when it reaches a folder; an empty POSIX path leaves
        // the text as it was.
        assignFileSystemPath(*this, posix, isFolder && !isAlias);
    }
}

void CZR_Path::AssignFSSpec(const FSSpec* spec) {
    // Cleared first, so a null spec or a failed conversion leaves an empty path.
    text.clear();
    if (!spec) {
        return;
    }
    FSRef ref;
    if (FSpMakeFSRef(spec, &ref) == noErr) {
        AssignFSRef(&ref);
        return;
    }
    // An item that does not exist yet: its path from the folder and the name.
    const std::string posix = ZR_FSSpecGetPOSIXPath(spec);
    if (!posix.empty()) {
        assignFileSystemPath(*this, posix, false);
    }
}

bool ZR_PathCombineFSRef(CZR_Path& out, const char* name, const FSRef* folder) {
    const CZR_Path folderPath(folder);
    return ZR_PathCombine(out, name, folderPath);
}

bool ZR_PathGetFSRef(const CZR_Path& path, FSRef* out) {
    if (!out) {
        return false;
    }
    std::memset(out, 0, sizeof(*out));
    const std::string posix = zr::fileSystemPath(path);
    if (posix.empty()) {
        return false;
    }
    // An item that does not exist yet gives true with its parent folder's FSRef; out is zeroed
    // whenever false is returned.
    if (FSPathMakeRef(posix.c_str(), out, nullptr) == noErr) {
        return true;
    }
    std::memset(out, 0, sizeof(*out));
    const size_t slash = posix.rfind('/');
    // A file directly under the root has "/" as its parent.
    const std::string parent = slash == 0 ? "/" : posix.substr(0, slash);
    if (FSPathMakeRef(parent.c_str(), out, nullptr) == noErr) {
        return true;
    }
    std::memset(out, 0, sizeof(*out));
    return false;
}

bool ZR_PathGetParentFSRef(const CZR_Path& path, FSRef* out) {
    const CZR_Path parent(ZR_PathGetParent(path, false).c_str());
    return ZR_PathGetFSRef(parent, out);
}

FSRef* ZR_GetMainBundleFSRef(FSRef* out) {
    CFBundleRef bundle = CFBundleGetMainBundle();
    if (!bundle || !out) {
        // out comes back unchanged when the lookup fails, so callers pass a zeroed FSRef and test
        // it, as ZR_GetApplicationFSRef does.
        return out;
    }
    FSRef ref;
    if (FSPathMakeRef(bundle->folder().c_str(), &ref, nullptr) == noErr) {
        *out = ref;
    }
    return out;
}

bool ZR_GetApplicationFSRef(FSRef* out, bool bundle) {
    if (!out) {
        return false;
    }
    // Without the bundle flag, the executable's own path is looked up on every call.
    if (!bundle) {
        const std::string executable = zr::cf::executablePath();
        FSRef ref;
        if (executable.empty() || FSPathMakeRef(executable.c_str(), &ref, nullptr) != noErr) {
            return false;
        }
        *out = ref;
        return true;
    }
    if (!g_applicationSpecCached) {
        FSRef ref{};
        if (ZR_FSRefIsNull(ZR_GetMainBundleFSRef(&ref))) {
            return false;
        }
        FSSpec spec;
        if (!ZR_FSRefGetFSSpec(&ref, &spec)) {
            return false;
        }
        g_applicationSpec = spec;
        g_applicationSpecCached = true;
    }
    // The cached spec is turned into a fresh FSRef on each call.
    return FSpMakeFSRef(&g_applicationSpec, out) == noErr;
}

bool ZR_GetApplicationFolderFSRef(FSRef* out) {
    FSRef bundle;
    return ZR_GetApplicationFSRef(&bundle, true) && ZR_FSRefGetParent(&bundle, out);
}

bool ZR_FSRefGetFSSpec(const FSRef* ref, FSSpec* spec) {
    return spec && FSGetCatalogInfo(ref, kFSCatInfoNone, nullptr, nullptr, spec, nullptr) == noErr;
}

bool ZR_FSRefGetParent(const FSRef* ref, FSRef* parent) {
    if (!parent) {
        return false;
    }
    FSCatalogInfo info{};
    if (FSGetCatalogInfo(ref, kFSCatInfoNodeID, &info, nullptr, nullptr, parent) != noErr) {
        return false;
    }
    // For the root folder the parent is zeroed, yet the call still reports success.
    if (info.nodeID == static_cast<UInt32>(fsRtDirID)) {
        std::memset(parent, 0, sizeof(*parent));
    }
    return true;
}

FSRef ZR_FSRefResolveAlias(const FSRef* ref) {
    FSRef copy{};
    if (!ref) {
        return copy;
    }
    copy = *ref;
    Boolean isAlias = false;
    Boolean isFolder = false;
    // Items that are neither alias nor folder come back unchanged, as they do after a failed test
    // or a failed resolve.
    if (FSIsAliasFile(ref, &isAlias, &isFolder) != noErr || (!isAlias && !isFolder)) {
        return copy;
    }
    FSRef resolved = copy;
    Boolean targetIsFolder = false;
    Boolean wasAliased = false;
    if (FSResolveAliasFile(&resolved, true, &targetIsFolder, &wasAliased) == noErr) {
        return resolved;
    }
    return copy;
}

int ZR_FSSpecGetFullPath(const FSSpec* spec, char* buffer, int size) {
    // Returns the text's length without the NUL, or 0 on any failure.
    if (!spec || !buffer || size <= 0) {
        return 0;
    }
    FSSpec item = *spec;
    // An empty name makes the spec name its folder itself.
    if (item.name[0] == 0) {
        const unsigned char empty[1] = {0};
        const OSErr err = FSMakeFSSpec(item.vRefNum, item.parID, empty, &item);
        if (err != noErr) {
            return 0;
        }
    }
    std::string posix =
        item.parID == fsRtParID || item.parID == 0 ? "/" : ZR_FSSpecGetPOSIXPath(&item);
    if (posix.empty()) {
        return 0;
    }
    // The leaf may be missing; its folder must exist and every other error counts.
    struct stat st {};
    bool isFolder = false;
    // lstat does not follow a final link, so a link to a folder is not taken as a folder.
    if (lstat(posix.c_str(), &st) == 0) {
        isFolder = S_ISDIR(st.st_mode);
    } else if (errno != ENOENT) {
        return 0;
    }
    const size_t slash = posix.rfind('/');
    const std::string parent = slash == 0 ? "/" : posix.substr(0, slash);
    struct stat parentStat {};
    if (stat(parent.c_str(), &parentStat) != 0 || !S_ISDIR(parentStat.st_mode)) {
        return 0;
    }
    std::string text;
    if (!fromFileSystemBytes(zr::cf::hfsPathFromPOSIX(posix), text) || text.empty()) {
        return 0;
    }
    // A folder's text ends in ":".
    if (isFolder && !endsWith(text, ':')) {
        text.push_back(':');
    }
    // The buffer must hold the NUL too, so a 10-character text needs a size of 11 or more.
    if (text.size() + 1 > static_cast<size_t>(size)) {
        return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}
