/*
 * Keeps classic Finder metadata and a resource fork for each item in extended attributes, and
 * builds or applies catalog records from lstat data plus that metadata. The Finder record is a
 * fixed-size big-endian blob that starts with a version byte. parseMeta decodes it and writeMeta
 * encodes it in the same field order, and a wrong size or version reads as a default Meta.
 * fillCatalogInfo reads the record only when a requested bit needs it. applyCatalogInfo merges the
 * requested fields into the record, then applies ownership, mode and timestamps. Symbolic links
 * carry no record of their own.
 */
#include "platform/files/FileMeta.h"

#include "platform/files/FileErrors.h"
#include "platform/files/FileHandles.h"
#include "platform/files/FileManager.h"
#include "platform/files/FileRefs.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zr::files {
namespace {

constexpr const char* kFinderAttr = "user.zr.finder";
constexpr const char* kResourceAttr = "user.zr.rsrc";
constexpr UInt8 kMetaVersion = 1;
// Layout: version 1, type 4, creator 4, flags 2, location 2+2, reserved 2, extended info 16, node
// flags 2, has-date 1, date 2+4+2, which totals 44.
constexpr size_t kMetaSize = 44;

// Writes most significant byte first and advances the caller's pointer, so 0x1234 becomes 0x12,
// 0x34.
void put16(UInt8*& p, UInt16 v) {
    *p++ = static_cast<UInt8>(v >> 8);
    *p++ = static_cast<UInt8>(v);
}

// High half first, so 0x12345678 is stored as 12 34 56 78.
void put32(UInt8*& p, UInt32 v) {
    put16(p, static_cast<UInt16>(v >> 16));
    put16(p, static_cast<UInt16>(v));
}

UInt16 get16(const UInt8*& p) {
    // The bytes are promoted to int before the shift, so the high byte is not lost.
    const UInt16 v = static_cast<UInt16>((p[0] << 8) | p[1]);
    p += 2;
    return v;
}

UInt32 get32(const UInt8*& p) {
    // The high half is read in its own statement because the order of two get16 calls inside one
    // expression would be unspecified.
    const UInt32 high = get16(p);
    return (high << 16) | get16(p);
}

// These errors are taken as the file system declining extended attributes, which writeMeta does
// not report.
bool refused(int err) {
    return err == ENOTSUP || err == EPERM;
}

// Compared byte by byte, so any differing byte counts as a change; applyCatalogInfo uses this to
// skip a write.
bool sameMeta(const Meta& a, const Meta& b) {
    return std::memcmp(&a.finder, &b.finder, sizeof(a.finder)) == 0 &&
           std::memcmp(&a.ext, &b.ext, sizeof(a.ext)) == 0 && a.nodeFlags == b.nodeFlags &&
           a.hasCreateDate == b.hasCreateDate &&
           std::memcmp(&a.createDate, &b.createDate, sizeof(a.createDate)) == 0;
}

// A default record is not stored at all: writeMeta removes the attribute instead.
bool isDefault(const Meta& meta) {
    static const Meta empty;
    return std::memcmp(&meta.finder, &empty.finder, sizeof(meta.finder)) == 0 &&
           std::memcmp(&meta.ext, &empty.ext, sizeof(meta.ext)) == 0 && meta.nodeFlags == 0 &&
           !meta.hasCreateDate;
}

UInt32 countEntries(const std::string& path) {
    UniqueDir dir(opendir(path.c_str()));
    // An unreadable directory counts as empty.
    if (!dir) {
        return 0;
    }
    UInt32 count = 0;
    while (dirent* entry = readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            ++count;
        }
    }
    return count;
}

UTCDateTime birthTime(UInt64 birth, const struct stat& st) {
    if (birth == 0) {
        return ZR_UTCDateTimeFromTimespec(st.st_mtim);
    }
    // Splits nanoseconds, so 1500000000 becomes 1 s and 500000000 ns.
    const timespec ts{static_cast<time_t>(birth / 1000000000u),
                      static_cast<long>(birth % 1000000000u)};
    return ZR_UTCDateTimeFromTimespec(ts);
}

} // namespace

