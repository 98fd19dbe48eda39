#pragma once

// The path model: one text holding a POSIX path in the encoding of NUL-terminated strings (a
// folder path ends in "/"), or an HFS path ("Volume:folder:name": holds ":", no "/", no
// "://"). A non-empty text that starts with neither "/" nor "\" is relative and is taken from
// the application bundle's own folder, not from the current directory.

#include "platform/cf/CFURL.h"
#include "platform/files/FileManager.h"

#include <string>

class CZR_Path {
public:
    CZR_Path() = default;
    // Null gives the empty path.
    CZR_Path(const char* s) { Assign(s); }
    CZR_Path(const std::string& s) { Assign(s.c_str()); }
    CZR_Path(const CZR_Path& other) = default;
    CZR_Path& operator=(const CZR_Path& other) = default;
    // Takes the string over and releases it.
    explicit CZR_Path(CFStringRef s) { AssignCFString(s); }
    // The URL stays the caller's.
    explicit CZR_Path(CFURLRef url) { AssignURL(url); }
    explicit CZR_Path(const FSRef* ref) { AssignFSRef(ref); }
    explicit CZR_Path(const FSSpec* spec) { AssignFSSpec(spec); }

    // Null empties the path; the path may be assigned from its own text.
    void Assign(const char* s);
    // The text of `s` in the string encoding (empty when it does not convert); releases `s`.
    void AssignCFString(CFStringRef s);
    // The URL's POSIX path, with a trailing "/" for a folder URL; a null URL changes nothing.
    void AssignURL(CFURLRef url);
    // The path of the item itself (an alias file gives its own path); the last file error
    // becomes the result of the alias test.
    void AssignFSRef(const FSRef* ref);
    // Also for a specification of an item that does not exist yet; a zero record gives "".
    void AssignFSSpec(const FSSpec* spec);

    bool IsEmpty() const { return text.empty(); }
    const char* c_str() const { return text.c_str(); }
    operator std::string() const { return text; }

    std::string text;
};

// Path styles of the URL layer: 0 POSIX, 1 HFS, 2 Windows.
int ZR_PathGetStyle(const CZR_Path& path);
void ZR_PathEnsureTrailingSlash(CZR_Path& path);
void ZR_PathRemoveTrailingSeparator(CZR_Path& path);
bool ZR_PathIsRelative(const CZR_Path& path);
std::string ZR_PathToPosixSeparators(const char* text);
std::string ZR_PathToHFSSeparators(const char* text);
std::string ZR_PathToWindowsSeparators(const char* text);

bool ZR_PathCombine(CZR_Path& out, const char* name, const CZR_Path& folder);
bool ZR_PathCombineAbsolute(CZR_Path& out, const char* name, const CZR_Path& folder);
bool ZR_PathCombineFSRef(CZR_Path& out, const char* name, const FSRef* folder);
// A relative path (an HFS text included) follows the application path; `style` other than 0
// converts the result into that style.
std::string ZR_PathGetAbsolute(const CZR_Path& path, int style);
void ZR_PathGetAbsolute(CZR_Path& out, const CZR_Path& path, int style);
void ZR_PathMakeAbsolute(CZR_Path& out, const CZR_Path& in);
// Absolute forms compared ignoring case.
bool ZR_PathsEqual(const CZR_Path& a, const CZR_Path& b);
bool ZR_PathsDiffer(const CZR_Path& a, const CZR_Path& b);
// `relative` taken from the folder of `base` (`base` itself when it is a folder or ends in "/").
std::string ZR_PathResolve(const CZR_Path& relative, const CZR_Path& base);
std::string ZR_PathFromRelative(const CZR_Path& relative, const CZR_Path& base);
// "./x", "../x" or "." forms that ZR_PathResolve turns back into `target`.
std::string ZR_PathGetRelative(const CZR_Path& base, const CZR_Path& target);
std::string ZR_PathMakeRelative(const CZR_Path& base, const CZR_Path& target);
std::string ZR_PathRelativeTo(const CZR_Path& target, const CZR_Path& base);

