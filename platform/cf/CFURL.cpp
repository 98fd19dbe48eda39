/*
 * Builds and queries URL objects: a file URL keeps a POSIX path whose trailing slash marks a
 * folder, and any other URL keeps only its text and lowercased scheme. The CF-style functions at
 * the bottom turn POSIX, HFS or Windows path texts into that POSIX form, through hfsToPosix or
 * windowsToPosix, and hand it to makeFileURL. The copy functions turn it back with posixToHfs or
 * posixToWindows. HFS conversion maps a volume name to a mount point and back. It rereads
 * /proc/self/mountinfo on each lookup, names the root volume with a shared, settable string and
 * places unknown volumes under /Volumes.
 */
#include "platform/cf/CFURL.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

bool endsWith(const std::string& s, char c) {
    return !s.empty() && s.back() == c;
}

// Drops trailing slashes but keeps a lone leading one, so "/a//" becomes "/a" and "///" becomes
// "/". The folder mark is lost, so callers that need it must test before calling.
std::string stripTrailingSlashes(const std::string& path) {
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') {
        --end;
    }
    return path.substr(0, end);
}

// With keepEmpty, each separator closes a part even when it is empty, so "a::b" gives "a", "",
// "b"; without it empty parts vanish. A trailing empty part is dropped either way: "a:" gives only
// "a".
std::vector<std::string> split(const std::string& text, char separator, bool keepEmpty) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (c == separator) {
            if (keepEmpty || !current.empty()) {
                parts.push_back(current);
            }
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) {
        parts.push_back(current);
    }
    return parts;
}

std::string replaceAll(std::string text, char from, char to) {
    for (char& c : text) {
        if (c == from) {
            c = to;
        }
    }
    return text;
}

