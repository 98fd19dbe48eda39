#pragma once

// A control that shows one 24-bit picture scaled to fit the pane and centred on black, or a
// plain colour. It draws into a pane-sized offscreen that is then copied onto the window.

#include "media/ZR_Image.h"
#include "media/ZR_OffscreenPane.h"

class CZR_ImagePane : public CZR_OffscreenPane {
public:
    CZR_ImagePane() = default;
    ~CZR_ImagePane() override;

    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* title) override;
    bool OnAttach() override;
    bool Destroy() override;

    // The whole pane shows a pane-sized picture again.
    void Reset();
    // False (and nothing changed) for no image, another depth than 24 bits, or no memory.
    [[nodiscard]] bool SetImage(const CZR_Image* image);
    // The picture's whole area in the colour 0x00BBGGRR.
    void Fill(int colour);
    // Only while the pane is visible.
    void Draw() override;

    zr::tb::GWorldPtr DisplayWorld() const { return offscreen.Get(); }
    const zr::tb::Rect& Source() const { return source; }
    const zr::tb::Rect& Destination() const { return destination; }

private:
    bool ReplacePicture(int width, int height);

    ZR_GWorldHolder picture;
    zr::tb::Rect source;
    zr::tb::Rect destination;
};
