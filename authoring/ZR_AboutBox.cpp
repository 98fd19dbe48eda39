/*
 * Builds the picture for the About box and the splash window: bytes from a named bundle file, else
 * from a 'GfXX' resource, are decoded as PNG, drawn into a 32-bit offscreen world of the picture's
 * size and stamped with the version text. Each window's OnInitDialog builds that buffer once, and
 * each OnPaint copies it to the window, so a paint before the build or after a failed build draws
 * nothing. The splash also keeps a process-wide pointer to its newest instance and draws status
 * text straight onto the window.
 */
#include "authoring/ZR_AboutBox.h"

#include "foundation/ZR_File.h"
#include "foundation/ZR_ResourceFile.h"
#include "foundation/ZR_SpecialFolders.h"
#include "media/ZR_PngImage.h"
#include "platform/toolbox/Input.h"
#include "ui/ZR_Window.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace tb = zr::tb;

namespace {

constexpr uint32_t kPictureType = tb::FourCC("GfXX");
constexpr short kSplashPictureId = 128;
constexpr int kVersionTextSize = 10;
// Far above any picture of ours; a larger file is not read into memory.
constexpr SInt64 kMaxPictureBytes = 16 << 20;

using Bytes = std::vector<unsigned char>;

// The whole bundle resource, or nothing when it cannot be read.
Bytes ReadBundlePicture(const std::string& name) {
    CZR_Path path;
    if (name.empty() || !ZR_GetBundleResourcePath(path, name.c_str())) {
        return {};
    }
    CZR_File file;
    if (!file.SetPath(path) || !file.OpenDataFork(kZRFileRead)) {
        return {};
    }
    // An empty file, or one larger than 16 << 20 (16,777,216) bytes, gives nothing, so ReadPicture
    // falls back to the resource.
    const SInt64 size = file.GetSize();
    if (size <= 0 || size > kMaxPictureBytes) {
        return {};
    }
    Bytes bytes(static_cast<size_t>(size));
    if (file.Read(bytes.data(), long(size)) != long(size)) {
        return {};
    }
    return bytes;
}

Bytes ReadResourcePicture(short id, bool shared) {
    ZR_ResourceHandle resource = nullptr;
    long size = 0;
    const bool found = shared ? ZR_GetSharedAppResource(kPictureType, id, &resource, &size)
                              : ZR_GetAppResource(kPictureType, id, &resource, &size);
    Bytes bytes;
    // The bytes are taken only when the lookup succeeded and gave a handle; the handle is released
    // on every path.
    if (found && resource) {
        bytes = resource->bytes;
    }
    ZR_ReleaseResource(&resource);
    return bytes;
}

Bytes ReadPicture(const std::string& file, short id, bool shared) {
    Bytes bytes = ReadBundlePicture(file);
    // The About box looks up its own id among the app's resources; the splash looks up id 128
    // among the shared ones.
    return bytes.empty() ? ReadResourcePicture(id, shared) : bytes;
}

// The picture with the version text on it, in a new buffer of the picture's size; false (the
// holder left empty) when the bytes are no picture.
bool BuildBuffer(ZR_GWorldHolder& buffer, const Bytes& bytes, int major, int minor, int x, int y) {
    CZR_PngImage image;
    if (bytes.empty() || !image.Decode(bytes.data(), bytes.size())) {
        return false;
    }
    tb::GWorldPtr world;
    if (!ZR_NewGWorld(&world, image.width, image.height, 32)) {
        return false;
    }
    buffer.Reset(world);
    // The picture sits at the buffer's origin, so the text position x, y is in picture pixels.
    image.DrawToGWorld(&world, 0, 0);

    // Text goes to the current port, so the buffer is made current for it and the caller's port is
    // put back afterwards.
    const tb::GrafPtr previous = tb::QDSwapPort(world);
    tb::TextFont(tb::kFontIDSystem);
    tb::TextSize(kVersionTextSize);
    const std::string text = ZR_FormatVersionText(major, minor);
    ZR_DrawText(x, y, text.c_str(), int(text.size()));
    tb::QDSwapPort(previous);
    return true;
}

void CopyBufferToWindow(const ZR_GWorldHolder& buffer, tb::WindowRef window) {
    if (!buffer || !tb::IsValidWindowPtr(window)) {
        return;
    }
    const tb::Rect bounds = tb::GetPortBounds(buffer.Get());
    tb::CGrafPtr previous;
    ZR_SwapPortToWindow(window, &previous);
    // The same rectangle is both source and destination, so the picture is copied unscaled at the
    // buffer's own coordinates.
    ZR_CopyBitsToWindow(buffer.Get(), &bounds, window, &bounds, nullptr);
    tb::QDSwapPort(previous);
}

CZR_SplashWindow*& CurrentSplash() {
    static CZR_SplashWindow* current = nullptr;
    return current;
}

} // namespace

