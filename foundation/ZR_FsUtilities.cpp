/*
 * Wraps the low-level catalog, fork, iterator and volume calls in one error-code layer: fork
 * copying, sizing and range locks; reading and writing an item's catalog and Finder information;
 * folder listings, POSIX-style folder permissions and the current folder; volume lists and
 * capacity; name conversions and user or group lookups; file ids; tree walks; moves; and file
 * exchanges. Most readers go through CatalogInfo, so a null item answers paramErr. Writers of
 * type, creator and Finder flags touch the parent folder afterwards. The one piece of shared state
 * is a process-wide table, guarded by its mutex, that maps (volume, 32-bit inode) to the reference
 * ZR_FsuFileIdCreate recorded. Several volume and server calls only answer kZRFsuNotSupportedErr.
 */
#include "foundation/ZR_FsUtilities.h"

#include "foundation/ZR_SpecialFolders.h"
#include "foundation/ZR_Volume.h"
#include "platform/cf/CFString.h"
#include "platform/cf/TextEncoding.h"
#include "platform/files/Exchange.h"
#include "platform/system/Accounts.h"
#include "platform/system/Volumes.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

namespace {

// Page size for rounding copy chunks and scratch buffers down to whole pages.
constexpr ByteCount kPage = 4096;

// Every catalog reader below comes through here, so a null item gives paramErr instead of reaching
// the file manager.
OSErr CatalogInfo(const FSRef* item, FSCatalogInfoBitmap which, FSCatalogInfo& info) {
    return item != nullptr ? FSGetCatalogInfo(item, which, &info, nullptr, nullptr, nullptr)
                           : paramErr;
}

bool IsFolder(const FSCatalogInfo& info) {
    return (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
}

// The folder an item lies in; noErr and a zero reference for the root.
OSErr ParentOf(const FSRef* item, FSRef& parent) {
    return FSGetCatalogInfo(item, kFSCatInfoNone, nullptr, nullptr, nullptr, &parent);
}

// Touches the folder the item lies in (nothing for the root).
void TouchParent(const FSRef* item) {
    FSRef parent{};
    // The root has a zero parent, so nothing is touched there; the touch's result is discarded, so
    // a failed touch never fails the caller's write.
    if (ParentOf(item, parent) == noErr && !ZR_FSRefIsNull(&parent)) {
        (void)ZR_FsuItemTouch(&parent);
    }
}

// noErr only for an existing folder; an existing file gives dirNFErr, and a failed lookup (null
// included) passes its own error through.
OSErr RequireFolder(const FSRef* folder) {
    FSCatalogInfo info{};
    const OSErr err = CatalogInfo(folder, kFSCatInfoNodeFlags, info);
    return err != noErr ? err : IsFolder(info) ? noErr : dirNFErr;
}

std::string ItemPath(const FSRef* item) {
    return ZR_FSRefGetPOSIXPath(item);
}

// The encoding a name hint stands for: the system's (UTF-8) when unknown.
CFStringEncoding EncodingOf(TextEncoding hint) {
    // Keeps only the low 16 bits of the hint, its base encoding, and drops the variant and format
    // bits.
    return hint == kTextEncodingUnknown ? kCFStringEncodingUTF8
                                        : static_cast<CFStringEncoding>(hint & 0xFFFF);
}

// A null name with length zero means no name: noErr with `utf8` left empty. A null name with a
// length, a non-null name with length zero, or a failed conversion gives bdNamErr.
OSErr UniName(UniCharCount length, const UniChar* name, std::string& utf8) {
    if (name == nullptr || length == 0 || !ZR_UniNameToUTF8(length, name, utf8)) {
        return name == nullptr && length == 0 ? noErr : bdNamErr;
    }
    return noErr;
}

// Filled only by ZR_FsuFileIdCreate and read by ZR_FsuFileIdResolve; nothing here removes an
// entry, and `lock` guards every access to `refs`.
struct FileIdTable {
    std::mutex lock;
    std::map<std::pair<FSVolumeRefNum, UInt32>, FSRef> refs;
};

FileIdTable& FileIds() {
    static FileIdTable table;
    return table;
}

// Splits the clock into whole seconds and a nanosecond remainder; 1.25 s past the epoch becomes
// tv_sec 1 and tv_nsec 250000000.
UTCDateTime Now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec now{};
    now.tv_sec = static_cast<time_t>(seconds.count());
    now.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    return ZR_UTCDateTimeFromTimespec(now);
}

// Exact equality, fraction included.
bool SameDate(const UTCDateTime& a, const UTCDateTime& b) {
    return a.highSeconds == b.highSeconds && a.lowSeconds == b.lowSeconds &&
           a.fraction == b.fraction;
}

} // namespace

// --- Forks ----------------------------------------------------------------------------------

ByteCount ZR_FsuForkCopyChunk(ByteCount bufferSize) {
    // Rounds down to whole pages once the buffer holds at least one; 10000 gives 8192, 4096 stays
    // 4096, 3000 stays 3000.
    return bufferSize >= kPage ? bufferSize - bufferSize % kPage : bufferSize;
}