// Bytes other than ASCII letters, digits and the listed marks become %XX in uppercase hex, so a
// space (0x20), with high nibble 2 and low nibble 0, gives "%20". Each byte of a multi-byte UTF-8
// character is encoded on its own.
std::string percentEncode(const std::string& path) {
    static const char* kKeep = "-._~/!$&'()*+,;=:@";
    std::string out;
    for (char c : path) {
        const auto b = static_cast<unsigned char>(c);
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // The NUL test is needed because strchr also matches the terminator of kKeep, which would
        // let a NUL byte through unencoded.
        if (alnum || (c != '\0' && std::strchr(kKeep, c))) {
            out.push_back(c);
        } else {
            static const char* kHex = "0123456789ABCDEF";
            out.push_back('%');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Fails on a '%' that is not followed by two hex digits, such as "%4" or "%G1"; "%41" yields "A".
// The decoded bytes are not checked here, and the caller checks them for NUL and UTF-8.
bool percentDecode(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digit positions, i + 1 and i + 2, must lie inside the text.
        if (i + 2 >= text.size()) {
            return false;
        }
        const int hi = hexValue(text[i + 1]);
        const int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return true;
}

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// Mount points of removable and extra volumes, each named by its last path component.
std::vector<std::string> volumeMounts() {
    // If mountinfo cannot be opened the loop never runs and the list is empty, so only the root
    // and /Volumes fallbacks apply.
    std::vector<std::string> mounts;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string skip, mountPoint;
        // The fifth whitespace-separated field of a mountinfo line is the mount point.
        fields >> skip >> skip >> skip >> skip >> mountPoint;
        std::string decoded;
        for (size_t i = 0; i < mountPoint.size(); ++i) {
            // Mountinfo writes some bytes of a mount point as a backslash and three octal digits;
            // each such group becomes one byte again.
            if (mountPoint[i] == '\\' && i + 3 < mountPoint.size() && isOctal(mountPoint[i + 1]) &&
                isOctal(mountPoint[i + 2]) && isOctal(mountPoint[i + 3])) {
                decoded.push_back(static_cast<char>((mountPoint[i + 1] - '0') * 64 +
                                                    (mountPoint[i + 2] - '0') * 8 +
                                                    (mountPoint[i + 3] - '0')));
                i += 3;
            } else {
                decoded.push_back(mountPoint[i]);
            }
        }
        for (const char* prefix : {"/media/", "/run/media/", "/mnt/"}) {
            // Only mounts strictly below these prefixes count; the size test skips the prefix
            // folder itself, such as "/mnt/".
            if (decoded.rfind(prefix, 0) == 0 && decoded.size() > std::strlen(prefix)) {
                mounts.push_back(decoded);
                break;
            }
        }
    }
    return mounts;
}

// "/" and "///" give "/", "a/b/" gives "b", and a name without slashes comes back whole.
std::string lastComponentOf(const std::string& path) {
    const std::string trimmed = stripTrailingSlashes(path);
    if (trimmed == "/") {
        return trimmed;
    }
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Compares whole components: "/media/x/a" is under "/media/x" but "/media/xy" is not.
bool isUnder(const std::string& path, const std::string& folder) {
    return path.rfind(folder, 0) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

// Inserts a slash only when needed, so a base of "/" plus "a" gives "/a", and an empty base yields
// a relative path.
std::string joinPosix(const std::string& base, const std::vector<std::string>& names) {
    std::string out = base;
    for (const auto& name : names) {
        if (!out.empty() && !endsWith(out, '/')) {
            out.push_back('/');
        }
        out += name;
    }
    return out;
}

// Expects a non-empty text, which its callers ensure. A leading colon, or no colon at all, means a
// relative path: ":a::b" gives "a/../b", because an empty name means the parent folder, and ":"
// gives "./". Otherwise the first name is a volume, so "Disk:a:b" becomes that volume's mount
// point plus "/a/b".
bool hfsToPosix(const std::string& hfs, bool isDirectory, std::string& out) {
    // A trailing colon marks a folder even when isDirectory is false.
    const bool folder = isDirectory || endsWith(hfs, ':');
    std::vector<std::string> names;
    std::string base;
    if (hfs.front() == ':' || hfs.find(':') == std::string::npos) {
        const std::string body = hfs.front() == ':' ? hfs.substr(1) : hfs;
        for (const auto& part : split(body, ':', true)) {
            // In HFS ':' separates names and a slash belongs to a name, so slashes in a name
            // become colons in the POSIX name.
            names.push_back(part.empty() ? ".." : replaceAll(part, '/', ':'));
        }
        if (names.empty()) {
            names.push_back(".");
        }
    } else {
        const size_t colon = hfs.find(':');
        base = zr::cf::mountPointForVolume(hfs.substr(0, colon));
        // After a volume name, empty names are dropped rather than read as parents.
        for (const auto& part : split(hfs.substr(colon + 1), ':', false)) {
            names.push_back(replaceAll(part, '/', ':'));
        }
    }
    out = joinPosix(base, names);
    // A bare volume such as "Disk:" keeps just its mount point, which then gets the folder slash,
    // giving "/Volumes/Disk/" for an unmounted volume.
    if (!base.empty() && names.empty()) {
        out = base;
    }
    if (folder && !endsWith(out, '/')) {
        out.push_back('/');
    }
    return true;
}

// Expects a non-empty path. An absolute path starts with its volume's name, followed by what lies
// past the mount point: "/Volumes/Disk/a/b" gives "Disk:a:b", and with the default root name "/a"
// gives "Root:a". A relative path starts with ':', "." names are dropped and ".." becomes an empty
// name, so "a/../b" gives ":a::b".
std::string posixToHfs(const std::string& path) {
    const std::string trimmed = stripTrailingSlashes(path);
    std::vector<std::string> names;
    std::string out;
    std::string rest = trimmed;
    if (trimmed.front() == '/') {
        std::string name, mount;
        zr::cf::volumeForPath(trimmed, name, mount);
        // For the root the whole path is kept, and split drops its leading slash; for a mount such
        // as "/media/x", the path "/media/x/a" leaves "/a".
        rest = mount == "/" ? trimmed : trimmed.substr(mount.size());
        out = name;
    }
    for (const auto& part : split(rest, '/', false)) {
        if (part == ".") {
            continue;
        }
        names.push_back(part == ".." ? std::string() : replaceAll(part, ':', '/'));
    }
    out.push_back(':');
    for (size_t i = 0; i < names.size(); ++i) {
        out += names[i];
        if (i + 1 < names.size()) {
            out.push_back(':');
        }
    }
    return out;
}

// A drive start is a letter and a colon, followed by the end of the text, a slash or a backslash.
// "C:" and "C:\x" match; "CD:" and "C:x" do not.
bool isDriveStart(const std::string& s, size_t at) {
    return s.size() >= at + 2 && std::isalpha(static_cast<unsigned char>(s[at])) &&
           s[at + 1] == ':' && (s.size() == at + 2 || s[at + 2] == '/' || s[at + 2] == '\\');
}

// "C:\dir\f" becomes "/C:/dir/f". The added slash makes a drive path absolute in POSIX terms, and
// posixToWindows removes it again.
std::string windowsToPosix(const std::string& text, bool isDirectory) {
    std::string out = replaceAll(text, '\\', '/');
    if (isDriveStart(out, 0)) {
        out.insert(out.begin(), '/');
    }
    if (isDirectory && !endsWith(out, '/')) {
        out.push_back('/');
    }
    return out;
}

// Expects a non-empty path. "/C:/dir/" becomes "C:\dir", while other paths keep their leading
// slash as a backslash.
std::string posixToWindows(const std::string& path) {
    std::string trimmed = stripTrailingSlashes(path);
    if (trimmed.front() == '/' && isDriveStart(trimmed, 1)) {
        trimmed.erase(trimmed.begin());
    }
    return replaceAll(trimmed, '/', '\\');
}

CFURLRef makeFileURL(std::string path) {
    return new zr::cf::URL(std::move(path));
}

CFStringRef utf8String(const std::string& text) {
    return zr::cf::createFromUtf8(text);
}

// Shared by rootVolumeName, setRootVolumeName, volumeForPath and mountPointForVolume. An HFS text
// whose first name equals this string maps to "/".
std::string g_rootVolumeName = "Root";

} // namespace

namespace zr::cf {

URL::URL(std::string path) : isFile_(true), path_(std::move(path)), scheme_("file") {
    const std::string encoded = percentEncode(path_);
    string_.reset(createFromUtf8(path_.front() == '/' ? "file://" + encoded : encoded));
}

URL::URL(std::u16string text, std::string scheme)
    : isFile_(false), scheme_(std::move(scheme)), string_(createString(std::move(text))) {}

// Folder-ness lives only in the trailing slash of the stored path.
bool URL::isDirectory() const {
    return endsWith(path_, '/');
}

std::string lastPathComponent(const std::string& path) {
    return lastComponentOf(path);
}

// Removes the last name: "/a/b/" gives "/a/", "/a" gives "/", "b" gives "./" and "." gives "../".
// A last name of ".." cannot be removed as text, so another ".." is appended instead: "a/.." gives
// "a/../../".
std::string pathDeletingLastComponent(const std::string& path) {
    const std::string trimmed = stripTrailingSlashes(path);
    if (trimmed == "/") {
        return "/";
    }
    const std::string last = lastComponentOf(trimmed);
    if (last == "..") {
        return trimmed + "/../";
    }
    const size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos) {
        return last == "." ? "../" : "./";
    }
    return trimmed.substr(0, slash + 1);
}

// The dot must come after the first character of the last name and before its end, so ".profile"
// and "a." stay as they are. "x.app/" gives "x/", keeping the folder slash, and "a.tar.gz" loses
// only ".gz".
std::string pathDeletingExtension(const std::string& path) {
    const bool folder = endsWith(path, '/') && path != "/";
    const std::string trimmed = stripTrailingSlashes(path);
    const size_t slash = trimmed.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = trimmed.rfind('.');
    std::string out = trimmed;
    if (dot != std::string::npos && dot > nameStart && dot + 1 < trimmed.size()) {
        out = trimmed.substr(0, dot);
    }
    if (folder) {
        out.push_back('/');
    }
    return out;
}

// An empty text stays empty because hfsToPosix reads its first character.
std::string posixPathFromHFS(const std::string& hfs, bool isDirectory) {
    std::string posix;
    if (!hfs.empty()) {
        hfsToPosix(hfs, isDirectory, posix);
    }
    return posix;
}

// An empty path maps to an empty text because the converters read the first character.
std::string hfsPathFromPOSIX(const std::string& path) {
    return path.empty() ? std::string() : posixToHfs(path);
}

std::string windowsPathFromPOSIX(const std::string& path) {
    return path.empty() ? std::string() : posixToWindows(path);
}

std::string pathWithoutTrailingSlashes(const std::string& path) {
    return stripTrailingSlashes(path);
}

const std::string& rootVolumeName() {
    return g_rootVolumeName;
}

void setRootVolumeName(const std::string& name) {
    g_rootVolumeName = name;
}

// Starts from the root volume, and then the longest mount point that holds the path wins, so
// "/media/u/x/a" prefers "/media/u/x" over "/media/u". Only when no mount matched does a path
// whose first name is "Volumes" take its second name as the volume: "/Volumes/Disk/a" gives "Disk"
// at "/Volumes/Disk".
void volumeForPath(const std::string& path, std::string& name, std::string& mountPoint) {
    name = g_rootVolumeName;
    mountPoint = "/";
    for (const auto& mount : volumeMounts()) {
        if (isUnder(path, mount) && mount.size() > mountPoint.size()) {
            mountPoint = mount;
            name = lastComponentOf(mount);
        }
    }
    const auto parts = split(path, '/', false);
    if (mountPoint == "/" && parts.size() >= 2 && parts[0] == "Volumes") {
        name = parts[1];
        mountPoint = "/Volumes/" + parts[1];
    }
}

// Undoes volumeForPath: the root name gives "/", and otherwise the first mount whose last name
// matches is used. Failing both, the result is "/Volumes/" plus the name with slashes turned into
// colons, the same swap hfsToPosix makes for other names.
std::string mountPointForVolume(const std::string& name) {
    if (name == g_rootVolumeName) {
        return "/";
    }
    for (const auto& mount : volumeMounts()) {
        if (lastComponentOf(mount) == name) {
            return mount;
        }
    }
    return "/Volumes/" + replaceAll(name, '/', ':');
}

} // namespace zr::cf

// Rejects a null, unconvertible or empty text, and any text with a NUL byte, which a path cannot
// hold. A POSIX text ending in "/" stays a folder even when isDirectory is false, and an unknown
// style gives null.
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef path, CFURLPathStyle style,
                                       bool isDirectory) {
    std::string text;
    if (!path || !zr::cf::toUtf8(path, text) || text.empty() || text.find('\0') != text.npos) {
        return nullptr;
    }
    std::string posix;
    switch (style) {
    case kCFURLPOSIXPathStyle:
        posix = text;
        if (isDirectory && !endsWith(posix, '/')) {
            posix.push_back('/');
        }
        break;
    case kCFURLHFSPathStyle:
        hfsToPosix(text, isDirectory, posix);
        break;
    case kCFURLWindowsPathStyle:
        posix = windowsToPosix(text, isDirectory);
        break;
    default:
        return nullptr;
    }
    return makeFileURL(std::move(posix));
}

// The bytes are read as UTF-8 and go through the POSIX branch above, which also rejects NUL bytes
// inside them. The temporary string is released once the URL exists.
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef alloc, const uint8_t* buffer,
                                                 CFIndex length, bool isDirectory) {
    if (!buffer || length <= 0) {
        return nullptr;
    }
    const std::string text(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
    CFStringRef path = utf8String(text);
    CFURLRef url = CFURLCreateWithFileSystemPath(alloc, path, kCFURLPOSIXPathStyle, isDirectory);
    CFRelease(path);
    return url;
}

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef text, CFURLRef base) {
    std::string utf8;
    if (!text || base || !zr::cf::toUtf8(text, utf8)) {
        return nullptr;
    }
    const size_t colon = utf8.find(':');
    if (colon == std::string::npos || colon == 0) {
        return nullptr;
    }
    std::string scheme = utf8.substr(0, colon);
    for (char& c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return nullptr;
        }
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (scheme != "file") {
        return new zr::cf::URL(std::u16string(zr::cf::unitsOf(text)), scheme);
    }
    std::string rest = utf8.substr(colon + 1);
    if (rest.rfind("//", 0) == 0) {
        const size_t slash = rest.find('/', 2);
        // The host is the text between "//" and the next slash, or everything after "//" when
        // there is no further slash.
        const std::string host = rest.substr(2, slash == std::string::npos ? slash : slash - 2);
        if (!host.empty() && host != "localhost") {
            return nullptr;
        }
        rest = slash == std::string::npos ? "/" : rest.substr(slash);
    }
    std::string path;
    if (rest.empty() || rest.front() != '/' || !percentDecode(rest, path) ||
        path.find('\0') != std::string::npos) {
        return nullptr;
    }
    // The decoded bytes must form valid UTF-8; the converted text itself is discarded.
    std::u16string check;
    if (!zr::cf::utf8ToUtf16(path, check)) {
        return nullptr;
    }
    return makeFileURL(std::move(path));
}

