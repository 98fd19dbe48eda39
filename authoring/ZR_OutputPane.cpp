// Stub, replaced by the pane's implementation.
#include "authoring/ZR_OutputPane.h"

CZR_OutputPane::CZR_OutputPane(CZR_EditHost* host) : host(host) {}
CZR_OutputPane::~CZR_OutputPane() = default;
bool CZR_OutputPane::OnInitDialog() { return true; }
bool CZR_OutputPane::OnCommand(zr::tb::UInt32, zr::tb::EventRef*) { return false; }
bool CZR_OutputPane::OnControlChanged(zr::tb::ControlRef, zr::tb::ControlRef) { return false; }
void CZR_OutputPane::Refresh() {}
bool CZR_OutputPane::CommitAll() { return true; }
void CZR_OutputPane::RefreshFileNames() {}
