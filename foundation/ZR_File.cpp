/*
 * Wraps one file item named by the URL in `url`, turning it into an FSRef anew for each operation
 * instead of keeping a reference. Fork input and output share the single fork number `forkRefNum`,
 * where 0 means no fork is open; OpenFork sets it, Close clears it, and Seek, Tell, Read, Write
 * and GetSize check it first. Most calls leave their status in `lastError` for GetLastError.
 * Finder information is kept in the file layout, and the folder-layout get and set convert through
 * FolderLayout and FileLayout.
 */
#include "foundation/ZR_File.h"

#include "foundation/ZR_FSRef.h"

namespace {

// Tests the bits in read, write, read-write order and returns on the first match, so access 6
// (read plus write) gives fsRdPerm; a result of 0 means no known bit was set, and OpenFork then
// refuses.
SInt8 PermissionFor(int access) {
    if (access & kZRFileRead) {
        return fsRdPerm;
    }
    if (access & kZRFileWrite) {
        return fsWrPerm;
    }
    if (access & kZRFileReadWrite) {
        return fsRdWrPerm;
    }
    return 0;
}

// The folder layout overlays the window bounds on the type and creator bytes.
ZR_FOLDERINFO FolderLayout(const ZR_FINDERINFO& file) {
    // Splits each 32-bit code into two halves, high half first: a type of 0x00100020 gives top 16
    // and left 32.
    ZR_FOLDERINFO folder;
    folder.bounds.top = SInt16(file.type >> 16);
    folder.bounds.left = SInt16(file.type & 0xFFFF);
    folder.bounds.bottom = SInt16(file.creator >> 16);
    folder.bounds.right = SInt16(file.creator & 0xFFFF);
    folder.flags = file.flags;
    folder.location = file.location;
    folder.reserved = file.reserved;
    return folder;
}

// Reverses FolderLayout: the bounds bit sets both the type and creator bits, since the four bounds
// fill exactly those two codes; each coordinate goes through UInt16 so a negative value does not
// sign-extend into the upper half.
ZR_FINDERINFO FileLayout(const ZR_FOLDERINFO& folder) {
    ZR_FINDERINFO file{};
    if (folder.mask & kZRFolderInfoBounds) {
        file.mask |= kZRFinderInfoType | kZRFinderInfoCreator;
    }
    if (folder.mask & kZRFolderInfoFlags) {
        file.mask |= kZRFinderInfoFlags;
    }
    if (folder.mask & kZRFolderInfoLocation) {
        file.mask |= kZRFinderInfoLocation;
    }
    file.type = (UInt32(UInt16(folder.bounds.top)) << 16) | UInt16(folder.bounds.left);
    file.creator = (UInt32(UInt16(folder.bounds.bottom)) << 16) | UInt16(folder.bounds.right);
    file.flags = folder.flags;
    file.location = folder.location;
    return file;
}

// Any origin other than 1 or 2, negative ones included, counts from the start.
UInt16 PositionMode(int origin) {
    switch (origin) {
    case 1:
        return fsFromMark;
    case 2:
        return fsFromLEOF;
    default:
        return fsFromStart;
    }
}

} // namespace

// Only an existing item resolves, because FSPathMakeRef fails on a path that names nothing; a URL
// that converts to an empty path also gives false.
bool ZR_FSRefFromURL(FSRef* out, CFURLRef url) {
    if (!out || !url) {
        return false;
    }
    const std::string path = zr::fileSystemPath(CZR_Path(url));
    return !path.empty() && FSPathMakeRef(path.c_str(), out, nullptr) == noErr;
}

CZR_File::~CZR_File() {
    Close();
}

bool CZR_File::SetPath(const CZR_Path& path) {
    // Always returns true; whether the path converted shows only when a later call resolves the
    // URL.
    url.reset(ZR_PathCopyURL(path));
    return true;
}

bool CZR_File::SetURL(CFURLRef newURL) {
    url.reset(newURL);
    return true;
}

bool CZR_File::Create() {
    // Creates the item with no catalog information, so type and creator stay unset; lastError is
    // not updated.
    return ZR_FSCreateFileAtURL(nullptr, url.get(), kFSCatInfoNone, nullptr);
}