// Every style strips trailing slashes, so the folder mark is lost, while "/" stays "/".
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle style) {
    if (!url || !url->isFile()) {
        return nullptr;
    }
    switch (style) {
    case kCFURLPOSIXPathStyle:
        return utf8String(stripTrailingSlashes(url->path()));
    case kCFURLHFSPathStyle:
        return utf8String(posixToHfs(url->path()));
    case kCFURLWindowsPathStyle:
        return utf8String(posixToWindows(url->path()));
    }
    return nullptr;
}

// The buffer must hold the path plus its NUL: "/a/" is stored as "/a", which needs 3 bytes.
bool CFURLGetFileSystemRepresentation(CFURLRef url, bool, uint8_t* buffer, CFIndex maxLength) {
    if (!url || !url->isFile() || !buffer || maxLength <= 0) {
        return false;
    }
    const std::string path = stripTrailingSlashes(url->path());
    if (path.size() + 1 > static_cast<size_t>(maxLength)) {
        return false;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

CFStringRef CFURLGetString(CFURLRef url) {
    return url ? url->string() : nullptr;
}

CFStringRef CFURLCopyScheme(CFURLRef url) {
    // A relative file URL has no scheme in its text, so none is returned.
    if (!url || (url->isFile() && url->path().front() != '/')) {
        return nullptr;
    }
    return utf8String(url->scheme());
}

bool CFURLHasDirectoryPath(CFURLRef url) {
    return url && url->isFile() && url->isDirectory();
}

CFStringRef CFURLCopyLastPathComponent(CFURLRef url) {
    if (!url || !url->isFile()) {
        return nullptr;
    }
    return utf8String(lastComponentOf(url->path()));
}

// ".profile" and "a." have no extension, and "x.app/" gives "app".
CFStringRef CFURLCopyPathExtension(CFURLRef url) {
    if (!url || !url->isFile()) {
        return nullptr;
    }
    const std::string name = lastComponentOf(url->path());
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
        return nullptr;
    }
    return utf8String(name.substr(dot + 1));
}

CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef url) {
    if (!url || !url->isFile()) {
        return nullptr;
    }
    return makeFileURL(zr::cf::pathDeletingLastComponent(url->path()));
}

CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef, CFURLRef url) {
    if (!url || !url->isFile()) {
        return nullptr;
    }
    return makeFileURL(zr::cf::pathDeletingExtension(url->path()));
}

// A slash goes before the component unless the path already ends in one. The component is appended
// unchanged, so any slashes in it add levels.
CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url, CFStringRef component,
                                               bool isDirectory) {
    std::string name;
    if (!url || !url->isFile() || !component || !zr::cf::toUtf8(component, name)) {
        return nullptr;
    }
    std::string path = url->path();
    if (!endsWith(path, '/')) {
        path.push_back('/');
    }
    path += name;
    if (isDirectory && !endsWith(path, '/')) {
        path.push_back('/');
    }
    return makeFileURL(std::move(path));
}
