/*
 * Implements the file-manager calls over POSIX paths. Most calls turn their FSRef into a canonical
 * path and status through resolveRef, do the work with system calls on that path, and pack the
 * result back into references, specifications or catalog records. Renames and moves end with
 * relocatePath, so interned paths, and the references and folder ids built on them, follow the
 * item. Creations, deletions, renames and folder opening first ask the fault hook, so tests can
 * fail them with a chosen errno. Folder iterators list and sort a folder's names once when they
 * open, and each bulk call stats the listed names afresh; the date and UTF-16/UTF-8 name
 * conversions sit at the end.
 */
#include "platform/files/FileManager.h"

#include "platform/cf/CFURL.h"
#include "platform/files/FileHandles.h"
#include "platform/files/FileMeta.h"
#include "platform/files/FileRefs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace zr::files;

namespace {

// A single path component as creation and renaming accept it. The 255 limit counts UTF-8 bytes,
// not characters, and the '\0' test matters for names converted from UTF-16, where a zero unit
// becomes a '\0' byte that a C string would cut off.
bool validName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.size() <= 255 &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// Joins without doubling the slash at the root: ("/", "a") gives "/a", ("/x", "a") gives "/x/a".
std::string childPath(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The part after the last '/': "/a/b" gives "b". The root has no such part and is named "/"
// itself.
std::string leafName(const std::string& path) {
    if (path == "/") {
        return "/";
    }
    return path.substr(path.rfind('/') + 1);
}

// A reference that must name a folder gets errFSNotAFolder otherwise; the creating, making and
// moving callers turn that into dirNFErr, while FSOpenIterator passes it through.
OSErr resolveFolder(const FSRef* ref, std::string& path) {
    struct stat st;
    OSErr err = resolveRef(ref, path, &st);
    if (err != noErr) {
        return err;
    }
    return S_ISDIR(st.st_mode) ? noErr : errFSNotAFolder;
}

// A null buffer is allowed only with length 0, an empty name that validName then refuses; a
// conversion failure and an unusable name both give bdNamErr.
OSErr nameFromUnicode(UniCharCount length, const UniChar* name, std::string& out) {
    if (!name && length > 0) {
        return paramErr;
    }
    if (!ZR_UniNameToUTF8(length, name, out) || !validName(out)) {
        return bdNamErr;
    }
    return noErr;
}

// Zeroed first, so bytes past the name and any unset field read as 0. parID and pathId are
// interned path numbers; the root gets fsRtParID as its parent and the root volume name as its
// name.
void fillSpec(const std::string& path, const struct stat& st, FSSpec* spec) {
    std::memset(spec, 0, sizeof(*spec));
    spec->vRefNum = volumeOfDevice(st.st_dev);
    std::string name;
    if (path == "/") {
        spec->parID = fsRtParID;
        name = ZR_RootVolumeName();
    } else {
        spec->parID = static_cast<SInt32>(internPath(parentOf(path)));
        name = leafName(path);
    }
    spec->pathId = internPath(path);
    // The name field holds at most 63 bytes after its length byte.
    size_t n = std::min<size_t>(name.size(), 63);
    // Never cut inside a UTF-8 sequence.
    while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) {
        // Example: 62 ASCII bytes followed by a two-byte character at 62..63 start with n = 63,
        // where name[63] is a continuation byte, so n backs off to 62 and the character is dropped
        // whole. The n < name.size() test keeps a name of 63 bytes or fewer from reading past its
        // end.
        --n;
    }
    spec->name[0] = static_cast<unsigned char>(n);
    std::memcpy(spec->name + 1, name.data(), n);
}

// `known` is the new item's status when the caller has it already.
OSErr finishCreated(const std::string& path, FSCatalogInfoBitmap whichInfo,
                    const FSCatalogInfo* info, FSRef* newRef, FSSpec* newSpec,
                    const struct stat* known = nullptr, UInt64 knownBirth = 0) {
    struct stat st;
    UInt64 birth = knownBirth;
    // With `known` the path is not stat'ed again. A failure leaves the new item in place; the
    // creating callers remove it, so a creation either completes or leaves nothing.
    if (known) {
        st = *known;
    } else if (statItem(path, st, birth) != 0) {
        return ZR_OSErrFromErrno(errno);
    }
    // Bits outside kFSCatInfoSettableInfo are masked off rather than refused.
    if (info && (whichInfo & kFSCatInfoSettableInfo)) {
        OSErr err = applyCatalogInfo(path, st, whichInfo & kFSCatInfoSettableInfo, *info);
        if (err != noErr) {
            return err;
        }
    }
    if (newRef) {
        packRef(path, st, birth, newRef);
    }
    if (newSpec) {
        fillSpec(path, st, newSpec);
    }
    return noErr;
}

OSErr renameNoReplace(const std::string& from, const std::string& to) {
    // The hook is asked with the source path before anything moves. RENAME_NOREPLACE refuses an
    // existing target in one step; EINVAL or ENOSYS means the flag is not available, and any other
    // errno is the answer.
    if (int fault = injectedFault(ZR_FileOp::Rename, from)) {
        return ZR_OSErrFromErrno(fault);
    }
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return noErr;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return ZR_OSErrFromErrno(errno);
    }
    // File systems without the no-replace flag: check, then rename.
    struct stat st;
    // lstat, so a dangling link at the target also counts as taken and gives dupFNErr.
    if (lstat(to.c_str(), &st) == 0) {
        return dupFNErr;
    }
    return rename(from.c_str(), to.c_str()) == 0 ? noErr : ZR_OSErrFromErrno(errno);
}

