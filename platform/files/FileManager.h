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
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The owner of an open fork or iterator: closes it when it goes, unless it was closed (with its
// status) or released first.
template <class Handle, OSErr (*Close)(Handle)> class ZR_FSHandle {
public:
    ZR_FSHandle() = default;
    explicit ZR_FSHandle(Handle handle) : handle_(handle) {}
    ~ZR_FSHandle() { reset(); }
    ZR_FSHandle(ZR_FSHandle&& other) noexcept : handle_(other.release()) {}
    ZR_FSHandle& operator=(ZR_FSHandle&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    ZR_FSHandle(const ZR_FSHandle&) = delete;
    ZR_FSHandle& operator=(const ZR_FSHandle&) = delete;

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Handle{}; }
    // Where an opening call puts the new handle (any held one is closed first).
    Handle* out() {
        reset();
        return &handle_;
    }
    Handle release() { return std::exchange(handle_, Handle{}); }
    // Closes now and gives the status (closing a written resource fork stores it).
    [[nodiscard]] OSErr close() {
        const Handle handle = release();
        return handle != Handle{} ? Close(handle) : noErr;
    }

private:
    void reset(Handle handle = Handle{}) {
        if (handle_ != Handle{}) {
            (void)Close(handle_);
        }
        handle_ = handle;
    }

    Handle handle_{};
};

// --- References and paths ---------------------------------------------------------------------

// The reference of the existing item at an absolute path (a leaf link is not followed).
[[nodiscard]] OSErr FSPathMakeRef(const char* path, FSRef* ref, Boolean* isDirectory);
// The item's absolute path (no trailing "/") into a buffer of maxPathSize bytes.
[[nodiscard]] OSErr FSRefMakePath(const FSRef* ref, char* path, UInt32 maxPathSize);
// The item's absolute path, "" when the reference names nothing.
std::string ZR_FSRefGetPOSIXPath(const FSRef* ref);
// True when the reference is all zero.
bool ZR_FSRefIsNull(const FSRef* ref);
// noErr when both name the same object, diffVolErr on different volumes, errFSRefsDifferent
// otherwise; paramErr for null arguments.
[[nodiscard]] OSErr FSCompareFSRefs(const FSRef* a, const FSRef* b);
// The reference of the child `name` of a folder.
[[nodiscard]] OSErr FSMakeFSRefUnicode(const FSRef* parent, UniCharCount nameLength,
                                       const UniChar* name, TextEncoding hint, FSRef* newRef);
[[nodiscard]] OSErr ZR_FSMakeFSRefUTF8(const FSRef* parent, const char* name, FSRef* newRef);

// --- Catalog information ------------------------------------------------------------------------

// Any of the outputs may be null. The name is the item's stored name; parentRef is zeroed for
// the root folder.
[[nodiscard]] OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo,
                                     FSCatalogInfo* info, HFSUniStr255* outName, FSSpec* fsSpec,
                                     FSRef* parentRef);
// Writes the settable fields asked for: node flags (locked), dates (creation date kept as an
// attribute; modification and access dates as the file's times), permissions (mode, and owner
// where allowed), Finder information and extended Finder information.
[[nodiscard]] OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo,
                                     const FSCatalogInfo* info);
// The stored UTF-8 name of the item ("/" for the root).
std::string ZR_FSRefGetName(const FSRef* ref);

// --- Creating, deleting, renaming, moving -----------------------------------------------------

// Creates an empty file (fails with dupFNErr when the name exists); applies the settable
// catalog information asked for.
[[nodiscard]] OSErr FSCreateFileUnicode(const FSRef* parent, UniCharCount nameLength,
                                        const UniChar* name, FSCatalogInfoBitmap whichInfo,
                                        const FSCatalogInfo* info, FSRef* newRef, FSSpec* newSpec);
[[nodiscard]] OSErr ZR_FSCreateFileUTF8(const FSRef* parent, const char* name,
                                        FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info,
                                        FSRef* newRef);
// Creates a folder (dupFNErr when the name exists, whatever the item is).
[[nodiscard]] OSErr FSCreateDirectoryUnicode(const FSRef* parent, UniCharCount nameLength,
                                             const UniChar* name, FSCatalogInfoBitmap whichInfo,
                                             const FSCatalogInfo* info, FSRef* newRef,
                                             FSSpec* newSpec, UInt32* newDirID);