// Sizes the destination to the source first, rewinds both marks, then reads and writes chunk by
// chunk at the marks until end of file. A null buffer or zero size gives paramErr; a failure while
// sizing or rewinding skips the loop and is returned.
OSErr ZR_FsuForkRangeCopy(SInt16 sourceRefNum, SInt16 destRefNum, void* buffer,
                          ByteCount bufferSize) {
    if (buffer == nullptr || bufferSize == 0) {
        return paramErr;
    }
    SInt64 size = 0;
    OSErr err = FSGetForkSize(sourceRefNum, &size);
    if (err == noErr) {
        err = FSSetForkSize(destRefNum, fsFromStart, size);
    }
    if (err == noErr) {
        err = FSSetForkPosition(sourceRefNum, fsFromStart, 0);
    }
    if (err == noErr) {
        err = FSSetForkPosition(destRefNum, fsFromStart, 0);
    }
    // The chunk never exceeds bufferSize, so a read can't overrun the buffer.
    const ByteCount chunk = ZR_FsuForkCopyChunk(bufferSize);
    while (err == noErr) {
        ByteCount got = 0;
        const OSErr readErr =
            FSReadFork(sourceRefNum, fsAtMark | noCacheMask, 0, chunk, buffer, &got);
        // eofErr is not a failure: the partial last chunk it delivered is still written below.
        if (readErr != noErr && readErr != eofErr) {
            return readErr;
        }
        if (got > 0) {
            err = FSWriteFork(destRefNum, fsAtMark | noCacheMask, 0, got, buffer, nullptr);
        }
        // Ends after the final bytes are written; a failed write leaves err set, so the loop exits
        // and returns it.
        if (err == noErr && (readErr == eofErr || got == 0)) {
            return noErr;
        }
    }
    return err;
}

OSErr ZR_FsuForkPosition(SInt16 forkRefNum, ZR_FsuForkInfo* info) {
    if (info == nullptr) {
        return paramErr;
    }
    // The size is read only when reading the position succeeded; on a failure `info` may be partly
    // written.
    const OSErr err = FSGetForkPosition(forkRefNum, &info->position);
    return err != noErr ? err : FSGetForkSize(forkRefNum, &info->size);
}

namespace {

using RangeLockCall = OSErr (*)(SInt16, UInt16, SInt64, UInt64, UInt64*);

// An offset above INT64_MAX would turn negative in the cast to SInt64, so it is refused. Ranges
// always count from the start of the fork, and the range end the call could report is not asked
// for.
OSErr SetForkRangeLock(RangeLockCall call, SInt16 forkRefNum, const ZR_FsuForkRange* range) {
    if (range == nullptr || range->offset > static_cast<UInt64>(INT64_MAX)) {
        return paramErr;
    }
    return call(forkRefNum, fsFromStart, static_cast<SInt64>(range->offset), range->length,
                nullptr);
}

} // namespace

OSErr ZR_FsuForkRangeLockOn(SInt16 forkRefNum, const ZR_FsuForkRange* range) {
    return SetForkRangeLock(FSLockRange, forkRefNum, range);
}

OSErr ZR_FsuForkRangeLockOff(SInt16 forkRefNum, const ZR_FsuForkRange* range) {
    return SetForkRangeLock(FSUnlockRange, forkRefNum, range);
}

// Logical sizes of both forks. A folder gives notAFileErr, and each null output is skipped.
OSErr ZR_FsuFileForkLengths(const FSRef* file, UInt64* dataLength, UInt64* resourceLength) {
    FSCatalogInfo info{};
    const OSErr err =
        CatalogInfo(file, kFSCatInfoNodeFlags | kFSCatInfoDataSizes | kFSCatInfoRsrcSizes, info);
    if (err != noErr) {
        return err;
    }
    if (IsFolder(info)) {
        return notAFileErr;
    }
    if (dataLength != nullptr) {
        *dataLength = info.dataLogicalSize;
    }
    if (resourceLength != nullptr) {
        *resourceLength = info.rsrcLogicalSize;
    }
    return noErr;
}

// Walks every fork with FSIterateForks and its position cursor until errFSNoMoreItems, summing
// logical and physical sizes; forks of 100 and 50 logical bytes give 150 and a count of 2. Any
// other error returns before an output is written.
OSErr ZR_FsuFileForkTotals(const FSRef* item, UInt64* totalLogical, UInt64* totalPhysical,
                           ItemCount* forkCount) {
    if (item == nullptr) {
        return paramErr;
    }
    UInt64 logical = 0;
    UInt64 physical = 0;
    ItemCount count = 0;
    SInt32 position = 0;
    for (;;) {
        SInt64 size = 0;
        UInt64 physicalSize = 0;
        const OSErr err = FSIterateForks(item, &position, nullptr, &size, &physicalSize);
        if (err == errFSNoMoreItems) {
            break;
        }
        if (err != noErr) {
            return err;
        }
        logical += static_cast<UInt64>(size);
        physical += physicalSize;
        ++count;
    }
    if (totalLogical != nullptr) {
        *totalLogical = logical;
    }
    if (totalPhysical != nullptr) {
        *totalPhysical = physical;
    }
    if (forkCount != nullptr) {
        *forkCount = count;
    }
    return noErr;
}

// --- Items ----------------------------------------------------------------------------------

bool ZR_FsuItemExists(const FSRef* item) {
    // Any lookup error, a null item included, counts as absent.
    FSCatalogInfo info{};
    return CatalogInfo(item, kFSCatInfoNone, info) == noErr;
}

// For the root this answers noErr with a zero parent, as ParentOf does.
OSErr ZR_FsuItemParent(const FSRef* item, FSRef* parent) {
    return item != nullptr && parent != nullptr ? ParentOf(item, *parent) : paramErr;
}