std::string ZR_FormatVersionText(int major, int minor) {
    char text[64];
    // %03d pads the minor number to at least three digits: 2 and 12 give "Version 2.012", and 2
    // and 1234 give "Version 2.1234".
    std::snprintf(text, sizeof text, "Version %d.%03d", major, minor);
    return text;
}

// --- CZR_AboutBox --------------------------------------------------------------------------

CZR_AboutBox::CZR_AboutBox(const ZR_ABOUTINFO& info) : info(info) {}

CZR_AboutBox::~CZR_AboutBox() = default;

bool CZR_AboutBox::OnInitDialog() {
    CenterOnScreen(tb::WindowRef{});
    const Bytes bytes = ReadPicture(info.pictureFile, short(info.resourceId), false);
    return BuildBuffer(buffer, bytes, info.versionMajor, info.versionMinor, info.textX, info.textY);
}

bool CZR_AboutBox::OnPaint() {
    CopyBufferToWindow(buffer, window);
    return false;
}

bool CZR_AboutBox::OnLButtonDown(int, int, tb::UInt32) {
    EndDialog(int(tb::FourCC("ok  ")));
    return true;
}

// The box has no button, so the keys that answer a box end it as a click does.
bool CZR_AboutBox::OnKeyDown(tb::EventRef* event) {
    // A null event reads as key code 0, which no case matches, so it is passed on unhandled.
    switch (event ? ZR_GetEventKeyCode(*event) : 0) {
    case tb::input::kVK_Escape:
    case tb::input::kVK_Return:
    case tb::input::kVK_ANSI_KeypadEnter:
        EndDialog(int(tb::FourCC("ok  ")));
        return true;
    default:
        return false;
    }
}

// --- CZR_SplashWindow ----------------------------------------------------------------------

CZR_SplashWindow::CZR_SplashWindow(const ZR_SPLASHINFO& info) : info(info) {
    CurrentSplash() = this;
}

CZR_SplashWindow::~CZR_SplashWindow() {
    // The pointer is cleared only while this splash is still the current one, so destroying an
    // older splash leaves a newer one current.
    if (CurrentSplash() == this) {
        CurrentSplash() = nullptr;
    }
}

CZR_SplashWindow* CZR_SplashWindow::GetCurrent() {
    return CurrentSplash();
}

bool CZR_SplashWindow::OnInitDialog() {
    CenterOnScreen(tb::WindowRef{});
    const Bytes bytes = ReadPicture(info.pictureFile, kSplashPictureId, true);
    return BuildBuffer(buffer, bytes, info.versionMajor, info.versionMinor, info.textX, info.textY);
}

bool CZR_SplashWindow::OnClose() {
    return false;
}

bool CZR_SplashWindow::OnPaint() {
    CopyBufferToWindow(buffer, window);
    return false;
}

void CZR_SplashWindow::SetStatusText(const char* text) {
    if (!text || !tb::IsValidWindowPtr(window)) {
        return;
    }
    // Status text is drawn on the window and never into the buffer, so repainting first wipes the
    // previous status before the new text goes on.
    OnPaint();
    tb::CGrafPtr previous;
    ZR_SwapPortToWindow(window, &previous);
    ZR_DrawText(info.statusX, info.statusY, text, int(std::strlen(text)));
    tb::QDSwapPort(previous);
}
