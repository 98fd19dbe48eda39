#pragma once

// The recent projects and recent movies: most-recent-first lists of absolute paths with a limit,
// kept in the preferences record and shown as File submenus by the main window.
//
// Only the first min(count, limit) entries are visible: shown, saved and counted by GetCount.
// Entries behind them stay until the list is cleared, so raising the limit again in the same run
// brings them back. Copying a list reverses it: the main window keeps its lists most recent
// first, the preferences record most recent last, and Save and Load are built for the record.

#include "foundation/ZR_Path.h"
#include "ui/ZR_Menu.h"

#include <memory>
#include <string>
#include <vector>

class CZR_Preferences;

class CZR_RecentList {
public:
    CZR_RecentList() = default;

    // Puts the path's absolute form in front; an entry naming the same path (letter case
    // ignored) is taken out first, so the new spelling wins. The path counts as added here until
    // ForgetAdded. Always true.
    bool Add(const CZR_Path& path);
    // Every entry dropped, the limit back to 5.
    void Clear();
    unsigned GetCount() const;
    // Every entry, also those behind the limit.
    unsigned GetEntryCount() const { return unsigned(entries.size()); }
    // Any entry of the list, also one behind the limit; null past the last.
    const CZR_Path* GetAt(int index) const;
    unsigned GetLimit() const { return limit; }
    void SetLimit(unsigned value) { limit = value; }
    // Reads the limit from "<key>_max" and the paths from "<key>_1", "<key>_2", ... up to the
    // limit or the first missing key, the first read ending at the back. Paths of items that no
    // longer exist, and values that are not a path, are skipped. Always true.
    bool Load(const CZR_Preferences& store, const char* key);
    // Writes the limit and the visible entries from the back ("<key>_1" is the last entry) and
    // removes the numbered keys after them. False when the store refused a change.
    [[nodiscard]] bool Save(CZR_Preferences& store, const char* key) const;
    // This list becomes the other's entries in reverse order, with its limit and what was added
    // to it.
    void CopyFrom(const CZR_RecentList& other);
    // Every entry's absolute path, in list order.
    std::vector<std::string> Paths() const;
    // For a record's list (most recent last) that another run of the program may have saved over:
    // `stored` is the list read from the store just now. The entries added here (with Add, also
    // to a list this one was copied from) stay the most recent, in this list's order, even where
    // opening them again restored an order the list had before; the stored ones follow in their
    // order, then this list's others; each path once, as Add keeps them. The limit stays.
    void MergeStored(const CZR_RecentList& stored);
    // The entries count as added here no longer: the store holds them.
    void ForgetAdded() { added.clear(); }

private:
    // Puts the absolute path in front, as Add does, without counting it as added here.
    void PutInFront(const std::string& path);

    std::vector<std::unique_ptr<CZR_Path>> entries;
    unsigned limit = 5;
    // The absolute paths Add was given since ForgetAdded, each once.
    std::vector<std::string> added;
};

class CZR_RecentMenu {
public:
    CZR_RecentMenu() = default;

    // Makes the submenu and hangs it on the parent's item after `itemIndex` (0-based, so the
    // 1-based item itemIndex + 1); the submenu's items carry commandBase + their index.
    [[nodiscard]] bool Attach(zr::tb::MenuRef parent, int itemIndex, int16_t submenuId,
                              int commandBase);
    // One item per visible entry, in list order.
    void Rebuild();
    bool Add(const CZR_Path& path, bool rebuild);
    void SetMax(unsigned limit, bool rebuild);
    // The entry of a submenu item's command; null for a command outside the items shown.
    const CZR_Path* FindCommand(uint32_t command) const;
    const CZR_Path* GetAt(int index) const { return list.GetAt(index); }
    void SaveTo(CZR_RecentList& out) const { out.CopyFrom(list); }
    void LoadFrom(const CZR_RecentList& in) { list.CopyFrom(in); }

private:
    int commandBase = 5000;
    CZR_RecentList list;
    CZR_Menu menu;
};