bool CZR_File::Delete() {
    FSRef ref;
    if (!ZR_FSRefFromURL(&ref, url.get())) {
        return false;
    }
    // When the URL does not resolve, false is returned and lastError keeps the previous call's
    // status.
    lastError = FSDeleteObject(&ref);
    return lastError == noErr;
}

bool CZR_File::Rename(const char* name) {
    FSRef ref;
    if (!name || !ZR_FSRefFromURL(&ref, url.get()) || !ZR_FSRefRename(&ref, name)) {
        return false;
    }
    // The URL is rebuilt from the old path with only its last name replaced, so later calls
    // address the renamed item.
    CZR_Path renamed(url.get());
    ZR_PathReplaceFileName(renamed, name);
    return SetPath(renamed);
}

bool CZR_File::OpenFork(bool resource, int access) {
    FSRef ref;
    if (!ZR_FSRefFromURL(&ref, url.get())) {
        return false;
    }
    HFSUniStr255 forkName{};
    lastError = resource ? FSGetResourceForkName(&forkName) : FSGetDataForkName(&forkName);
    const SInt8 permission = PermissionFor(access);
    if (lastError != noErr || permission == 0) {
        return false;
    }
    // The current fork is closed only after the fork name and permission check out, so a refused
    // request leaves an already open fork usable.
    Close();
    lastError = FSOpenFork(&ref, forkName.length, forkName.unicode, permission, &forkRefNum);
    if (lastError != noErr) {
        // Reset so that IsOpen and the other fork calls see no fork after a failed open.
        forkRefNum = 0;
    }
    return lastError == noErr;
}

bool CZR_File::OpenDataFork(int access) {
    return OpenFork(false, access);
}

bool CZR_File::OpenResourceFork(int access) {
    return OpenFork(true, access);
}

bool CZR_File::Close() {
    if (forkRefNum == 0) {
        return false;
    }
    lastError = FSCloseFork(forkRefNum);
    // Cleared even when closing fails, so the same number is never closed twice.
    forkRefNum = 0;
    return lastError == noErr;
}

OSErr CZR_File::Seek(SInt64 offset, int origin) {
    // Without an open fork, rfNumErr is both stored and returned.
    lastError = forkRefNum ? FSSetForkPosition(forkRefNum, PositionMode(origin), offset) : rfNumErr;
    return OSErr(lastError);
}

SInt64 CZR_File::Tell() {
    SInt64 position = -1;
    lastError = forkRefNum ? FSGetForkPosition(forkRefNum, &position) : rfNumErr;
    return lastError == noErr ? position : -1;
}

long CZR_File::Read(void* buffer, long count) {
    if (forkRefNum == 0 || count <= 0) {
        // A count of zero or less with an open fork is not an error: lastError becomes noErr and
        // nothing is transferred.
        lastError = forkRefNum ? noErr : rfNumErr;
        return 0;
    }
    ByteCount done = 0;
    // Reads from the fork's current mark, so each read continues where the last read or a Seek
    // left off; the number of bytes actually read is returned even when lastError reports an early
    // end.
    lastError = FSReadFork(forkRefNum, fsAtMark, 0, ByteCount(count), buffer, &done);
    return long(done);
}

long CZR_File::Write(const void* buffer, long count) {
    if (forkRefNum == 0 || count <= 0) {
        lastError = forkRefNum ? noErr : rfNumErr;
        return 0;
    }
    ByteCount done = 0;
    // Writes at the current mark, so writes and reads share one position.
    lastError = FSWriteFork(forkRefNum, fsAtMark, 0, ByteCount(count), buffer, &done);
    return long(done);
}

SInt64 CZR_File::GetSize() {
    if (forkRefNum != 0) {
        SInt64 size = -1;
        lastError = FSGetForkSize(forkRefNum, &size);
        return lastError == noErr ? size : -1;
    }
    // With no fork open, the data fork is opened read-only just for this query and closed again.
    if (!OpenDataFork(kZRFileRead)) {
        return -1;
    }
    SInt64 size = -1;
    lastError = FSGetForkSize(forkRefNum, &size);
    // Kept aside because Close overwrites lastError with its own status.
    const OSErr sizeError = OSErr(lastError);
    Close();
    lastError = sizeError;
    return sizeError == noErr ? size : -1;
}