OSErr ZR_FsuItemName(const FSRef* item, HFSUniStr255* name) {
    return item != nullptr && name != nullptr
               ? FSGetCatalogInfo(item, kFSCatInfoNone, nullptr, name, nullptr, nullptr)
               : paramErr;
}

OSErr ZR_FsuItemIdAndKind(const FSRef* item, UInt32* nodeID, Boolean* isFolder) {
    FSCatalogInfo info{};
    const OSErr err = CatalogInfo(item, kFSCatInfoNodeID | kFSCatInfoNodeFlags, info);
    if (err != noErr) {
        return err;
    }
    if (nodeID != nullptr) {
        *nodeID = info.nodeID;
    }
    if (isFolder != nullptr) {
        *isFolder = IsFolder(info);
    }
    return noErr;
}

OSErr ZR_FsuItemAccessRights(const FSRef* item, UInt8* userPrivileges,
                             FSPermissionInfo* permissions) {
    FSCatalogInfo info{};
    const OSErr err = CatalogInfo(item, kFSCatInfoUserPrivs | kFSCatInfoPermissions, info);
    if (err != noErr) {
        return err;
    }
    if (userPrivileges != nullptr) {
        *userPrivileges = info.userPrivileges;
    }
    if (permissions != nullptr) {
        *permissions = info.permissions;
    }
    return noErr;
}

// A locked item gives fLckdErr before the volume is checked; a read-only file system then gives
// vLckdErr. When the platform can't tell, the item counts as writable.
OSErr ZR_FsuItemLockState(const FSRef* item) {
    FSCatalogInfo info{};
    const OSErr err = CatalogInfo(item, kFSCatInfoNodeFlags, info);
    if (err != noErr) {
        return err;
    }
    if ((info.nodeFlags & kFSNodeLockedMask) != 0) {
        return fLckdErr;
    }
    return zr::platform::IsReadOnlyFileSystem(ItemPath(item)).value_or(false) ? vLckdErr : noErr;
}

OSErr ZR_FsuItemToSpec(const FSRef* item, FSSpec* spec) {
    return item != nullptr && spec != nullptr
               ? FSGetCatalogInfo(item, kFSCatInfoNone, nullptr, nullptr, spec, nullptr)
               : paramErr;
}

OSErr ZR_FsuPathToSpec(const char* path, FSSpec* spec, Boolean* isFolder) {
    if (path == nullptr || spec == nullptr) {
        return paramErr;
    }
    FSRef ref;
    const OSErr err = FSPathMakeRef(path, &ref, isFolder);
    return err != noErr ? err : ZR_FsuItemToSpec(&ref, spec);
}

// Goes through an FSSpec, so any error from FSMakeFSSpec stops the lookup before a reference is
// made.
OSErr ZR_FsuLocationToItem(FSVolumeRefNum volume, SInt32 folderID, ConstStr255Param name,
                           FSRef* item) {
    if (item == nullptr) {
        return paramErr;
    }
    FSSpec spec{};
    const OSErr err = FSMakeFSSpec(volume, folderID, name, &spec);
    return err != noErr ? err : FSpMakeFSRef(&spec, item);
}

OSErr ZR_FsuLocationToPath(FSVolumeRefNum volume, SInt32 folderID, ConstStr255Param name,
                           char* path, UInt32 pathSize) {
    if (path == nullptr) {
        return paramErr;
    }
    FSRef item;
    const OSErr err = ZR_FsuLocationToItem(volume, folderID, name, &item);
    return err != noErr ? err : FSRefMakePath(&item, path, pathSize);
}

// Sets the content modification date to now. If that equals the stored date exactly, it adds one
// second, carrying into highSeconds when lowSeconds wraps, so the date always changes. The write's
// result is discarded: noErr whenever the read succeeded.
OSErr ZR_FsuItemTouch(const FSRef* item) {
    FSCatalogInfo info{};
    const OSErr err = CatalogInfo(item, kFSCatInfoContentMod, info);
    if (err != noErr) {
        return err;
    }
    UTCDateTime now = Now();
    if (SameDate(now, info.contentModDate)) {
        if (++now.lowSeconds == 0) {
            ++now.highSeconds;
        }
    }
    info.contentModDate = now;
    (void)FSSetCatalogInfo(item, kFSCatInfoContentMod, &info);
    return noErr;
}

// Copies every settable field from source to destination. It clears kHasBeenInited, and it clears
// the locked flag unless `keepLocked`. A null source gives paramErr through CatalogInfo.
OSErr ZR_FsuItemSettingsCopy(const FSRef* source, const FSRef* destination, bool keepLocked) {
    if (destination == nullptr) {
        return paramErr;
    }
    FSCatalogInfo info{};
    const OSErr err = CatalogInfo(source, kFSCatInfoSettableInfo, info);
    if (err != noErr) {
        return err;
    }
    info.finderInfo.finderFlags &= static_cast<UInt16>(~kHasBeenInited);
    if (!keepLocked) {
        info.nodeFlags &= static_cast<UInt16>(~kFSNodeLockedMask);
    }
    return FSSetCatalogInfo(destination, kFSCatInfoSettableInfo, &info);
}

// --- Finder information -----------------------------------------------------------------------

