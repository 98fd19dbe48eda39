/*
 * Wraps Carbon File Manager calls on FSRef items and on CZR_Path paths: Finder information and
 * node flags, deleting, moving, renaming, creating files and folders, folder sizes, stdio and C++
 * streams, name conversion, and patching a resource fork's SIZE resource. Path-taking routines
 * first resolve the path to a reference with itemRef and then call the matching FSRef routine.
 * Attribute changes read the current catalog info with getFinderInfo and write back only what they
 * change. The SIZE patch reads the whole resource fork into memory, finds the resource by parsing
 * the fork's map with bounds-checked big-endian reads, and writes the fork back.
 */
#include "foundation/ZR_FSRef.h"

#include "foundation/ZR_CFString.h"
#include "platform/cf/CFURL.h"
#include "platform/cf/TextEncoding.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The reference of the item a path names itself (never its parent).
bool itemRef(const CZR_Path& path, FSRef* out) {
    // An empty conversion is rejected before FSPathMakeRef; the item must already exist for a
    // reference to be made.
    const std::string posix = zr::fileSystemPath(path);
    return !posix.empty() && FSPathMakeRef(posix.c_str(), out, nullptr) == noErr;
}

// Node flags are fetched along with the Finder info, so ZR_FSRefSetLocked can use this same fetch.
bool getFinderInfo(const FSRef* ref, FSCatalogInfo& info) {
    return FSGetCatalogInfo(ref, kFSCatInfoFinderInfo | kFSCatInfoNodeFlags, &info, nullptr,
                            nullptr, nullptr) == noErr;
}

template <typename Stream>
bool openStream(const FSRef* ref, Stream& stream, std::ios::openmode mode) {
    // An item without a POSIX path fails here, and the stream is left untouched.
    const std::string path = ZR_FSRefGetPOSIXPath(ref);
    if (path.empty()) {
        return false;
    }
    stream.open(path, mode);
    return stream.is_open();
}

// Resource-fork fields are big-endian; callers must already have checked that at+3 is inside the
// vector.
UInt32 read32(const std::vector<UInt8>& d, size_t at) {
    return (static_cast<UInt32>(d[at]) << 24) | (static_cast<UInt32>(d[at + 1]) << 16) |
           (static_cast<UInt32>(d[at + 2]) << 8) | d[at + 3];
}

UInt16 read16(const std::vector<UInt8>& d, size_t at) {
    // Bytes 0x12, 0x34 give 0x1234.
    return static_cast<UInt16>((d[at] << 8) | d[at + 1]);
}

// Most significant byte first: 0x00010002 becomes 00 01 00 02.
void write32(std::vector<UInt8>& d, size_t at, UInt32 v) {
    for (int i = 0; i < 4; ++i) {
        d[at + static_cast<size_t>(i)] = static_cast<UInt8>(v >> (24 - 8 * i));
    }
}

// The offset of the data of resource (type, id) in a resource fork, 0 when it is missing or
// the fork is malformed; every offset is checked against the fork's size.
size_t findResourceData(const std::vector<UInt8>& fork, OSType type, SInt16 id, size_t minSize) {
    if (fork.size() < 16) {
        return 0;
    }
    const size_t dataStart = read32(fork, 0);
    const size_t mapStart = read32(fork, 4);
    // At least 30 map bytes must remain, which covers the 16-bit type-list offset read at map
    // offset 24.
    if (mapStart > fork.size() || fork.size() - mapStart < 30) {
        return 0;
    }
    const size_t typeList = mapStart + read16(fork, mapStart + 24);
    if (typeList + 2 > fork.size()) {
        return 0;
    }
    // Counts are stored minus one. Narrowing back to UInt16 makes a stored 0xFFFF give 0 types
    // instead of 65,536.
    const size_t typeCount = static_cast<UInt16>(read16(fork, typeList) + 1);
    for (size_t t = 0; t < typeCount; ++t) {
        // Each type entry is 8 bytes: the type code, the count of references minus one, and the
        // offset of its reference list from the type list.
        const size_t entry = typeList + 2 + t * 8;
        if (entry + 8 > fork.size()) {
            return 0;
        }
        if (read32(fork, entry) != type) {
            continue;
        }
        const size_t refCount = static_cast<size_t>(read16(fork, entry + 4)) + 1;
        const size_t refList = typeList + read16(fork, entry + 6);
        for (size_t r = 0; r < refCount; ++r) {
            // Each reference is 12 bytes: the ID at 0, and at 4 an attribute byte followed by a
            // 24-bit data offset.
            const size_t ref = refList + r * 12;
            if (ref + 12 > fork.size()) {
                return 0;
            }
            if (static_cast<SInt16>(read16(fork, ref)) != id) {
                continue;
            }
            // The mask drops the attribute byte, leaving an offset from the data section.
            const size_t data = dataStart + (read32(fork, ref + 4) & 0xFFFFFF);
            // Resource data begins with a 4-byte length. Both the stored length and the bytes left
            // in the fork must reach minSize; for example, a 10-byte SIZE needs data+14 to lie
            // within the fork.
            if (data + 4 > fork.size() || read32(fork, data) < minSize ||
                fork.size() - data - 4 < minSize) {
                return 0;
            }
            // The result is at least 4, so 0 stays free to mean not found.
            return data + 4;
        }
    }
    return 0;
}

} // namespace

