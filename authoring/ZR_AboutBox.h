#pragma once

// The About box and the splash window: the application's picture with its version, drawn once
// into an offscreen buffer of the picture's size and copied to the window on each paint. The
// picture is the bundle resource named by the info, else the 'GfXX' resource of "main.rsrc".

#include "ui/ZR_Dialog.h"
#include "ui/ZR_Draw.h"

#include <string>

struct ZR_ABOUTINFO {
    int resourceId = 0;
    int versionMajor = 0;
    int versionMinor = 0;
    int textX = 10;
    int textY = 60;
    std::string pictureFile;
};

struct ZR_SPLASHINFO {
    int versionMajor = 0;
    int versionMinor = 0;
    int textX = 10;
    int textY = 20;
    int statusX = 0;
    int statusY = 0;
    std::string pictureFile;
};

class CZR_AboutBox : public CZR_Dialog {
public:
    explicit CZR_AboutBox(const ZR_ABOUTINFO& info);
    ~CZR_AboutBox() override;

    bool OnInitDialog() override;
    bool OnPaint() override;
    bool OnLButtonDown(int x, int y, zr::tb::UInt32 modifiers) override;
    bool OnKeyDown(zr::tb::EventRef* event) override;

    // Null until OnInitDialog built it.
    zr::tb::GWorldPtr GetBuffer() const { return buffer.Get(); }

private:
    ZR_ABOUTINFO info;
    ZR_GWorldHolder buffer;
};

class CZR_SplashWindow : public CZR_Dialog {
public:
    explicit CZR_SplashWindow(const ZR_SPLASHINFO& info);
    ~CZR_SplashWindow() override;

    static CZR_SplashWindow* GetCurrent();

    bool OnInitDialog() override;
    bool OnClose() override;
    bool OnPaint() override;
    void SetStatusText(const char* text);

    zr::tb::GWorldPtr GetBuffer() const { return buffer.Get(); }

private:
    ZR_SPLASHINFO info;
    ZR_GWorldHolder buffer;
};

// The version text the two windows draw: "Version 1.007" for 1 and 7.
std::string ZR_FormatVersionText(int major, int minor);
