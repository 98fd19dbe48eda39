#include "runtime/ZR_VistrobeWindow.h"

std::unique_ptr<ZR_MaskRecord> ZR_MaskRegionFromFile(const CZR_Path&) {
    return nullptr;
}

bool CZR_VistrobeWindow::CreateMasked(CZR_VistrobeData*) {
    return false;
}

bool CZR_VistrobeWindow::CreateTransparent(CZR_VistrobeData*) {
    return false;
}

int CZR_VistrobeWindow::AddMask(const CZR_Path&) {
    return -1;
}

bool CZR_VistrobeWindow::RemoveMask(int) {
    return false;
}

bool CZR_VistrobeWindow::SetMask(int) {
    return false;
}

bool CZR_VistrobeWindow::SetFullScreen(bool) {
    return false;
}

bool CZR_VistrobeWindow::DrawMasked() {
    return false;
}

bool CZR_VistrobeWindow::BuildOffscreen() {
    return false;
}

void CZR_VistrobeWindow::ReleaseOffscreen() {}

CZR_VistrobeWindowTransparent::CZR_VistrobeWindowTransparent(CZR_Vistrobe* app)
    : CZR_VistrobeWindow(app) {
    transparent = 1;
}

CZR_VistrobeWindowTransparent::~CZR_VistrobeWindowTransparent() {
    ReleaseOffscreen();
}

bool CZR_VistrobeWindowTransparent::Draw(zr::tb::EventRef) {
    return false;
}