// The item that a deletion, renaming or move is to change: it must exist, must not be the root
// (`rootErr`, which each of them names differently) and must not be locked.
OSErr resolveChangeable(const FSRef* ref, OSErr rootErr, std::string& path, struct stat& st) {
    // The callers' rootErr values: deleting passes fBsyErr, renaming paramErr, moving badMovErr.
    OSErr err = resolveRef(ref, path, &st);
    if (err != noErr) {
        return err;
    }
    if (path == "/") {
        return rootErr;
    }
    return readMeta(path, st).locked() ? fLckdErr : noErr;
}

// The path of a new item `name` in folder `parent`, checked as every creation checks it.
OSErr newItemPath(const FSRef* parent, const char* name, std::string& path) {
    // Checks run in this order: a null name gives paramErr before a bad name gives bdNamErr, both
    // before the parent is looked up. The fault hook sees the full path of the item about to be
    // made, and only once every check has passed.
    if (!name) {
        return paramErr;
    }
    if (!validName(name)) {
        return bdNamErr;
    }
    std::string folder;
    const OSErr err = resolveFolder(parent, folder);
    if (err != noErr) {
        return err == errFSNotAFolder ? dirNFErr : err;
    }
    path = childPath(folder, name);
    if (int fault = injectedFault(ZR_FileOp::Create, path)) {
        return ZR_OSErrFromErrno(fault);
    }
    return noErr;
}

} // namespace

// --- References and paths ---------------------------------------------------------------------

OSErr FSPathMakeRef(const char* path, FSRef* ref, Boolean* isDirectory) {
    if (!path || !ref) {
        return paramErr;
    }
    std::string canonical;
    OSErr err = canonicalPath(path, canonical);
    if (err != noErr) {
        return err;
    }
    return makeRef(canonical, ref, isDirectory);
}

OSErr FSRefMakePath(const FSRef* ref, char* path, UInt32 maxPathSize) {
    if (!path || maxPathSize == 0) {
        return paramErr;
    }
    std::string p;
    OSErr err = resolveRef(ref, p, nullptr);
    if (err != noErr) {
        return err;
    }
    // The buffer needs room for the terminating NUL: "/tmp" needs maxPathSize of at least 5.
    if (p.size() + 1 > maxPathSize) {
        return errFSNameTooLong;
    }
    std::memcpy(path, p.c_str(), p.size() + 1);
    return noErr;
}

std::string ZR_FSRefGetPOSIXPath(const FSRef* ref) {
    std::string p;
    // Any resolution error collapses to the empty string, so callers cannot tell why it failed.
    return resolveRef(ref, p, nullptr) == noErr ? p : std::string();
}

bool ZR_FSRefIsNull(const FSRef* ref) {
    // A null pointer counts as a null reference; otherwise every byte of hidden must be 0, so the
    // zeroed parentRef that FSGetCatalogInfo gives for the root tests null.
    if (!ref) {
        return true;
    }
    return std::all_of(std::begin(ref->hidden), std::end(ref->hidden),
                       [](UInt8 b) { return b == 0; });
}

