#pragma once

// The file manager: file references, catalog information, creating, deleting, renaming and
// moving items, folder iteration, aliases and forks, on POSIX.
//
// How to use it
// - Paths given to this layer are absolute POSIX paths in UTF-8 (relative paths are the path
//   layer's business; they give paramErr here). A trailing "/" is allowed.
// - FSPathMakeRef (path -> reference) and FSRefMakePath / ZR_FSRefGetPOSIXPath (reference ->
//   path) are the bridge to path objects. A reference names the object itself: a symbolic link
//   is an item of its own (an "alias file", FSIsAliasFile), never followed unless
//   FSResolveAliasFile is asked to.
// - A reference holds an interned canonical path (the parent folders with links resolved, the
//   leaf as named) with the device and inode of the object. It stays valid while the object
//   stays where it is, and follows the object when this layer renames or moves it (also the
//   references to items inside a moved folder). A reference whose object was deleted or replaced
//   behind our back gives fnfErr.
// - Folder ids (parID, nodeID, parentDirID) are process-wide numbers of interned folder paths;
//   the root folder "/" is fsRtDirID (2) and its parent fsRtParID (1).
// - Type and creator, the Finder flags (invisible), the locked flag, a set creation date and
//   the resource fork are kept in extended attributes ("user.zr.finder", "user.zr.rsrc"). Where
//   the file system refuses extended attributes they read as defaults and writes of them are
//   ignored. A locked item cannot be written, renamed, moved or deleted through this layer
//   (fLckdErr) until it is unlocked.
// - The data fork is the file's content; the resource fork is the "user.zr.rsrc" attribute.
// - Every function returns noErr or a status from FileTypes.h; errno values are mapped by
//   ZR_OSErrFromErrno (FileErrors.h), where a test can also inject failures.

#include "platform/files/FileErrors.h"
#include "platform/files/FileTypes.h"

#include <ctime>
#include <string>
#include <vector>

// --- References and paths ---------------------------------------------------------------------

// The reference of the existing item at an absolute path (a leaf link is not followed).
OSErr FSPathMakeRef(const char* path, FSRef* ref, Boolean* isDirectory);
// The item's absolute path (no trailing "/") into a buffer of maxPathSize bytes.
OSErr FSRefMakePath(const FSRef* ref, char* path, UInt32 maxPathSize);
// The item's absolute path, "" when the reference names nothing.
std::string ZR_FSRefGetPOSIXPath(const FSRef* ref);
// True when the reference is all zero.
bool ZR_FSRefIsNull(const FSRef* ref);
// noErr when both name the same object, diffVolErr on different volumes, errFSRefsDifferent
// otherwise; paramErr for null arguments.
OSErr FSCompareFSRefs(const FSRef* a, const FSRef* b);
// The reference of the child `name` of a folder.
OSErr FSMakeFSRefUnicode(const FSRef* parent, UniCharCount nameLength, const UniChar* name,
                         TextEncoding hint, FSRef* newRef);
OSErr ZR_FSMakeFSRefUTF8(const FSRef* parent, const char* name, FSRef* newRef);

// --- Catalog information ------------------------------------------------------------------------

// Any of the outputs may be null. The name is the item's stored name; parentRef is zeroed for
// the root folder.
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info,
                       HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef);
// Writes the settable fields asked for: node flags (locked), dates (creation date kept as an
// attribute; modification and access dates as the file's times), permissions (mode, and owner
// where allowed), Finder information and extended Finder information.
OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info);
// The stored UTF-8 name of the item ("/" for the root).
std::string ZR_FSRefGetName(const FSRef* ref);

// --- Creating, deleting, renaming, moving -----------------------------------------------------

// Creates an empty file (fails with dupFNErr when the name exists); applies the settable
// catalog information asked for.
OSErr FSCreateFileUnicode(const FSRef* parent, UniCharCount nameLength, const UniChar* name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info, FSRef* newRef,
                          FSSpec* newSpec);
OSErr ZR_FSCreateFileUTF8(const FSRef* parent, const char* name, FSCatalogInfoBitmap whichInfo,
                          const FSCatalogInfo* info, FSRef* newRef);
