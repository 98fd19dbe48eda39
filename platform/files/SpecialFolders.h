#pragma once

// Special folders on this system: the folder types and domains of the folder lookup mapped onto
// the XDG base and user folders, the temporary folder ($TMPDIR, else /tmp), and private folders
// (mode 0700, unpredictable name, owner checked) for work files.

#include "platform/files/FileManager.h"

#include <string>

constexpr SInt16 kSystemDomain = -32766;
constexpr SInt16 kLocalDomain = -32765;
constexpr SInt16 kNetworkDomain = -32764;
constexpr SInt16 kUserDomain = -32763;
constexpr SInt16 kClassicDomain = -32762;

constexpr Boolean kCreateFolder = true;
constexpr Boolean kDontCreateFolder = false;

constexpr OSType kTemporaryFolderType = ZR_FourCC('t', 'e', 'm', 'p');
constexpr OSType kDocumentsFolderType = ZR_FourCC('d', 'o', 'c', 's');
constexpr OSType kDesktopFolderType = ZR_FourCC('d', 'e', 's', 'k');
constexpr OSType kApplicationSupportFolderType = ZR_FourCC('a', 's', 'u', 'p');
constexpr OSType kPreferencesFolderType = ZR_FourCC('p', 'r', 'e', 'f');
constexpr OSType kApplicationsFolderType = ZR_FourCC('a', 'p', 'p', 's');
constexpr OSType kFontsFolderType = ZR_FourCC('f', 'o', 'n', 't');
constexpr OSType kTrashFolderType = ZR_FourCC('t', 'r', 's', 'h');
constexpr OSType kSystemFolderType = ZR_FourCC('m', 'a', 'c', 's');
constexpr OSType kDomainLibraryFolderType = ZR_FourCC('d', 'l', 'i', 'b');
constexpr OSType kSharedUserDataFolderType = ZR_FourCC('s', 'd', 'a', 't');
constexpr OSType kMovieDocumentsFolderType = ZR_FourCC('m', 'd', 'o', 'c');
constexpr OSType kMusicDocumentsFolderType = ZR_FourCC('\xB5', 'd', 'o', 'c');
constexpr OSType kPictureDocumentsFolderType = ZR_FourCC('p', 'd', 'o', 'c');
constexpr OSType kStartupItemsFolderType = ZR_FourCC('e', 'm', 'p', 'z');

// The folder of a type in a domain (0 counts as the user's). With createFolder a missing
// folder of the user's own is created (mode 0700); folders of other domains are never made.
// fnfErr when this system has no such folder.
[[nodiscard]] OSErr FSFindFolder(SInt16 domain, OSType folderType, Boolean createFolder,
                                 FSRef* foundRef);
// The path a folder type maps to, "" when none (nothing is created).
std::string ZR_SpecialFolderPath(SInt16 domain, OSType folderType);

// Creates a new folder named `prefix` and a random suffix inside `parent`, readable by its owner
// only; its name goes into `name`.
[[nodiscard]] OSErr ZR_FSCreatePrivateFolder(const FSRef* parent, const char* prefix,
                                             std::string& name, FSRef* newRef);
// True for a real folder (not a link) owned by this process's user that no one else may enter.
bool ZR_FSIsPrivateFolder(const FSRef* folder);
// The user's state folder ($XDG_STATE_HOME, else ~/.local/state), for logs and other state that
// outlives a run; with `create` it is made (mode 0700) when missing. "" when it cannot be had.
std::string ZR_UserStateFolder(bool create);