OSErr FSCompareFSRefs(const FSRef* a, const FSRef* b) {
    if (!a || !b) {
        return paramErr;
    }
    RefData ra, rb;
    // Only device and inode are compared, not paths, so two hard-linked names of one file compare
    // equal. A reference that does not unpack gives errFSBadFSRef before the volumes are looked
    // at.
    if (!unpackRef(a, ra) || !unpackRef(b, rb)) {
        return errFSBadFSRef;
    }
    if (ra.dev != rb.dev) {
        return diffVolErr;
    }
    return ra.ino == rb.ino ? noErr : errFSRefsDifferent;
}

OSErr FSMakeFSRefUnicode(const FSRef* parent, UniCharCount nameLength, const UniChar* name,
                         TextEncoding, FSRef* newRef) {
    std::string utf8;
    OSErr err = nameFromUnicode(nameLength, name, utf8);
    // The TextEncoding hint is ignored; names are always converted from UTF-16.
    return err != noErr ? err : ZR_FSMakeFSRefUTF8(parent, utf8.c_str(), newRef);
}

OSErr ZR_FSMakeFSRefUTF8(const FSRef* parent, const char* name, FSRef* newRef) {
    if (!name || !newRef) {
        return paramErr;
    }
    if (!validName(name)) {
        return bdNamErr;
    }
    std::string folder;
    OSErr err = resolveFolder(parent, folder);
    if (err != noErr) {
        // A parent that is not a folder is reported as dirNFErr, as the creation calls report it.
        return err == errFSNotAFolder ? dirNFErr : err;
    }
    return makeRef(childPath(folder, name), newRef, nullptr);
}

// --- Catalog information ------------------------------------------------------------------------

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info,
                       HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef) {
    std::string path;
    struct stat st;
    UInt64 birth = 0;
    OSErr err = resolveRef(ref, path, &st, &birth);
    if (err != noErr) {
        return err;
    }
    if (info) {
        fillCatalogInfo(path, st, birth, whichInfo, info);
    }
    // The root's name is the root volume name, not "/". A name that does not fit HFSUniStr255
    // gives bdNamErr after info has already been filled.
    if (outName && !ZR_UTF8ToUniName(path == "/" ? ZR_RootVolumeName() : leafName(path), outName)) {
        return bdNamErr;
    }
    if (fsSpec) {
        fillSpec(path, st, fsSpec);
    }
    if (parentRef) {
        // Zeroed first, so the root yields an all-zero reference. For any other item a makeRef
        // failure on the parent becomes the call's result, with the other outputs already filled.
        std::memset(parentRef, 0, sizeof(*parentRef));
        if (path != "/") {
            err = makeRef(parentOf(path), parentRef, nullptr);
        }
    }
    return err;
}

OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info) {
    if (!info) {
        return paramErr;
    }
    std::string path;
    struct stat st;
    OSErr err = resolveRef(ref, path, &st);
    if (err != noErr) {
        return err;
    }
    // whichInfo goes through unmasked; applyCatalogInfo decides what each bit means.
    return applyCatalogInfo(path, st, whichInfo, *info);
}

std::string ZR_FSRefGetName(const FSRef* ref) {
    std::string path;
    if (resolveRef(ref, path, nullptr) != noErr) {
        return {};
    }
    // The root gives "/" here, unlike FSGetCatalogInfo, which gives the root volume name.
    return leafName(path);
}

// --- Creating, deleting, renaming, moving -----------------------------------------------------

OSErr FSCreateFileUnicode(const FSRef* parent, UniCharCount nameLength, const UniChar* name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info, FSRef* newRef,
                          FSSpec* newSpec) {
    std::string utf8;
    OSErr err = nameFromUnicode(nameLength, name, utf8);
    if (err != noErr) {
        return err;
    }
    FSRef made;
    // Catalog information is applied inside the UTF-8 call. The second finishCreated only rebuilds
    // newRef and newSpec from the new item's path, with kFSCatInfoNone so that nothing is written
    // twice.
    err = ZR_FSCreateFileUTF8(parent, utf8.c_str(), whichInfo, info, &made);
    if (err != noErr) {
        return err;
    }
    return finishCreated(ZR_FSRefGetPOSIXPath(&made), kFSCatInfoNone, nullptr, newRef, newSpec);
}