[[nodiscard]] OSErr ZR_FSCreateDirectoryUTF8(const FSRef* parent, const char* name,
                                             FSCatalogInfoBitmap whichInfo,
                                             const FSCatalogInfo* info, FSRef* newRef);
// Creates a symbolic link `name` in the folder that points at `target`.
[[nodiscard]] OSErr ZR_FSCreateSymlinkTo(const char* target, const FSRef* parent, const char* name,
                                         FSRef* newRef);
// Deletes a file, a link or an empty folder: fBsyErr for a folder that is not empty, fLckdErr
// for a locked item.
[[nodiscard]] OSErr FSDeleteObject(const FSRef* ref);
// Renames in place; never replaces an existing item (dupFNErr).
[[nodiscard]] OSErr FSRenameUnicode(const FSRef* ref, UniCharCount nameLength, const UniChar* name,
                                    TextEncoding hint, FSRef* newRef);
[[nodiscard]] OSErr ZR_FSRenameUTF8(const FSRef* ref, const char* name, FSRef* newRef);
// Renames in place, replacing an existing file or empty folder of that name when `replace`.
[[nodiscard]] OSErr ZR_FSRenameReplacing(const FSRef* ref, const char* name, bool replace,
                                         FSRef* newRef);
// Moves into a folder; never replaces an existing item (dupFNErr); diffVolErr across volumes.
[[nodiscard]] OSErr FSMoveObject(const FSRef* ref, const FSRef* destDirectory, FSRef* newRef);
// Moves into a folder under a new name (null: the same name) in one step; never replaces.
[[nodiscard]] OSErr ZR_FSMoveRename(const FSRef* ref, const FSRef* destDirectory, const char* name,
                                    FSRef* newRef);

// --- Folder iteration -----------------------------------------------------------------------

// An iterator over a folder's items, in name order ("." and ".." left out). The items are
// listed when the iterator opens, so the folder may be changed (emptied) while iterating.
struct OpaqueFSIterator;
using FSIterator = OpaqueFSIterator*;
[[nodiscard]] OSErr FSOpenIterator(const FSRef* container, UInt32 iteratorFlags,
                                   FSIterator* iterator);
[[nodiscard]] OSErr FSCloseIterator(FSIterator iterator);
using ZR_FSIteratorHolder = ZR_FSHandle<FSIterator, FSCloseIterator>;
// Up to maxObjects items; errFSNoMoreItems when none is left (actualObjects then 0). Every
// output array may be null.
[[nodiscard]] OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maxObjects,
                                         ItemCount* actualObjects, Boolean* containerChanged,
                                         FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfos,
                                         FSRef* refs, FSSpec* specs, HFSUniStr255* names);
// The UTF-8 name of the item returned last by FSGetCatalogInfoBulk at `index` of that call.
std::string ZR_FSIteratorName(FSIterator iterator, ItemCount index);

// --- Specifications ------------------------------------------------------------------------

// A specification of `name` (UTF-8, length-prefixed; empty: the folder dirID itself) in the
// folder dirID. fnfErr when the item does not exist (the specification is filled all the same
// when its folder exists).
[[nodiscard]] OSErr FSMakeFSSpec(FSVolumeRefNum vRefNum, SInt32 dirID, ConstStr255Param fileName,
                                 FSSpec* spec);
[[nodiscard]] OSErr FSpMakeFSRef(const FSSpec* spec, FSRef* ref);
// The absolute path that a specification names, also for an item that does not exist.
std::string ZR_FSSpecGetPOSIXPath(const FSSpec* spec);
// The absolute path of a folder id ("" when unknown).
std::string ZR_FolderIdGetPOSIXPath(SInt32 dirID);
// The name under which HFS-style paths show the root volume (the one platform/cf uses).(the one
// platform/cf uses).
const char* ZR_RootVolumeName();

// --- Aliases (symbolic links) ---------------------------------------------------------------

[[nodiscard]] OSErr FSIsAliasFile(const FSRef* ref, Boolean* aliasFileFlag, Boolean* folderFlag);
// Replaces a link by its target (links to links followed when resolveChains); fnfErr for a
// broken link.
[[nodiscard]] OSErr FSResolveAliasFile(FSRef* ref, Boolean resolveChains, Boolean* targetIsFolder,
                                       Boolean* wasAliased);

// --- Forks ---------------------------------------------------------------------------------

