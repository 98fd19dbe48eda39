// Stub, replaced by the project selector's implementation.
#include "authoring/ZR_ProjectSelectorDialog.h"

CZR_ProjectSelectorDialog::CZR_ProjectSelectorDialog(CZR_EditHost* main,
                                                     CZR_AppPreferences* preferences)
    : main(main), preferences(preferences) {}
CZR_ProjectSelectorDialog::~CZR_ProjectSelectorDialog() = default;
bool CZR_ProjectSelectorDialog::OnInitDialog() { return true; }
bool CZR_ProjectSelectorDialog::OnCommand(zr::tb::UInt32, zr::tb::EventRef*) { return false; }
