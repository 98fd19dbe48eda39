#include "foundation/ZR_File.h"

#include "foundation/ZR_FSRef.h"

namespace {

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
    url.reset(ZR_PathCopyURL(path));
    return true;
}

bool CZR_File::SetURL(CFURLRef newURL) {
    url.reset(newURL);
    return true;
}

bool CZR_File::Create() {
    return ZR_FSCreateFileAtURL(nullptr, url.get(), kFSCatInfoNone, nullptr);
}

bool CZR_File::Delete() {
    FSRef ref;
    if (!ZR_FSRefFromURL(&ref, url.get())) {
        return false;
    }
    lastError = FSDeleteObject(&ref);
    return lastError == noErr;
}

bool CZR_File::Rename(const char* name) {
    FSRef ref;
    if (!name || !ZR_FSRefFromURL(&ref, url.get()) || !ZR_FSRefRename(&ref, name)) {
        return false;
    }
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
    Close();
    lastError = FSOpenFork(&ref, forkName.length, forkName.unicode, permission, &forkRefNum);
    if (lastError != noErr) {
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
    forkRefNum = 0;
    return lastError == noErr;
}

OSErr CZR_File::Seek(SInt64 offset, int origin) {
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
        lastError = forkRefNum ? noErr : rfNumErr;
        return 0;
    }
    ByteCount done = 0;
    lastError = FSReadFork(forkRefNum, fsAtMark, 0, ByteCount(count), buffer, &done);
    return long(done);
}

long CZR_File::Write(const void* buffer, long count) {
    if (forkRefNum == 0 || count <= 0) {
        lastError = forkRefNum ? noErr : rfNumErr;
        return 0;
    }
    ByteCount done = 0;
    lastError = FSWriteFork(forkRefNum, fsAtMark, 0, ByteCount(count), buffer, &done);
    return long(done);
}

SInt64 CZR_File::GetSize() {
    if (forkRefNum != 0) {
        SInt64 size = -1;
        lastError = FSGetForkSize(forkRefNum, &size);
        return lastError == noErr ? size : -1;
    }
    if (!OpenDataFork(kZRFileRead)) {
        return -1;
    }
    SInt64 size = -1;
    lastError = FSGetForkSize(forkRefNum, &size);
    const OSErr sizeError = OSErr(lastError);
    Close();
    lastError = sizeError;
    return sizeError == noErr ? size : -1;
}

bool CZR_File::ReadCatalog(FSCatalogInfoBitmap which, FSCatalogInfo& info) {
    FSRef ref;
    if (!ZR_PathGetFSRef(CZR_Path(url.get()), &ref) || !ZR_FileExists(CZR_Path(url.get()))) {
        return false;
    }
    lastError = FSGetCatalogInfo(&ref, which, &info, nullptr, nullptr, nullptr);
    return lastError == noErr;
}

OSType CZR_File::GetType() {
    FSCatalogInfo info{};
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
