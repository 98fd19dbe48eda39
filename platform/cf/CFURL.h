#pragma once

// URL values. File URLs hold a POSIX path (UTF-8, relative or absolute) and whether they name
// a folder; they convert to and from POSIX, HFS ("Volume:folder:name") and Windows path texts.

#include "platform/cf/CFString.h"

#include <string>

enum CFURLPathStyle : CFIndex {
    kCFURLPOSIXPathStyle = 0,
    kCFURLHFSPathStyle = 1,
    kCFURLWindowsPathStyle = 2,
};

namespace zr::cf {

class URL final : public Object {
public:
    // A file URL; `path` is a POSIX path that ends in "/" exactly when it names a folder.
    explicit URL(std::string path);
    // Any other URL, kept as its text.
    URL(std::u16string text, std::string scheme);

    bool isFile() const { return isFile_; }
    const std::string& path() const { return path_; }
    bool isDirectory() const;
    CFStringRef string() const { return string_.get(); }
    const std::string& scheme() const { return scheme_; }

private:
    bool isFile_;
    std::string path_;
    std::string scheme_;
    StringHolder string_;
};

// The name of the volume mounted at "/" in HFS path texts ("Root" unless set, the name the
// file layer gives the root folder).
const std::string& rootVolumeName();
void setRootVolumeName(const std::string& name);
// The volume holding an absolute POSIX path: its name and mount point ("/" for the root).
void volumeForPath(const std::string& path, std::string& name, std::string& mountPoint);
// The mount point of a named volume; names of unmounted volumes map under "/Volumes/".
std::string mountPointForVolume(const std::string& name);

// The path operations of file URLs on POSIX path bytes, whatever characters they hold; a folder
// path ends in "/". The last name ("/" for the root), the parent folder ("./" for a lone
// relative name), and the path without the last name's extension.
std::string lastPathComponent(const std::string& path);
std::string pathDeletingLastComponent(const std::string& path);
std::string pathDeletingExtension(const std::string& path);
std::string pathWithoutTrailingSlashes(const std::string& path);
// HFS texts ("Volume:folder:name") to POSIX paths and back, and POSIX paths to Windows texts,
// on bytes; "" for "".
std::string posixPathFromHFS(const std::string& hfs, bool isDirectory);
std::string hfsPathFromPOSIX(const std::string& path);
std::string windowsPathFromPOSIX(const std::string& path);

} // namespace zr::cf

using CFURLRef = const zr::cf::URL*;

namespace zr::cf {
// The one holder of a URL reference.
using URLHolder = Holder<CFURLRef>;
} // namespace zr::cf

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef alloc, CFStringRef path, CFURLPathStyle style,
                                       bool isDirectory);
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef alloc, const uint8_t* buffer,
                                                 CFIndex length, bool isDirectory);
// Parses an absolute URL text ("file:///a/b", "http://host/x"); `base` must be null.
CFURLRef CFURLCreateWithString(CFAllocatorRef alloc, CFStringRef text, CFURLRef base);

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle style);
// The path as NUL-terminated UTF-8 bytes; false when it does not fit.
bool CFURLGetFileSystemRepresentation(CFURLRef url, bool resolveAgainstBase, uint8_t* buffer,
                                      CFIndex maxLength);
// The URL's text; not retained for the caller.
CFStringRef CFURLGetString(CFURLRef url);
CFStringRef CFURLCopyScheme(CFURLRef url);
bool CFURLHasDirectoryPath(CFURLRef url);
CFStringRef CFURLCopyLastPathComponent(CFURLRef url);
CFStringRef CFURLCopyPathExtension(CFURLRef url);
CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef alloc, CFURLRef url);
CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef alloc, CFURLRef url);
CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef alloc, CFURLRef url,
                                               CFStringRef component, bool isDirectory);
