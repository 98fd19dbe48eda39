#pragma once

// Listing the items of one folder, searching a folder tree for a file by name, and an owning
// list of paths.

#include "foundation/ZR_Path.h"

#include <memory>
#include <vector>

// One listing at a time, process-wide: starting a new one closes the one still open. The
// pattern is kept but not applied; every item is returned, invisible ones included. A folder's
// path ends in "/".
bool ZR_FindFirstFile(const CZR_Path& folder, CZR_Path& item, bool* isFolder, const char* pattern);
// False when no listing is open, at its end, or on an error.
bool ZR_FindNextFile(CZR_Path& item, bool* isFolder);
// Ends the listing; true when none was open or it closed cleanly.
bool ZR_FindClose();

// Depth-first search of the tree below `folder` for a file named `name`, ignoring case. Folders
// never match; links are ordinary files and are never entered.
bool ZR_FindFileInFolder(const char* name, const CZR_Path& folder, CZR_Path& found);

// An owning list of absolute paths, in insertion order until sorted.
class CZR_PathList {
public:
    CZR_PathList() = default;
    // A copy owns entries of its own, equal to the other's.
    CZR_PathList(const CZR_PathList& other);
    CZR_PathList& operator=(const CZR_PathList& other);
    CZR_PathList(CZR_PathList&&) noexcept = default;
    CZR_PathList& operator=(CZR_PathList&&) noexcept = default;
    ~CZR_PathList() = default;

    void Clear();
    void Append(const CZR_Path& path);
    // False when `entry` is not one of the list's own objects.
    bool Remove(CZR_Path* entry);
    bool RemoveAt(int index);
    // By file name, ignoring case; equal names keep no particular order.
    void SortByName();
    void SortByNameDescending();

    // The entries, owned by the list.
    std::vector<std::unique_ptr<CZR_Path>> paths;
};