bool CZR_File::ReadCatalog(FSCatalogInfoBitmap which, FSCatalogInfo& info) {
    FSRef ref;
    if (!ItemRef(&ref)) {
        return false;
    }
    lastError = FSGetCatalogInfo(&ref, which, &info, nullptr, nullptr, nullptr);
    return lastError == noErr;
}

OSType CZR_File::GetType() {
    FSCatalogInfo info{};
    // An item whose type really is 0 gives the same result as a failure; lastError, noErr in that
    // case, tells them apart.
    return ReadCatalog(kFSCatInfoFinderInfo, info) ? info.finderInfo.fileType : 0;
}

OSType CZR_File::GetCreator() {
    FSCatalogInfo info{};
    return ReadCatalog(kFSCatInfoFinderInfo, info) ? info.finderInfo.fileCreator : 0;
}

bool CZR_File::ReadDate(FSCatalogInfoBitmap which, CZR_DateTime& date) {
    FSCatalogInfo info{};
    if (!ReadCatalog(which, info)) {
        return false;
    }
    // Any selector other than kFSCatInfoCreateDate reads the content-modification date.
    date.SetUTCDateTime(which == kFSCatInfoCreateDate ? &info.createDate : &info.contentModDate);
    return true;
}

bool CZR_File::GetCreationDate(CZR_DateTime& date) {
    return ReadDate(kFSCatInfoCreateDate, date);
}

bool CZR_File::GetModificationDate(CZR_DateTime& date) {
    return ReadDate(kFSCatInfoContentMod, date);
}

FILE* CZR_File::OpenFile(const char* mode) {
    FSRef ref;
    return ZR_FSRefFromURL(&ref, url.get()) ? ZR_FSRefOpenFile(&ref, mode) : nullptr;
}

bool CZR_File::ItemRef(FSRef* ref) {
    const CZR_Path path(url.get());
    // The item must exist according to ZR_FileExists before its reference is taken; lastError is
    // not touched here.
    return url && ZR_FileExists(path) && ZR_PathGetFSRef(path, ref);
}

bool CZR_File::GetFinderInfo(ZR_FINDERINFO* info) {
    FSRef ref;
    return info && ItemRef(&ref) && ZR_FSRefGetFinderInfo(&ref, info);
}

bool CZR_File::SetFinderInfo(const ZR_FINDERINFO* info) {
    FSRef ref;
    return info && ItemRef(&ref) && ZR_FSRefSetFinderInfo(&ref, info);
}

bool CZR_File::GetFolderInfo(ZR_FOLDERINFO* info) {
    ZR_FINDERINFO file{};
    if (!info || !GetFinderInfo(&file)) {
        return false;
    }
    // The caller's mask is kept, because FolderLayout builds a new record with no mask of its own.
    const UInt32 mask = info->mask;
    *info = FolderLayout(file);
    info->mask = mask;
    return true;
}

bool CZR_File::SetFolderInfo(const ZR_FOLDERINFO* info) {
    if (!info) {
        return false;
    }
    const ZR_FINDERINFO file = FileLayout(*info);
    return SetFinderInfo(&file);
}

bool CZR_File::SetHasBundle() {
    ZR_FINDERINFO info{};
    if (!GetFinderInfo(&info)) {
        return false;
    }
    // Only the flags bit is selected, so the set writes back the flags with kHasBundle added and
    // leaves type, creator and location as they are.
    info.mask = kZRFinderInfoFlags;
    info.flags |= kHasBundle;
    return SetFinderInfo(&info);
}

bool CZR_File::MoveTo(const FSRef* folder) {
    FSRef ref;
    if (!folder || !ZR_FSRefFromURL(&ref, url.get())) {
        return false;
    }
    // On success `url` still names the old location, so later calls on this object no longer find
    // the item.
    lastError = FSMoveObject(&ref, folder, nullptr);
    return lastError == noErr;
}

bool CZR_File::MoveTo(CFURLRef folder) {
    FSRef folderRef;
    return ZR_FSRefFromURL(&folderRef, folder) && MoveTo(&folderRef);
}

bool CZR_File::OpenStream(std::fstream& stream, std::ios::openmode mode) {
    FSRef ref;
    return ZR_FSRefFromURL(&ref, url.get()) && ZR_FSRefOpenFstream(&ref, stream, mode);
}
