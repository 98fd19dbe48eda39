#include "foundation/ZR_CopyEngine.h"

#include <ctime>
#include <list>
#include <new>
#include <string>
#include <vector>

namespace {

// A folder being filled carries this creation date (local time, seconds after 1904).
constexpr UInt32 kBusyCreateSeconds = 0x4F3AFDB0;
constexpr ItemCount kBulkCount = 80;
constexpr UInt16 kOwnerAllBits = 0x1C0;
constexpr UInt16 kOwnerReadWriteBits = 0x180;
constexpr size_t kDefaultBufferSize = 262144;
constexpr FSCatalogInfoBitmap kRestoreInfo = kFSCatInfoNodeFlags | kFSCatInfoPermissions |
                                             kFSCatInfoFinderInfo | kFSCatInfoContentMod |
                                             kFSCatInfoAccessDate;
constexpr FSCatalogInfoBitmap kCreateInfo =
    kFSCatInfoSettableInfo & ~(kFSCatInfoContentMod | kFSCatInfoAccessDate);
constexpr FSCatalogInfoBitmap kFolderFinishInfo =
    kFSCatInfoCreateDate | kFSCatInfoPermissions | kFSCatInfoContentMod | kFSCatInfoAccessDate;

struct CopyParams {
    std::vector<UInt8> buffer;
    bool destIsDropBox = false;
    bool destIsLocal = true;
};

struct FolderToFinish {
    FSRef copy;
    FSCatalogInfo sourceInfo;
};

struct CopyContext {
    CopyParams params;
    UInt32 maxLevels = 0;
    FSCatalogInfoBitmap whichInfo = 0;
    bool wantSpec = false;
    bool wantName = false;
    ZR_FsuCopyFilter filter = nullptr;
    void* filterData = nullptr;
    // Folders get their dates and permissions once they are filled, deepest first.
    std::vector<FolderToFinish> foldersToFinish;
};

struct QueueEntry {
    FSRef source;
    FSRef dest;
    UInt32 level;
};

UTCDateTime busyCreateDate() {
    static const UTCDateTime date = [] {
        constexpr int64_t kSecondsFrom1904To1970 = 2082844800;
        const time_t local = static_cast<time_t>(kBusyCreateSeconds - kSecondsFrom1904To1970);
        tm fields{};
        gmtime_r(&local, &fields);
        fields.tm_isdst = -1;
        timespec utc{mktime(&fields), 0};
        return ZR_UTCDateTimeFromTimespec(utc);
    }();
    return date;
}

bool isFolder(const FSCatalogInfo& info) {
    return (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
}

OSErr unlockIfLocked(const FSRef* ref, const FSCatalogInfo& info) {
    if (!(info.nodeFlags & kFSNodeLockedMask)) {
        return noErr;
    }
    FSCatalogInfo unlocked = info;
    unlocked.nodeFlags &= static_cast<UInt16>(~kFSNodeLockedMask);
    return FSSetCatalogInfo(ref, kFSCatInfoNodeFlags, &unlocked);
}

OSErr emptyFolder(const FSRef* folder) {
    FSIterator iterator = nullptr;
    OSErr err = FSOpenIterator(folder, kFSIterateFlat, &iterator);
    if (err != noErr) {
        return err;
    }
    std::vector<FSCatalogInfo> infos(kBulkCount);
    std::vector<FSRef> refs(kBulkCount);
    while (err == noErr) {
        ItemCount count = 0;
        err = FSGetCatalogInfoBulk(iterator, kBulkCount, &count, nullptr, kFSCatInfoNodeFlags,
                                   infos.data(), refs.data(), nullptr, nullptr);
        for (ItemCount i = 0; err == noErr && i < count; ++i) {
            if (isFolder(infos[i])) {
                err = emptyFolder(&refs[i]);
            }
            if (err == noErr) {
                err = unlockIfLocked(&refs[i], infos[i]);
            }
            if (err == noErr) {
                err = FSDeleteObject(&refs[i]);
            }
        }
    }
    FSCloseIterator(iterator);
    return err == errFSNoMoreItems ? noErr : err;
}

OSErr deleteItem(const FSRef* item, bool mustBeFolder) {
    if (!item) {
        return paramErr;
    }
    FSCatalogInfo info{};
    OSErr err = FSGetCatalogInfo(item, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr);
    if (err != noErr) {
        return err;
    }
    if (mustBeFolder && !isFolder(info)) {
        return dirNFErr;
    }
    if (isFolder(info)) {
        err = emptyFolder(item);
        if (err != noErr) {
            return err;
        }
    }
    err = unlockIfLocked(item, info);
    return err != noErr ? err : FSDeleteObject(item);
}

// Copies `size` bytes between two open forks: the destination is allocated first so that a
// full volume fails before anything is written. Only whole bytes are written, so the fork
// needs no cutting back afterwards.
OSErr forkDataCopy(SInt16 source, SInt16 dest, CopyParams& params, UInt64 size) {
    OSErr err = FSAllocateFork(dest, kFSAllocAllOrNothingMask | kFSAllocNoRoundUpMask, fsFromStart,
                               0, size, nullptr);
    if (err == noErr) {
        err = ZR_FSCopyForkData(source, dest, size, params.buffer.data(), params.buffer.size());
    }
    return err;
}

OSErr copyOneFork(const FSRef* source, const FSRef* dest, const HFSUniStr255& name, UInt64 size,
                  CopyParams& params) {
    SInt16 in = 0, out = 0;
    OSErr err = FSOpenFork(source, name.length, name.unicode, fsRdPerm, &in);
    if (err != noErr) {
        return err;
    }
    err = FSOpenFork(dest, name.length, name.unicode, fsWrPerm, &out);
    if (err == noErr) {
        err = forkDataCopy(in, out, params, size);
        const OSErr closeErr = FSCloseFork(out);
        if (err == noErr) {
            err = closeErr;
        }
    }
    FSCloseFork(in);
    return err;
}

// A folder that can be written but not read takes each destination fork opened for writing
// first, then the data.
OSErr copyForksToDropBox(const FSRef* source, const FSRef* dest, CopyParams& params) {
    struct ForkEntry {
        HFSUniStr255 name;
        SInt64 size;
        SInt16 destFork;
    };
    std::vector<ForkEntry> entries;
    SInt32 position = 0;
    ForkEntry entry{};
    OSErr err = noErr;
    while ((err = FSIterateForks(source, &position, &entry.name, &entry.size, nullptr)) == noErr) {
        err = FSCreateFork(dest, entry.name.length, entry.name.unicode);
        if (err != noErr && err != afpAccessDenied && err != errFSForkExists) {
            break;
        }
        err = noErr;
        entry.destFork = 0;
        if (entry.size > 0) {
            err =
                FSOpenFork(dest, entry.name.length, entry.name.unicode, fsWrPerm, &entry.destFork);
            if (err != noErr) {
                break;
            }
        }
        entries.push_back(entry);
    }
    if (err == errFSNoMoreItems) {
        err = noErr;
    }
    for (auto& e : entries) {
        if (err == noErr && e.destFork != 0) {
            SInt16 in = 0;
            err = FSOpenFork(source, e.name.length, e.name.unicode, fsRdPerm, &in);
            if (err == noErr) {
                err = forkDataCopy(in, e.destFork, params, static_cast<UInt64>(e.size));
                FSCloseFork(in);
            }
        }
    }
    for (auto& e : entries) {
        if (e.destFork != 0) {
            const OSErr closeErr = FSCloseFork(e.destFork);
            if (err == noErr) {
                err = closeErr;
            }
        }
    }
    return err;
}

OSErr copyForks(const FSRef* source, const FSRef* dest, bool isFolder, CopyParams& params) {
    if (params.destIsDropBox) {
        return copyForksToDropBox(source, dest, params);
    }
    std::vector<ZR_ForkEntry> forks;
    OSErr err = ZR_FSGetForks(source, forks);
    for (size_t i = 0; err == noErr && i < forks.size(); ++i) {
        const ZR_ForkEntry& fork = forks[i];
        // A file's data fork exists from its creation on.
        const bool exists = fork.name.length == 0 && !isFolder;
        err = exists ? noErr : FSCreateFork(dest, fork.name.length, fork.name.unicode);
        if (err == afpAccessDenied || (err == errFSForkExists && !params.destIsLocal)) {
            err = noErr;
        }
        if (err == noErr && fork.size > 0) {
            err = copyOneFork(source, dest, fork.name, static_cast<UInt64>(fork.size), params);
        }
    }
    return err;
}

OSErr copyFileItem(CopyContext& ctx, const FSRef* source, const FSCatalogInfo& sourceInfo,
                   const FSRef* destFolder, const std::string& name, FSRef* made) {
    const UInt16 kind = sourceInfo.permissions.mode & kZRModeKindMask;
    if (kind == kZRModeSymbolicLink) {
        return ZR_FSCopySymlink(source, destFolder, name.c_str(), made);
    }
    if (kind != kZRModeRegularFile) {
        return notAFileErr; // a pipe, socket or device has no data to copy
    }
    FSCatalogInfo info = sourceInfo;
    info.finderInfo.finderFlags &= static_cast<UInt16>(~kHasBeenInited);
    const bool dropBox = ctx.params.destIsDropBox;
    // No busy file type here: nothing on this system reads it, and a half-made copy is removed
    // on failure. The owner gets what writing the copy needs, and the real flags and mode follow.
    if (!dropBox) {
        info.nodeFlags &= static_cast<UInt16>(~kFSNodeLockedMask);
        info.permissions.mode |= kOwnerReadWriteBits;
    }
    // The dates are set once the data is in (writing it would move them).
    OSErr err = ZR_FSCreateFileUTF8(destFolder, name.c_str(), kCreateInfo, &info, made);
    if (err != noErr) {
        return err;
    }
    err = copyForks(source, made, false, ctx.params);
    if (err == noErr && !dropBox) {
        // Writing the data moved the dates; put them back with the real flags and mode.
        info.nodeFlags = sourceInfo.nodeFlags;
        info.permissions = sourceInfo.permissions;
        err = FSSetCatalogInfo(made, kRestoreInfo, &info);
    }
    if (err != noErr) {
        ZR_FsuCopyUndoItem(made);
    }
    return err;
}

OSErr copyFolderItem(CopyContext& ctx, const FSRef* source, const FSCatalogInfo& sourceInfo,
                     const FSRef* destFolder, const std::string& name, bool busyDate, FSRef* made) {
    FSCatalogInfo info = sourceInfo;
    info.finderInfo.finderFlags &= static_cast<UInt16>(~kHasBeenInited);
    info.permissions.mode |= kOwnerAllBits;
    info.nodeFlags &= static_cast<UInt16>(~kFSNodeLockedMask);
    if (busyDate) {
        info.createDate = busyCreateDate();
    }
    OSErr err =
        ZR_FSCreateDirectoryUTF8(destFolder, name.c_str(), kFSCatInfoSettableInfo, &info, made);
    if (err != noErr) {
        return err;
    }
    err = copyForks(source, made, true, ctx.params);
    if (err != noErr) {
        FSDeleteObject(made);
        return err;
    }
    if (!ctx.params.destIsDropBox) {
        ctx.foldersToFinish.push_back({*made, sourceInfo});
    }
    return noErr;
}

// The status that an item's copy leaves: without a filter the item's own (any error fails the
// copy); with one, what the filter answers.
OSErr itemResult(CopyContext& ctx, bool containerChanged, UInt32 level, OSErr status,
                 const FSRef* made, const FSCatalogInfo& sourceInfo) {
    if (!ctx.filter) {
        return status;
    }
    FSCatalogInfo info = sourceInfo;
    FSSpec spec{};
    HFSUniStr255 name{};
    if (status == noErr) {
        status = FSGetCatalogInfo(made, ctx.whichInfo | kFSCatInfoNodeFlags, &info,
                                  ctx.wantName ? &name : nullptr, ctx.wantSpec ? &spec : nullptr,
                                  nullptr);
    }
    return ctx.filter(containerChanged, level, status, &info, status == noErr ? made : nullptr,
                      ctx.wantSpec ? &spec : nullptr, ctx.wantName ? &name : nullptr,
                      ctx.filterData);
}

OSErr copyFolderContents(CopyContext& ctx, const QueueEntry& entry, std::list<QueueEntry>& subs) {
    FSIterator iterator = nullptr;
    OSErr err = FSOpenIterator(&entry.source, kFSIterateFlat, &iterator);
    if (err != noErr) {
        return err;
    }
    std::vector<FSCatalogInfo> infos(kBulkCount);
    std::vector<FSRef> refs(kBulkCount);
    while (err == noErr) {
        ItemCount count = 0;
        Boolean changed = false;
        err = FSGetCatalogInfoBulk(iterator, kBulkCount, &count, &changed,
                                   kFSCatInfoSettableInfo | kFSCatInfoNodeFlags, infos.data(),
                                   refs.data(), nullptr, nullptr);
        for (ItemCount i = 0; err == noErr && i < count; ++i) {
            const std::string name = ZR_FSIteratorName(iterator, i);
            FSRef made{};
            OSErr status;
            if (isFolder(infos[i])) {
                status = copyFolderItem(ctx, &refs[i], infos[i], &entry.dest, name, false, &made);
                if (status == noErr && (ctx.maxLevels == 0 || entry.level + 1 < ctx.maxLevels)) {
                    subs.push_back({refs[i], made, entry.level + 1});
                }
            } else {
                status = copyFileItem(ctx, &refs[i], infos[i], &entry.dest, name, &made);
            }
            err = itemResult(ctx, changed, entry.level + 1, status, &made, infos[i]);
        }
    }
    FSCloseIterator(iterator);
    return err == errFSNoMoreItems ? noErr : err;
}

// kZRDestinationInsideSourceErr when `dest` is `source` or lies below it; every parent up to
// the root is compared, also across volumes, so a mount inside the source is caught too.
OSErr checkNotInside(const FSRef* source, const FSRef* dest) {
    FSRef current = *dest;
    for (int depth = 0; depth < 4096; ++depth) {
        if (FSCompareFSRefs(&current, source) == noErr) {
            return kZRDestinationInsideSourceErr;
        }
        FSRef parent{};
        OSErr err = FSGetCatalogInfo(&current, kFSCatInfoNone, nullptr, nullptr, nullptr, &parent);
        if (err != noErr) {
            return err;
        }
        if (ZR_FSRefIsNull(&parent)) {
            return noErr;
        }
        current = parent;
    }
    return noErr;
}

OSErr finishFolders(CopyContext& ctx) {
    for (auto it = ctx.foldersToFinish.rbegin(); it != ctx.foldersToFinish.rend(); ++it) {
        FSCatalogInfo info = it->sourceInfo;
        OSErr err = FSSetCatalogInfo(&it->copy, kFolderFinishInfo, &info);
        if (err == noErr && (info.nodeFlags & kFSNodeLockedMask)) {
            err = FSSetCatalogInfo(&it->copy, kFSCatInfoNodeFlags, &info);
        }
        if (err != noErr) {
            return err;
        }
    }
    return noErr;
}

OSErr copyFolder(CopyContext& ctx, const FSRef* source, const FSCatalogInfo& sourceInfo,
                 const FSRef* destFolder, const std::string& name, FSRef* made) {
    OSErr err = checkNotInside(source, destFolder);
    if (err != noErr) {
        return err;
    }
    err =
        copyFolderItem(ctx, source, sourceInfo, destFolder, name, !ctx.params.destIsDropBox, made);
    if (err != noErr) {
        return err;
    }
    err = itemResult(ctx, false, 0, noErr, made, sourceInfo);
    std::list<QueueEntry> queue{{*source, *made, 0}};
    for (auto current = queue.begin(); err == noErr && current != queue.end(); ++current) {
        std::list<QueueEntry> subs;
        err = copyFolderContents(ctx, *current, subs);
        queue.splice(std::next(current), subs);
    }
    return err == noErr ? finishFolders(ctx) : err;
}

// Moves an existing item of the target name aside under ".DeleteMe" (or the first free
// ".DeleteMe N"), so that a left-over item of that name never blocks a replacing copy.
OSErr setAside(const FSRef* existing, FSRef* setAsideRef) {
    for (int i = 0; i < 1000; ++i) {
        const std::string name = i == 0 ? ".DeleteMe" : ".DeleteMe " + std::to_string(i);
        const OSErr err = ZR_FSRenameUTF8(existing, name.c_str(), setAsideRef);
        if (err != dupFNErr) {
            return err;
        }
    }
    return dupFNErr;
}

bool nameExists(const FSRef* folder, const std::string& name) {
    FSRef ref{};
    return ZR_FSMakeFSRefUTF8(folder, name.c_str(), &ref) == noErr;
}

} // namespace

size_t ZR_FsuCopyBufferSize(SInt32 volumeGrade, size_t parameterBlockLength) {
    if (parameterBlockLength <= 17 || volumeGrade >= 0) {
        return kDefaultBufferSize;
    }
    const int64_t size = (-static_cast<int64_t>(volumeGrade) / 4) & ~static_cast<int64_t>(511);
    if (size < 1024) {
        return 1024;
    }
    return size > 2097152 ? 2097152 : static_cast<size_t>(size);
}

std::string ZR_FsuUniqueCopyName(const std::string& name, int digit) {
    const size_t dot = name.rfind('.');
    const std::string suffix = " " + std::to_string(digit);
    if (dot == std::string::npos || dot == 0) {
        return name + suffix;
    }
    return name.substr(0, dot) + suffix + name.substr(dot);
}

OSErr ZR_FsuObjectCopy(const FSRef* source, const FSRef* destDir, UInt32 maxLevels,
                       FSCatalogInfoBitmap whichInfo, int duplicateAction,
                       const HFSUniStr255* newName, bool filterWantsSpec, bool filterWantsName,
                       ZR_FsuCopyFilter filter, void* filterData, FSRef* newRef, FSSpec* newSpec) {
    if (!source || !destDir) {
        return paramErr;
    }
    std::string target = ZR_FSRefGetName(source);
    FSCatalogInfo sourceInfo{};
    OSErr err = FSGetCatalogInfo(source, kFSCatInfoSettableInfo | kFSCatInfoNodeFlags, &sourceInfo,
                                 nullptr, nullptr, nullptr);
    if (err != noErr) {
        return err;
    }
    if (newName && !ZR_UniNameToUTF8(newName->length, newName->unicode, target)) {
        return bdNamErr;
    }

    CopyContext ctx;
    ctx.maxLevels = maxLevels;
    ctx.whichInfo = whichInfo;
    ctx.wantSpec = filterWantsSpec;
    ctx.wantName = filterWantsName;
    ctx.filter = filter;
    ctx.filterData = filterData;
    try {
        // No volume here reports a speed grade, so both sides give the default size.
        ctx.params.buffer.resize(ZR_FsuCopyBufferSize(0, 0));
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }

    FSCatalogInfo destInfo{};
    err = FSGetCatalogInfo(destDir, kFSCatInfoNodeFlags, &destInfo, nullptr, nullptr, nullptr);
    if (err != noErr) {
        return err;
    }
    if (!isFolder(destInfo)) {
        return errFSNotAFolder;
    }
    ctx.params.destIsDropBox = ZR_FSIsDropBox(destDir);

    FSRef existing{}, setAsideRef{};
    bool wasSetAside = false;
    if (ZR_FSMakeFSRefUTF8(destDir, target.c_str(), &existing) == noErr) {
        if (duplicateAction == kZRDuplicateReplace) {
            // Replacing a folder that holds the source would delete the source with it.
            if (FSCompareFSRefs(&existing, source) != noErr &&
                checkNotInside(&existing, source) == kZRDestinationInsideSourceErr) {
                return dupFNErr;
            }
            err = setAside(&existing, &setAsideRef);
            if (err != noErr) {
                return err;
            }
            wasSetAside = true;
        } else if (duplicateAction == kZRDuplicateUnique) {
            for (int digit = 1; digit <= 9; ++digit) {
                const std::string candidate = ZR_FsuUniqueCopyName(target, digit);
                if (!nameExists(destDir, candidate)) {
                    target = candidate;
                    break;
                }
            }
        }
    }

    FSRef made{};
    if (isFolder(sourceInfo)) {
        err = copyFolder(ctx, source, sourceInfo, destDir, target, &made);
    } else {
        err = copyFileItem(ctx, source, sourceInfo, destDir, target, &made);
        if (err == noErr) {
            err = itemResult(ctx, false, 0, err, &made, sourceInfo);
        }
    }

    if (err != noErr && !ZR_FSRefIsNull(&made)) {
        ZR_FsuCopyUndoItem(&made);
    }
    if (wasSetAside) {
        if (err == noErr) {
            err = ZR_FsuCopyUndoItem(&setAsideRef);
        } else {
            ZR_FSRenameUTF8(&setAsideRef, target.c_str(), nullptr);
        }
    }
    if (err != noErr) {
        return err;
    }
    if (newRef) {
        *newRef = made;
    }
    if (newSpec) {
        err = FSGetCatalogInfo(&made, kFSCatInfoNone, nullptr, nullptr, newSpec, nullptr);
    }
    return err;
}

OSErr ZR_FsuFolderRemove(const FSRef* folder) {
    return deleteItem(folder, true);
}

OSErr ZR_FsuFolderEmpty(const FSRef* folder) {
    return folder ? emptyFolder(folder) : paramErr;
}

OSErr ZR_FsuCopyUndoItem(const FSRef* item) {
    return deleteItem(item, false);
}
