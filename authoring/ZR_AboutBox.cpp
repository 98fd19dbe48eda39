// Stub, replaced by the About box and splash window's implementation.
#include "authoring/ZR_AboutBox.h"

CZR_AboutBox::CZR_AboutBox(const ZR_ABOUTINFO& info) : info(info) {}
CZR_AboutBox::~CZR_AboutBox() = default;
bool CZR_AboutBox::OnInitDialog() { return true; }
bool CZR_AboutBox::OnPaint() { return false; }
bool CZR_AboutBox::OnLButtonDown(int, int, zr::tb::UInt32) { return true; }

CZR_SplashWindow::CZR_SplashWindow(const ZR_SPLASHINFO& info) : info(info) {}
CZR_SplashWindow::~CZR_SplashWindow() = default;
CZR_SplashWindow* CZR_SplashWindow::GetCurrent() { return nullptr; }
bool CZR_SplashWindow::OnInitDialog() { return true; }
bool CZR_SplashWindow::OnClose() { return false; }
bool CZR_SplashWindow::OnPaint() { return false; }
void CZR_SplashWindow::SetStatusText(const char*) {}
