#pragma once

// File-system utility routines carried by the runtime beside the foundation's. Each answers a
// File Manager result code: 0 for success, paramErr (-50) for a missing output, otherwise the
// code of the call it makes. Calls this platform has no counterpart for (byte-range locks,
// volume mount information, user and group names, the default volume and folder) answer
// wrgVolTypErr (-123) after their own checks.

#include "platform/files/FileManager.h"

constexpr OSErr wrgVolTypErr = -123;

// The reference of the named item (length-prefixed UTF-8; empty: the folder itself) in the folder.
[[nodiscard]] OSErr ZR_FsuLocationToItem(FSVolumeRefNum volume, SInt32 folderID,
                                         ConstStr255Param name, FSRef* item);
[[nodiscard]] OSErr ZR_FsuForkRangeLockOn(SInt16 forkRefNum, UInt64 count, SInt64 start);
[[nodiscard]] OSErr ZR_FsuForkRangeLockOff(SInt16 forkRefNum, UInt64 count, SInt64 start);
// The folder's owner id, group id and access rights into the outputs that are given; dirNFErr
// (-120) when the item is no folder.
[[nodiscard]] OSErr ZR_FsuFolderAccessRead(const FSRef* folder, UInt32* ownerID, UInt32* groupID,
                                           UInt32* rights);
[[nodiscard]] OSErr ZR_FsuVolumeMountInfoLength(FSVolumeRefNum volume, UInt16* size);
[[nodiscard]] OSErr ZR_FsuVolumeMountInfoRead(FSVolumeRefNum volume, void* buffer);
// The name (length-prefixed, room for 31 bytes) of a user or group id.
[[nodiscard]] OSErr ZR_FsuIdToName(FSVolumeRefNum volume, UInt32 id, SInt16 objectType,
                                   unsigned char* name);
// Makes the folder the default folder and gives the previous one; dirNFErr (-120) when the item
// is no folder, with the default folder unchanged.
[[nodiscard]] OSErr ZR_FsuDefaultFolderSwap(const FSRef* folder, FSRef* previous);