namespace {

Meta parseMeta(const UInt8* bytes, ssize_t n) {
    Meta meta;
    // n is -1 when the read failed, including when the value is longer than the buffer, so a
    // missing, oversized, short or other-version value all give a default Meta.
    if (n != static_cast<ssize_t>(kMetaSize) || bytes[0] != kMetaVersion) {
        return meta;
    }
    const UInt8* p = bytes + 1;
    meta.finder.fileType = get32(p);
    meta.finder.fileCreator = get32(p);
    meta.finder.finderFlags = get16(p);
    meta.finder.location.v = static_cast<SInt16>(get16(p));
    meta.finder.location.h = static_cast<SInt16>(get16(p));
    meta.finder.reservedField = get16(p);
    std::memcpy(meta.ext.bytes, p, 16);
    p += 16;
    // Only the locked bit survives from the stored node flags.
    meta.nodeFlags = get16(p) & kFSNodeLockedMask;
    meta.hasCreateDate = *p++ != 0;
    meta.createDate.highSeconds = get16(p);
    meta.createDate.lowSeconds = get32(p);
    meta.createDate.fraction = get16(p);
    return meta;
}

constexpr OSType kApplicationType = 0x4150504C;      // 'APPL'
constexpr OSType kApplicationAliasType = 0x61647270; // 'adrp'

// A link is an alias file: its Finder flags say so, and it shows its target's type and creator
// (an application's as the application-alias type).
FileInfo aliasFinderInfo(const std::string& path) {
    UInt8 bytes[kMetaSize];
    // getxattr follows the link, so this reads the target's record; a broken link or a target with
    // no record gives type and creator zero.
    const Meta target = parseMeta(bytes, getxattr(path.c_str(), kFinderAttr, bytes, sizeof(bytes)));
    FileInfo info{};
    info.finderFlags = kIsAlias;
    info.fileType =
        target.finder.fileType == kApplicationType ? kApplicationAliasType : target.finder.fileType;
    info.fileCreator = target.finder.fileCreator;
    return info;
}

} // namespace

Meta readMeta(const std::string& path, const struct stat& st) {
    // A link never has a record of its own, so nothing is read.
    if (S_ISLNK(st.st_mode)) {
        return Meta();
    }
    UInt8 bytes[kMetaSize];
    return parseMeta(bytes, lgetxattr(path.c_str(), kFinderAttr, bytes, sizeof(bytes)));
}

// Reads by descriptor, with no link check.
Meta readMetaOfFile(int fd) {
    UInt8 bytes[kMetaSize];
    return parseMeta(bytes, fgetxattr(fd, kFinderAttr, bytes, sizeof(bytes)));
}

OSErr writeMeta(const std::string& path, const struct stat& st, const Meta& meta) {
    if (S_ISLNK(st.st_mode)) {
        return noErr;
    }
    if (isDefault(meta)) {
        // A missing attribute or a refusing file system both leave the item in the default state,
        // so neither is an error.
        if (lremovexattr(path.c_str(), kFinderAttr) != 0 && errno != ENODATA && !refused(errno)) {
            return ZR_OSErrFromErrno(errno);
        }
        return noErr;
    }
    UInt8 bytes[kMetaSize];
    UInt8* p = bytes;
    *p++ = kMetaVersion;
    put32(p, meta.finder.fileType);
    put32(p, meta.finder.fileCreator);
    put16(p, meta.finder.finderFlags);
    put16(p, static_cast<UInt16>(meta.finder.location.v));
    put16(p, static_cast<UInt16>(meta.finder.location.h));
    put16(p, meta.finder.reservedField);
    std::memcpy(p, meta.ext.bytes, 16);
    p += 16;
    put16(p, meta.nodeFlags & kFSNodeLockedMask);
    *p++ = meta.hasCreateDate ? 1 : 0;
    put16(p, meta.createDate.highSeconds);
    put32(p, meta.createDate.lowSeconds);
    put16(p, meta.createDate.fraction);
    // On a file system that refuses attributes the metadata is silently not stored, yet noErr is
    // returned.
    if (lsetxattr(path.c_str(), kFinderAttr, bytes, sizeof(bytes), 0) != 0 && !refused(errno)) {
        return ZR_OSErrFromErrno(errno);
    }
    return noErr;
}

