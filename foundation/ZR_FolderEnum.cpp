#include "foundation/ZR_FolderEnum.h"

#include "platform/files/FileManager.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

namespace {

// The listing of one folder at a time; its iterator closes when it goes.
class IteratorHolder {
public:
    // Only an existing folder opens: a missing one must not list its parent in its place.
    bool Open(const CZR_Path& folder) {
        Close();
        FSRef ref;
        if (!ZR_FolderExists(folder) || !ZR_PathGetFSRef(folder, &ref))
            return false;
        return FSOpenIterator(&ref, kFSIterateFlat, iterator_.out()) == noErr;
    }

    // True when nothing was open or the close succeeded.
    bool Close() { return iterator_.close() == noErr; }

    bool IsOpen() const { return static_cast<bool>(iterator_); }

    // The next item as a path (folders end in "/"), its folder flag and reference.
    bool Next(CZR_Path& item, bool* isFolder, FSRef* itemRef = nullptr) {
        if (!iterator_)
            return false;
        ItemCount count = 0;
        FSCatalogInfo info{};
        FSRef ref;
        if (FSGetCatalogInfoBulk(iterator_.get(), 1, &count, nullptr, kFSCatInfoNodeFlags, &info,
                                 &ref, nullptr, nullptr) != noErr ||
            count == 0)
            return false;
        item.AssignFSRef(&ref);
        if (isFolder)
            *isFolder = (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
        if (itemRef)
            *itemRef = ref;
        return true;
    }

private:
    ZR_FSIteratorHolder iterator_;
};

// The one listing of ZR_FindFirstFile and ZR_FindNextFile.
struct SharedListing {
    std::mutex lock;
    IteratorHolder iterator;
    std::string pattern;
};

SharedListing& shared() {
    static SharedListing listing;
    return listing;
}

// Byte-wise comparison ignoring the case of ASCII letters, as strcasecmp does in the C locale.
int CompareIgnoringCase(const std::string& a, const std::string& b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const auto lower = [](unsigned char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
        };
        const int diff =
            lower(static_cast<unsigned char>(a[i])) - lower(static_cast<unsigned char>(b[i]));
        if (diff != 0)
            return diff;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool IsLink(const FSRef& ref) {
    Boolean alias = false;
    Boolean folder = false;
    return FSIsAliasFile(&ref, &alias, &folder) != noErr || alias;
}

} // namespace

bool ZR_FindFirstFile(const CZR_Path& folder, CZR_Path& item, bool* isFolder, const char* pattern) {
    SharedListing& listing = shared();
    std::lock_guard guard(listing.lock);
    listing.pattern = pattern ? pattern : "";
    if (!listing.iterator.Open(folder))
        return false;
    return listing.iterator.Next(item, isFolder);
}

bool ZR_FindNextFile(CZR_Path& item, bool* isFolder) {
    SharedListing& listing = shared();
    std::lock_guard guard(listing.lock);
    return listing.iterator.Next(item, isFolder);
}

bool ZR_FindClose() {
    SharedListing& listing = shared();
    std::lock_guard guard(listing.lock);
    return listing.iterator.Close();
}

bool ZR_FindFileInFolder(const char* name, const CZR_Path& folder, CZR_Path& found) {
    if (!name)
        return false;
    IteratorHolder iterator;
    if (!iterator.Open(folder))
        return false;
    const std::string wanted = name;
    CZR_Path item;
    bool isFolder = false;
    FSRef ref;
    while (iterator.Next(item, &isFolder, &ref)) {
        // A link is never entered, so the search stays inside the tree and always ends.
        if (isFolder && !IsLink(ref)) {
            if (ZR_FindFileInFolder(name, item, found))
                return true;
            continue;
        }
        if (CompareIgnoringCase(ZR_PathGetFileName(item, false), wanted) == 0) {
            found = item;
            return true;
        }
    }
    return false;
}

CZR_PathList::CZR_PathList(const CZR_PathList& other) {
    *this = other;
}

CZR_PathList& CZR_PathList::operator=(const CZR_PathList& other) {
    if (this == &other) {
        return *this;
    }
    Clear();
    paths.reserve(other.paths.size());
    for (const auto& path : other.paths) {
        paths.push_back(std::make_unique<CZR_Path>(*path));
    }
    return *this;
}

void CZR_PathList::Clear() {
    paths.clear();
}

void CZR_PathList::Append(const CZR_Path& path) {
    auto absolute = std::make_unique<CZR_Path>();
    ZR_PathMakeAbsolute(*absolute, path);
    paths.push_back(std::move(absolute));
}

bool CZR_PathList::Remove(CZR_Path* entry) {
    const auto found = std::find_if(paths.begin(), paths.end(),
                                    [entry](const auto& path) { return path.get() == entry; });
    if (found == paths.end())
        return false;
    paths.erase(found);
    return true;
}

bool CZR_PathList::RemoveAt(int index) {
    if (index < 0 || static_cast<size_t>(index) >= paths.size())
        return false;
    paths.erase(paths.begin() + index);
    return true;
}

namespace {

// Sorts by file name; each name is read once, since reading it may ask the file system.
void SortPaths(std::vector<std::unique_ptr<CZR_Path>>& paths, bool ascending) {
    std::vector<std::pair<std::string, std::unique_ptr<CZR_Path>>> keyed;
    keyed.reserve(paths.size());
    for (auto& path : paths) {
        std::string name = ZR_PathGetFileName(*path, false);
        keyed.emplace_back(std::move(name), std::move(path));
    }
    std::sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
        const int order = CompareIgnoringCase(a.first, b.first);
        return ascending ? order < 0 : order > 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        paths[i] = std::move(keyed[i].second);
}

} // namespace

void CZR_PathList::SortByName() {
    SortPaths(paths, true);
}

void CZR_PathList::SortByNameDescending() {
    SortPaths(paths, false);
}