// --- Finder information and attributes -----------------------------------------------------

bool ZR_FSRefGetFinderInfo(const FSRef* ref, ZR_FINDERINFO* info) {
    FSCatalogInfo catalog{};
    if (!info || !getFinderInfo(ref, catalog)) {
        return false;
    }
    info->type = catalog.finderInfo.fileType;
    info->creator = catalog.finderInfo.fileCreator;
    info->flags = catalog.finderInfo.finderFlags;
    info->location = catalog.finderInfo.location;
    info->reserved = catalog.finderInfo.reservedField;
    return true;
}

bool ZR_FSRefSetFinderInfo(const FSRef* ref, const ZR_FINDERINFO* info) {
    // The current info is read first, so fields outside the mask are written back unchanged.
    FSCatalogInfo catalog{};
    if (!info || !getFinderInfo(ref, catalog)) {
        return false;
    }
    FileInfo& fi = catalog.finderInfo;
    if (info->mask & kZRFinderInfoType) {
        fi.fileType = info->type;
    }
    if (info->mask & kZRFinderInfoCreator) {
        fi.fileCreator = info->creator;
    }
    if (info->mask & kZRFinderInfoFlags) {
        fi.finderFlags = info->flags;
    }
    if (info->mask & kZRFinderInfoLocation) {
        fi.location = info->location;
    }
    if (info->mask & kZRFinderInfoReserved) {
        fi.reservedField = info->reserved;
    }
    // Only the Finder info is written; the node flags fetched alongside it are not applied.
    return FSSetCatalogInfo(ref, kFSCatInfoFinderInfo, &catalog) == noErr;
}

bool ZR_FSRefGetCreatorAndType(const FSRef* ref, OSType* creator, OSType* type) {
    ZR_FINDERINFO info{};
    if (!ZR_FSRefGetFinderInfo(ref, &info)) {
        return false;
    }
    if (creator) {
        *creator = info.creator;
    }
    if (type) {
        *type = info.type;
    }
    return true;
}

bool ZR_FSRefSetCreatorAndType(const FSRef* ref, OSType creator, OSType type) {
    // The mask limits the write to type and creator; the zero flags, location and reserved values
    // are ignored.
    const ZR_FINDERINFO info{kZRFinderInfoType | kZRFinderInfoCreator, type, creator, 0, {}, 0};
    return ZR_FSRefSetFinderInfo(ref, &info);
}

bool ZR_FSRefSetInvisible(const FSRef* ref, bool invisible) {
    FSCatalogInfo catalog{};
    if (!getFinderInfo(ref, catalog)) {
        return false;
    }
    UInt16& flags = catalog.finderInfo.finderFlags;
    // Only kIsInvisible changes; every other Finder flag keeps its read value.
    flags = static_cast<UInt16>(invisible ? flags | kIsInvisible : flags & ~kIsInvisible);
    return FSSetCatalogInfo(ref, kFSCatInfoFinderInfo, &catalog) == noErr;
}

