#pragma once

// Routines on file references and specifications below the path operations: Finder
// information, locking and hiding, deleting, moving and renaming, creating files with a type
// and creator and folders, locations and folder sizes, alias paths, streams and names.
// Every routine answers false (or 0, or null) on failure.

#include "foundation/ZR_Path.h"
#include "platform/files/FileManager.h"

#include <cstdio>
#include <fstream>
#include <string>

// The record with which files are created: creator and type ('????' unless set) and the
// invisible and locked flags.
struct ZR_FILEINFO {
    OSType creator = kZRUnknownType;
    OSType type = kZRUnknownType;
    bool invisible = false;
    bool locked = false;
};

// A file's Finder information; `mask` chooses the fields that a set operation writes.
struct ZR_FINDERINFO {
    UInt32 mask;
    OSType type;
    OSType creator;
    UInt16 flags;
    Point location;
    UInt16 reserved;
};

constexpr UInt32 kZRFinderInfoType = 0x01;
constexpr UInt32 kZRFinderInfoCreator = 0x02;
constexpr UInt32 kZRFinderInfoFlags = 0x04;
constexpr UInt32 kZRFinderInfoLocation = 0x08;
constexpr UInt32 kZRFinderInfoReserved = 0x10;

// Finder information and attributes.
[[nodiscard]] bool ZR_FSRefGetFinderInfo(const FSRef* ref, ZR_FINDERINFO* info);
[[nodiscard]] bool ZR_FSRefSetFinderInfo(const FSRef* ref, const ZR_FINDERINFO* info);
[[nodiscard]] bool ZR_FSRefGetCreatorAndType(const FSRef* ref, OSType* creator, OSType* type);
[[nodiscard]] bool ZR_FSRefSetCreatorAndType(const FSRef* ref, OSType creator, OSType type);
[[nodiscard]] bool ZR_FSRefSetInvisible(const FSRef* ref, bool invisible);
[[nodiscard]] bool ZR_FSRefSetLocked(const FSRef* ref, bool locked);
[[nodiscard]] bool ZR_FSRefGetNodeID(const FSRef* ref, UInt32* nodeID, bool* resourceForkOpen);

// Changing items. Nothing here replaces an existing item of the target name.
[[nodiscard]] bool ZR_FSRefDelete(const FSRef* ref);
[[nodiscard]] bool ZR_FSRefMove(const FSRef* ref, const FSRef* folder);
// `name` is in the string encoding; false when it does not convert.
[[nodiscard]] bool ZR_FSRefRename(const FSRef* ref, const char* name);
[[nodiscard]] bool ZR_FSRenameFile(const CZR_Path& path, const char* name);
// Into `dest` when it is an existing folder; otherwise to the path `dest` itself (its folder
// and file name), in one step.
[[nodiscard]] bool ZR_FSRefMoveTo(const FSRef* ref, const CZR_Path& dest);
[[nodiscard]] bool ZR_FSMoveFile(const CZR_Path& item, const CZR_Path& dest);
[[nodiscard]] bool ZR_FSMoveToFolder(const CZR_Path& item, const FSRef* folder);
[[nodiscard]] bool ZR_FSDeleteFile(const CZR_Path& path);

// Creating files and folders.
[[nodiscard]] bool ZR_FSCreateFileAtURL(FSRef* newItem, CFURLRef url, FSCatalogInfoBitmap whichInfo,
                                        const FSCatalogInfo* info);
// An existing folder is never replaced (false); an existing file only with `replace`.
[[nodiscard]] bool ZR_FSCreateFile(const CZR_Path& path, const ZR_FILEINFO* info, bool replace);
[[nodiscard]] bool ZR_FSCreateFileInFolder(const char* name, const FSRef* folder, CZR_Path& out,
                                           const ZR_FILEINFO* info, bool replace);
// An existing folder of that name counts as success (an existing file does not).
[[nodiscard]] bool ZR_FSCreateFolder(const char* name, const FSRef* parent, FSRef* out);
[[nodiscard]] bool ZR_FSCreateFolderIn(const char* name, const CZR_Path& parent, FSRef* out);
[[nodiscard]] bool ZR_FSCreateFolderAtPath(const CZR_Path& path, FSRef* out);

// Locations and sizes.
std::string ZR_FSRefGetPath(const FSRef* ref, bool trailingSlash);
bool ZR_FSPathExists(const CZR_Path& path);
[[nodiscard]] bool ZR_FSGetFolderRef(FSRef* out, const CZR_Path& path);
[[nodiscard]] bool ZR_FSGetParentRef(const char* path, FSRef* out);
// The data sizes of every file below the folder; links are not followed.
UInt64 ZR_FSGetFolderSize(const FSRef* folder);
// The item an HFS path names, links resolved.
[[nodiscard]] bool ZR_FSResolveAliasPath(const char* fullHFSPath, CZR_Path& out);

// Streams (opened on the item's absolute path).
FILE* ZR_FSRefOpenFile(const FSRef* ref, const char* mode);
FILE* ZR_FSOpenFile(const CZR_Path& path, const char* mode);
[[nodiscard]] bool ZR_FSRefOpenIfstream(const FSRef* ref, std::ifstream& stream,
                                        std::ios::openmode mode);
[[nodiscard]] bool ZR_FSRefOpenOfstream(const FSRef* ref, std::ofstream& stream,
                                        std::ios::openmode mode);
[[nodiscard]] bool ZR_FSRefOpenFstream(const FSRef* ref, std::fstream& stream,
                                       std::ios::openmode mode);
[[nodiscard]] bool ZR_FSOpenFstream(const CZR_Path& path, std::fstream& stream,
                                    std::ios::openmode mode);

// Names.
// In a length-prefixed name the text after the last "." becomes `extension` (an empty one
// removes the dot too); a name without "." gets "." and the extension. A result longer than
// 255 bytes leaves the name unchanged.
void ZR_PStrChangeExtension(Str255 name, const char* extension);
void ZR_PathTextChangeExtension(std::string& text, const char* extension);
// A Unicode name as a length-prefixed MacRoman name of at most 31 bytes (27 for a volume),
// characters MacRoman lacks written as "?".
OSStatus ZR_UnicodeNameToHFSName(UniCharCount length, const UniChar* name, TextEncoding hint,
                                 bool isVolumeName, StringPtr hfsName);
bool ZR_IsDotOrDotDot(const char* name);
// In the item's resource fork, the resource 'SIZE' -1 gets `preferred` and `minimum` (the
// 32-bit values at bytes 2 and 6); true when that resource was there.
[[nodiscard]] bool ZR_FSSpecSetSizeResource(const FSSpec* spec, SInt32 preferred, SInt32 minimum);

namespace zr {
// A name in the string encoding as file-system bytes (UTF-8); false when it is empty or does
// not convert, so that it never names another item.
bool fileSystemName(const char* name, std::string& out);
} // namespace zr
