// Stub, replaced by the pane's implementation.
#include "authoring/ZR_FilesPane.h"

CZR_FilesPane::CZR_FilesPane(CZR_EditHost* host) : host(host) {}
CZR_FilesPane::~CZR_FilesPane() = default;
bool CZR_FilesPane::OnInitDialog() { return true; }
bool CZR_FilesPane::OnCommand(zr::tb::UInt32, zr::tb::EventRef*) { return false; }
void CZR_FilesPane::SetData(CZR_VistrobeData*) {}
bool CZR_FilesPane::Apply() { return true; }
