#pragma once

// A transparent window has its movie render each update twice, over opaque white and over opaque
// black, and tells from the two renders how much of the background shows through each pixel.
// Pixels are four bytes A, R, G, B, rows without padding (the plug-in port layout).

#include "platform/npapi/NPAPI.h"
#include "platform/toolbox/Types.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Premultiplied ARGB from the two renders of the same pixels. A channel that comes out d lighter
// over white than over black let d of the background through, so the pixel covers 255 - d; the
// most covering channel gives the alpha, and the render over black is the premultiplied colour.
// Works pixel by pixel over the shortest of the three spans; `out` may be either input.
void ZR_CombineRenders(std::span<const uint8_t> overWhite, std::span<const uint8_t> overBlack,
                       std::span<uint8_t> out);

// Writes premultiplied ARGB pixels (width x height) into a port, which holds straight alpha,
// clipped to the port.
void ZR_DrawPremultipliedToPort(std::span<const uint8_t> pixels, int width, int height,
                                zr::tb::GrafPtr port);

// The two off-screen renders of a transparent window, kept between updates.
class CZR_TransparentBuffers {
public:
    // Makes both buffers width x height pixels (negative sizes count as 0); true when they were
    // rebuilt, which happens only when the size changed.
    bool Resize(int newWidth, int newHeight);
    // Fills a buffer with opaque white or opaque black and answers it as a plug-in surface.
    NPPixelPort PrepareOverWhite();
    NPPixelPort PrepareOverBlack();
    // Combines the two renders; the premultiplied result replaces the render over white.
    std::span<const uint8_t> Combine();

    int Width() const { return width; }
    int Height() const { return height; }

private:
    static NPPixelPort Fill(std::vector<uint8_t>& buffer, int width, int height, uint8_t value);

    int width = 0;
    int height = 0;
    std::vector<uint8_t> overWhite;
    std::vector<uint8_t> overBlack;
};