OSErr ZR_FSCreateFileUTF8(const FSRef* parent, const char* name, FSCatalogInfoBitmap whichInfo,
                          const FSCatalogInfo* info, FSRef* newRef) {
    std::string path;
    OSErr err = newItemPath(parent, name, path);
    if (err != noErr) {
        return err;
    }
    // O_EXCL makes an existing name fail instead of being opened. The descriptor only serves to
    // read the new file's status, which spares finishCreated a lookup by path; if that read fails,
    // finishCreated stats the path itself.
    UniqueFd fd(open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        return ZR_OSErrFromErrno(errno);
    }
    struct stat st;
    UInt64 birth = 0;
    const bool known = statOpenFile(fd.get(), st, birth) == 0;
    // The descriptor is closed before the catalog information is applied.
    fd.reset();
    err = finishCreated(path, whichInfo, info, newRef, nullptr, known ? &st : nullptr, birth);
    if (err != noErr) {
        // Removing the new file keeps a failed creation from leaving an item behind.
        unlink(path.c_str());
    }
    return err;
}

OSErr FSCreateDirectoryUnicode(const FSRef* parent, UniCharCount nameLength, const UniChar* name,
                               FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info,
                               FSRef* newRef, FSSpec* newSpec, UInt32* newDirID) {
    std::string utf8;
    OSErr err = nameFromUnicode(nameLength, name, utf8);
    if (err != noErr) {
        return err;
    }
    FSRef made;
    err = ZR_FSCreateDirectoryUTF8(parent, utf8.c_str(), whichInfo, info, &made);
    if (err != noErr) {
        return err;
    }
    const std::string path = ZR_FSRefGetPOSIXPath(&made);
    // The new folder's id is the interned number of its path, the same number fillSpec gives as
    // parID to items inside it.
    if (newDirID) {
        *newDirID = internPath(path);
    }
    return finishCreated(path, kFSCatInfoNone, nullptr, newRef, newSpec);
}

OSErr ZR_FSCreateDirectoryUTF8(const FSRef* parent, const char* name, FSCatalogInfoBitmap whichInfo,
                               const FSCatalogInfo* info, FSRef* newRef) {
    std::string path;
    OSErr err = newItemPath(parent, name, path);
    if (err != noErr) {
        return err;
    }
    // mkdir fails with EEXIST for any existing item, file or folder alike.
    if (mkdir(path.c_str(), 0777) != 0) {
        return ZR_OSErrFromErrno(errno);
    }
    err = finishCreated(path, whichInfo, info, newRef, nullptr);
    if (err != noErr) {
        rmdir(path.c_str());
    }
    return err;
}

OSErr ZR_FSCreateSymlinkTo(const char* target, const FSRef* parent, const char* name,
                           FSRef* newRef) {
    // Only a null or empty target is refused; the target need not exist, so a dangling link can be
    // made.
    if (!target || !*target) {
        return paramErr;
    }
    std::string path;
    OSErr err = newItemPath(parent, name, path);
    if (err != noErr) {
        return err;
    }
    if (symlink(target, path.c_str()) != 0) {
        return ZR_OSErrFromErrno(errno);
    }
    return finishCreated(path, kFSCatInfoNone, nullptr, newRef, nullptr);
}

OSErr FSDeleteObject(const FSRef* ref) {
    std::string path;
    struct stat st;
    // fBsyErr is the root's error here, the same status a non-empty folder gives.
    const OSErr err = resolveChangeable(ref, fBsyErr, path, st);
    if (err != noErr) {
        return err;
    }
    // The hook runs only after the item has passed the existence, root and lock checks.
    if (int fault = injectedFault(ZR_FileOp::Delete, path)) {
        return ZR_OSErrFromErrno(fault);
    }
    // The item's own status picks the call: rmdir for a folder, unlink for a file or link. rmdir
    // may report a non-empty folder as EEXIST, which becomes fBsyErr here.
    const int rc = S_ISDIR(st.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str());
    if (rc != 0) {
        return errno == EEXIST ? fBsyErr : ZR_OSErrFromErrno(errno);
    }
    return noErr;
}

OSErr FSRenameUnicode(const FSRef* ref, UniCharCount nameLength, const UniChar* name, TextEncoding,
                      FSRef* newRef) {
    std::string utf8;
    OSErr err = nameFromUnicode(nameLength, name, utf8);
    return err != noErr ? err : ZR_FSRenameUTF8(ref, utf8.c_str(), newRef);
}