void prepareCopiedAttribute(const char* name, char* value, size_t size) {
    // Byte 9 is 1 + 4 + 4, the high byte of the big-endian Finder flags; the mask therefore only
    // clears bits of kHasBeenInited that lie in that byte.
    constexpr size_t kFlagsHighByte = 9; // after the version, type and creator
    // Only a well-formed Finder record is touched; every other attribute value passes unchanged.
    if (size == kMetaSize && static_cast<UInt8>(value[0]) == kMetaVersion &&
        std::strcmp(name, kFinderAttr) == 0) {
        value[kFlagsHighByte] = static_cast<char>(value[kFlagsHighByte] & ~(kHasBeenInited >> 8));
    }
}

bool readResourceFork(const std::string& path, std::vector<UInt8>& data) {
    data.clear();
    // Asks for the size, then reads. If the attribute grew between the two calls, the read fails
    // with ERANGE and the loop starts over. An empty fork returns true with empty data.
    for (;;) {
        const ssize_t size = lgetxattr(path.c_str(), kResourceAttr, nullptr, 0);
        if (size < 0) {
            return false;
        }
        data.resize(static_cast<size_t>(size));
        const ssize_t n = lgetxattr(path.c_str(), kResourceAttr, data.data(), data.size());
        if (n >= 0) {
            data.resize(static_cast<size_t>(n));
            return true;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
}

OSErr writeResourceFork(const std::string& path, const std::vector<UInt8>& data) {
    if (lsetxattr(path.c_str(), kResourceAttr, data.data(), data.size(), 0) != 0) {
        // E2BIG means the value is too large for the file system, which is reported as a full
        // disk.
        return errno == E2BIG ? dskFulErr : ZR_OSErrFromErrno(errno);
    }
    return noErr;
}

OSErr removeResourceFork(const std::string& path) {
    if (lremovexattr(path.c_str(), kResourceAttr) != 0) {
        // A missing fork is reported as fork-not-found rather than a generic error.
        return errno == ENODATA ? errFSForkNotFound : ZR_OSErrFromErrno(errno);
    }
    return noErr;
}

SInt64 resourceForkSize(const std::string& path) {
    const ssize_t size = lgetxattr(path.c_str(), kResourceAttr, nullptr, 0);
    // -1 means the fork is absent or unreadable.
    return size < 0 ? -1 : static_cast<SInt64>(size);
}

void fillCatalogInfo(const std::string& path, const struct stat& st, UInt64 birth,
                     FSCatalogInfoBitmap which, FSCatalogInfo* info) {
    // Fields that were not requested stay zero.
    std::memset(info, 0, sizeof(*info));
    const bool isDir = S_ISDIR(st.st_mode);
    Meta meta;
    if (which & (kFSCatInfoNodeFlags | kFSCatInfoFinderInfo | kFSCatInfoFinderXInfo |
                 kFSCatInfoCreateDate)) {
        meta = readMeta(path, st);
    }
    if (which & kFSCatInfoNodeFlags) {
        info->nodeFlags = static_cast<UInt16>((isDir ? kFSNodeIsDirectoryMask : 0) |
                                              (meta.locked() ? kFSNodeLockedMask : 0));
    }
    if (which & kFSCatInfoVolume) {
        info->volume = volumeOfDevice(st.st_dev);
    }
    if (which & kFSCatInfoParentDirID) {
        info->parentDirID =
            path == "/" ? static_cast<UInt32>(fsRtParID) : internPath(parentOf(path));
    }
    if (which & kFSCatInfoNodeID) {
        info->nodeID = internPath(path);
    }
    if (which & kFSCatInfoCreateDate) {
        // A stored creation date takes priority over the file system's birth time.
        info->createDate = meta.hasCreateDate ? meta.createDate : birthTime(birth, st);
    }
    if (which & kFSCatInfoContentMod) {
        info->contentModDate = ZR_UTCDateTimeFromTimespec(st.st_mtim);
    }
    if (which & kFSCatInfoAttrMod) {
        info->attributeModDate = ZR_UTCDateTimeFromTimespec(st.st_ctim);
    }
    if (which & kFSCatInfoAccessDate) {
        info->accessDate = ZR_UTCDateTimeFromTimespec(st.st_atim);
    }
    if (which & kFSCatInfoPermissions) {
        info->permissions.userID = st.st_uid;
        info->permissions.groupID = st.st_gid;
        // The low 16 bits include the file-type bits as well as the permissions.
        info->permissions.mode = static_cast<UInt16>(st.st_mode & 0xFFFF);
    }
    if (which & kFSCatInfoFinderInfo) {
        info->finderInfo = S_ISLNK(st.st_mode) ? aliasFinderInfo(path) : meta.finder;
    }
    if (which & kFSCatInfoFinderXInfo) {
        info->extFinderInfo = meta.ext;
    }
    if (which & kFSCatInfoValence) {
        info->valence = isDir ? countEntries(path) : 0;
    }
    // Only regular files report data sizes; directories and links keep zero.
    if ((which & kFSCatInfoDataSizes) && S_ISREG(st.st_mode)) {
        info->dataLogicalSize = static_cast<UInt64>(st.st_size);
        // st_blocks counts 512-byte units, so 8 blocks give 4096.
        info->dataPhysicalSize = static_cast<UInt64>(st.st_blocks) * 512;
    }
    if ((which & kFSCatInfoRsrcSizes) && !S_ISLNK(st.st_mode)) {
        const SInt64 size = resourceForkSize(path);
        // An absent fork (-1) reads as size 0, and the physical size is reported as the logical
        // size.
        info->rsrcLogicalSize = size > 0 ? static_cast<UInt64>(size) : 0;
        info->rsrcPhysicalSize = info->rsrcLogicalSize;
    }
}

// Steps run in order: metadata, ownership and mode, then times. An error returns at once and
// leaves earlier steps applied.
OSErr applyCatalogInfo(const std::string& path, const struct stat& st, FSCatalogInfoBitmap which,
                       const FSCatalogInfo& info) {
    if (which & (kFSCatInfoNodeFlags | kFSCatInfoFinderInfo | kFSCatInfoFinderXInfo |
                 kFSCatInfoCreateDate)) {
        constexpr FSCatalogInfoBitmap kAllMeta = kFSCatInfoNodeFlags | kFSCatInfoFinderInfo |
                                                 kFSCatInfoFinderXInfo | kFSCatInfoCreateDate;
        // Nothing of the stored record survives when every part of it is written.
        const bool whole = (which & kAllMeta) == kAllMeta;
        // When every part is written, the stored record is not read, so an unreadable or
        // other-version value cannot leak in.
        Meta meta = whole ? Meta() : readMeta(path, st);
        const Meta before = meta;
        if (which & kFSCatInfoNodeFlags) {
            meta.nodeFlags = info.nodeFlags & kFSNodeLockedMask;
        }
        if (which & kFSCatInfoFinderInfo) {
            meta.finder = info.finderInfo;
        }
        if (which & kFSCatInfoFinderXInfo) {
            meta.ext = info.extFinderInfo;
        }
        if (which & kFSCatInfoCreateDate) {
            // Setting the date also marks it as stored, so it overrides the birth time from then
            // on.
            meta.hasCreateDate = true;
            meta.createDate = info.createDate;
        }
        // In the whole case `before` is a default Meta and not the stored record, so the
        // comparison is skipped and the record is always written.
        OSErr err = !whole && sameMeta(before, meta) ? noErr : writeMeta(path, st, meta);
        if (err != noErr) {
            return err;
        }
    }
    if ((which & kFSCatInfoPermissions) && !S_ISLNK(st.st_mode)) {
        const auto& perm = info.permissions;
        if ((perm.userID != st.st_uid || perm.groupID != st.st_gid) &&
            lchown(path.c_str(), perm.userID, perm.groupID) != 0 && errno != EPERM) {
            return ZR_OSErrFromErrno(errno);
        }
        // Only the permission bits 07777 are compared and set; links are excluded above because
        // chmod would follow them.
        if ((st.st_mode & 07777) != (perm.mode & 07777) &&
            chmod(path.c_str(), perm.mode & 07777) != 0) {
            return ZR_OSErrFromErrno(errno);
        }
    }
    if (which & (kFSCatInfoContentMod | kFSCatInfoAccessDate)) {
        timespec times[2];
        // UTIME_OMIT leaves a time untouched. Index 0 is access and index 1 is modification.
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_nsec = UTIME_OMIT;
        if (which & kFSCatInfoAccessDate) {
            times[0] = ZR_TimespecFromUTCDateTime(info.accessDate);
        }
        if (which & kFSCatInfoContentMod) {
            times[1] = ZR_TimespecFromUTCDateTime(info.contentModDate);
        }
        // AT_SYMLINK_NOFOLLOW sets a link's own times rather than its target's.
        if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
            return ZR_OSErrFromErrno(errno);
        }
    }
    return noErr;
}

} // namespace zr::files
