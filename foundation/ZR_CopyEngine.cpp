/*
 * Copies a file or folder tree into a folder and deletes trees, on top of the item-level copy
 * calls of the file layer. ZR_FsuObjectCopy checks its arguments and resolves name clashes.
 * copyItem then copies the top item and walks folders through a queue, recording each created
 * folder so that its modes and times are set only after all contents are in place. One CopyContext
 * carries the buffer, filter and link table through the whole copy. On failure, what was made is
 * removed and an item that was set aside gets its name back; deletion empties folders recursively
 * and unlocks locked items before deleting them.
 */
#include "foundation/ZR_CopyEngine.h"

#include <ctime>
#include <list>
#include <new>
#include <string>
#include <vector>

namespace {

// Catalog entries fetched per bulk call while emptying a folder.
constexpr ItemCount kBulkCount = 80;
// 256 KB.
constexpr size_t kDefaultBufferSize = 262144;

struct FolderToFinish {
    FSRef copy;
    ZR_FSFolderStamp stamp;
};

struct CopyContext {
    // Serves file systems that cannot copy in the kernel.
    std::vector<UInt8> buffer;
    // 0 means no depth limit; see copyFolderContents.
    UInt32 maxLevels = 0;
    // Extra catalog fields fetched for the filter, on top of the node flags.
    FSCatalogInfoBitmap whichInfo = 0;
    bool wantSpec = false;
    bool wantName = false;
    ZR_FsuCopyFilter filter = nullptr;
    void* filterData = nullptr;
    // Folders get their modes and times once they are filled, deepest first.
    std::vector<FolderToFinish> foldersToFinish;
    // Files with several names stay one file in the copy.
    ZR_FSLinkedCopies linked;
};

// A folder whose contents are still to be copied: its source, its copy, and its depth below the
// top item (0 for the top).
struct QueueEntry {
    FSRef source;
    FSRef dest;
    UInt32 level;
};

bool isFolder(const FSCatalogInfo& info) {
    return (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
}

OSErr unlockIfLocked(const FSRef* ref, const FSCatalogInfo& info) {
    if (!(info.nodeFlags & kFSNodeLockedMask)) {
        return noErr;
    }
    FSCatalogInfo unlocked = info;
    // Clears only the lock flag and keeps the other node flags as they were.
    unlocked.nodeFlags &= static_cast<UInt16>(~kFSNodeLockedMask);
    return FSSetCatalogInfo(ref, kFSCatInfoNodeFlags, &unlocked);
}

OSErr emptyFolder(const FSRef* folder) {
    ZR_FSIteratorHolder iterator;
    OSErr err = FSOpenIterator(folder, kFSIterateFlat, iterator.out());
    if (err != noErr) {
        return err;
    }
    std::vector<FSCatalogInfo> infos(kBulkCount);
    std::vector<FSRef> refs(kBulkCount);
    // Items are deleted while the flat iterator runs over them; the loop ends at the first error,
    // and the bulk call's no-more-items error is turned into success.
    while (err == noErr) {
        ItemCount count = 0;
        err = FSGetCatalogInfoBulk(iterator.get(), kBulkCount, &count, nullptr, kFSCatInfoNodeFlags,
                                   infos.data(), refs.data(), nullptr, nullptr);
        for (ItemCount i = 0; err == noErr && i < count; ++i) {
            if (isFolder(infos[i])) {
                // Subfolders are emptied first because a folder must be empty before it can be
                // deleted.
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

// The status that an item's copy leaves: without a filter the item's own (any error fails the
// copy); with one, what the filter answers, told the copy's information (the source's when the
// copy failed).
OSErr itemResult(CopyContext& ctx, UInt32 level, const ZR_FSCopiedItem& item) {
    if (!ctx.filter) {
        return item.status;
    }
    OSErr status = item.status;
    const bool made = status == noErr;
    FSCatalogInfo info{};
    FSSpec spec{};
    HFSUniStr255 name{};
    const OSErr infoErr = FSGetCatalogInfo(
        made ? &item.copy : &item.source, ctx.whichInfo | kFSCatInfoNodeFlags, &info,
        ctx.wantName ? &name : nullptr, ctx.wantSpec ? &spec : nullptr, nullptr);
    // A copy that was made but whose information cannot be read reports that read error to the
    // filter.
    if (made) {
        status = infoErr;
    }
    // The ref is given only when the status is noErr, so the filter never sees the ref of a failed
    // copy.
    return ctx.filter(false, level, status, &info, status == noErr ? &item.copy : nullptr,
                      ctx.wantSpec ? &spec : nullptr, ctx.wantName ? &name : nullptr,
                      ctx.filterData);
}

OSErr copyFolderContents(CopyContext& ctx, const QueueEntry& entry, std::list<QueueEntry>& subs) {
    // With maxLevels 2, the top folder (level 0) queues its subfolders at level 1 because 0 + 1 <
    // 2; a level-1 folder gives 2 < 2, so its subfolders are created but left empty.
    const bool fill = ctx.maxLevels == 0 || entry.level + 1 < ctx.maxLevels;
    return ZR_FSCopyFolderItems(
        &entry.source, &entry.dest, ctx.filter != nullptr, ctx.buffer,
        [&](const ZR_FSCopiedItem& item) {
            // Every created folder is recorded for finishing, filled or not, so each one gets its
            // modes and times.
            if (item.isFolder && item.status == noErr) {
                ctx.foldersToFinish.push_back({item.copy, item.stamp});
                if (fill) {
                    subs.push_back({item.source, item.copy, entry.level + 1});
                }
            }
            return itemResult(ctx, entry.level + 1, item);
        },
        &ctx.linked);
}

// kZRDestinationInsideSourceErr when `dest` is `source` or lies below it; every parent up to
// the root is compared, also across volumes, so a mount inside the source is caught too.
OSErr checkNotInside(const FSRef* source, const FSRef* dest) {
    FSRef current = *dest;
    // The depth limit bounds the walk in case the parent chain never reaches a root.
    for (int depth = 0; depth < 4096; ++depth) {
        if (FSCompareFSRefs(&current, source) == noErr) {
            return kZRDestinationInsideSourceErr;
        }
        FSRef parent{};
        OSErr err = FSGetCatalogInfo(&current, kFSCatInfoNone, nullptr, nullptr, nullptr, &parent);
        if (err != noErr) {
            return err;
        }
        // A null parent means the root was passed without meeting the source.
        if (ZR_FSRefIsNull(&parent)) {
            return noErr;
        }
        current = parent;
    }
    return noErr;
}

OSErr finishFolders(CopyContext& ctx) {
    // Folders are recorded parent before child, so walking backward finishes each child before its
    // parent; the first error stops the walk.
    for (auto it = ctx.foldersToFinish.rbegin(); it != ctx.foldersToFinish.rend(); ++it) {
        const OSErr err = ZR_FSFinishFolderCopy(&it->copy, it->stamp);
        if (err != noErr) {
            return err;
        }
    }
    return noErr;
}

// Copies the item; a folder with everything in it, level by level, a folder's subfolders
// before its siblings' contents.
OSErr copyItem(CopyContext& ctx, const FSRef* source, const FSRef* destFolder,
               const std::string& name, FSRef* made) {
    ZR_FSCopiedItem top;
    // made is set even on failure, so the caller can remove a partly made item.
    OSErr err = ZR_FSCopyItem(source, destFolder, name.c_str(), ctx.buffer, top, &ctx.linked);
    *made = top.copy;
    if (err != noErr) {
        return err;
    }
    // The filter's answer for the top item; a non-zero answer skips the walk below it.
    err = itemResult(ctx, 0, top);
    if (!top.isFolder) {
        return err;
    }
    ctx.foldersToFinish.push_back({top.copy, top.stamp});
    std::list<QueueEntry> queue{{*source, top.copy, 0}};
    for (auto current = queue.begin(); err == noErr && current != queue.end(); ++current) {
        std::list<QueueEntry> subs;
        err = copyFolderContents(ctx, *current, subs);
        // Splicing right after current puts the subfolders ahead of the siblings already queued,
        // and moves the nodes without invalidating current.
        queue.splice(std::next(current), subs);
    }
    // Folders are finished only when every item succeeded.
    return err == noErr ? finishFolders(ctx) : err;
}

// Moves an existing item of the target name aside under ".DeleteMe" (or the first free
// ".DeleteMe N"), so that a left-over item of that name never blocks a replacing copy.
OSErr setAside(const FSRef* existing, FSRef* setAsideRef) {
    // Up to 1000 names are tried; only a name clash moves on to the next name, and any other
    // result is returned at once.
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

// Examples with a block over 17 bytes: grade -8192 gives 8192 / 4 = 2048, already a multiple of
// 512; grade -1000 gives 250, which rounds to 0 and is raised to 1024; grade -10000000 gives
// 2499584, which is cut to 2097152.
size_t ZR_FsuCopyBufferSize(SInt32 volumeGrade, size_t parameterBlockLength) {
    if (parameterBlockLength <= 17 || volumeGrade >= 0) {
        return kDefaultBufferSize;
    }
    // Masking with ~511 clears the low nine bits and so rounds down to a multiple of 512.
    const int64_t size = (-static_cast<int64_t>(volumeGrade) / 4) & ~static_cast<int64_t>(511);
    if (size < 1024) {
        return 1024;
    }
    return size > 2097152 ? 2097152 : static_cast<size_t>(size);
}

// "report.txt" with 2 gives "report 2.txt", "a.b.c" gives "a.b 2.c", and ".profile" gives
// ".profile 2", because a dot at position 0 is not taken as an extension.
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
    // The target name is the source's own name unless newName replaces it.
    std::string target = ZR_FSRefGetName(source);
    FSCatalogInfo sourceInfo{};
    OSErr err =
        FSGetCatalogInfo(source, kFSCatInfoNodeFlags, &sourceInfo, nullptr, nullptr, nullptr);
    if (err != noErr) {
        return err;
    }
    // A given new name must convert to UTF-8, otherwise the call fails with bdNamErr.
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
        ctx.buffer.resize(ZR_FsuCopyBufferSize(0, 0));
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
    // Only a folder can contain the destination, so a file skips the ancestry check.
    if (isFolder(sourceInfo)) {
        err = checkNotInside(source, destDir);
        if (err != noErr) {
            return err;
        }
    }

    FSRef existing{}, setAsideRef{};
    bool wasSetAside = false;
    // The clash check uses the target name that the copy will get and runs before anything is
    // made.
    if (ZR_FSMakeFSRefUTF8(destDir, target.c_str(), &existing) == noErr) {
        if (duplicateAction == kZRDuplicateReplace) {
            // Replacing a folder that holds the source would delete the source with it.
            if (FSCompareFSRefs(&existing, source) != noErr &&
                checkNotInside(&existing, source) == kZRDestinationInsideSourceErr) {
                return dupFNErr;
            }
            // Renaming first frees the target name and keeps the old item, so it can be restored
            // if the copy fails.
            err = setAside(&existing, &setAsideRef);
            if (err != noErr) {
                return err;
            }
            wasSetAside = true;
        } else if (duplicateAction == kZRDuplicateUnique) {
            // When all nine names are taken, the target name stays unchanged.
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
    err = copyItem(ctx, source, destDir, target, &made);

    // Uses the same delete path as ZR_FsuCopyUndoItem, which unlocks locked items and empties
    // folders before deleting them.
    if (err != noErr && !ZR_FSRefIsNull(&made)) {
        static_cast<void>(ZR_FsuCopyUndoItem(&made)); // the copy's error is the one to report
    }
    if (wasSetAside) {
        if (err == noErr) {
            // After a successful copy the set-aside item is deleted, and any error of that delete
            // becomes the result.
            err = ZR_FsuCopyUndoItem(&setAsideRef);
        } else {
            // Should the name not come back, the copy's own error is still the one to report.
            static_cast<void>(ZR_FSRenameUTF8(&setAsideRef, target.c_str(), nullptr));
        }
    }
    if (err != noErr) {
        return err;
    }
    if (newRef) {
        *newRef = made;
    }
    if (newSpec) {
        // newSpec is filled only after success, and its lookup error is what is returned.
        err = FSGetCatalogInfo(&made, kFSCatInfoNone, nullptr, nullptr, newSpec, nullptr);
    }
    return err;
}

// Fails with dirNFErr, before deleting anything, when the item is not a folder.
OSErr ZR_FsuFolderRemove(const FSRef* folder) {
    return deleteItem(folder, true);
}

OSErr ZR_FsuFolderEmpty(const FSRef* folder) {
    return folder ? emptyFolder(folder) : paramErr;
}

OSErr ZR_FsuCopyUndoItem(const FSRef* item) {
    return deleteItem(item, false);
}
