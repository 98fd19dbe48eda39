// Stub, replaced by the preferences record's implementation.
#include "authoring/ZR_AppPreferences.h"

bool CZR_AppPreferences::Load() { return true; }
bool CZR_AppPreferences::Save() { return true; }
void CZR_AppPreferences::ClearRecentLists() {}

CZR_AppPreferences& ZR_GetAppPreferences() {
    static CZR_AppPreferences preferences;
    return preferences;
}
