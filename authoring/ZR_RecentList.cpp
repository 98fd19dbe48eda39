/*
 * Keeps a list of absolute paths with the entry put there last at the front, matching paths
 * without regard to letter case, and mirrors the list in a submenu. Every insertion goes through
 * PutInFront, which first takes out the earlier entry of the same path, so each path appears once.
 * Add also records the path in `added`, so MergeStored can keep it newest when a list saved by
 * another run is merged in. Load and Save move the list to and from numbered preference keys.
 * CZR_RecentMenu owns one list, rebuilds its submenu from the visible entries and maps submenu
 * commands back to entries.
 */
#include "authoring/ZR_RecentList.h"

#include "foundation/ZR_Preferences.h"

#include <algorithm>
#include <string>
#include <strings.h>

namespace {

constexpr unsigned kDefaultLimit = 5;
// Longer stored values are skipped, not read cut.
constexpr int kMaxStoredPath = 4096;
constexpr const char* kSubmenuTitle = "tt";

std::string NumberedKey(const char* key, unsigned number) {
    // With key "recent" and number 3 this gives "recent_3".
    return std::string(key) + "_" + std::to_string(number);
}

std::string LimitKey(const char* key) {
    return std::string(key) + "_max";
}

bool SamePath(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool Holds(const std::vector<std::string>& paths, const std::string& path) {
    return std::any_of(paths.begin(), paths.end(),
                       [&path](const std::string& p) { return SamePath(p, path); });
}

} // namespace

bool CZR_RecentList::Add(const CZR_Path& path) {
    // Taken before any entry goes: `path` may be one of them.
    const std::string key = ZR_PathGetAbsolute(path, 0);
    PutInFront(key);
    // Because the path is erased and then pushed again, `added` holds each path once, with the
    // latest Add at its end.
    std::erase_if(added, [&key](const std::string& p) { return SamePath(p, key); });
    added.push_back(key);
    return true;
}

void CZR_RecentList::PutInFront(const std::string& key) {
    // The whole list is searched, not only the visible part: a hidden duplicate would otherwise
    // show twice once the limit is raised.
    const auto same = std::find_if(entries.begin(), entries.end(), [&key](const auto& entry) {
        return SamePath(ZR_PathGetAbsolute(*entry, 0), key);
    });
    if (same != entries.end())
        entries.erase(same);
    // The new entry is built from the absolute text, so the list keeps the spelling given to this
    // call.
    entries.insert(entries.begin(), std::make_unique<CZR_Path>(key));
}

void CZR_RecentList::Clear() {
    entries.clear();
    added.clear();
    limit = kDefaultLimit;
}

unsigned CZR_RecentList::GetCount() const {
    // With 8 entries and a limit of 5 this is 5.
    return std::min<unsigned>(unsigned(entries.size()), limit);
}

const CZR_Path* CZR_RecentList::GetAt(int index) const {
    if (index < 0 || size_t(index) >= entries.size())
        return nullptr;
    return entries[size_t(index)].get();
}

bool CZR_RecentList::Load(const CZR_Preferences& store, const char* key) {
    uint32_t storedLimit = 0;
    if (store.GetULong(LimitKey(key).c_str(), &storedLimit))
        limit = storedLimit;
    std::vector<char> text(kMaxStoredPath);
    // Entries already in the list are not cleared; each path read goes in front of them.
    for (unsigned i = 1; i <= limit; ++i) {
        const std::string name = NumberedKey(key, i);
        // The first missing number ends the read, and later numbers are not looked at.
        if (!store.KeyExists(name.c_str()))
            break;
        // A value too long or of another kind loses only itself, not the entries after it.
        if (!store.GetString(name.c_str(), text.data(), int(text.size())))
            continue;
        const CZR_Path path(text.data());
        // Files that no longer exist are dropped here and are therefore missing from the next
        // Save.
        if (ZR_FileExists(path))
            PutInFront(ZR_PathGetAbsolute(path, 0));
    }
    return true;
}

bool CZR_RecentList::Save(CZR_Preferences& store, const char* key) const {
    bool written = store.SetLong(LimitKey(key).c_str(), int32_t(limit));
    const unsigned count = GetCount();
    for (unsigned i = 1; i <= count; ++i) {
        // Entries are written from the back: with 8 entries and a limit of 5, "<key>_1" to
        // "<key>_5" receive entries 7, 6, 5, 4 and 3.
        const CZR_Path& entry = *entries[entries.size() - i];
        written &=
            store.SetString(NumberedKey(key, i).c_str(), ZR_PathGetAbsolute(entry, 0).c_str());
    }
    // Keys left from a longer list would come back once the limit is raised again.
    for (unsigned i = count + 1;; ++i) {
        const std::string name = NumberedKey(key, i);
        if (!store.KeyExists(name.c_str()))
            break;
        // One failed removal makes the result false, but the loop still stops only at the first
        // missing key.
        written &= store.RemoveKey(name.c_str());
    }
    return written;
}

void CZR_RecentList::CopyFrom(const CZR_RecentList& other) {
    if (&other == this)
        return;
    Clear();
    limit = other.limit;
    for (const auto& entry : other.entries) {
        CZR_Path copy;
        ZR_PathMakeAbsolute(copy, *entry);
        // Putting each entry in front in turn reverses the order, so [A, B, C] becomes [C, B, A].
        PutInFront(ZR_PathGetAbsolute(copy, 0));
    }
    added = other.added;
}

std::vector<std::string> CZR_RecentList::Paths() const {
    std::vector<std::string> out;
    for (const auto& entry : entries)
        out.push_back(ZR_PathGetAbsolute(*entry, 0));
    return out;
}

void CZR_RecentList::MergeStored(const CZR_RecentList& stored) {
    const std::vector<std::string> mine = Paths();
    std::vector<std::string> order;
    std::vector<std::string> fresh;
    for (const std::string& path : mine)
        (Holds(added, path) ? fresh : order).push_back(path);
    const std::vector<std::string> theirs = stored.Paths();
    order.insert(order.end(), theirs.begin(), theirs.end());
    // Example: for this list [A, B, C] with C added, and stored [B, D], the order is A, B, B, D,
    // C; putting each in front and then reversing gives [A, B, D, C], with C the most recent.
    order.insert(order.end(), fresh.begin(), fresh.end());
    // PutInFront takes out the older place of its path: put in front in this order, the list
    // ends most recent first, and is turned back.
    entries.clear();
    for (const std::string& path : order)
        PutInFront(ZR_PathGetAbsolute(CZR_Path(path.c_str()), 0));
    std::reverse(entries.begin(), entries.end());
}

bool CZR_RecentMenu::Attach(zr::tb::MenuRef parent, int itemIndex, int16_t submenuId, int base) {
    if (!menu.Create(submenuId, kSubmenuTitle))
        return false;
    commandBase = base;
    // Menu items are counted from 1.
    return zr::tb::SetMenuItemHierarchicalMenu(parent, zr::tb::MenuItemIndex(itemIndex + 1),
                                               menu.menu) == zr::tb::noErr;
}

void CZR_RecentMenu::Rebuild() {
    menu.RemoveAllItems();
    const int count = int(list.GetCount());
    // Only visible entries get items, so item i carries command commandBase + i.
    for (int i = 0; i < count; ++i)
        menu.AppendItem(uint32_t(commandBase + i), list.GetAt(i)->c_str());
}

bool CZR_RecentMenu::Add(const CZR_Path& path, bool rebuild) {
    list.Add(path);
    // Passing false lets a caller make several changes and rebuild once.
    if (rebuild)
        Rebuild();
    return true;
}

void CZR_RecentMenu::SetMax(unsigned limit, bool rebuild) {
    list.SetLimit(limit);
    if (rebuild)
        Rebuild();
}

const CZR_Path* CZR_RecentMenu::FindCommand(uint32_t command) const {
    // Signed 64-bit arithmetic makes a command below commandBase give a negative index instead of
    // wrapping around.
    const int64_t index = int64_t(command) - commandBase;
    // The bound is the menu's item count, not the list's, so an entry added without a rebuild has
    // no command yet.
    if (index < 0 || index >= ZR_MenuGetItemCount(menu.menu))
        return nullptr;
    return list.GetAt(int(index));
}
