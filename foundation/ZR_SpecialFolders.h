#pragma once

// Special folders (temporary, Documents, Desktop, Application Support and the other folder
// types), bundle resources, paths next to the application, and the program's work folder
// inside the temporary folder. The work folder is private: its name is the given name with a
// random suffix, it is readable by its owner only, and it is deleted only when it is ours.

#include "foundation/ZR_Path.h"
#include "platform/files/SpecialFolders.h"

// Domain index: 0 system, 1 local, 3 network, 4 classic, 2 and any other value the user's.
SInt16 ZR_DomainFromIndex(int index);

// Each ends in "/"; empty when the folder cannot be had.
CZR_Path ZR_GetSpecialFolder(OSType folderType, int domain);
CZR_Path ZR_GetAppSupportFolder(int domain);
CZR_Path ZR_GetDocumentsFolder();
CZR_Path ZR_GetDesktopFolder();
// $TMPDIR, else /tmp; the last file error holds the lookup's result.
CZR_Path ZR_GetTempFolder();
// The bundle's resource folder (the one holding "English.lproj").
CZR_Path ZR_GetResourcesFolder();
CZR_Path ZR_GetCurrentFolder();
void ZR_SetCurrentFolder(const CZR_Path& path);

bool ZR_PathInSpecialFolder(CZR_Path& out, const char* name, OSType folderType, int domain);
bool ZR_PathInAppSupportFolder(CZR_Path& out, const char* name, int domain);
bool ZR_PathInDocumentsFolder(CZR_Path& out, const char* name);
bool ZR_PathInDesktopFolder(CZR_Path& out, const char* name);
// With `inWorkFolder` the path lies inside the work folder (right in the temporary folder
// when none was made).
bool ZR_PathInTempFolder(CZR_Path& out, const char* name, bool inWorkFolder);
// Next to the application bundle, or to the running executable with `processFile`.
[[nodiscard]] bool ZR_PathNextToApplication(CZR_Path& out, const char* name, bool processFile);

[[nodiscard]] bool ZR_GetBundleResourcePath(CZR_Path& out, const char* name);

// Makes a private work folder of this process in the temporary folder: its name is `name`, this
// process's id and start time, and a random suffix. A second call with the same name keeps the
// folder. Work folders of that name left over by processes that are gone are removed first;
// one whose maker still runs is never touched. On failure the remembered name names no
// existing folder, so nothing is ever written into a folder someone else made.
[[nodiscard]] bool ZR_CreateWorkFolder(const char* name);
// Deletes the work folder with its contents; true when none was made or it is gone already.
// A folder that this process did not make (or a link) is never deleted through.
[[nodiscard]] bool ZR_DeleteWorkFolder();
// The work folder's actual name ("" before ZR_CreateWorkFolder).
std::string ZR_GetWorkFolderName();