// Creates a folder (dupFNErr when the name exists, whatever the item is).
OSErr FSCreateDirectoryUnicode(const FSRef* parent, UniCharCount nameLength, const UniChar* name,
                               FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info,
                               FSRef* newRef, FSSpec* newSpec, UInt32* newDirID);
OSErr ZR_FSCreateDirectoryUTF8(const FSRef* parent, const char* name, FSCatalogInfoBitmap whichInfo,
                               const FSCatalogInfo* info, FSRef* newRef);
// Creates a symbolic link `name` in the folder with the same target as the link `link`.
OSErr ZR_FSCopySymlink(const FSRef* link, const FSRef* parent, const char* name, FSRef* newRef);
// Creates a symbolic link `name` in the folder that points at `target`.
OSErr ZR_FSCreateSymlinkTo(const char* target, const FSRef* parent, const char* name,
                           FSRef* newRef);
// Deletes a file, a link or an empty folder: fBsyErr for a folder that is not empty, fLckdErr
// for a locked item.
OSErr FSDeleteObject(const FSRef* ref);
// Renames in place; never replaces an existing item (dupFNErr).
OSErr FSRenameUnicode(const FSRef* ref, UniCharCount nameLength, const UniChar* name,
                      TextEncoding hint, FSRef* newRef);
OSErr ZR_FSRenameUTF8(const FSRef* ref, const char* name, FSRef* newRef);
// Renames in place, replacing an existing file or empty folder of that name when `replace`.
OSErr ZR_FSRenameReplacing(const FSRef* ref, const char* name, bool replace, FSRef* newRef);
// Moves into a folder; never replaces an existing item (dupFNErr); diffVolErr across volumes.
OSErr FSMoveObject(const FSRef* ref, const FSRef* destDirectory, FSRef* newRef);
// Moves into a folder under a new name (null: the same name) in one step; never replaces.
OSErr ZR_FSMoveRename(const FSRef* ref, const FSRef* destDirectory, const char* name,
                      FSRef* newRef);

// --- Folder iteration -----------------------------------------------------------------------

// An iterator over a folder's items, in name order ("." and ".." left out). The items are
// listed when the iterator opens, so the folder may be changed (emptied) while iterating.
struct OpaqueFSIterator;
using FSIterator = OpaqueFSIterator*;
OSErr FSOpenIterator(const FSRef* container, UInt32 iteratorFlags, FSIterator* iterator);
OSErr FSCloseIterator(FSIterator iterator);
// Up to maxObjects items; errFSNoMoreItems when none is left (actualObjects then 0). Every
// output array may be null.
OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maxObjects, ItemCount* actualObjects,
                           Boolean* containerChanged, FSCatalogInfoBitmap whichInfo,
                           FSCatalogInfo* catalogInfos, FSRef* refs, FSSpec* specs,
                           HFSUniStr255* names);
// The UTF-8 name of the item returned last by FSGetCatalogInfoBulk at `index` of that call.
std::string ZR_FSIteratorName(FSIterator iterator, ItemCount index);

// --- Specifications ------------------------------------------------------------------------

// A specification of `name` (UTF-8, length-prefixed; empty: the folder dirID itself) in the
// folder dirID. fnfErr when the item does not exist (the specification is filled all the same
// when its folder exists).
OSErr FSMakeFSSpec(FSVolumeRefNum vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec);
OSErr FSpMakeFSRef(const FSSpec* spec, FSRef* ref);
// The absolute path that a specification names, also for an item that does not exist.
std::string ZR_FSSpecGetPOSIXPath(const FSSpec* spec);
// The absolute path of a folder id ("" when unknown).
std::string ZR_FolderIdGetPOSIXPath(SInt32 dirID);
// The name under which HFS-style paths show the root volume (the one platform/cf uses).(the one
// platform/cf uses).
const char* ZR_RootVolumeName();

// --- Aliases (symbolic links) ---------------------------------------------------------------

OSErr FSIsAliasFile(const FSRef* ref, Boolean* aliasFileFlag, Boolean* folderFlag);
// Replaces a link by its target (links to links followed when resolveChains); fnfErr for a
// broken link.
OSErr FSResolveAliasFile(FSRef* ref, Boolean resolveChains, Boolean* targetIsFolder,
                         Boolean* wasAliased);

