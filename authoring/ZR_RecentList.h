#pragma once

// The recent projects and recent movies: most-recent-first lists of absolute paths with a limit,
// kept in the preferences record and shown as File submenus by the main window.

#include "foundation/ZR_Path.h"
#include "ui/ZR_Menu.h"

#include <memory>
#include <vector>

class CZR_Preferences;

class CZR_RecentList {
public:
    CZR_RecentList() = default;

    bool Add(const CZR_Path& path);
    void Clear();
    unsigned GetCount() const;
    const CZR_Path* GetAt(int index) const;
    unsigned GetLimit() const { return limit; }
    void SetLimit(unsigned value) { limit = value; }
    bool Load(const CZR_Preferences& store, const char* key);
    bool Save(CZR_Preferences& store, const char* key) const;
    void CopyFrom(const CZR_RecentList& other);

private:
    std::vector<std::unique_ptr<CZR_Path>> entries;
    unsigned limit = 5;
};

class CZR_RecentMenu {
public:
    CZR_RecentMenu() = default;

    bool Attach(zr::tb::MenuRef parent, int itemIndex, int16_t submenuId, int commandBase);
    void Rebuild();
    bool Add(const CZR_Path& path, bool rebuild);
    void SetMax(unsigned limit, bool rebuild);
    const CZR_Path* FindCommand(uint32_t command) const;
    const CZR_Path* GetAt(int index) const { return list.GetAt(index); }
    void SaveTo(CZR_RecentList& out) const { out.CopyFrom(list); }
    void LoadFrom(const CZR_RecentList& in) { list.CopyFrom(in); }

private:
    int commandBase = 5000;
    CZR_RecentList list;
    CZR_Menu menu;
};
