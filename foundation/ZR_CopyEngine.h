#pragma once

// Copies a file or a whole folder tree into a folder, and deletes folders with their contents.
// A copy keeps what `cp -a` keeps (data, every extended attribute and with them the forks and
// Finder information, owner where allowed, modes, nanosecond times, links as links, hard links
// within the copied tree) and adds nothing. Status codes are those of platform/files (kZRDestinationInsideSourceErr when a
// folder would be copied into itself). Links are never followed, on copy and on delete.

#include "platform/files/FileManager.h"

#include <cstddef>

// What to do when the target name exists in the destination folder.
enum ZR_FsuDuplicateAction : int {
    kZRDuplicateFail = 0,    // fail with dupFNErr
    kZRDuplicateReplace = 1, // replace the existing item once the copy has succeeded
    kZRDuplicateUnique = 2,  // pick "name 1.ext" ... "name 9.ext"
};

// Called for the copied top item (level 0) and for each item copied inside folders with the
// item's status; a non-zero answer stops the copy with that status.
using ZR_FsuCopyFilter = OSErr (*)(bool containerChanged, UInt32 level, OSErr currentErr,
                                   const FSCatalogInfo* catalogInfo, const FSRef* ref,
                                   const FSSpec* spec, const HFSUniStr255* name, void* data);

// Copies `source` into the folder `destDir`, under `newName` when given. maxLevels 0 copies the
// whole tree; otherwise folders deeper than maxLevels - 1 are created but not filled. An error
// of any item fails the whole copy; what was made of it is then removed, and an item that was
// to be replaced is back under its name. On success newRef / newSpec name the copy.
[[nodiscard]] OSErr ZR_FsuObjectCopy(const FSRef* source, const FSRef* destDir, UInt32 maxLevels,
                                     FSCatalogInfoBitmap whichInfo, int duplicateAction,
                                     const HFSUniStr255* newName, bool filterWantsSpec,
                                     bool filterWantsName, ZR_FsuCopyFilter filter,
                                     void* filterData, FSRef* newRef, FSSpec* newSpec);

// Deletes a folder with everything in it; dirNFErr when the item is not a folder.
[[nodiscard]] OSErr ZR_FsuFolderRemove(const FSRef* folder);
// Deletes everything inside a folder, keeping the folder.
[[nodiscard]] OSErr ZR_FsuFolderEmpty(const FSRef* folder);
// Deletes one file, link or folder (emptied first), unlocking what is locked.
[[nodiscard]] OSErr ZR_FsuCopyUndoItem(const FSRef* item);

// The copy buffer size for a volume: from a negative speed grade in a parameter block longer
// than 17 bytes, -grade / 4 rounded down to a multiple of 512 within 1 KB and 2 MB; otherwise
// 256 KB.
size_t ZR_FsuCopyBufferSize(SInt32 volumeGrade, size_t parameterBlockLength);
// The name tried for a unique copy: "name N.ext", the digit before the last "." (at the end when
// there is none or only a leading one).
std::string ZR_FsuUniqueCopyName(const std::string& name, int digit);
