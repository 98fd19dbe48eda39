#pragma once

// The names of a folder's items in the file system's order, read in one pass: for listings
// that need names and the folder flag only, without the catalog information of an iterator.

#include <functional>
#include <string>

// Called with each item's name and whether it is a folder (a link is never a folder here, as
// for the iterator).
using ZR_FolderNameVisitor = std::function<void(const char* name, bool isFolder)>;

// Visits every item but "." and "..", hidden ones included; false when the absolute path names
// no readable folder.
[[nodiscard]] bool ZR_ReadFolderNames(const std::string& folder, const ZR_FolderNameVisitor& visit);