OSErr ZR_FsuFinderInfoRead(const FSRef* item, FileInfo* finderInfo, ExtendedFileInfo* extended,
                           Boolean* isFolder) {
    // Node flags are always read so `isFolder` can be answered; each null output is skipped.
    FSCatalogInfo info{};
    const OSErr err =
        CatalogInfo(item, kFSCatInfoNodeFlags | kFSCatInfoFinderInfo | kFSCatInfoFinderXInfo, info);
    if (err != noErr) {
        return err;
    }
    if (finderInfo != nullptr) {
        *finderInfo = info.finderInfo;
    }
    if (extended != nullptr) {
        *extended = info.extFinderInfo;
    }
    if (isFolder != nullptr) {
        *isFolder = IsFolder(info);
    }
    return noErr;
}

// Only the records given are written, and the bitmap keeps the zeroed rest of `info` from being
// applied. With both null nothing is written and the answer is noErr.
OSErr ZR_FsuFinderInfoWrite(const FSRef* item, const FileInfo* finderInfo,
                            const ExtendedFileInfo* extended) {
    if (item == nullptr) {
        return paramErr;
    }
    FSCatalogInfo info{};
    FSCatalogInfoBitmap which = kFSCatInfoNone;
    if (finderInfo != nullptr) {
        info.finderInfo = *finderInfo;
        which |= kFSCatInfoFinderInfo;
    }
    if (extended != nullptr) {
        info.extFinderInfo = *extended;
        which |= kFSCatInfoFinderXInfo;
    }
    return which != kFSCatInfoNone ? FSSetCatalogInfo(item, which, &info) : noErr;
}

// A zero creator or type leaves that field as it was. Folders are refused. Note that creator comes
// before type in the parameters.
OSErr ZR_FsuTypeCreatorWrite(const FSRef* file, OSType creator, OSType type) {
    FSCatalogInfo info{};
    OSErr err = CatalogInfo(file, kFSCatInfoNodeFlags | kFSCatInfoFinderInfo, info);
    if (err != noErr) {
        return err;
    }
    if (IsFolder(info)) {
        return notAFileErr;
    }
    if (creator != 0) {
        info.finderInfo.fileCreator = creator;
    }
    if (type != 0) {
        info.finderInfo.fileType = type;
    }
    err = FSSetCatalogInfo(file, kFSCatInfoFinderInfo, &info);
    if (err == noErr) {
        TouchParent(file);
    }
    return err;
}

// Sets with OR and clears with AND NOT: flags 0x0100 with mask 0x4000 set give 0x4100. No folder
// check, so folders take flags too. The parent is touched after a successful write.
OSErr ZR_FsuFinderFlagWrite(const FSRef* item, bool set, UInt16 mask) {
    FSCatalogInfo info{};
    OSErr err = CatalogInfo(item, kFSCatInfoFinderInfo, info);
    if (err != noErr) {
        return err;
    }
    info.finderInfo.finderFlags = static_cast<UInt16>(set ? info.finderInfo.finderFlags | mask
                                                          : info.finderInfo.finderFlags & ~mask);
    err = FSSetCatalogInfo(item, kFSCatInfoFinderInfo, &info);
    if (err == noErr) {
        TouchParent(item);
    }
    return err;
}

OSErr ZR_FsuInvisibleSet(const FSRef* item) {
    return ZR_FsuFinderFlagWrite(item, true, kIsInvisible);
}
OSErr ZR_FsuInvisibleClear(const FSRef* item) {
    return ZR_FsuFinderFlagWrite(item, false, kIsInvisible);
}
OSErr ZR_FsuNameLockedSet(const FSRef* item) {
    return ZR_FsuFinderFlagWrite(item, true, kNameLocked);
}
OSErr ZR_FsuNameLockedClear(const FSRef* item) {
    return ZR_FsuFinderFlagWrite(item, false, kNameLocked);
}
OSErr ZR_FsuStationerySet(const FSRef* item) {
    return ZR_FsuFinderFlagWrite(item, true, kIsStationery);
}
OSErr ZR_FsuStationeryClear(const FSRef* item) {
    return ZR_FsuFinderFlagWrite(item, false, kIsStationery);
}
OSErr ZR_FsuCustomIconSet(const FSRef* item) {
    return ZR_FsuFinderFlagWrite(item, true, kHasCustomIcon);
}
OSErr ZR_FsuCustomIconClear(const FSRef* item) {
    return ZR_FsuFinderFlagWrite(item, false, kHasCustomIcon);
}
// Only a clearing form exists for this flag.
OSErr ZR_FsuInitedClear(const FSRef* item) {
    return ZR_FsuFinderFlagWrite(item, false, kHasBeenInited);
}

// --- Folders and access ---------------------------------------------------------------------

OSErr ZR_FsuFolderItemList(const FSRef* folder, std::vector<FSRef>* items, ItemCount* count,
                           Boolean* containerChanged) {
    // All four outputs are required. Items are read in batches of 10 until errFSNoMoreItems, and
    // containerChanged records whether any batch reported a change. Any other error, a failed open
    // included, clears the list and returns with count 0.
    if (folder == nullptr || items == nullptr || count == nullptr || containerChanged == nullptr) {
        return paramErr;
    }
    items->clear();
    *count = 0;
    *containerChanged = false;
    ZR_FSIteratorHolder iterator;
    OSErr err = FSOpenIterator(folder, kFSIterateFlat, iterator.out());
    while (err == noErr) {
        FSRef batch[10];
        ItemCount got = 0;
        Boolean changed = false;
        err = FSGetCatalogInfoBulk(iterator.get(), 10, &got, &changed, kFSCatInfoNone, nullptr,
                                   batch, nullptr, nullptr);
        *containerChanged = *containerChanged || changed;
        // Runs before the loop checks err, so items delivered with the final errFSNoMoreItems are
        // kept.
        items->insert(items->end(), batch, batch + got);
    }
    if (err != errFSNoMoreItems) {
        items->clear();
        return err;
    }
    *count = items->size();
    return noErr;
}

