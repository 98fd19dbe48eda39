/*
 * Shows one picture in a user-pane control by keeping a 32-bit picture world plus a source and a
 * destination rectangle over it. SetImage copies a 24-bit image into a picture of the image's own
 * size and takes the destination from ZR_ImagePaneDestination, while Reset and Fill work on a
 * pane-sized picture. Draw paints the offscreen, copies the picture's source rectangle onto the
 * destination rectangle there, then copies the offscreen to the window.
 */
#include "media/ZR_ImagePane.h"

#include "media/ZR_PaneFit.h"
#include "platform/toolbox/Windows.h"
#include "ui/ZR_Dialog.h"

namespace tb = zr::tb;

namespace {

// Every pixel of the world in one colour, bytes 1 to 3; byte 0 stays.
void FillWorld(tb::GWorldPtr world, uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t* base = tb::GetPixBaseAddr(world);
    if (!base) {
        return;
    }
    const tb::Rect bounds = tb::GetPortBounds(world);
    // Each 4-byte pixel gets bytes 1 to 3, and rows are stepped by the world's row bytes, which
    // can be more than width times 4.
    const long rowBytes = tb::GetPixRowBytes(world);
    for (int y = 0; y < bounds.Height(); ++y) {
        uint8_t* pixel = base + y * rowBytes;
        for (int x = 0; x < bounds.Width(); ++x, pixel += 4) {
            pixel[1] = red;
            pixel[2] = green;
            pixel[3] = blue;
        }
    }
}

} // namespace

CZR_ImagePane::~CZR_ImagePane() {
    // The qualified call releases the picture before the base class frees the offscreen.
    CZR_ImagePane::Destroy();
}

bool CZR_ImagePane::Create(CZR_Dialog* parent, tb::OSType code, const tb::Rect* bounds,
                           const char*) {
    if (!parent || !bounds || !CZR_Control::Create(parent, code, bounds, nullptr)) {
        return false;
    }
    const tb::OSStatus status =
        tb::CreateUserPaneControl(*parent->GetWindowRef(), *bounds, 0, &control);
    if (status != tb::noErr) {
        // The status goes into lastError, and the control is cleared so later calls treat the pane
        // as never made.
        lastError = status;
        control = nullptr;
        return false;
    }
    tb::ShowControl(control);
    if (!OnAttach()) {
        return false;
    }
    return FinishCreate(parent, code);
}

bool CZR_ImagePane::OnAttach() {
    if (!AttachOffscreen(true)) {
        return false;
    }
    Reset();
    return true;
}

bool CZR_ImagePane::Destroy() {
    picture.Reset();
    return CZR_OffscreenPane::Destroy();
}

bool CZR_ImagePane::ReplacePicture(int width, int height) {
    tb::GWorldPtr world;
    if (!ZR_NewGWorld(&world, width, height, 32)) {
        return false;
    }
    picture.Reset(world);
    return true;
}

void CZR_ImagePane::Reset() {
    int width = 0;
    int height = 0;
    GetSize(&width, &height);
    // Source equals destination, so Draw copies the picture one to one over the whole pane;
    // without a picture only the painted background shows.
    source = destination = tb::MakeRect(0, 0, width, height);
    if (!ReplacePicture(width, height)) {
        picture.Reset();
    }
}

bool CZR_ImagePane::SetImage(const CZR_Image* image) {
    if (!image || image->bitsPerPixel != 24 || !image->pixels || image->width <= 0 ||
        image->height <= 0 || !ReplacePicture(int(image->width), int(image->height))) {
        return false;
    }
    const int iw = int(image->width);
    const int ih = int(image->height);
    int pw = 0;
    int ph = 0;
    GetSize(&pw, &ph);
    source = tb::MakeRect(0, 0, iw, ih);
    destination = ZR_ImagePaneDestination(iw, ih, pw, ph);
    // The old picture is replaced only once the new world exists, so a failed call leaves the pane
    // as it was. Input rows are packed at 3 bytes per pixel, and each output row starts at base
    // plus y times rowBytes.
    uint8_t* base = tb::GetPixBaseAddr(picture.Get());
    const long rowBytes = tb::GetPixRowBytes(picture.Get());
    const unsigned char* in = image->pixels;
    for (int y = 0; y < ih; ++y) {
        uint8_t* pixel = base + y * rowBytes;
        for (int x = 0; x < iw; ++x, pixel += 4, in += 3) {
            pixel[1] = in[0];
            pixel[2] = in[1];
            pixel[3] = in[2];
        }
    }
    Draw();
    return true;
}

void CZR_ImagePane::Fill(int colour) {
    if (picture) {
        // With colour 0x00BBGGRR, 0x0000FF gives red 255, green 0 and blue 0.
        FillWorld(picture.Get(), uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16));
    }
    Draw();
}

void CZR_ImagePane::Draw() {
    if (!control || !offscreen || !tb::IsControlVisible(control)) {
        return;
    }
    tb::CGrafPtr saved;
    // The current world is saved and restored so that painting the offscreen does not leave it as
    // the drawing target.
    tb::GetGWorld(&saved);
    tb::SetGWorld(offscreen.Get());
    tb::PaintRect(tb::GetPortBounds(offscreen.Get()));
    tb::SetGWorld(saved);
    if (picture) {
        ZR_CopyPortBits(picture.Get(), &source, offscreen.Get(), &destination);
    }
    CopyOffscreenToWindow();
}
