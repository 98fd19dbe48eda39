#pragma once

// The names of a folder's items in the file system's order, read in one pass: for listings
// that need names and the folder flag only, without the catalog information of an iterator.

#include <string>
#include <vector>

struct ZR_FolderName {
    std::string name;
    bool isFolder; // a link is never a folder here, as for the iterator
};

// Every item but "." and "..", hidden ones included; false when the absolute path names no
// readable folder (the list is then empty).
[[nodiscard]] bool ZR_ReadFolderNames(const std::string& folder, std::vector<ZR_FolderName>& out);