namespace {

// Rights of one class (see folders 1, see files 2, make changes 4) from read and write bits.
UInt32 RightsOf(UInt16 mode, int shift) {
    // For the class whose bits start at `shift` (6 owner, 3 group, 0 others), bit shift+2 is read
    // and bit shift+1 is write; execute is ignored. Mode 0755 at shift 6 gives 0x07, and at shift
    // 3 gives 0x03.
    const bool read = (mode >> (shift + 2) & 1) != 0;
    const bool write = (mode >> (shift + 1) & 1) != 0;
    return (read ? 0x03u : 0u) | (write ? 0x04u : 0u);
}

UInt16 ModeOf(UInt32 rights) {
    // The reverse: either of the low two rights bits gives r-x (05), and 0x04 gives w (02); 0x07
    // becomes 07, 0x03 becomes 05.
    return static_cast<UInt16>(((rights & 0x03) != 0 ? 05 : 0) | ((rights & 0x04) != 0 ? 02 : 0));
}

} // namespace

// Rights are packed as owner in bits 0–7, group in bits 8–15 and others in bits 16–23; mode 0755
// gives 0x030307. Only folders are accepted.
OSErr ZR_FsuFolderAccessRead(const FSRef* folder, UInt32* ownerID, UInt32* groupID,
                             UInt32* accessRights) {
    FSCatalogInfo info{};
    const OSErr err = CatalogInfo(folder, kFSCatInfoNodeFlags | kFSCatInfoPermissions, info);
    if (err != noErr) {
        return err;
    }
    if (!IsFolder(info)) {
        return dirNFErr;
    }
    const UInt16 mode = info.permissions.mode;
    if (ownerID != nullptr) {
        *ownerID = info.permissions.userID;
    }
    if (groupID != nullptr) {
        *groupID = info.permissions.groupID;
    }
    if (accessRights != nullptr) {
        *accessRights = RightsOf(mode, 6) | RightsOf(mode, 3) << 8 | RightsOf(mode, 0) << 16;
    }
    return noErr;
}

// Replaces only the nine permission bits and keeps the mode's higher bits. Rights 0x030307 give
// 0755. Owner and group are always written, even when unchanged.
OSErr ZR_FsuFolderAccessWrite(const FSRef* folder, UInt32 ownerID, UInt32 groupID,
                              UInt32 accessRights) {
    FSCatalogInfo info{};
    OSErr err = CatalogInfo(folder, kFSCatInfoNodeFlags | kFSCatInfoPermissions, info);
    if (err != noErr) {
        return err;
    }
    if (!IsFolder(info)) {
        return dirNFErr;
    }
    const UInt32 rights = accessRights & 0x10070707;
    info.permissions.userID = ownerID;
    info.permissions.groupID = groupID;
    info.permissions.mode =
        static_cast<UInt16>((info.permissions.mode & ~0777) | ModeOf(rights) << 6 |
                            ModeOf(rights >> 8) << 3 | ModeOf(rights >> 16));
    return FSSetCatalogInfo(folder, kFSCatInfoPermissions, &info);
}

OSErr ZR_FsuDefaultFolderSet(const FSRef* folder) {
    const OSErr err = RequireFolder(folder);
    if (err != noErr) {
        return err;
    }
    // The item's POSIX path becomes the current folder of the path layer.
    ZR_SetCurrentFolder(CZR_Path(ItemPath(folder)));
    return noErr;
}

// Fills `previous` with a reference to the current folder before switching. If that reference
// can't be made, the current folder stays unchanged.
OSErr ZR_FsuDefaultFolderSwap(const FSRef* folder, FSRef* previous) {
    if (previous == nullptr) {
        return paramErr;
    }
    const OSErr err = RequireFolder(folder);
    if (err != noErr) {
        return err;
    }
    std::string current = ZR_GetCurrentFolder().text;
    // Drops the trailing "/" of folder paths before resolving, but keeps "/" itself.
    if (current.size() > 1 && current.back() == '/') {
        current.pop_back();
    }
    const OSErr made = FSPathMakeRef(current.c_str(), previous, nullptr);
    if (made != noErr) {
        return made;
    }
    return ZR_FsuDefaultFolderSet(folder);
}

// --- Volumes --------------------------------------------------------------------------------

OSErr ZR_FsuVolumeParameters(FSVolumeRefNum, void*, ByteCount, ByteCount*) {
    return kZRFsuNotSupportedErr;
}

OSErr ZR_FsuVolumeOfItem(const FSRef* item, FSVolumeRefNum* volume) {
    if (volume == nullptr) {
        return paramErr;
    }
    FSCatalogInfo info{};
    const OSErr err = CatalogInfo(item, kFSCatInfoVolume, info);
    if (err == noErr) {
        *volume = info.volume;
    }
    return err;
}

