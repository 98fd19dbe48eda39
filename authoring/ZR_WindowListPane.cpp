// Stub, replaced by the pane's implementation.
#include "authoring/ZR_WindowListPane.h"

CZR_WindowListPane::CZR_WindowListPane(CZR_EditHost* host) : host(host) {}
CZR_WindowListPane::~CZR_WindowListPane() = default;
bool CZR_WindowListPane::OnInitDialog() { return true; }
bool CZR_WindowListPane::OnCommand(zr::tb::UInt32, zr::tb::EventRef*) { return false; }
bool CZR_WindowListPane::OnControlChanged(zr::tb::ControlRef, zr::tb::ControlRef) { return false; }
void CZR_WindowListPane::Resize(int, int) {}
void CZR_WindowListPane::Refresh() {}
void CZR_WindowListPane::RefillKeepSelection() {}
void CZR_WindowListPane::SelectData(CZR_VistrobeData*) {}
bool CZR_WindowListPane::CommitName() { return true; }