bool ZR_FSRefSetLocked(const FSRef* ref, bool locked) {
    FSCatalogInfo catalog{};
    if (!getFinderInfo(ref, catalog)) {
        return false;
    }
    // Locking is a node flag rather than a Finder flag, so it is written with kFSCatInfoNodeFlags.
    catalog.nodeFlags = static_cast<UInt16>(locked ? catalog.nodeFlags | kFSNodeLockedMask
                                                   : catalog.nodeFlags & ~kFSNodeLockedMask);
    return FSSetCatalogInfo(ref, kFSCatInfoNodeFlags, &catalog) == noErr;
}

bool ZR_FSRefGetNodeID(const FSRef* ref, UInt32* nodeID, bool* resourceForkOpen) {
    FSCatalogInfo catalog{};
    // Node flags come with the ID so the open-resource-fork bit needs no second call;
    // resourceForkOpen may be null.
    if (!nodeID || FSGetCatalogInfo(ref, kFSCatInfoNodeFlags | kFSCatInfoNodeID, &catalog, nullptr,
                                    nullptr, nullptr) != noErr) {
        return false;
    }
    *nodeID = catalog.nodeID;
    if (resourceForkOpen) {
        *resourceForkOpen = (catalog.nodeFlags & kFSNodeResOpenMask) != 0;
    }
    return true;
}

// --- Changing items ------------------------------------------------------------------------

bool ZR_FSRefDelete(const FSRef* ref) {
    return FSDeleteObject(ref) == noErr;
}

bool ZR_FSRefMove(const FSRef* ref, const FSRef* folder) {
    return FSMoveObject(ref, folder, nullptr) == noErr;
}

bool ZR_FSRefRename(const FSRef* ref, const char* name) {
    std::string utf8;
    // A null or empty name fails in the conversion, before any rename is tried.
    return zr::fileSystemName(name, utf8) && ZR_FSRenameUTF8(ref, utf8.c_str(), nullptr) == noErr;
}

bool ZR_FSRenameFile(const CZR_Path& path, const char* name) {
    FSRef ref;
    return itemRef(path, &ref) && ZR_FSRefRename(&ref, name);
}

bool ZR_FSRefMoveTo(const FSRef* ref, const CZR_Path& dest) {
    FSRef folder;
    // An existing folder destination receives the item under its current name.
    if (ZR_FolderExists(dest)) {
        return itemRef(dest, &folder) && FSMoveObject(ref, &folder, nullptr) == noErr;
    }
    // A destination that does not exist yet names the new place and name of the item.
    CZR_Path parent;
    ZR_PathGetParent(parent, dest, false);
    std::string name;
    // The parent must already be a folder; no intermediate folders are made.
    return ZR_FolderExists(parent) && itemRef(parent, &folder) &&
           zr::fileSystemName(ZR_PathGetLastComponent(dest).c_str(), name) &&
           ZR_FSMoveRename(ref, &folder, name.c_str(), nullptr) == noErr;
}

bool ZR_FSMoveFile(const CZR_Path& item, const CZR_Path& dest) {
    FSRef ref;
    return itemRef(item, &ref) && ZR_FSRefMoveTo(&ref, dest);
}

bool ZR_FSMoveToFolder(const CZR_Path& item, const FSRef* folder) {
    FSRef ref;
    return itemRef(item, &ref) && FSMoveObject(&ref, folder, nullptr) == noErr;
}

bool ZR_FSDeleteFile(const CZR_Path& path) {
    FSRef ref;
    return itemRef(path, &ref) && FSDeleteObject(&ref) == noErr;
}

// --- Creating files and folders -----------------------------------------------------------

bool ZR_FSCreateFileAtURL(FSRef* newItem, CFURLRef url, FSCatalogInfoBitmap whichInfo,
                          const FSCatalogInfo* info) {
    if (!url) {
        return false;
    }
    // The parent folder must already resolve to a reference, and the new name is the URL's last
    // component as an HFS Unicode name.
    const zr::cf::URLHolder parentURL(
        CFURLCreateCopyDeletingLastPathComponent(kCFAllocatorDefault, url));
    const CZR_Path parent(parentURL.get());
    FSRef folder;
    if (!itemRef(parent, &folder)) {
        return false;
    }
    CZR_CFString name(CFURLCopyLastPathComponent(url));
    HFSUniStr255 unicode{};
    if (name.IsEmpty() || !name.GetUniStr255(&unicode)) {
        return false;
    }
    FSRef made;
    const OSErr err = FSCreateFileUnicode(&folder, unicode.length, unicode.unicode, whichInfo, info,
                                          &made, nullptr);
    if (err != noErr) {
        // The File Manager error is recorded before returning; the earlier failures here do not
        // record one.
        ZR_SetLastFileError(err);
        return false;
    }
    if (newItem) {
        *newItem = made;
    }
    return true;
}