// A volume that can't be selected gives nsvErr. The name is converted before the sizes, so a size
// failure (ioErr) can follow an already written name. Sizes are asked for only when one of their
// outputs is given.
OSErr ZR_FsuVolumeCapacity(FSVolumeRefNum volume, HFSUniStr255* name, UInt64* freeBytes,
                           UInt64* totalBytes) {
    CZR_Volume selected;
    if (!selected.SelectByRefNum(volume)) {
        return nsvErr;
    }
    if (name != nullptr && !ZR_UTF8ToUniName(selected.GetName(), name)) {
        return bdNamErr;
    }
    if ((freeBytes != nullptr || totalBytes != nullptr) &&
        !selected.GetSizeBytes(totalBytes, freeBytes)) {
        return ioErr;
    }
    return noErr;
}

OSErr ZR_FsuVolumeAttributes(FSVolumeRefNum, UInt16*, UInt16*) {
    return kZRFsuNotSupportedErr;
}

// One root reference per mounted volume's mount point; one that can't be resolved clears the list,
// leaves count 0 and returns that error.
OSErr ZR_FsuVolumeList(std::vector<FSRef>* roots, ItemCount* count) {
    if (roots == nullptr || count == nullptr) {
        return paramErr;
    }
    roots->clear();
    *count = 0;
    for (const auto& volume : zr::platform::MountedVolumes()) {
        FSRef root;
        const OSErr err = FSPathMakeRef(volume.mountPoint.c_str(), &root, nullptr);
        if (err != noErr) {
            roots->clear();
            return err;
        }
        roots->push_back(root);
    }
    *count = roots->size();
    return noErr;
}

// A null output is paramErr; otherwise mounting is not supported.
OSErr ZR_FsuVolumeMount(const void*, FSVolumeRefNum* volume) {
    return volume == nullptr ? paramErr : kZRFsuNotSupportedErr;
}

OSErr ZR_FsuVolumeMountInfoLength(FSVolumeRefNum, UInt16*) {
    return kZRFsuNotSupportedErr;
}

OSErr ZR_FsuVolumeMountInfoRead(FSVolumeRefNum, void*) {
    return kZRFsuNotSupportedErr;
}

// --- Names, users and ids -------------------------------------------------------------------

OSErr ZR_FsuNameToPascal(UInt16 length, const UniChar* name, TextEncoding hint, bool isVolumeName,
                         Str31 out) {
    // Converts a Unicode name to a Pascal string in the hint's encoding. Length zero gives an
    // empty string, even with a null name.
    if (out == nullptr) {
        return paramErr;
    }
    out[0] = 0;
    if (length == 0) {
        return noErr;
    }
    if (name == nullptr) {
        return paramErr;
    }
    const zr::cf::Holder<CFStringRef> text(CFStringCreateWithCharacters(nullptr, name, length));
    if (!text) {
        return memFullErr;
    }
    // Volume names are capped at 27 bytes and others at 31. A longer name is cut at the cap (40
    // ASCII characters give 31 bytes), and only a conversion of zero characters is an error.
    const CFIndex limit = isVolumeName ? 27 : 31;
    CFIndex used = 0;
    const CFIndex converted = CFStringGetBytes(text.get(), CFRange{0, length}, EncodingOf(hint), 0,
                                               false, out + 1, limit, &used);
    if (converted == 0) {
        return bdNamErr;
    }
    // The length byte is the number of bytes written, not the number of characters converted.
    out[0] = static_cast<unsigned char>(used);
    return noErr;
}

OSErr ZR_FsuNameFromPascal(ConstStr255Param name, TextEncoding hint, HFSUniStr255* out) {
    if (name == nullptr || out == nullptr) {
        return paramErr;
    }
    // Cleared first, so a failed conversion leaves an empty name.
    out->length = 0;
    const zr::cf::Holder<CFStringRef> text(
        CFStringCreateWithPascalString(nullptr, name, EncodingOf(hint)));
    if (!text) {
        return bdNamErr;
    }
    // At most 255 UTF-16 units fit in the record; longer text is cut.
    const CFIndex length = std::min<CFIndex>(CFStringGetLength(text.get()), 255);
    CFStringGetCharacters(text.get(), CFRange{0, length}, out->unicode);
    out->length = static_cast<UInt16>(length);
    return noErr;
}

namespace {

std::string PascalText(ConstStr255Param name) {
    // The first byte holds the length, and the text follows it.
    return name != nullptr ? std::string(reinterpret_cast<const char*>(name + 1), name[0])
                           : std::string();
}

} // namespace

// The volume is ignored; names are looked up in the system's user or group accounts. Other object
// types give paramErr, and an unknown name gives fnfErr.
OSErr ZR_FsuNameToId(FSVolumeRefNum, UInt8 objectType, ConstStr255Param name, UInt32* id) {
    if (id == nullptr || name == nullptr) {
        return paramErr;
    }
    std::optional<std::uint32_t> found;
    if (objectType == kZRFsuUserName) {
        found = zr::platform::UserIdOfName(PascalText(name));
    } else if (objectType == kZRFsuGroupName) {
        found = zr::platform::GroupIdOfName(PascalText(name));
    } else {
        return paramErr;
    }
    if (!found) {
        return fnfErr;
    }
    *id = *found;
    return noErr;
}

