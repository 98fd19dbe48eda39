/*
 * Path-based file operations built on FSRefs: most calls first turn a CZR_Path into a reference
 * with itemRef, which resolves only existing items, then act through File Manager calls or the
 * helpers from the included headers. The creating, copying and saving calls report failures
 * through ZR_SetLastFileError, while several others only return false. Saving with flags goes
 * through CZR_AtomicFileWriter, which applies invisibility and locking only after the content is
 * committed. Launching resolves an application path to a single executable, starts it detached and
 * stores the process id in the low word of the serial number.
 */
#include "foundation/ZR_Files.h"

#include "foundation/ZR_CFString.h"
#include "foundation/ZR_CopyEngine.h"
#include "platform/cf/CFBundle.h"
#include "platform/files/Launch.h"
#include "platform/files/RegularFile.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The reference of the item a path names itself (never its parent); a link counts as an item.
bool itemRef(const CZR_Path& path, FSRef* out) {
    // An empty conversion fails before FSPathMakeRef, and a path that names nothing gives no
    // reference, so callers also use this as an existence test.
    const std::string posix = zr::fileSystemPath(path);
    return !posix.empty() && FSPathMakeRef(posix.c_str(), out, nullptr) == noErr;
}

bool itemExists(const CZR_Path& path) {
    FSRef ref;
    return itemRef(path, &ref);
}

bool isFolderRef(const FSRef* ref) {
    FSCatalogInfo info{};
    // A failed catalog read counts as not a folder.
    return FSGetCatalogInfo(ref, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr) == noErr &&
           (info.nodeFlags & kFSNodeIsDirectoryMask);
}

CZR_Path absoluteOf(const CZR_Path& path) {
    CZR_Path out;
    ZR_PathMakeAbsolute(out, path);
    return out;
}

// The item's absolute path without a trailing separator, so that its name is the last part.
CZR_Path itemPathOf(const CZR_Path& path) {
    CZR_Path out = absoluteOf(path);
    // Stops at size 1 so the root "/" is kept; "/a/b//" becomes "/a/b".
    while (out.text.size() > 1 && out.text.back() == '/') {
        out.text.pop_back();
    }
    return out;
}

bool applyFlags(const FSRef* ref, const ZR_FILEINFO& info) {
    // Only turns flags on, never off; a false flag skips its call, and because of the && a failure
    // to hide the item stops before it is locked.
    return (!info.invisible || ZR_FSRefSetInvisible(ref, true)) &&
           (!info.locked || ZR_FSRefSetLocked(ref, true));
}

// Writes an empty resource map: a 256-byte header block and a 30-byte map with no types.
bool writeEmptyResourceMap(const FSRef* file) {
    // 286 bytes: a 256-byte header block followed by a 30-byte map whose first 16 bytes repeat the
    // header.
    UInt8 bytes[286] = {};
    auto put32 = [&bytes](size_t at, UInt32 v) {
        bytes[at] = static_cast<UInt8>(v >> 24);
        bytes[at + 1] = static_cast<UInt8>(v >> 16);
        bytes[at + 2] = static_cast<UInt8>(v >> 8);
        bytes[at + 3] = static_cast<UInt8>(v);
    };
    for (size_t header : {size_t{0}, size_t{256}}) {
        put32(header, 256);     // data offset
        put32(header + 4, 256); // map offset
        put32(header + 8, 0);   // data length
        put32(header + 12, 30); // map length
    }
    // The type list offset 28 and name list offset 30 count from the start of the map; 0xFFFF as
    // the number of types minus one means no types.
    bytes[256 + 24] = 0;
    bytes[256 + 25] = 28; // type list offset
    bytes[256 + 26] = 0;
    bytes[256 + 27] = 30; // name list offset
    bytes[256 + 28] = 0xFF;
    bytes[256 + 29] = 0xFF; // number of types minus one
    ZR_FSForkHolder fork;
    if (FSOpenFork(file, 0, nullptr, fsWrPerm, fork.out()) != noErr) {
        return false;
    }
    // Both the write status and the close status must be noErr, so a failed close also fails the
    // creation.
    const OSErr err = FSWriteFork(fork.get(), fsFromStart, 0, sizeof(bytes), bytes, nullptr);
    const OSErr closeErr = fork.close();
    return err == noErr && closeErr == noErr;
}