// New URL in the path's own style; the caller releases it; null when it cannot be made.
CFURLRef ZR_PathCopyURL(const CZR_Path& path);
CFURLRef ZR_PathCopyFileURL(const CZR_Path& path);
std::string ZR_PathGetLastComponent(const CZR_Path& path);
// The parent in the path's style ("/a/b/c.txt" gives "/a/b"; "/a/b/" gives "/a").
std::string ZR_PathGetParent(const CZR_Path& path, bool trailingSlash);
void ZR_PathGetParent(CZR_Path& out, const CZR_Path& path, bool trailingSlash);
std::string ZR_PathGetFileName(const CZR_Path& path, bool withoutExtension);
// The text after the last "." of the file name ("" when none).
std::string ZR_PathGetExtension(const CZR_Path& path, bool withDot);
void ZR_PathGetExtension(std::string& out, const CZR_Path& path, bool withDot);
// The same on the last component of the path's URL.
std::string ZR_PathGetComponentExtension(const CZR_Path& path, bool withDot);
// Removes the extension and appends `suffix` (which carries its own dot).
void ZR_PathReplaceExtension(CZR_Path& path, const char* suffix);
void ZR_PathChangeExtension(CZR_Path& path, const char* suffix);
void ZR_PathReplaceFileName(CZR_Path& path, const char* name);
// `out` = the absolute parent; true when that folder exists.
bool ZR_PathGetParentFolder(const CZR_Path& path, CZR_Path& out);

// True when the path names an existing file or folder (relative paths from the application).
bool ZR_FileExists(const CZR_Path& path);
bool ZR_PathExists(const CZR_Path& path);
// True only when the path names an existing folder.
bool ZR_FolderExists(const CZR_Path& path);
// True when the text ends in its style's separator.
bool ZR_PathIsFolderForm(const CZR_Path& path);
// True when the item exists and is a folder; the last file error holds the lookup's result.
bool ZR_PathIsFolder(const CZR_Path& path);

// The item's reference, or for a missing item its parent folder's (callers that must tell them
// apart test ZR_FileExists first); false, and a zero reference, when neither exists.
bool ZR_PathGetFSRef(const CZR_Path& path, FSRef* out);
bool ZR_PathGetParentFSRef(const CZR_Path& path, FSRef* out);

// The last error of the file layer (an OSErr); set by the folder test and the file operations.
int ZR_GetLastFileError();
void ZR_SetLastFileError(int error);

// The application bundle folder itself (the ".app" folder), ending in "/"; empty without one.
CZR_Path ZR_GetApplicationPath();
void ZR_GetApplicationPath(CZR_Path& out);
// The folder that holds the bundle, without a trailing "/".
CZR_Path ZR_GetApplicationFolder();
// The bundle's reference into `out`, left alone without a bundle; returns `out`.
FSRef* ZR_GetMainBundleFSRef(FSRef* out);
// The bundle's reference (`bundle` set; remembered after the first success) or the running
// executable's.
bool ZR_GetApplicationFSRef(FSRef* out, bool bundle);
bool ZR_GetApplicationFolderFSRef(FSRef* out);

bool ZR_FSRefGetFSSpec(const FSRef* ref, FSSpec* spec);
// A volume's root folder gives true and a zero parent.
bool ZR_FSRefGetParent(const FSRef* ref, FSRef* parent);
// Links (and chains of them) resolved to their target; the reference unchanged otherwise or
// when the target is missing.
FSRef ZR_FSRefResolveAlias(const FSRef* ref);
// "Volume:folder:name" (folders end in ":") into `buffer`; the length written, 0 on any error
// or when the text and its terminator do not fit in `size` bytes. A missing leaf is allowed.
int ZR_FSSpecGetFullPath(const FSSpec* spec, char* buffer, int size);

namespace zr {
// The absolute file-system path (UTF-8 bytes, no trailing "/") of the item a path names: HFS
// texts through their volume, relative texts from the application path; empty when it cannot
// be made (no bundle for a relative path, or a text the string encoding cannot convert).
std::string fileSystemPath(const CZR_Path& path);
// A text in the string encoding as file-system bytes: with UTF-8 the bytes as they are, so every
// Linux name passes; another encoding converts strictly. False when a character does not convert.
bool fileSystemBytes(const std::string& text, std::string& out);
} // namespace zr