// A name longer than 31 bytes gives bdNamErr and is never cut; on any error `name` is left as it
// was.
OSErr ZR_FsuIdToName(FSVolumeRefNum, UInt8 objectType, UInt32 id, Str31 name) {
    if (name == nullptr) {
        return paramErr;
    }
    std::optional<std::string> found;
    if (objectType == kZRFsuUserID) {
        found = zr::platform::UserNameOfId(id);
    } else if (objectType == kZRFsuGroupID) {
        found = zr::platform::GroupNameOfId(id);
    } else {
        return paramErr;
    }
    if (!found) {
        return fnfErr;
    }
    if (found->size() > 31) {
        return bdNamErr;
    }
    name[0] = static_cast<unsigned char>(found->size());
    std::memcpy(name + 1, found->data(), found->size());
    return noErr;
}

// The id is the file's inode and must fit in 32 bits. It is recorded under (volume, id), and
// `fileID` is written even when fidExists is returned.
OSErr ZR_FsuFileIdCreate(const FSRef* file, UInt32* fileID) {
    if (fileID == nullptr) {
        return paramErr;
    }
    FSCatalogInfo info{};
    const OSErr err = CatalogInfo(file, kFSCatInfoNodeFlags | kFSCatInfoVolume, info);
    if (err != noErr) {
        return err;
    }
    if (IsFolder(info)) {
        return notAFileErr;
    }
    const std::string path = ItemPath(file);
    std::uint64_t inode = 0;
    if (!zr::platform::InodeOf(path, inode) || inode > 0xFFFFFFFFu) {
        return paramErr;
    }
    *fileID = static_cast<UInt32>(inode);
    FileIdTable& table = FileIds();
    const std::lock_guard<std::mutex> held(table.lock);
    const auto [entry, made] = table.refs.try_emplace({info.volume, *fileID}, *file);
    // The same key already held the same item: fidExists. A different reference under that key is
    // replaced, and the answer is noErr.
    if (!made) {
        if (FSCompareFSRefs(&entry->second, file) == noErr) {
            return fidExists;
        }
        entry->second = *file;
    }
    return noErr;
}

// Resolves only ids recorded in this process. An entry whose item is gone gives fidNotFound but
// stays in the table.
OSErr ZR_FsuFileIdResolve(FSVolumeRefNum volume, UInt32 fileID, FSRef* file) {
    if (file == nullptr) {
        return paramErr;
    }
    FileIdTable& table = FileIds();
    const std::lock_guard<std::mutex> held(table.lock);
    const auto entry = table.refs.find({volume, fileID});
    if (entry == table.refs.end() || !ZR_FsuItemExists(&entry->second)) {
        return fidNotFound;
    }
    *file = entry->second;
    return noErr;
}