// The executable of an application: a bundle folder's Contents/MacOS program (named like the
// bundle, else its only program), or an executable file itself.
std::string applicationExecutable(const CZR_Path& application) {
    const std::string posix = zr::fileSystemPath(application);
    if (posix.empty()) {
        return {};
    }
    // A plain executable file is its own program; a folder is never taken for one, even with
    // execute permission.
    if (ZR_IsExecutableFile(posix) && !ZR_FolderExists(application)) {
        return posix;
    }
    if (!ZR_FolderExists(application)) {
        return {};
    }
    std::string name = ZR_PathGetLastComponent(application);
    // The size check keeps a bundle named just ".app" from being cut to an empty name; for
    // "Viewer.app" the program looked for is Contents/MacOS/Viewer.
    if (name.size() > 4 && name.ends_with(".app")) {
        name.resize(name.size() - 4);
    }
    const std::string macos = posix + "/Contents/MacOS/";
    if (ZR_IsExecutableFile(macos + name)) {
        return macos + name;
    }
    FSRef folder;
    ZR_FSIteratorHolder iterator;
    if (FSPathMakeRef(macos.c_str(), &folder, nullptr) != noErr ||
        FSOpenIterator(&folder, kFSIterateFlat, iterator.out()) != noErr) {
        return {};
    }
    std::vector<std::string> programs;
    FSRef item;
    ItemCount count = 0;
    // Gets one item per call until the iterator reports an error, which includes reaching the end.
    while (FSGetCatalogInfoBulk(iterator.get(), 1, &count, nullptr, kFSCatInfoNone, nullptr, &item,
                                nullptr, nullptr) == noErr) {
        const std::string path = ZR_FSRefGetPOSIXPath(&item);
        if (ZR_IsExecutableFile(path)) {
            programs.push_back(path);
        }
    }
    // No program, or more than one, gives an empty result instead of a guess.
    return programs.size() == 1 ? programs.front() : std::string();
}

bool launch(const std::vector<std::string>& argv, ProcessSerialNumber* psn) {
    int pid = 0;
    const bool started = ZR_LaunchDetached(argv, &pid) == noErr;
    if (psn) {
        psn->highLongOfPSN = 0;
        // The pid goes in the low word and the high word stays 0; ZR_QuitApplication reads the pid
        // back from there. A failed start leaves both words 0.
        psn->lowLongOfPSN = started ? static_cast<UInt32>(pid) : 0;
    }
    return started;
}

} // namespace

// --- Opening -----------------------------------------------------------------------------------

FILE* ZR_FileOpen(const CZR_Path& path, const char* mode) {
    const std::string posix = zr::fileSystemPath(path);
    // A null mode or a path that does not convert gives null without touching the file system.
    return posix.empty() || !mode ? nullptr : zr::files::OpenRegularStdioFile(posix, mode);
}

bool ZR_FileOpenStream(const CZR_Path& path, std::fstream& stream, std::ios::openmode mode) {
    const std::string posix = zr::fileSystemPath(path);
    if (posix.empty()) {
        return false;
    }
    stream.open(posix, mode);
    return stream.is_open();
}

bool ZR_FileOpenDataFork(const CZR_Path& path, SInt16* refNum) {
    FSRef ref;
    HFSUniStr255 dataFork{};
    // Opens the data fork read-only; on success the caller owns the fork number in refNum and must
    // close it.
    return refNum && FSGetDataForkName(&dataFork) == noErr && itemRef(path, &ref) &&
           FSOpenFork(&ref, dataFork.length, dataFork.unicode, fsRdPerm, refNum) == noErr;
}

FSSpec ZR_PathGetFSSpec(const CZR_Path& path) {
    FSSpec spec{};
    FSRef ref;
    // Any failure, an empty path included, gives a zeroed spec.
    if (path.IsEmpty() || !ZR_PathGetFSRef(path, &ref) ||
        FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags | kFSCatInfoNodeID, nullptr, nullptr, &spec,
                         nullptr) != noErr) {
        return FSSpec{};
    }
    return spec;
}

// --- Creating and deleting ---------------------------------------------------------------------

