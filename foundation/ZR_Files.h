#pragma once

// File and folder operations on paths: opening, creating with type and creator, deleting,
// renaming, moving and copying, unique and backup names, saving through a temporary file, and
// opening documents and applications. Relative paths are taken from the application bundle,
// as everywhere in the path layer. Operations answer false on failure; ZR_FolderCreate and
// ZR_FileDelete also leave the status in the last file error (ZR_GetLastFileError).

#include "foundation/ZR_FSRef.h"
#include "foundation/ZR_Path.h"

#include <cstdio>
#include <fstream>

// Opening. `fopen`'s modes, for regular files only: the open never waits, so a FIFO or a
// device answers null instead of blocking the program.
FILE* ZR_FileOpen(const CZR_Path& path, const char* mode);
[[nodiscard]] bool ZR_FileOpenStream(const CZR_Path& path, std::fstream& stream,
                                     std::ios::openmode mode);
// The data fork opened for reading; close it with FSCloseFork.
[[nodiscard]] bool ZR_FileOpenDataFork(const CZR_Path& path, SInt16* refNum);
// The specification of the item (a folder's names the folder itself); zero when none.
FSSpec ZR_PathGetFSSpec(const CZR_Path& path);

// Creating and deleting.
// Creates the folder's last component in its existing parent; true when the folder exists
// already, false when another item stands there. `path` becomes the folder's path with "/".
[[nodiscard]] bool ZR_FolderCreate(CZR_Path& path);
// Deletes an empty folder, or with `withContents` a folder with everything in it (links inside
// are removed, never followed).
[[nodiscard]] bool ZR_FolderDelete(const CZR_Path& path, bool withContents);
// True when nothing is there or the item was deleted.
[[nodiscard]] bool ZR_FileDelete(const CZR_Path& path, bool unlinkWhenBusy);
// Creates an empty file with the record's type, creator and flags (null: defaults). An
// existing folder is never replaced; an existing file only with `replace`.
[[nodiscard]] bool ZR_FileCreate(const CZR_Path& path, const ZR_FILEINFO* info, bool replace);
// A file whose data fork holds an empty resource map.
[[nodiscard]] bool ZR_FileCreateWithResourceFork(const CZR_Path& path, const ZR_FILEINFO* info,
                                                 int unused, bool replace);
// An alias is a symbolic link to the target's absolute path; an existing file or link at
// `alias` is replaced, a folder never.
[[nodiscard]] bool ZR_MakeAliasFile(const CZR_Path& target, const CZR_Path& alias);
// The resource 'SIZE' -1 of the file's resource fork gets the two memory sizes; false when the
// file or that resource is missing.
[[nodiscard]] bool ZR_FileSetSizeResource(const CZR_Path& path, SInt32 preferred, SInt32 minimum);
// Saves bytes through a temporary file renamed over the path, so a failed save leaves the old
// file whole; write errors give false. The new file gets the record's type and creator.
[[nodiscard]] bool ZR_FileSaveAtomically(const CZR_Path& path, const void* bytes, size_t size,
                                         const ZR_FILEINFO* info, bool replace);
// The same save for output too large to hold whole: the bytes go into the temporary file as
// they are written, and Commit makes the file and renames it over the path. Without a successful
// Commit the temporary file is removed and the path keeps what it held. False answers leave the
// status in the last file error; the first failure sticks.
class CZR_AtomicFileWriter {
public:
    [[nodiscard]] bool Open(const CZR_Path& path, const ZR_FILEINFO* info, bool replace);
    [[nodiscard]] bool Write(const void* bytes, size_t size);
    [[nodiscard]] bool Commit();

private:
    ZR_FSAtomicWriter writer_;
    CZR_Path path_;
    ZR_FILEINFO info_;
};

// Renaming, moving, copying.
// Renames in place; an existing item of the new name is replaced only with `replaceExisting`
// (and only a file, link or empty folder). On success `path` names the renamed item.
[[nodiscard]] bool ZR_FileRename(CZR_Path& path, const char* newName, bool replaceExisting = false);
// Into `dest` when it is a folder, else into the folder of `dest` keeping the name; never
// replaces. On success `path` names the moved item.
[[nodiscard]] bool ZR_FileMove(CZR_Path& path, const CZR_Path& dest);
// Copies a file or folder tree into `destFolder` (duplicateAction: 0 fail when the name exists,
// 1 replace, 2 pick a free name); any failure inside leaves no partial copy.
[[nodiscard]] bool ZR_FileCopy(const CZR_Path& source, const CZR_Path& destFolder,
                               const char* newName, int duplicateAction, CZR_Path* copy);
// "name__.ext", then "name__0.ext" to "name__999.ext": the first free one.
[[nodiscard]] bool ZR_PathMakeUnique(CZR_Path& out, const CZR_Path& path);
// Renames the item to its name followed by "~"; an existing backup is deleted first only with
// `replaceBackup`.
[[nodiscard]] bool ZR_FileRenameToBackup(CZR_Path& out, const CZR_Path& path, bool replaceBackup);

// Documents and applications (programs are started with an argument list, never a shell).
// A process is named by its id in the low word of the serial number.
[[nodiscard]] bool ZR_FileOpenWithFinder(const CZR_Path& path);
[[nodiscard]] bool ZR_OpenDocumentWithApplication(const CZR_Path& document,
                                                  const CZR_Path& application);
[[nodiscard]] bool ZR_OpenApplication(const CZR_Path& path, ProcessSerialNumber* psn);
// Starts an application (a bundle folder or an executable file); anything else is refused.
[[nodiscard]] bool ZR_LaunchApplication(const CZR_Path& path, ProcessSerialNumber* psn);
// Asks the process to quit when it runs the application at `application`.
[[nodiscard]] bool ZR_QuitApplication(const CZR_Path& application, const ProcessSerialNumber* psn);