// Proposes the counter as 8 uppercase hex digits, so 0x1A gives "0000001A". It tries successive
// values until the name is absent from both folders, and any lookup error other than fnfErr ends
// the search with that error.
OSErr ZR_FsuFreshName(UInt32* counter, const FSRef* folder1, const FSRef* folder2,
                      HFSUniStr255* name) {
    if (counter == nullptr || folder1 == nullptr || folder2 == nullptr || name == nullptr) {
        return paramErr;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (;;) {
        name->length = 8;
        for (int i = 0; i < 8; ++i) {
            // Shift 28−4i takes the i-th nibble from the top, most significant first.
            name->unicode[i] = static_cast<UniChar>(kDigits[(*counter >> (28 - 4 * i)) & 0xF]);
        }
        bool taken = false;
        for (const FSRef* folder : {folder1, folder2}) {
            FSRef existing;
            const OSErr err = FSMakeFSRefUnicode(folder, name->length, name->unicode,
                                                 kTextEncodingUnknown, &existing);
            if (err == noErr) {
                taken = true;
                break;
            }
            if (err != fnfErr) {
                return err;
            }
        }
        // Advanced even when the name is free, so the next call starts past the name just
        // returned.
        ++*counter;
        if (!taken) {
            return noErr;
        }
    }
}

// --- Walks, moves, exchanges ----------------------------------------------------------------

namespace {

// One visit's settings, shared by every level of the recursion; `quit` is set once the visitor
// answers true and stops every level.
struct Walk {
    ItemCount maxLevels;
    FSCatalogInfoBitmap whichInfo;
    bool wantSpec;
    bool wantName;
    ZR_FsuTreeVisitor visitor;
    void* data;
    bool quit = false;
};

// Reads one item per call and always asks for node flags so it can decide on descent. Each item is
// visited before its contents. A folder is entered when maxLevels is 0 (no limit) or its level is
// below maxLevels, so maxLevels 2 visits two levels but enters no folder at level 2.
OSErr VisitFolder(const FSRef* folder, ItemCount level, Walk& walk) {
    ZR_FSIteratorHolder iterator;
    OSErr err = FSOpenIterator(folder, kFSIterateFlat, iterator.out());
    while (err == noErr && !walk.quit) {
        ItemCount got = 0;
        Boolean changed = false;
        FSCatalogInfo info{};
        FSRef ref;
        FSSpec spec{};
        HFSUniStr255 name{};
        err = FSGetCatalogInfoBulk(
            iterator.get(), 1, &got, &changed, walk.whichInfo | kFSCatInfoNodeFlags, &info, &ref,
            walk.wantSpec ? &spec : nullptr, walk.wantName ? &name : nullptr);
        if (err != noErr || got == 0) {
            break;
        }
        walk.quit = walk.visitor(changed, level, &info, &ref, walk.wantSpec ? &spec : nullptr,
                                 walk.wantName ? &name : nullptr, walk.data);
        if (!walk.quit && IsFolder(info) && (walk.maxLevels == 0 || level < walk.maxLevels)) {
            err = VisitFolder(&ref, level + 1, walk);
        }
    }
    // errFSNoMoreItems is the normal end, and a folder that can't be read counts as empty; any
    // other error, from this level or a subfolder, is returned.
    return err == errFSNoMoreItems || err == afpAccessDenied || err == permErr ? noErr : err;
}

} // namespace

OSErr ZR_FsuTreeVisit(const FSRef* container, ItemCount maxLevels, FSCatalogInfoBitmap whichInfo,
                      bool wantSpec, bool wantName, ZR_FsuTreeVisitor visitor, void* data) {
    if (container == nullptr || visitor == nullptr) {
        return paramErr;
    }
    Walk walk{maxLevels, whichInfo, wantSpec, wantName, visitor, data};
    // The container's own items are level 1.
    return VisitFolder(container, 1, walk);
}

// The destination must be a folder on the item's volume, or diffVolErr is returned. The encoding
// hint is ignored. A null name with length zero keeps the item's name, because an empty UTF-8 name
// is passed as null.
OSErr ZR_FsuItemMoveAndRename(const FSRef* item, const FSRef* destFolder, UniCharCount nameLength,
                              const UniChar* name, TextEncoding, FSRef* newRef) {
    if (item == nullptr || destFolder == nullptr || newRef == nullptr) {
        return paramErr;
    }
    OSErr err = RequireFolder(destFolder);
    if (err != noErr) {
        return err;
    }
    FSVolumeRefNum itemVolume = 0;
    FSVolumeRefNum folderVolume = 0;
    err = ZR_FsuVolumeOfItem(item, &itemVolume);
    if (err == noErr) {
        err = ZR_FsuVolumeOfItem(destFolder, &folderVolume);
    }
    if (err != noErr) {
        return err;
    }
    if (itemVolume != folderVolume) {
        return diffVolErr;
    }
    std::string utf8;
    err = UniName(nameLength, name, utf8);
    if (err != noErr) {
        return err;
    }
    return ZR_FSMoveRename(item, destFolder, utf8.empty() ? nullptr : utf8.c_str(), newRef);
}

// Exchanges the contents of two unlocked files on one volume. Both paths are read before the
// exchange and turned back into references after it, so each new reference names whatever now sits
// at that path.
OSErr ZR_FsuFilesSwap(const FSRef* file1, const FSRef* file2, FSRef* newRef1, FSRef* newRef2) {
    if (file1 == nullptr || file2 == nullptr || newRef1 == nullptr || newRef2 == nullptr) {
        return paramErr;
    }
    FSCatalogInfo info1{};
    FSCatalogInfo info2{};
    // Node flags are left out of what is written back; they are read separately for the folder and
    // lock checks.
    const FSCatalogInfoBitmap kept = kFSCatInfoSettableInfo & ~kFSCatInfoNodeFlags;
    OSErr err = CatalogInfo(file1, kept | kFSCatInfoNodeFlags | kFSCatInfoVolume, info1);
    if (err == noErr) {
        err = CatalogInfo(file2, kept | kFSCatInfoNodeFlags | kFSCatInfoVolume, info2);
    }
    if (err != noErr) {
        return err;
    }
    if (IsFolder(info1) || IsFolder(info2)) {
        return notAFileErr;
    }
    if (info1.volume != info2.volume) {
        return diffVolErr;
    }
    if (((info1.nodeFlags | info2.nodeFlags) & kFSNodeLockedMask) != 0) {
        return fLckdErr;
    }
    const std::string path1 = ItemPath(file1);
    const std::string path2 = ItemPath(file2);
    err = ZR_FSExchangeObjects(file1, file2);
    if (err != noErr) {
        return err;
    }
    // The catalog information stays with the places: each file takes the other's.
    err = FSPathMakeRef(path1.c_str(), newRef1, nullptr);
    if (err == noErr) {
        err = FSPathMakeRef(path2.c_str(), newRef2, nullptr);
    }
    if (err == noErr) {
        err = FSSetCatalogInfo(newRef1, kept, &info1);
    }
    if (err == noErr) {
        err = FSSetCatalogInfo(newRef2, kept, &info2);
    }
    return err;
}

OSErr ZR_FsuServerFileCopy(const FSRef*, const FSRef*, UniCharCount, const UniChar*, TextEncoding,
                           FSRef*) {
    return kZRFsuNotSupportedErr;
}

OSErr ZR_FsuServerMoveRename(const FSRef*, const FSRef*, UniCharCount, const UniChar*, TextEncoding,
                             FSRef*) {
    return kZRFsuNotSupportedErr;
}

std::unique_ptr<UInt8[]> ZR_FsuScratchBuffer(ByteCount requested, ByteCount* granted) {
    // Rounds down to whole pages with at least one page: 20000 gives 16384, and 100 gives 4096.
    ByteCount size = std::max(kPage, requested - requested % kPage);
    std::unique_ptr<UInt8[]> buffer(new (std::nothrow) UInt8[size]);
    // A failed allocation gets one retry at half the size, rounded down to whole pages with at
    // least one: 16384 becomes 8192. A one-page request that fails is not retried.
    if (!buffer && size > kPage) {
        size = std::max(kPage, (size / 2) - (size / 2) % kPage);
        buffer.reset(new (std::nothrow) UInt8[size]);
    }
    // When both attempts fail, `granted` is 0 and the buffer is null.
    if (granted != nullptr) {
        *granted = buffer ? size : 0;
    }
    return buffer;
}