bool ZR_FSCreateFile(const CZR_Path& path, const ZR_FILEINFO* info, bool replace) {
    const ZR_FILEINFO defaults;
    // A null info means the ZR_FILEINFO defaults.
    const ZR_FILEINFO& record = info ? *info : defaults;
    FSRef existing;
    if (itemRef(path, &existing)) {
        // An existing folder is never deleted to make room for a file.
        if (ZR_PathIsFolderForm(path) || ZR_FolderExists(path) || !replace ||
            FSDeleteObject(&existing) != noErr) {
            return false;
        }
    }
    const zr::cf::URLHolder url(ZR_PathCopyFileURL(path));
    if (!url) {
        return false;
    }
    // Only type and creator are set at creation; the invisible and locked flags are applied
    // afterwards.
    FSCatalogInfo catalog{};
    catalog.finderInfo.fileType = record.type;
    catalog.finderInfo.fileCreator = record.creator;
    FSRef made;
    const bool created = ZR_FSCreateFileAtURL(&made, url.get(), kFSCatInfoFinderInfo, &catalog);
    if (!created) {
        return false;
    }
    // The file already exists at this point, so false here still leaves the created file behind.
    return (!record.invisible || ZR_FSRefSetInvisible(&made, true)) &&
           (!record.locked || ZR_FSRefSetLocked(&made, true));
}

bool ZR_FSCreateFileInFolder(const char* name, const FSRef* folder, CZR_Path& out,
                             const ZR_FILEINFO* info, bool replace) {
    // The trailing slash lets the name be appended directly: folder "/a/b/" and name "c" give
    // "/a/b/c".
    const std::string folderPath = ZR_FSRefGetPath(folder, true);
    if (folderPath.empty() || !name) {
        return false;
    }
    const CZR_Path path((folderPath + name).c_str());
    if (!ZR_FSCreateFile(path, info, replace)) {
        return false;
    }
    out = path;
    return true;
}

bool ZR_FSCreateFolder(const char* name, const FSRef* parent, FSRef* out) {
    std::string utf8;
    if (!zr::fileSystemName(name, utf8)) {
        return false;
    }
    FSRef made;
    const OSErr err =
        ZR_FSCreateDirectoryUTF8(parent, utf8.c_str(), kFSCatInfoNone, nullptr, &made);
    // dupFNErr means the name is taken; the item there is looked up and accepted only if it is a
    // folder.
    if (err == dupFNErr) {
        // Only an existing folder stands in for the new one.
        Boolean isFolder = false;
        const std::string existing = ZR_FSRefGetPath(parent, true) + utf8;
        if (FSPathMakeRef(existing.c_str(), &made, &isFolder) != noErr || !isFolder) {
            return false;
        }
    } else if (err != noErr) {
        return false;
    }
    if (out) {
        *out = made;
    }
    return true;
}

bool ZR_FSCreateFolderIn(const char* name, const CZR_Path& parent, FSRef* out) {
    FSRef folder;
    return itemRef(parent, &folder) && ZR_FSCreateFolder(name, &folder, out);
}

bool ZR_FSCreateFolderAtPath(const CZR_Path& path, FSRef* out) {
    CZR_Path parent;
    // Only the last component is created, so the parent must already exist.
    ZR_PathGetParent(parent, path, false);
    FSRef folder;
    return ZR_FolderExists(parent) && itemRef(parent, &folder) &&
           ZR_FSCreateFolder(ZR_PathGetLastComponent(path).c_str(), &folder, out);
}

// --- Locations and sizes -------------------------------------------------------------------

std::string ZR_FSRefGetPath(const FSRef* ref, bool trailingSlash) {
    CZR_Path path(ref);
    if (trailingSlash) {
        ZR_PathEnsureTrailingSlash(path);
    }
    return path.text;
}

