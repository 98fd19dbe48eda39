#pragma once

// Small file-system utilities on references: catalog and Finder information, forks, volumes,
// names, file ids, folder access, tree walks, moving with renaming and exchanging two files.
// Statuses are those of the file layer (0 for success, paramErr for a missing argument).
//
// On this system: the data fork is the file and the resource fork an extended attribute (as
// in the file layer); volumes are the mounted file systems; file ids are inode numbers;
// exchanging two files is one renameat2(RENAME_EXCHANGE). What this system has no call for
// (volume parameter blocks, mounting, mount information, server-side copy and move) answers
// paramErr, the code a volume without the call gives.

#include "platform/files/FileManager.h"

#include <cstddef>
#include <memory>
#include <vector>

using Str31 = unsigned char[32];

constexpr OSErr kZRFsuNotSupportedErr = paramErr;
constexpr OSErr vLckdErr = -46;
constexpr OSErr fidNotFound = -1300;
constexpr OSErr fidExists = -1301;

// --- Forks ----------------------------------------------------------------------------------

// The read size ForkRangeCopy uses for a buffer: rounded down to a multiple of 4,096 when it is
// above 4,095.
ByteCount ZR_FsuForkCopyChunk(ByteCount bufferSize);
// Makes the destination fork a copy of the source fork (both open), through the buffer.
[[nodiscard]] OSErr ZR_FsuForkRangeCopy(SInt16 sourceRefNum, SInt16 destRefNum, void* buffer,
                                        ByteCount bufferSize);
struct ZR_FsuForkInfo {
    SInt64 position;
    SInt64 size;
};
[[nodiscard]] OSErr ZR_FsuForkPosition(SInt16 forkRefNum, ZR_FsuForkInfo* info);
// A byte range of an open data fork, from its start: locked alone (a fork open for writing) or
// with other readers, and unlocked; afpRangeOverlap when another opener holds part of it.
struct ZR_FsuForkRange {
    UInt64 offset;
    UInt64 length;
};
[[nodiscard]] OSErr ZR_FsuForkRangeLockOn(SInt16 forkRefNum, const ZR_FsuForkRange* range);
[[nodiscard]] OSErr ZR_FsuForkRangeLockOff(SInt16 forkRefNum, const ZR_FsuForkRange* range);
// Logical sizes of the data and resource forks; notAFileErr for a folder.
[[nodiscard]] OSErr ZR_FsuFileForkLengths(const FSRef* file, UInt64* dataLength,
                                          UInt64* resourceLength);
[[nodiscard]] OSErr ZR_FsuFileForkTotals(const FSRef* item, UInt64* totalLogical,
                                         UInt64* totalPhysical, ItemCount* forkCount);

// --- Items ----------------------------------------------------------------------------------

bool ZR_FsuItemExists(const FSRef* item);
// The root folder's parent is all zero bytes.
[[nodiscard]] OSErr ZR_FsuItemParent(const FSRef* item, FSRef* parent);
[[nodiscard]] OSErr ZR_FsuItemName(const FSRef* item, HFSUniStr255* name);
[[nodiscard]] OSErr ZR_FsuItemIdAndKind(const FSRef* item, UInt32* nodeID, Boolean* isFolder);
[[nodiscard]] OSErr ZR_FsuItemAccessRights(const FSRef* item, UInt8* userPrivileges,
                                           FSPermissionInfo* permissions);
// fLckdErr for a locked item, else vLckdErr on a read-only file system, else noErr.
[[nodiscard]] OSErr ZR_FsuItemLockState(const FSRef* item);
[[nodiscard]] OSErr ZR_FsuItemToSpec(const FSRef* item, FSSpec* spec);
[[nodiscard]] OSErr ZR_FsuPathToSpec(const char* path, FSSpec* spec, Boolean* isFolder);
[[nodiscard]] OSErr ZR_FsuLocationToItem(FSVolumeRefNum volume, SInt32 folderID,
                                         ConstStr255Param name, FSRef* item);
[[nodiscard]] OSErr ZR_FsuLocationToPath(FSVolumeRefNum volume, SInt32 folderID,
                                         ConstStr255Param name, char* path, UInt32 pathSize);