// The fork names: the data fork (empty name) and the resource fork ("RESOURCE_FORK").
[[nodiscard]] OSErr FSGetDataForkName(HFSUniStr255* name);
[[nodiscard]] OSErr FSGetResourceForkName(HFSUniStr255* name);
// Opens a fork; writing needs an unlocked item. The reference number goes into forkRefNum.
[[nodiscard]] OSErr FSOpenFork(const FSRef* ref, UniCharCount nameLength, const UniChar* name,
                               SInt8 permissions, SInt16* forkRefNum);
[[nodiscard]] OSErr FSReadFork(SInt16 forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                               ByteCount requestCount, void* buffer, ByteCount* actualCount);
[[nodiscard]] OSErr FSWriteFork(SInt16 forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                                ByteCount requestCount, const void* buffer, ByteCount* actualCount);
[[nodiscard]] OSErr FSGetForkSize(SInt16 forkRefNum, SInt64* forkSize);
[[nodiscard]] OSErr FSSetForkSize(SInt16 forkRefNum, UInt16 positionMode, SInt64 positionOffset);
[[nodiscard]] OSErr FSGetForkPosition(SInt16 forkRefNum, SInt64* position);
[[nodiscard]] OSErr FSSetForkPosition(SInt16 forkRefNum, UInt16 positionMode,
                                      SInt64 positionOffset);
[[nodiscard]] OSErr FSAllocateFork(SInt16 forkRefNum, UInt16 flags, UInt16 positionMode,
                                   SInt64 positionOffset, UInt64 requestCount, UInt64* actualCount);
[[nodiscard]] OSErr FSFlushFork(SInt16 forkRefNum);
// Locks or unlocks a byte range of an open data fork, as a lock of the open file description:
// other openers of the file see it and it goes when the fork closes. A fork opened for writing
// takes the range alone, a read-only one shares it with other readers. afpRangeOverlap when
// another opener holds part of it; paramErr for a resource fork or an empty range.
[[nodiscard]] OSErr FSLockRange(SInt16 forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                                UInt64 requestCount, UInt64* rangeStart);
[[nodiscard]] OSErr FSUnlockRange(SInt16 forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                                  UInt64 requestCount, UInt64* rangeStart);
[[nodiscard]] OSErr FSCloseFork(SInt16 forkRefNum);
using ZR_FSForkHolder = ZR_FSHandle<SInt16, FSCloseFork>;
// Creates an empty fork; errFSForkExists when the resource fork is there (a file's data fork
// always exists, so creating it does nothing).
[[nodiscard]] OSErr FSCreateFork(const FSRef* ref, UniCharCount nameLength, const UniChar* name);
[[nodiscard]] OSErr FSDeleteFork(const FSRef* ref, UniCharCount nameLength, const UniChar* name);
// Iterates the existing forks: `*position` starts at 0; errFSNoMoreItems at the end.
[[nodiscard]] OSErr FSIterateForks(const FSRef* ref, SInt32* position, HFSUniStr255* forkName,
                                   SInt64* forkSize, UInt64* forkPhysicalSize);
struct ZR_ForkEntry {
    HFSUniStr255 name;
    SInt64 size;
};
// All existing forks of an item at once (what FSIterateForks hands out one by one).
[[nodiscard]] OSErr ZR_FSGetForks(const FSRef* ref, std::vector<ZR_ForkEntry>& forks);
// Copies fork data between two open forks, count bytes from each one's current position; the
// data forks of two files are copied in the kernel where possible.
[[nodiscard]] OSErr ZR_FSCopyForkData(SInt16 sourceRefNum, SInt16 destRefNum, UInt64 count,
                                      void* buffer, ByteCount bufferSize);

// --- Copying -------------------------------------------------------------------------------

// What a copied folder gets once it is filled: its source's mode and times, read before any of
// its contents was.
struct ZR_FSFolderStamp {
    UInt32 mode = 0;
    timespec accessTime{};
    timespec modificationTime{};
};

// One item copied by ZR_FSCopyItem or ZR_FSCopyFolderItems.
struct ZR_FSCopiedItem {
    std::string name; // the source's name
    bool isFolder = false;
    OSErr status = noErr;
    FSRef source{};         // for a folder always, for other items when references are asked for
    FSRef copy{};           // likewise, when the copy was made
    ZR_FSFolderStamp stamp; // for a folder
};
// Sees each item once it is copied (or failed); a non-zero answer stops the copy with it.
using ZR_FSCopyVisitor = std::function<OSErr(const ZR_FSCopiedItem&)>;
// The first copy of each file with more than one name, by the source's device and inode, kept
// across the calls that copy one tree: a later name of the same file becomes a hard link to that
// copy, as `cp -a` keeps links within what it copies.
using ZR_FSLinkedCopies = std::map<std::pair<UInt64, UInt64>, std::string>;