// --- Forks ---------------------------------------------------------------------------------

// The fork names: the data fork (empty name) and the resource fork ("RESOURCE_FORK").
OSErr FSGetDataForkName(HFSUniStr255* name);
OSErr FSGetResourceForkName(HFSUniStr255* name);
// Opens a fork; writing needs an unlocked item. The reference number goes into forkRefNum.
OSErr FSOpenFork(const FSRef* ref, UniCharCount nameLength, const UniChar* name, SInt8 permissions,
                 SInt16* forkRefNum);
OSErr FSReadFork(SInt16 forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                 ByteCount requestCount, void* buffer, ByteCount* actualCount);
OSErr FSWriteFork(SInt16 forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                  ByteCount requestCount, const void* buffer, ByteCount* actualCount);
OSErr FSGetForkSize(SInt16 forkRefNum, SInt64* forkSize);
OSErr FSSetForkSize(SInt16 forkRefNum, UInt16 positionMode, SInt64 positionOffset);
OSErr FSGetForkPosition(SInt16 forkRefNum, SInt64* position);
OSErr FSSetForkPosition(SInt16 forkRefNum, UInt16 positionMode, SInt64 positionOffset);
OSErr FSAllocateFork(SInt16 forkRefNum, UInt16 flags, UInt16 positionMode, SInt64 positionOffset,
                     UInt64 requestCount, UInt64* actualCount);
OSErr FSFlushFork(SInt16 forkRefNum);
OSErr FSCloseFork(SInt16 forkRefNum);
// Creates an empty fork; errFSForkExists when the resource fork is there (a file's data fork
// always exists, so creating it does nothing).
OSErr FSCreateFork(const FSRef* ref, UniCharCount nameLength, const UniChar* name);
OSErr FSDeleteFork(const FSRef* ref, UniCharCount nameLength, const UniChar* name);
// Iterates the existing forks: `*position` starts at 0; errFSNoMoreItems at the end.
OSErr FSIterateForks(const FSRef* ref, SInt32* position, HFSUniStr255* forkName, SInt64* forkSize,
                     UInt64* forkPhysicalSize);
struct ZR_ForkEntry {
    HFSUniStr255 name;
    SInt64 size;
};
// All existing forks of an item at once (what FSIterateForks hands out one by one).
OSErr ZR_FSGetForks(const FSRef* ref, std::vector<ZR_ForkEntry>& forks);
// Copies fork data between two open forks, count bytes from each one's current position; the
// data forks of two files are copied in the kernel where possible.
OSErr ZR_FSCopyForkData(SInt16 sourceRefNum, SInt16 destRefNum, UInt64 count, void* buffer,
                        ByteCount bufferSize);

// True for a folder that this process can write into but not read (a drop box).
bool ZR_FSIsDropBox(const FSRef* folder);

// --- Volumes -------------------------------------------------------------------------------

// The volume reference number of an item's file system.
FSVolumeRefNum ZR_FSRefGetVolume(const FSRef* ref);

// --- Saving --------------------------------------------------------------------------------

// Writes bytes to a path through a temporary file in the same folder that is then renamed over
// the path, so a failed save leaves any old file intact. The new file gets the type and
// creator; an existing file keeps its permissions. Without `replace` an existing item makes it
// fail (dupFNErr). Write and flush errors are reported.
OSErr ZR_FSWriteFileAtomically(const char* path, const void* bytes, size_t size, OSType type,
                               OSType creator, bool replace);

// --- Dates ---------------------------------------------------------------------------------

UTCDateTime ZR_UTCDateTimeFromTimespec(const timespec& ts);
timespec ZR_TimespecFromUTCDateTime(const UTCDateTime& date);

// --- Names ---------------------------------------------------------------------------------

// UTF-16 <-> UTF-8 for names; false when the text cannot be converted (unpaired surrogates,
// invalid UTF-8, more than 255 UTF-16 units).
bool ZR_UniNameToUTF8(UniCharCount length, const UniChar* name, std::string& out);
bool ZR_UTF8ToUniName(const std::string& name, HFSUniStr255* out);