bool ZR_FSPathExists(const CZR_Path& path) {
    return ZR_FileExists(path);
}

bool ZR_FSGetFolderRef(FSRef* out, const CZR_Path& path) {
    // A plain file at the path gives false, because the folder check runs before resolving.
    return out && ZR_FolderExists(path) && ZR_PathGetFSRef(path, out);
}

bool ZR_FSGetParentRef(const char* path, FSRef* out) {
    FSRef ref;
    // The path must name an existing item, whose parent is then looked up.
    return path && itemRef(CZR_Path(path), &ref) && ZR_FSRefGetParent(&ref, out);
}

UInt64 ZR_FSGetFolderSize(const FSRef* folder) {
    if (!folder) {
        return 0;
    }
    UInt64 total = 0;
    // Subfolders are walked with an explicit stack rather than recursion. A folder that fails to
    // open is skipped and adds nothing.
    std::vector<FSRef> stack{*folder};
    while (!stack.empty()) {
        const FSRef current = stack.back();
        stack.pop_back();
        ZR_FSIteratorHolder iterator;
        if (FSOpenIterator(&current, kFSIterateFlat, iterator.out()) != noErr) {
            continue;
        }
        FSCatalogInfo info{};
        FSRef item{};
        ItemCount count = 0;
        // Reads one item per call until the iterator returns an error, such as reaching the end of
        // the folder.
        while (FSGetCatalogInfoBulk(iterator.get(), 1, &count, nullptr,
                                    kFSCatInfoNodeFlags | kFSCatInfoDataSizes, &info, &item,
                                    nullptr, nullptr) == noErr) {
            if (info.nodeFlags & kFSNodeIsDirectoryMask) {
                stack.push_back(item);
            } else {
                // Only each file's data-fork logical size is summed; resource forks are not
                // counted.
                total += info.dataLogicalSize;
            }
        }
    }
    return total;
}

bool ZR_FSResolveAliasPath(const char* fullHFSPath, CZR_Path& out) {
    if (!fullHFSPath || !*fullHFSPath) {
        return false;
    }
    const std::string posix = zr::fileSystemPath(CZR_Path(fullHFSPath));
    // realpath resolves symbolic links and relative parts; with a null buffer it allocates the
    // result, which is freed once the reference is made.
    char* real = posix.empty() ? nullptr : realpath(posix.c_str(), nullptr);
    if (!real) {
        // A path that cannot be converted or resolved is reported as nsvErr.
        ZR_SetLastFileError(nsvErr);
        return false;
    }
    FSRef ref;
    const bool found = FSPathMakeRef(real, &ref, nullptr) == noErr;
    free(real);
    if (found) {
        out.AssignFSRef(&ref);
    }
    return found;
}

// --- Streams --------------------------------------------------------------------------------

FILE* ZR_FSRefOpenFile(const FSRef* ref, const char* mode) {
    // A null mode or an empty reference gives null without calling fopen.
    if (!ref || !mode || ZR_FSRefIsNull(ref)) {
        return nullptr;
    }
    const std::string path = ZR_FSRefGetPOSIXPath(ref);
    return path.empty() ? nullptr : std::fopen(path.c_str(), mode);
}

FILE* ZR_FSOpenFile(const CZR_Path& path, const char* mode) {
    FSRef ref;
    return itemRef(path, &ref) ? ZR_FSRefOpenFile(&ref, mode) : nullptr;
}

bool ZR_FSRefOpenIfstream(const FSRef* ref, std::ifstream& stream, std::ios::openmode mode) {
    return openStream(ref, stream, mode);
}

bool ZR_FSRefOpenOfstream(const FSRef* ref, std::ofstream& stream, std::ios::openmode mode) {
    return openStream(ref, stream, mode);
}

bool ZR_FSRefOpenFstream(const FSRef* ref, std::fstream& stream, std::ios::openmode mode) {
    return openStream(ref, stream, mode);
}

bool ZR_FSOpenFstream(const CZR_Path& path, std::fstream& stream, std::ios::openmode mode) {
    FSRef ref;
    return itemRef(path, &ref) && ZR_FSRefOpenFstream(&ref, stream, mode);
}

// --- Names ---------------------------------------------------------------------------------

