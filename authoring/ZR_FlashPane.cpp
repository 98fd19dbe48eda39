// Stub, replaced by the pane's implementation.
#include "authoring/ZR_FlashPane.h"

CZR_FlashPane::CZR_FlashPane(CZR_EditHost* host) : host(host) {}
CZR_FlashPane::~CZR_FlashPane() = default;
bool CZR_FlashPane::OnInitDialog() { return true; }
bool CZR_FlashPane::OnCommand(zr::tb::UInt32, zr::tb::EventRef*) { return false; }
void CZR_FlashPane::SetData(CZR_VistrobeData*) {}
bool CZR_FlashPane::Apply() { return true; }
