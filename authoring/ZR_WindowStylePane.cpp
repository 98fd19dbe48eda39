// Stub, replaced by the pane's implementation.
#include "authoring/ZR_WindowStylePane.h"

CZR_WindowStylePane::CZR_WindowStylePane(CZR_EditHost* host) : host(host) {}
CZR_WindowStylePane::~CZR_WindowStylePane() = default;
bool CZR_WindowStylePane::OnInitDialog() { return true; }
bool CZR_WindowStylePane::OnCommand(zr::tb::UInt32, zr::tb::EventRef*) { return false; }
bool CZR_WindowStylePane::OnControlChanged(zr::tb::ControlRef, zr::tb::ControlRef) { return false; }
void CZR_WindowStylePane::SetData(CZR_VistrobeData*) {}
void CZR_WindowStylePane::RefreshSize() {}
bool CZR_WindowStylePane::Apply() { return true; }
