#pragma once

// Inside the file layer: the interned paths behind references and folder ids.

#include "platform/files/FileTypes.h"

#include <string>
#include <sys/stat.h>

namespace zr::files {

struct RefData {
    UInt32 magic = 0;
    UInt32 id = 0;
    UInt64 dev = 0;
    UInt64 ino = 0;
    UInt64 birth = 0; // creation time in nanoseconds, 0 when the file system keeps none
};

// lstat that also gives the creation time (0 when unknown), so that a reference can tell an
// object from a later one that reuses its inode number.
int statItem(const std::string& path, struct stat& st, UInt64& birth);
// The same for an open file, and for an item named in an open folder.
int statOpenFile(int fd, struct stat& st, UInt64& birth);
int statItemAt(int dirFd, const char* name, struct stat& st, UInt64& birth);
// The interned path of a reference without checking the object (open it, then compare what
// statOpenFile says with refMatches).
OSErr refPath(const FSRef* ref, std::string& path, RefData& data);
bool refMatches(const RefData& data, const struct stat& st, UInt64 birth);

// The canonical form of an absolute path: parent folders with links resolved, the leaf as named.
OSErr canonicalPath(const std::string& in, std::string& out);
// The parent folder of a canonical path ("/" for "/").
std::string parentOf(const std::string& path);

UInt32 internPath(const std::string& path);
std::string pathOfId(UInt32 id);
// Points the ids of a moved item and of everything below it at the new place.
void relocatePath(const std::string& from, const std::string& to);

void packRef(const std::string& path, const struct stat& st, UInt64 birth, FSRef* ref);
bool unpackRef(const FSRef* ref, RefData& data);
// The reference of the item at a canonical path.
OSErr makeRef(const std::string& path, FSRef* ref, Boolean* isDirectory);
// The path of a reference, checked against the object it was made for.
OSErr resolveRef(const FSRef* ref, std::string& path, struct stat* st, UInt64* birth = nullptr);

FSVolumeRefNum volumeOfDevice(dev_t dev);

} // namespace zr::files
