/*
 * Turns two renders of the same frame, one over opaque white and one over opaque black, into
 * premultiplied ARGB, and turns that back into straight alpha when drawing into a port.
 * CZR_TransparentBuffers keeps both renders at the window size. Resize comes first, then
 * PrepareOverWhite and PrepareOverBlack hand out the surfaces the movie renders into, and Combine
 * writes its result over the white render. That render is therefore lost after each Combine and
 * has to be prepared again before the next update.
 */
#include "runtime/ZR_TransparentRender.h"

#include "platform/toolbox/QuickDraw.h"

#include <algorithm>
#include <cstring>

namespace tb = zr::tb;

namespace {

constexpr size_t kPixelBytes = 4;

// Rounds to the nearest value: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128. The result
// is capped at 255 for a colour above its alpha, and zero alpha gives black.
uint8_t Unpremultiply(uint8_t colour, uint8_t alpha) {
    if (alpha == 0)
        return 0;
    return uint8_t(std::min(255, (int(colour) * 255 + alpha / 2) / alpha));
}

} // namespace

void ZR_CombineRenders(std::span<const uint8_t> overWhite, std::span<const uint8_t> overBlack,
                       std::span<uint8_t> out) {
    const size_t bytes = std::min({overWhite.size(), overBlack.size(), out.size()});
    // Byte 0 of each pixel is alpha and is not read. Bytes left over that do not fill a whole
    // pixel are not written.
    for (size_t i = 0; i + kPixelBytes <= bytes; i += kPixelBytes) {
        int alpha = 0;
        uint8_t colour[3];
        for (size_t c = 1; c < kPixelBytes; ++c) {
            const int white = overWhite[i + c];
            const int black = overBlack[i + c];
            // With white 200 and black 50, 150 of the background came through, so the channel
            // covers 105. If black comes out lighter than white, the difference counts as 0 and
            // the channel covers 255.
            alpha = std::max(alpha, 255 - std::max(0, white - black));
            colour[c - 1] = uint8_t(black);
        }
        // A channel can cover no more than the pixel does, or the colour is no premultiplied one.
        out[i] = uint8_t(alpha);
        for (size_t c = 1; c < kPixelBytes; ++c)
            out[i + c] = std::min(colour[c - 1], uint8_t(alpha));
    }
}

void ZR_DrawPremultipliedToPort(std::span<const uint8_t> pixels, int width, int height,
                                tb::GrafPtr port) {
    uint8_t* base = tb::GetPixBaseAddr(port);
    const tb::Rect bounds = tb::GetPortBounds(port);
    const long rowBytes = tb::GetPixRowBytes(port);
    // These checks come before any write, so every source row read below lies inside the span.
    if (!base || width <= 0 || height <= 0 || pixels.size() < size_t(width) * height * kPixelBytes)
        return;
    // A port smaller than the image gets its top-left part. Source rows still step by the full
    // image width, and port rows step by the port's row bytes.
    const int columns = std::min(width, bounds.Width());
    const int rows = std::min(height, bounds.Height());
    for (int y = 0; y < rows; ++y) {
        const uint8_t* in = pixels.data() + size_t(y) * width * kPixelBytes;
        uint8_t* row = base + y * rowBytes;
        for (int x = 0; x < columns; ++x, in += kPixelBytes, row += kPixelBytes) {
            const uint8_t alpha = in[0];
            row[0] = alpha;
            for (size_t c = 1; c < kPixelBytes; ++c)
                row[c] = Unpremultiply(in[c], alpha);
        }
    }
}

// Both buffers are zeroed whenever they are rebuilt. shrink_to_fit gives the memory back when the
// size drops.
bool CZR_TransparentBuffers::Resize(int newWidth, int newHeight) {
    newWidth = std::max(newWidth, 0);
    newHeight = std::max(newHeight, 0);
    if (newWidth == width && newHeight == height)
        return false;
    width = newWidth;
    height = newHeight;
    const size_t bytes = size_t(width) * height * kPixelBytes;
    overWhite.assign(bytes, 0);
    overBlack.assign(bytes, 0);
    overWhite.shrink_to_fit();
    overBlack.shrink_to_fit();
    return true;
}

// A 0 x 0 buffer gives a null surface. Otherwise the memset colours all four bytes, and the alpha
// byte is then made 0xFF: white is FF FF FF FF and black is FF 00 00 00.
NPPixelPort CZR_TransparentBuffers::Fill(std::vector<uint8_t>& buffer, int width, int height,
                                         uint8_t value) {
    if (buffer.empty())
        return NPPixelPort{nullptr, 0, 0, 0};
    std::memset(buffer.data(), value, buffer.size());
    for (size_t i = 0; i < buffer.size(); i += kPixelBytes)
        buffer[i] = 0xFF; // opaque
    return NPPixelPort{buffer.data(), int32_t(width * kPixelBytes), width, height};
}

NPPixelPort CZR_TransparentBuffers::PrepareOverWhite() {
    return Fill(overWhite, width, height, 0xFF);
}

NPPixelPort CZR_TransparentBuffers::PrepareOverBlack() {
    return Fill(overBlack, width, height, 0x00);
}

std::span<const uint8_t> CZR_TransparentBuffers::Combine() {
    ZR_CombineRenders(overWhite, overBlack, overWhite);
    return overWhite;
}