OSErr ZR_FSRenameUTF8(const FSRef* ref, const char* name, FSRef* newRef) {
    // Without replacing: an existing item of the new name gives dupFNErr from renameNoReplace.
    return ZR_FSRenameReplacing(ref, name, false, newRef);
}

OSErr ZR_FSRenameReplacing(const FSRef* ref, const char* name, bool replace, FSRef* newRef) {
    if (!name) {
        return paramErr;
    }
    if (!validName(name)) {
        return bdNamErr;
    }
    std::string path;
    struct stat st;
    // Renaming the root gives paramErr.
    OSErr err = resolveChangeable(ref, paramErr, path, st);
    if (err != noErr) {
        return err;
    }
    // The new name stays in the item's parent folder. Renaming to the current name skips the
    // system call and only rebuilds newRef.
    const std::string target = childPath(parentOf(path), name);
    if (target != path) {
        if (replace) {
            // The hook is asked here because this branch calls rename itself rather than
            // renameNoReplace.
            if (int fault = injectedFault(ZR_FileOp::Rename, path)) {
                return ZR_OSErrFromErrno(fault);
            }
            struct stat existing;
            // A locked item under the target name is refused before rename could replace it; a
            // target that does not exist passes.
            if (lstat(target.c_str(), &existing) == 0 && readMeta(target, existing).locked()) {
                return fLckdErr;
            }
            if (rename(path.c_str(), target.c_str()) != 0) {
                // Replacing a non-empty folder fails with ENOTEMPTY or EEXIST, reported as
                // fBsyErr.
                return errno == ENOTEMPTY || errno == EEXIST ? fBsyErr : ZR_OSErrFromErrno(errno);
            }
        } else {
            err = renameNoReplace(path, target);
            if (err != noErr) {
                return err;
            }
        }
        // relocatePath moves the interned path, so existing references and folder ids follow the
        // item, also those of items inside a renamed folder.
        relocatePath(path, target);
    }
    return newRef ? makeRef(target, newRef, nullptr) : noErr;
}

OSErr FSMoveObject(const FSRef* ref, const FSRef* destDirectory, FSRef* newRef) {
    return ZR_FSMoveRename(ref, destDirectory, nullptr, newRef);
}

OSErr ZR_FSMoveRename(const FSRef* ref, const FSRef* destDirectory, const char* name,
                      FSRef* newRef) {
    // A null name keeps the item's own leaf name; a given name is checked before anything is
    // resolved.
    if (name && !validName(name)) {
        return bdNamErr;
    }
    std::string path, folder;
    struct stat st;
    // Moving the root gives badMovErr.
    OSErr err = resolveChangeable(ref, badMovErr, path, st);
    if (err != noErr) {
        return err;
    }
    err = resolveFolder(destDirectory, folder);
    if (err != noErr) {
        return err == errFSNotAFolder ? dirNFErr : err;
    }
    const std::string target = childPath(folder, name ? std::string(name) : leafName(path));
    if (target != path) {
        err = renameNoReplace(path, target);
        if (err != noErr) {
            // A paramErr from the rename is reported as badMovErr.
            return err == paramErr ? badMovErr : err;
        }
        relocatePath(path, target);
    }
    return newRef ? makeRef(target, newRef, nullptr) : noErr;
}

// --- Folder iteration -----------------------------------------------------------------------

struct OpaqueFSIterator {
    // The folder's resolved path, to which each listed name is joined.
    std::string folder;
    // The entry names read when the iterator opened, sorted; later changes to the folder do not
    // show here.
    std::vector<std::string> names;
    // Index into names of the next one a bulk call looks at.
    size_t next = 0;
    // The names the latest bulk call returned, by their index in that call's output arrays, for
    // ZR_FSIteratorName.
    std::vector<std::string> lastBatch;
};

OSErr FSOpenIterator(const FSRef* container, UInt32 iteratorFlags, FSIterator* iterator) {
    if (!iterator) {
        return paramErr;
    }
    *iterator = nullptr;
    // Only flat iteration is accepted. *iterator was set to null first, so every failure leaves it
    // null.
    if (iteratorFlags != kFSIterateFlat) {
        return errFSBadIteratorFlags;
    }
    // Held by unique_ptr until the listing succeeds, so each early return frees it.
    auto it = std::make_unique<OpaqueFSIterator>();
    OSErr err = resolveFolder(container, it->folder);
    if (err != noErr) {
        return err;
    }
    if (int fault = injectedFault(ZR_FileOp::Open, it->folder)) {
        return ZR_OSErrFromErrno(fault);
    }
    UniqueDir dir(opendir(it->folder.c_str()));
    if (!dir) {
        return ZR_OSErrFromErrno(errno);
    }
    // readdir returns null both at the end and on an error; clearing errno first tells the two
    // apart.
    errno = 0;
    while (dirent* entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            it->names.push_back(std::move(name));
        }
    }
    if (errno != 0) {
        return ZR_OSErrFromErrno(errno);
    }
    // std::string order compares bytes, so "B" comes before "a".
    std::sort(it->names.begin(), it->names.end());
    *iterator = it.release();
    return noErr;
}

