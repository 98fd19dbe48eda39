#pragma once

// Inside the file layer: the Finder information, locked flag and creation date kept in the
// extended attribute "user.zr.finder", the resource fork in "user.zr.rsrc", and catalog
// information built from lstat.

#include "platform/files/FileTypes.h"

#include <string>
#include <sys/stat.h>
#include <vector>

namespace zr::files {

struct Meta {
    FileInfo finder{};
    ExtendedFileInfo ext{};
    UInt16 nodeFlags = 0;
    bool hasCreateDate = false;
    UTCDateTime createDate{};

    bool locked() const { return (nodeFlags & kFSNodeLockedMask) != 0; }
};

Meta readMeta(const std::string& path, const struct stat& st);
Meta readMetaOfFile(int fd);
// Writes the attribute (removes it when everything is default); a file system that refuses
// extended attributes is not an error.
OSErr writeMeta(const std::string& path, const struct stat& st, const Meta& meta);

// A copy's value of an extended attribute: the Finder record loses its "inited" flag (a copy
// is new to the desktop); every other value stays as it is.
void prepareCopiedAttribute(const char* name, char* value, size_t size);

// The resource fork; false when the item has none.
bool readResourceFork(const std::string& path, std::vector<UInt8>& data);
OSErr writeResourceFork(const std::string& path, const std::vector<UInt8>& data);
OSErr removeResourceFork(const std::string& path);
SInt64 resourceForkSize(const std::string& path);

// `birth` is the creation time in nanoseconds (0 when unknown: the modification time stands in).
void fillCatalogInfo(const std::string& path, const struct stat& st, UInt64 birth,
                     FSCatalogInfoBitmap which, FSCatalogInfo* info);
OSErr applyCatalogInfo(const std::string& path, const struct stat& st, FSCatalogInfoBitmap which,
                       const FSCatalogInfo& info);

} // namespace zr::files