bool ZR_FolderCreate(CZR_Path& path) {
    FSRef existing;
    // An existing folder counts as success and leaves `path` as it was given.
    if (itemRef(path, &existing)) {
        if (isFolderRef(&existing)) {
            return true;
        }
        // A file where the folder should be is not the folder.
        ZR_SetLastFileError(dupFNErr);
        return false;
    }
    CZR_Path parent;
    ZR_PathGetParent(parent, path, false);
    FSRef parentRef;
    // Only the last level is created; a missing parent fails with dirNFErr.
    if (!ZR_FolderExists(parent) || !itemRef(parent, &parentRef)) {
        ZR_SetLastFileError(dirNFErr);
        return false;
    }
    std::string name;
    if (!zr::fileSystemName(ZR_PathGetFileName(path, false).c_str(), name)) {
        ZR_SetLastFileError(bdNamErr);
        return false;
    }
    FSRef made;
    const OSErr err =
        ZR_FSCreateDirectoryUTF8(&parentRef, name.c_str(), kFSCatInfoNone, nullptr, &made);
    ZR_SetLastFileError(err);
    if (err != noErr) {
        return false;
    }
    // On success `path` is rewritten from the new reference, so it holds the form the file system
    // reports.
    path.AssignFSRef(&made);
    ZR_SetLastFileError(noErr);
    return true;
}

bool ZR_FolderDelete(const CZR_Path& path, bool withContents) {
    FSRef ref;
    // A missing folder is a failure here, unlike in ZR_FileDelete.
    if (!itemRef(path, &ref)) {
        return false;
    }
    const OSErr err = FSDeleteObject(&ref);
    // fBsyErr is what FSDeleteObject gives for a folder that is not empty; only then, and only
    // with withContents, is the whole tree removed.
    if (err == fBsyErr && withContents) {
        return ZR_FsuFolderRemove(&ref) == noErr;
    }
    return err == noErr;
}

bool ZR_FileDelete(const CZR_Path& path, bool unlinkWhenBusy) {
    FSRef ref;
    if (!itemRef(path, &ref)) {
        // Nothing to delete counts as success.
        return true;
    }
    const OSErr err = FSDeleteObject(&ref);
    if (err == noErr) {
        return true;
    }
    if (err == fBsyErr && unlinkWhenBusy) {
        // Falls back to std::remove on the POSIX path; this branch does not set the last file
        // error.
        return std::remove(zr::fileSystemPath(path).c_str()) == 0;
    }
    ZR_SetLastFileError(err);
    return false;
}

bool ZR_FileCreate(const CZR_Path& path, const ZR_FILEINFO* info, bool replace) {
    FSRef existing;
    if (itemRef(path, &existing)) {
        // An existing folder blocks creation whatever `replace` says; an existing file is deleted
        // only with `replace`.
        if (isFolderRef(&existing) || !replace || !ZR_FileDelete(path, false)) {
            return false;
        }
    }
    const ZR_FILEINFO defaults;
    const ZR_FILEINFO& record = info ? *info : defaults;
    const zr::cf::URLHolder url(ZR_PathCopyURL(path));
    if (!url) {
        return false;
    }
    FSCatalogInfo catalog{};
    catalog.finderInfo.fileType = record.type;
    catalog.finderInfo.fileCreator = record.creator;
    FSRef made;
    // Only type and creator go into the catalog at creation; invisibility and the lock are set
    // afterwards by applyFlags.
    const bool created = ZR_FSCreateFileAtURL(&made, url.get(), kFSCatInfoFinderInfo, &catalog);
    return created && applyFlags(&made, record);
}

bool ZR_FileCreateWithResourceFork(const CZR_Path& path, const ZR_FILEINFO* info, int,
                                   bool replace) {
    FSRef existing;
    // The int argument is not used; an existing item is deleted here only with `replace`.
    if (itemRef(path, &existing) && (!replace || !ZR_FileDelete(path, false))) {
        return false;
    }
    ZR_FILEINFO record = info ? *info : ZR_FILEINFO();
    // The file is created visible and unlocked whatever info says; only type and creator carry
    // over, and these two flags are not set afterwards.
    record.invisible = false;
    record.locked = false;
    FSRef made;
    // replace is false because any existing item was already deleted above.
    if (!ZR_FileCreate(path, &record, false) || !itemRef(path, &made)) {
        return false;
    }
    return writeEmptyResourceMap(&made);
}

bool ZR_MakeAliasFile(const CZR_Path& target, const CZR_Path& alias) {
    FSRef targetRef;
    if (!itemRef(target, &targetRef)) {
        return false;
    }
    FSRef existing;
    // An existing file at the alias path is deleted first; an existing folder there blocks the
    // call.
    if (itemRef(alias, &existing) &&
        (isFolderRef(&existing) || FSDeleteObject(&existing) != noErr)) {
        return false;
    }
    CZR_Path parent;
    ZR_PathGetParent(parent, alias, false);
    FSRef folder;
    std::string name;
    // Makes a symbolic link that holds the absolute path taken from the target's reference, so the
    // link follows that path, not the item, if the target later moves.
    return ZR_FolderExists(parent) && itemRef(parent, &folder) &&
           zr::fileSystemName(ZR_PathGetLastComponent(alias).c_str(), name) &&
           ZR_FSCreateSymlinkTo(ZR_FSRefGetPOSIXPath(&targetRef).c_str(), &folder, name.c_str(),
                                nullptr) == noErr;
}

