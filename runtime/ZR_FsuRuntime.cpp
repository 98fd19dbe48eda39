/*
 * Wraps File Manager calls in utility routines that answer OSErr codes. Item references are built
 * from a volume, a folder id and a name by way of an FSSpec. The folder routines read catalog
 * information through CheckFolder, which also rejects items that are not folders. Routines with no
 * platform counterpart return wrgVolTypErr once their null checks pass.
 */
#include "runtime/ZR_FsuRuntime.h"

namespace {

// Node flags of the item; dirNFErr when it is no folder.
OSErr CheckFolder(const FSRef* item, FSCatalogInfoBitmap more, FSCatalogInfo& info) {
    // Node flags are always requested besides the caller's bits, so the folder test works whatever
    // `more` asks for.
    const OSErr error =
        FSGetCatalogInfo(item, kFSCatInfoNodeFlags | more, &info, nullptr, nullptr, nullptr);
    if (error != noErr) {
        return error;
    }
    // A file has the directory bit clear, so it answers dirNFErr (-120) even though the catalog
    // read succeeded.
    return (info.nodeFlags & kFSNodeIsDirectoryMask) != 0 ? noErr : dirNFErr;
}

} // namespace

OSErr ZR_FsuLocationToItem(FSVolumeRefNum volume, SInt32 folderID, ConstStr255Param name,
                           FSRef* item) {
    if (item == nullptr || name == nullptr) {
        return paramErr;
    }
    FSSpec spec{};
    const OSErr error = FSMakeFSSpec(volume, folderID, name, &spec);
    if (error != noErr) {
        return error;
    }
    // The conversion's own result is returned as is; `item` is filled only when it succeeds.
    return FSpMakeFSRef(&spec, item);
}

OSErr ZR_FsuForkRangeLockOn(SInt16, UInt64, SInt64) {
    return wrgVolTypErr;
}

OSErr ZR_FsuForkRangeLockOff(SInt16, UInt64, SInt64) {
    return wrgVolTypErr;
}

OSErr ZR_FsuFolderAccessRead(const FSRef* folder, UInt32* ownerID, UInt32* groupID,
                             UInt32* rights) {
    if (folder == nullptr) {
        return paramErr;
    }
    FSCatalogInfo info{};
    // Any failure from reading the catalog, or dirNFErr, is returned before any output is touched.
    const OSErr error = CheckFolder(folder, kFSCatInfoPermissions, info);
    if (error != noErr) {
        return error;
    }
    // Each output is optional and written only when given; a null one is skipped, not an error.
    if (ownerID != nullptr) {
        *ownerID = info.permissions.userID;
    }
    if (groupID != nullptr) {
        *groupID = info.permissions.groupID;
    }
    if (rights != nullptr) {
        *rights = info.permissions.userAccess;
    }
    return noErr;
}

OSErr ZR_FsuVolumeMountInfoLength(FSVolumeRefNum, UInt16* size) {
    // The null check comes first, so a missing output gives paramErr (-50) rather than
    // wrgVolTypErr.
    return size == nullptr ? paramErr : wrgVolTypErr;
}

OSErr ZR_FsuVolumeMountInfoRead(FSVolumeRefNum, void* buffer) {
    return buffer == nullptr ? paramErr : wrgVolTypErr;
}

OSErr ZR_FsuIdToName(FSVolumeRefNum, UInt32, SInt16, unsigned char* name) {
    return name == nullptr ? paramErr : wrgVolTypErr;
}

OSErr ZR_FsuDefaultFolderSwap(const FSRef* folder, FSRef* previous) {
    if (folder == nullptr || previous == nullptr) {
        return paramErr;
    }
    FSCatalogInfo info{};
    // Only node flags are read, for the folder test. `previous` is never written.
    const OSErr error = CheckFolder(folder, kFSCatInfoNone, info);
    return error != noErr ? error : wrgVolTypErr;
}