// The content modification date becomes now, at least one second past the stored one when they
// would be equal. noErr once the date was read.
[[nodiscard]] OSErr ZR_FsuItemTouch(const FSRef* item);
// The settable catalog information of the source, without "inited" and (unless keepLocked)
// without the locked flag.
[[nodiscard]] OSErr ZR_FsuItemSettingsCopy(const FSRef* source, const FSRef* destination,
                                           bool keepLocked);

// --- Finder information -----------------------------------------------------------------------

[[nodiscard]] OSErr ZR_FsuFinderInfoRead(const FSRef* item, FileInfo* info,
                                         ExtendedFileInfo* extended, Boolean* isFolder);
[[nodiscard]] OSErr ZR_FsuFinderInfoWrite(const FSRef* item, const FileInfo* info,
                                          const ExtendedFileInfo* extended);
// A zero code leaves that code as it is; notAFileErr for a folder. The parent is touched.
[[nodiscard]] OSErr ZR_FsuTypeCreatorWrite(const FSRef* file, OSType creator, OSType type);
[[nodiscard]] OSErr ZR_FsuFinderFlagWrite(const FSRef* item, bool set, UInt16 mask);
[[nodiscard]] OSErr ZR_FsuInvisibleSet(const FSRef* item);
[[nodiscard]] OSErr ZR_FsuInvisibleClear(const FSRef* item);
[[nodiscard]] OSErr ZR_FsuNameLockedSet(const FSRef* item);
[[nodiscard]] OSErr ZR_FsuNameLockedClear(const FSRef* item);
[[nodiscard]] OSErr ZR_FsuStationerySet(const FSRef* item);
[[nodiscard]] OSErr ZR_FsuStationeryClear(const FSRef* item);
[[nodiscard]] OSErr ZR_FsuCustomIconSet(const FSRef* item);
[[nodiscard]] OSErr ZR_FsuCustomIconClear(const FSRef* item);
[[nodiscard]] OSErr ZR_FsuInitedClear(const FSRef* item);

// --- Folders and access ---------------------------------------------------------------------

// The references of every item of the folder, in name order.
[[nodiscard]] OSErr ZR_FsuFolderItemList(const FSRef* folder, std::vector<FSRef>* items,
                                         ItemCount* count, Boolean* containerChanged);
// Access rights as directory access queries give them, from the mode: for the owner (bits
// 0-2), the group (8-10) and everyone (16-18) 0x01 see folders and 0x02 see files (read),
// 0x04 make changes (write).
[[nodiscard]] OSErr ZR_FsuFolderAccessRead(const FSRef* folder, UInt32* ownerID, UInt32* groupID,
                                           UInt32* accessRights);
// The rights (masked with 0x10070707) become the folder's mode; see folders also gives search.
[[nodiscard]] OSErr ZR_FsuFolderAccessWrite(const FSRef* folder, UInt32 ownerID, UInt32 groupID,
                                            UInt32 accessRights);
// The framework's current folder; dirNFErr when the item is not a folder.
[[nodiscard]] OSErr ZR_FsuDefaultFolderSet(const FSRef* folder);
[[nodiscard]] OSErr ZR_FsuDefaultFolderSwap(const FSRef* folder, FSRef* previous);

// --- Volumes --------------------------------------------------------------------------------

[[nodiscard]] OSErr ZR_FsuVolumeParameters(FSVolumeRefNum volume, void* buffer, ByteCount size,
                                           ByteCount* returned);
[[nodiscard]] OSErr ZR_FsuVolumeOfItem(const FSRef* item, FSVolumeRefNum* volume);
[[nodiscard]] OSErr ZR_FsuVolumeCapacity(FSVolumeRefNum volume, HFSUniStr255* name,
                                         UInt64* freeBytes, UInt64* totalBytes);
[[nodiscard]] OSErr ZR_FsuVolumeAttributes(FSVolumeRefNum volume, UInt16* fileSystemID,
                                           UInt16* signature);
// The root folder of every mounted volume, in the order the volume list gives them.
[[nodiscard]] OSErr ZR_FsuVolumeList(std::vector<FSRef>* roots, ItemCount* count);
[[nodiscard]] OSErr ZR_FsuVolumeMount(const void* mountInfo, FSVolumeRefNum* volume);
[[nodiscard]] OSErr ZR_FsuVolumeMountInfoLength(FSVolumeRefNum volume, UInt16* size);
[[nodiscard]] OSErr ZR_FsuVolumeMountInfoRead(FSVolumeRefNum volume, void* buffer);