bool ZR_FileSetSizeResource(const CZR_Path& path, SInt32 preferred, SInt32 minimum) {
    if (!itemExists(path)) {
        return false;
    }
    const FSSpec spec = ZR_PathGetFSSpec(path);
    return ZR_FSSpecSetSizeResource(&spec, preferred, minimum);
}

bool ZR_FileSaveAtomically(const CZR_Path& path, const void* bytes, size_t size,
                           const ZR_FILEINFO* info, bool replace) {
    CZR_AtomicFileWriter writer;
    // Stops at the first step that fails, so nothing is committed after a failed open or write.
    return writer.Open(path, info, replace) && writer.Write(bytes, size) && writer.Commit();
}

bool CZR_AtomicFileWriter::Open(const CZR_Path& path, const ZR_FILEINFO* info, bool replace) {
    path_ = path;
    info_ = info ? *info : ZR_FILEINFO{};
    const std::string posix = zr::fileSystemPath(path);
    // A path that does not convert is reported as bdNamErr without reaching the inner writer.
    const OSErr err = posix.empty()
                          ? OSErr(bdNamErr)
                          : writer_.Open(posix.c_str(), info_.type, info_.creator, replace);
    if (err != noErr) {
        ZR_SetLastFileError(err);
        return false;
    }
    return true;
}

bool CZR_AtomicFileWriter::Write(const void* bytes, size_t size) {
    const OSErr err = writer_.Write(bytes, size);
    if (err != noErr) {
        ZR_SetLastFileError(err);
        return false;
    }
    return true;
}

bool CZR_AtomicFileWriter::Commit() {
    const OSErr err = writer_.Commit();
    if (err != noErr) {
        ZR_SetLastFileError(err);
        return false;
    }
    FSRef made;
    // Flags are applied to the committed file, so a locked record locks it only after its content
    // is written; a failed lookup or flag here returns false even though the content is already
    // saved.
    return itemRef(path_, &made) && applyFlags(&made, info_);
}

// --- Renaming, moving, copying -------------------------------------------------------------------

bool ZR_FileRename(CZR_Path& path, const char* newName, bool replaceExisting) {
    FSRef ref;
    std::string name;
    if (!itemRef(path, &ref) || !zr::fileSystemName(newName, name)) {
        return false;
    }
    FSRef renamed;
    if (ZR_FSRenameReplacing(&ref, name.c_str(), replaceExisting, &renamed) != noErr) {
        return false;
    }
    // `path` changes only after a successful rename and on any failure keeps naming the old item.
    path.AssignFSRef(&renamed);
    return true;
}

bool ZR_FileMove(CZR_Path& path, const CZR_Path& dest) {
    FSRef ref;
    if (!itemRef(path, &ref)) {
        return false;
    }
    CZR_Path folder = dest;
    // An existing folder as dest receives the item; otherwise dest's parent does and the item
    // keeps its own name: a dest of "/x/new.txt" moves the item into "/x" unrenamed.
    if (!ZR_FolderExists(dest)) {
        ZR_PathGetParent(folder, dest, false);
    }
    FSRef folderRef, moved;
    if (!ZR_FolderExists(folder) || !itemRef(folder, &folderRef) ||
        FSMoveObject(&ref, &folderRef, &moved) != noErr) {
        return false;
    }
    path.AssignFSRef(&moved);
    return true;
}

bool ZR_FileCopy(const CZR_Path& source, const CZR_Path& destFolder, const char* newName,
                 int duplicateAction, CZR_Path* copy) {
    FSRef sourceRef, folderRef;
    if (!itemRef(source, &sourceRef) || !ZR_FolderExists(destFolder) ||
        !itemRef(destFolder, &folderRef)) {
        return false;
    }
    HFSUniStr255 name{};
    bool hasName = false;
    // A null or empty newName lets the copy keep the source's name.
    if (newName && *newName) {
        CZR_CFString text(newName);
        // A result of zero length counts as a failed conversion.
        hasName = text.GetUniStr255(&name) && name.length > 0;
        if (!hasName) {
            return false; // a name that cannot be converted never falls back to another
        }
    }
    FSRef made;
    const OSErr err =
        ZR_FsuObjectCopy(&sourceRef, &folderRef, 0, kFSCatInfoNone, duplicateAction,
                         hasName ? &name : nullptr, false, false, nullptr, nullptr, &made, nullptr);
    if (err != noErr) {
        ZR_SetLastFileError(err);
        return false;
    }
    if (copy) {
        // `copy` is set only when the copy succeeded.
        copy->AssignFSRef(&made);
    }
    return true;
}