OSErr FSCloseIterator(FSIterator iterator) {
    if (!iterator) {
        return paramErr;
    }
    delete iterator;
    return noErr;
}

OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maxObjects, ItemCount* actualObjects,
                           Boolean* containerChanged, FSCatalogInfoBitmap whichInfo,
                           FSCatalogInfo* catalogInfos, FSRef* refs, FSSpec* specs,
                           HFSUniStr255* names) {
    if (!iterator || !actualObjects) {
        return paramErr;
    }
    if (maxObjects == 0) {
        return errFSBadItemCount;
    }
    *actualObjects = 0;
    if (containerChanged) {
        *containerChanged = false;
    }
    // Cleared at each call, so ZR_FSIteratorName only answers for the latest batch.
    iterator->lastBatch.clear();
    ItemCount count = 0;
    while (count < maxObjects && iterator->next < iterator->names.size()) {
        // next advances before the item is looked at, so a vanished item is not tried again.
        const std::string& name = iterator->names[iterator->next++];
        const std::string path = childPath(iterator->folder, name);
        struct stat st;
        UInt64 birth = 0;
        if (statItem(path, st, birth) != 0) {
            // An item gone since the listing takes no slot: the output arrays are indexed by
            // count, so the returned items stay contiguous. The loop goes on to the next name, so
            // a batch comes up short only at the end of the list.
            continue; // removed since the iterator opened
        }
        if (names && !ZR_UTF8ToUniName(name, &names[count])) {
            return bdNamErr;
        }
        if (catalogInfos) {
            fillCatalogInfo(path, st, birth, whichInfo, &catalogInfos[count]);
        }
        if (refs) {
            packRef(path, st, birth, &refs[count]);
        }
        if (specs) {
            fillSpec(path, st, &specs[count]);
        }
        iterator->lastBatch.push_back(name);
        ++count;
    }
    *actualObjects = count;
    // errFSNoMoreItems also comes when every remaining name had vanished. A given containerChanged
    // is always answered false.
    return count == 0 ? errFSNoMoreItems : noErr;
}

std::string ZR_FSIteratorName(FSIterator iterator, ItemCount index) {
    if (!iterator || index >= iterator->lastBatch.size()) {
        return {};
    }
    return iterator->lastBatch[index];
}

// --- Specifications ------------------------------------------------------------------------

OSErr FSMakeFSSpec(FSVolumeRefNum vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec) {
    if (!spec) {
        return paramErr;
    }
    std::string name;
    if (fileName) {
        // fileName is a Pascal string: a length byte, then that many bytes.
        name.assign(reinterpret_cast<const char*>(fileName + 1), fileName[0]);
    }
    std::string path;
    // dirID fsRtParID with no name or with the root volume name names the root folder itself.
    if (dirID == fsRtParID && (name.empty() || name == ZR_RootVolumeName())) {
        path = "/";
    } else {
        std::string folder = ZR_FolderIdGetPOSIXPath(dirID);
        if (folder.empty()) {
            return dirNFErr;
        }
        // An empty name means the folder dirID itself.
        if (name.empty()) {
            path = folder;
        } else if (!validName(name)) {
            return bdNamErr;
        } else {
            path = childPath(folder, name);
        }
    }
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        fillSpec(path, st, spec);
        return noErr;
    }
    // Kept before the parent's lstat overwrites errno.
    const int missing = errno;
    struct stat parentStat;
    // A missing item still gets a specification when its parent is an existing folder. fillSpec
    // interns the missing item's path as pathId, so ZR_FSSpecGetPOSIXPath can still give that
    // path.
    if (lstat(parentOf(path).c_str(), &parentStat) != 0 || !S_ISDIR(parentStat.st_mode)) {
        return dirNFErr;
    }
    fillSpec(path, parentStat, spec);
    // The status used was the parent's, so a non-zero vRefNum from the caller takes precedence.
    // The result is the mapped errno of the missing item.
    spec->vRefNum = vRefNum != 0 ? vRefNum : volumeOfDevice(parentStat.st_dev);
    return ZR_OSErrFromErrno(missing);
}