void ZR_PathTextChangeExtension(std::string& text, const char* extension) {
    // A null extension counts as empty, which removes the old extension and its dot.
    const std::string ext = extension ? extension : "";
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos) {
        // "notes.txt" with "md" becomes "notes.md"; with an empty extension it becomes "notes".
        text.erase(ext.empty() ? dot : dot + 1);
        text += ext;
    } else if (!ext.empty()) {
        text += "." + ext;
    }
}

void ZR_PStrChangeExtension(Str255 name, const char* extension) {
    if (!name) {
        return;
    }
    // Byte 0 holds the length, so the text starts at byte 1.
    std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
    ZR_PathTextChangeExtension(text, extension);
    // More than 255 bytes would not fit the length byte, so the name is left as it was.
    if (text.size() > 255) {
        return;
    }
    name[0] = static_cast<unsigned char>(text.size());
    std::memcpy(name + 1, text.data(), text.size());
}

OSStatus ZR_UnicodeNameToHFSName(UniCharCount length, const UniChar* name, TextEncoding,
                                 bool isVolumeName, StringPtr hfsName) {
    if (!hfsName) {
        return paramErr;
    }
    // The output is emptied first, so every error return leaves a zero-length name.
    hfsName[0] = 0;
    if (length == 0) {
        return noErr;
    }
    if (!name) {
        return paramErr;
    }
    std::string bytes;
    // The TextEncoding hint is not used; the conversion is always to MacRoman.
    if (!zr::cf::encodeText(std::u16string_view(reinterpret_cast<const char16_t*>(name), length),
                            kCFStringEncodingMacRoman, '?', false, bytes)) {
        return paramErr;
    }
    // A 30-byte name fits as a file name but gives errFSNameTooLong as a volume name.
    const size_t limit = isVolumeName ? 27 : 31;
    if (bytes.size() > limit) {
        return errFSNameTooLong;
    }
    hfsName[0] = static_cast<unsigned char>(bytes.size());
    std::memcpy(hfsName + 1, bytes.data(), bytes.size());
    return noErr;
}

namespace zr {

bool fileSystemName(const char* name, std::string& out) {
    if (!name || !*name) {
        return false;
    }
    // Names are bytes: one that is not UTF-8 is still the name of its item.
    return fileSystemBytes(name, out);
}

} // namespace zr

bool ZR_FSSpecSetSizeResource(const FSSpec* spec, SInt32 preferred, SInt32 minimum) {
    FSRef ref;
    HFSUniStr255 rsrc{};
    ZR_FSForkHolder fork;
    // The fork is opened read-write so the patched bytes can be written back through the same
    // handle.
    if (!spec || FSGetResourceForkName(&rsrc) != noErr || FSpMakeFSRef(spec, &ref) != noErr ||
        FSOpenFork(&ref, rsrc.length, rsrc.unicode, fsRdWrPerm, fork.out()) != noErr) {
        return false;
    }
    SInt64 size = 0;
    std::vector<UInt8> bytes;
    bool found = false;
    // Empty forks and forks of 16 MiB or more are not read, because the whole fork is held in
    // memory.
    if (FSGetForkSize(fork.get(), &size) == noErr && size > 0 && size < (16 << 20)) {
        bytes.resize(static_cast<size_t>(size));
        if (FSReadFork(fork.get(), fsFromStart, 0, bytes.size(), bytes.data(), nullptr) == noErr) {
            // At least 10 data bytes are required, so both 32-bit writes, at bytes 2 to 5 and 6 to
            // 9, stay inside the resource.
            const size_t data = findResourceData(bytes, ZR_FourCC('S', 'I', 'Z', 'E'), -1, 10);
            if (data != 0) {
                write32(bytes, data + 2, static_cast<UInt32>(preferred));
                write32(bytes, data + 6, static_cast<UInt32>(minimum));
                // The whole fork is rewritten from the start at its original length.
                found = FSWriteFork(fork.get(), fsFromStart, 0, bytes.size(), bytes.data(),
                                    nullptr) == noErr;
            }
        }
    }
    // The fork is closed even when nothing was found, and a failed close also gives false.
    return fork.close() == noErr && found;
}

bool ZR_IsDotOrDotDot(const char* name) {
    // The match is exact, so "..." and ".hidden" do not match.
    return name && (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0);
}