bool ZR_PathMakeUnique(CZR_Path& out, const CZR_Path& path) {
    out = itemPathOf(path);
    // The first candidate joins base, "__" and ext; after that the numbers 0 through 999 are
    // placed between "__" and ext, so 1001 names are tried in all.
    const std::string base = ZR_PathGetFileName(out, true) + "__";
    const std::string ext = ZR_PathGetExtension(out, true);
    ZR_PathReplaceFileName(out, (base + ext).c_str());
    if (!itemExists(out)) {
        return true;
    }
    for (int i = 0; i <= 999; ++i) {
        ZR_PathReplaceFileName(out, (base + std::to_string(i) + ext).c_str());
        if (!itemExists(out)) {
            return true;
        }
    }
    // When every candidate exists, false is returned with `out` left at the last name tried.
    return false;
}

bool ZR_FileRenameToBackup(CZR_Path& out, const CZR_Path& path, bool replaceBackup) {
    FSRef ref;
    if (!itemRef(path, &ref)) {
        return false;
    }
    const CZR_Path item = itemPathOf(path);
    // The backup name appends "~" to the name ZR_PathGetFileName gives, in the same folder as the
    // item.
    const std::string backupName = ZR_PathGetFileName(item, false) + "~";
    out = item;
    ZR_PathReplaceFileName(out, backupName.c_str());
    FSRef existing;
    // An existing backup is deleted only with replaceBackup; otherwise, or when deletion fails,
    // the call fails with `out` already set to the backup path.
    if (itemRef(out, &existing) && (!replaceBackup || FSDeleteObject(&existing) != noErr)) {
        return false;
    }
    return ZR_FSRefRename(&ref, backupName.c_str());
}

// --- Documents and applications ------------------------------------------------------------------

bool ZR_FileOpenWithFinder(const CZR_Path& path) {
    FSRef ref;
    if (!itemRef(path, &ref)) {
        return false;
    }
    // Hands the item's path to xdg-open; the result tells only whether that process started.
    return launch({"xdg-open", ZR_FSRefGetPOSIXPath(&ref)}, nullptr);
}

bool ZR_OpenDocumentWithApplication(const CZR_Path& document, const CZR_Path& application) {
    FSRef ref;
    const std::string program = applicationExecutable(application);
    // Both the document and a single executable for the application must be found.
    if (!itemRef(document, &ref) || program.empty()) {
        return false;
    }
    return launch({program, ZR_FSRefGetPOSIXPath(&ref)}, nullptr);
}

bool ZR_OpenApplication(const CZR_Path& path, ProcessSerialNumber* psn) {
    return ZR_LaunchApplication(path, psn);
}

bool ZR_LaunchApplication(const CZR_Path& path, ProcessSerialNumber* psn) {
    const std::string program = applicationExecutable(path);
    if (program.empty()) {
        // psn is zeroed so that a failed launch never leaves an earlier process number in it.
        if (psn) {
            *psn = ProcessSerialNumber{0, 0};
        }
        return false;
    }
    return launch({program}, psn);
}

bool ZR_QuitApplication(const CZR_Path& application, const ProcessSerialNumber* psn) {
    // A low word of 0 means no process, which is how launch marks a failed start.
    if (!psn || psn->lowLongOfPSN == 0) {
        return false;
    }
    const int pid = static_cast<int>(psn->lowLongOfPSN);
    const std::string running = ZR_ProcessExecutablePath(pid);
    const std::string program = applicationExecutable(application);
    FSRef a, b;
    // The running process's executable must be the same file as the application's executable,
    // compared by reference, so a pid now used by another program is not asked to quit.
    if (running.empty() || program.empty() ||
        FSPathMakeRef(running.c_str(), &a, nullptr) != noErr ||
        FSPathMakeRef(program.c_str(), &b, nullptr) != noErr || FSCompareFSRefs(&a, &b) != noErr) {
        return false;
    }
    return ZR_AskProcessToQuit(pid) == noErr;
}