OSErr FSpMakeFSRef(const FSSpec* spec, FSRef* ref) {
    if (!spec || !ref) {
        return paramErr;
    }
    const std::string path = ZR_FSSpecGetPOSIXPath(spec);
    // An empty path (an unknown folder id) is reported as fnfErr.
    if (path.empty()) {
        return fnfErr;
    }
    return makeRef(path, ref, nullptr);
}

std::string ZR_FSSpecGetPOSIXPath(const FSSpec* spec) {
    if (!spec) {
        return {};
    }
    // A set pathId takes precedence over parID and name.
    if (spec->pathId != 0) {
        return pathOfId(spec->pathId);
    }
    std::string name(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
    // parID fsRtParID names the root, whatever the name.
    if (spec->parID == fsRtParID) {
        return "/";
    }
    std::string folder = ZR_FolderIdGetPOSIXPath(spec->parID);
    if (folder.empty()) {
        return {};
    }
    return name.empty() ? folder : childPath(folder, name);
}

std::string ZR_FolderIdGetPOSIXPath(SInt32 dirID) {
    if (dirID == fsRtDirID) {
        return "/";
    }
    // Ids of 0 or below name no folder.
    return dirID > 0 ? pathOfId(static_cast<UInt32>(dirID)) : std::string();
}

const char* ZR_RootVolumeName() {
    return zr::cf::rootVolumeName().c_str();
}

// --- Aliases -------------------------------------------------------------------------------

OSErr FSIsAliasFile(const FSRef* ref, Boolean* aliasFileFlag, Boolean* folderFlag) {
    if (!aliasFileFlag || !folderFlag) {
        return paramErr;
    }
    std::string path;
    struct stat st;
    OSErr err = resolveRef(ref, path, &st);
    if (err != noErr) {
        return err;
    }
    *aliasFileFlag = S_ISLNK(st.st_mode);
    *folderFlag = S_ISDIR(st.st_mode);
    return noErr;
}

OSErr FSResolveAliasFile(FSRef* ref, Boolean resolveChains, Boolean* targetIsFolder,
                         Boolean* wasAliased) {
    if (!ref || !targetIsFolder || !wasAliased) {
        return paramErr;
    }
    std::string path;
    struct stat st;
    OSErr err = resolveRef(ref, path, &st);
    if (err != noErr) {
        return err;
    }
    *wasAliased = S_ISLNK(st.st_mode);
    *targetIsFolder = S_ISDIR(st.st_mode);
    // Not a link: ref is left as it is.
    if (!*wasAliased) {
        return noErr;
    }
    std::string target;
    if (resolveChains) {
        // realpath follows every link in the path, links to links included; a broken link fails
        // with its errno mapped.
        char* real = realpath(path.c_str(), nullptr);
        if (!real) {
            return ZR_OSErrFromErrno(errno);
        }
        target = real;
        free(real);
    } else {
        // One level only. The buffer is one byte longer than the link's size, and since readlink
        // writes no NUL, the string is cut to the length it returns.
        std::string link(static_cast<size_t>(st.st_size) + 1, '\0');
        ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0) {
            return ZR_OSErrFromErrno(errno);
        }
        link.resize(static_cast<size_t>(n));
        // A relative target is relative to the folder holding the link: a link "/a/l" to "b"
        // resolves to "/a/b".
        target = link.starts_with("/") ? link : childPath(parentOf(path), link);
    }
    FSRef resolved;
    Boolean isDir = false;
    // FSPathMakeRef does not follow a leaf link, so without resolveChains a target that is itself
    // a link becomes the new reference. ref and targetIsFolder change only on success.
    err = FSPathMakeRef(target.c_str(), &resolved, &isDir);
    if (err != noErr) {
        return err;
    }
    *ref = resolved;
    *targetIsFolder = isDir;
    return noErr;
}

// --- Volumes -------------------------------------------------------------------------------

FSVolumeRefNum ZR_FSRefGetVolume(const FSRef* ref) {
    RefData data;
    // 0 when the reference does not unpack.
    return unpackRef(ref, data) ? volumeOfDevice(static_cast<dev_t>(data.dev)) : 0;
}

