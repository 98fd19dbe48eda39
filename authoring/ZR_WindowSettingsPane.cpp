// Stub, replaced by the settings window's implementation.
#include "authoring/ZR_WindowSettingsPane.h"

CZR_WindowSettingsPane::CZR_WindowSettingsPane(CZR_EditHost* host)
    : filesPane(host), windowPane(host), inputPane(host), flashPane(host), host(host) {}
CZR_WindowSettingsPane::~CZR_WindowSettingsPane() = default;
bool CZR_WindowSettingsPane::OnInitDialog() { return true; }
bool CZR_WindowSettingsPane::OnClose() { return true; }
bool CZR_WindowSettingsPane::OnCommand(zr::tb::UInt32, zr::tb::EventRef*) { return false; }
void CZR_WindowSettingsPane::SelectTab(int) {}
void CZR_WindowSettingsPane::SetData(CZR_VistrobeData*) {}
void CZR_WindowSettingsPane::RefreshSize() {}
bool CZR_WindowSettingsPane::ApplyAll() { return true; }