// --- Names, users and ids -------------------------------------------------------------------

// To a length-byte name of at most 31 bytes (27 for a volume name), cut before a character
// that would not fit whole. A hint of kTextEncodingUnknown takes the system's encoding (UTF-8).
[[nodiscard]] OSErr ZR_FsuNameToPascal(UInt16 length, const UniChar* name, TextEncoding hint,
                                       bool isVolumeName, Str31 out);
[[nodiscard]] OSErr ZR_FsuNameFromPascal(ConstStr255Param name, TextEncoding hint,
                                         HFSUniStr255* out);
// Object types: kZRFsuUserName / kZRFsuGroupName to an id, kZRFsuUserID / kZRFsuGroupID to a
// name. fnfErr when the system has no such account.
constexpr UInt8 kZRFsuUserID = 1;
constexpr UInt8 kZRFsuGroupID = 2;
constexpr UInt8 kZRFsuUserName = 3;
constexpr UInt8 kZRFsuGroupName = 4;
[[nodiscard]] OSErr ZR_FsuNameToId(FSVolumeRefNum volume, UInt8 objectType, ConstStr255Param name,
                                   UInt32* id);
[[nodiscard]] OSErr ZR_FsuIdToName(FSVolumeRefNum volume, UInt8 objectType, UInt32 id, Str31 name);
// The file's inode number; fidExists (with the id) when it was made before. paramErr when the
// inode number does not fit in 32 bits.
[[nodiscard]] OSErr ZR_FsuFileIdCreate(const FSRef* file, UInt32* fileID);
// The file of an id made by ZR_FsuFileIdCreate; fidNotFound when it is gone.
[[nodiscard]] OSErr ZR_FsuFileIdResolve(FSVolumeRefNum volume, UInt32 fileID, FSRef* file);
// The first name "XXXXXXXX" (the counter in 8 upper-case hexadecimal digits) that neither
// folder holds; the counter ends one past it.
[[nodiscard]] OSErr ZR_FsuFreshName(UInt32* counter, const FSRef* folder1, const FSRef* folder2,
                                    HFSUniStr255* name);

// --- Walks, moves, exchanges ----------------------------------------------------------------

// Returns true to stop the walk.
using ZR_FsuTreeVisitor = bool (*)(bool containerChanged, ItemCount level,
                                   const FSCatalogInfo* info, const FSRef* ref, const FSSpec* spec,
                                   const HFSUniStr255* name, void* data);
// Walks the container's items depth first (its own items are level 1), into folders while
// maxLevels is 0 or the level is below it. Links are items, never followed.
[[nodiscard]] OSErr ZR_FsuTreeVisit(const FSRef* container, ItemCount maxLevels,
                                    FSCatalogInfoBitmap whichInfo, bool wantSpec, bool wantName,
                                    ZR_FsuTreeVisitor visitor, void* data);
// Moves into the folder under the new name (none: the same name) in one step, never replacing.
[[nodiscard]] OSErr ZR_FsuItemMoveAndRename(const FSRef* item, const FSRef* destFolder,
                                            UniCharCount nameLength, const UniChar* name,
                                            TextEncoding hint, FSRef* newRef);
// Each file takes the other's place in one step; names, places and catalog information stay
// where they were, the contents change places. newRef1 names the file now at file 1's place.
[[nodiscard]] OSErr ZR_FsuFilesSwap(const FSRef* file1, const FSRef* file2, FSRef* newRef1,
                                    FSRef* newRef2);
[[nodiscard]] OSErr ZR_FsuServerFileCopy(const FSRef* source, const FSRef* destFolder,
                                         UniCharCount nameLength, const UniChar* name,
                                         TextEncoding hint, FSRef* newRef);
[[nodiscard]] OSErr ZR_FsuServerMoveRename(const FSRef* source, const FSRef* destFolder,
                                           UniCharCount nameLength, const UniChar* name,
                                           TextEncoding hint, FSRef* newRef);

// A buffer of the request rounded down to a multiple of 4,096 (at least 4,096); when that much
// cannot be had, half of it once. The granted size is 0 when nothing could be had.
std::unique_ptr<UInt8[]> ZR_FsuScratchBuffer(ByteCount requested, ByteCount* granted);