// --- Dates ---------------------------------------------------------------------------------

namespace {
// Seconds between the 1904 epoch of UTCDateTime and the 1970 epoch of timespec.
constexpr int64_t kSecondsFrom1904To1970 = 2082844800;
}

UTCDateTime ZR_UTCDateTimeFromTimespec(const timespec& ts) {
    UTCDateTime date{};
    // Example: tv_sec 0 gives 2082844800 seconds, all in lowSeconds with highSeconds 0. A time
    // before 1904 gives an all-zero date.
    const int64_t seconds = static_cast<int64_t>(ts.tv_sec) + kSecondsFrom1904To1970;
    if (seconds < 0) {
        return date;
    }
    // The second count is split into its upper 16 bits and its low 32.
    date.highSeconds = static_cast<UInt16>((seconds >> 32) & 0xFFFF);
    date.lowSeconds = static_cast<UInt32>(seconds & 0xFFFFFFFF);
    // fraction counts 1/65536 s: tv_nsec 500000000 gives (500000000 << 16) / 1000000000 = 32768,
    // truncated.
    date.fraction = static_cast<UInt16>((static_cast<int64_t>(ts.tv_nsec) << 16) / 1000000000);
    return date;
}

timespec ZR_TimespecFromUTCDateTime(const UTCDateTime& date) {
    // Seconds below the 1904-to-1970 offset give a negative tv_sec.
    const int64_t seconds =
        (static_cast<int64_t>(date.highSeconds) << 32) | static_cast<int64_t>(date.lowSeconds);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(seconds - kSecondsFrom1904To1970);
    // Round up so that a time read back converts to the same fraction.
    ts.tv_nsec =
        static_cast<long>((static_cast<int64_t>(date.fraction) * 1000000000 + 65535) >> 16);
    // Example: fraction 1 gives (1000000000 + 65535) >> 16 = 15259 ns, which converts back to
    // (15259 << 16) / 1000000000 = 1; truncating would give 15258 ns, which converts back to 0.
    if (ts.tv_nsec >= 1000000000) {
        ts.tv_nsec = 999999999;
    }
    return ts;
}

// --- Names ---------------------------------------------------------------------------------

bool ZR_UniNameToUTF8(UniCharCount length, const UniChar* name, std::string& out) {
    out.clear();
    // More than 255 units is refused before any unit is read; a length of 0 reads nothing, so a
    // null name is then fine.
    if (length > 255) {
        return false;
    }
    for (UniCharCount i = 0; i < length; ++i) {
        uint32_t c = name[i];
        // A high surrogate must be followed by a low one, and the pair combines: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone low surrogate fails.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= length || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) {
                return false;
            }
            c = 0x10000 + ((c - 0xD800) << 10) + (name[++i] - 0xDC00u);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return true;
}

bool ZR_UTF8ToUniName(const std::string& name, HFSUniStr255* out) {
    if (!out) {
        return false;
    }
    out->length = 0;
    size_t i = 0;
    // Adds one UTF-16 unit, failing once 255 are filled; a character above 0xFFFF takes two.
    auto put = [out](uint32_t unit) {
        if (out->length >= 255) {
            return false;
        }
        out->unicode[out->length++] = static_cast<UniChar>(unit);
        return true;
    };
    while (i < name.size()) {
        const auto b = static_cast<unsigned char>(name[i]);
        uint32_t c;
        size_t extra;
        // The lead byte gives the payload bits and the count of continuation bytes; a stray
        // continuation byte or a byte of 0xF8 and above fails.
        if (b < 0x80) {
            c = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // The sequence needs bytes i..i+extra, so one cut off at the end of the string fails.
        if (i + extra >= name.size()) {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(name[i + k]);
            if ((cont & 0xC0) != 0x80) {
                return false;
            }
            c = (c << 6) | (cont & 0x3F);
        }
        static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        // kMinimum rejects overlong forms such as C0 80, which encodes 0 in two bytes; values past
        // 0x10FFFF and encoded surrogates also fail.
        if (c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            // Split into a surrogate pair, the reverse of the combining in ZR_UniNameToUTF8.
            if (!put(0xD800 + (c >> 10)) || !put(0xDC00 + (c & 0x3FF))) {
                return false;
            }
        } else if (!put(c)) {
            return false;
        }
    }
    return true;
}