// Copies what `cp -a` copies and nothing more: a file's data, a link as a link (never
// followed), a folder made empty; each with all its extended attributes (the Finder record
// without its "inited" flag), its owner where this process may set it, its mode and its times
// to the nanosecond. A folder's mode and times come with ZR_FSFinishFolderCopy once it is
// filled, so that filling it neither fails on a read-only mode nor moves its times. An item
// that fails is removed again. `buffer` serves file systems that cannot copy in the kernel.
// Pipes, sockets and devices give notAFileErr. With `linked`, a file with more than one name
// whose other name was copied before becomes a link to that copy (a copy where a link cannot
// be made).
[[nodiscard]] OSErr ZR_FSCopyItem(const FSRef* source, const FSRef* destFolder, const char* name,
                                  std::span<UInt8> buffer, ZR_FSCopiedItem& copied,
                                  ZR_FSLinkedCopies* linked = nullptr);
// Copies every item of the folder `source` into the folder `destFolder` the same way, in name
// order, folders made empty, and shows each to `visit`.
[[nodiscard]] OSErr ZR_FSCopyFolderItems(const FSRef* source, const FSRef* destFolder,
                                         bool wantRefs, std::span<UInt8> buffer,
                                         const ZR_FSCopyVisitor& visit,
                                         ZR_FSLinkedCopies* linked = nullptr);
[[nodiscard]] OSErr ZR_FSFinishFolderCopy(const FSRef* copy, const ZR_FSFolderStamp& stamp);

// --- Volumes -------------------------------------------------------------------------------

// The volume reference number of an item's file system.
FSVolumeRefNum ZR_FSRefGetVolume(const FSRef* ref);

// --- Saving --------------------------------------------------------------------------------

// Writes bytes to a path through a temporary file in the same folder that is then renamed over
// the path, so a failed save leaves any old file intact. The new file gets the type and
// creator; an existing file keeps its permissions. Without `replace` an existing item makes it
// fail (dupFNErr). Write and flush errors are reported.
[[nodiscard]] OSErr ZR_FSWriteFileAtomically(const char* path, const void* bytes, size_t size,
                                             OSType type, OSType creator, bool replace);

// The same save for output written as it is produced, so that it never has to be held whole:
// Open checks the path as above and makes the temporary file, Write appends to it, Commit syncs
// it, gives it the type and creator and renames it over the path. A writer that goes without a
// successful Commit removes its temporary file, so the path keeps what it held. The first
// failure sticks: later Writes and the Commit answer it. Seek moves where the next Write goes
// (from the start), for formats whose headers are filled in once the data is known.
class ZR_FSAtomicWriter {
public:
    ZR_FSAtomicWriter();
    ~ZR_FSAtomicWriter();
    ZR_FSAtomicWriter(const ZR_FSAtomicWriter&) = delete;
    ZR_FSAtomicWriter& operator=(const ZR_FSAtomicWriter&) = delete;

    [[nodiscard]] OSErr Open(const char* path, OSType type, OSType creator, bool replace);
    [[nodiscard]] OSErr Write(const void* bytes, size_t size);
    [[nodiscard]] OSErr Seek(int64_t position);
    [[nodiscard]] OSErr Commit();

private:
    struct Save;
    std::unique_ptr<Save> save_;
    OSErr failed_ = noErr;
};

// --- Dates ---------------------------------------------------------------------------------

UTCDateTime ZR_UTCDateTimeFromTimespec(const timespec& ts);
timespec ZR_TimespecFromUTCDateTime(const UTCDateTime& date);

// --- Names ---------------------------------------------------------------------------------

// UTF-16 <-> UTF-8 for names; false when the text cannot be converted (unpaired surrogates,
// invalid UTF-8, more than 255 UTF-16 units).
bool ZR_UniNameToUTF8(UniCharCount length, const UniChar* name, std::string& out);
bool ZR_UTF8ToUniName(const std::string& name, HFSUniStr255* out);
