// Stub, replaced by the pane's implementation.
#include "authoring/ZR_InputPane.h"

CZR_InputPane::CZR_InputPane(CZR_EditHost* host) : host(host) {}
CZR_InputPane::~CZR_InputPane() = default;
bool CZR_InputPane::OnInitDialog() { return true; }
bool CZR_InputPane::OnCommand(zr::tb::UInt32, zr::tb::EventRef*) { return false; }
void CZR_InputPane::SetData(CZR_VistrobeData*) {}
bool CZR_InputPane::Apply() { return true; }
