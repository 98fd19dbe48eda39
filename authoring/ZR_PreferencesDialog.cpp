// Stub, replaced by the preferences dialog's implementation.
#include "authoring/ZR_PreferencesDialog.h"

CZR_PreferencesDialog::CZR_PreferencesDialog(CZR_AppPreferences* preferences)
    : preferences(preferences) {}
CZR_PreferencesDialog::~CZR_PreferencesDialog() = default;
bool CZR_PreferencesDialog::OnInitDialog() { return true; }
bool CZR_PreferencesDialog::OnCommand(zr::tb::UInt32, zr::tb::EventRef*) { return false; }
void CZR_PreferencesDialog::SelectTab(int) {}
