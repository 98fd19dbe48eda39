// Stub, replaced by the recent lists' implementation.
#include "authoring/ZR_RecentList.h"

bool CZR_RecentList::Add(const CZR_Path&) { return true; }
void CZR_RecentList::Clear() {}
unsigned CZR_RecentList::GetCount() const { return 0; }
const CZR_Path* CZR_RecentList::GetAt(int) const { return nullptr; }
bool CZR_RecentList::Load(const CZR_Preferences&, const char*) { return true; }
bool CZR_RecentList::Save(CZR_Preferences&, const char*) const { return true; }
void CZR_RecentList::CopyFrom(const CZR_RecentList&) {}

bool CZR_RecentMenu::Attach(zr::tb::MenuRef, int, int16_t, int) { return true; }
void CZR_RecentMenu::Rebuild() {}
bool CZR_RecentMenu::Add(const CZR_Path& path, bool) { return list.Add(path); }
void CZR_RecentMenu::SetMax(unsigned, bool) {}
const CZR_Path* CZR_RecentMenu::FindCommand(uint32_t) const { return nullptr; }
