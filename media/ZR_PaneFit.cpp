/*
 * Works out where a picture goes inside a pane, shrinking it to fit when asked and centring it.
 * Narrow scales down with truncating division and Centred places the result by half sizes. The
 * image pane instead rounds each scaled side half up.
 */
#include "media/ZR_PaneFit.h"

#include <cstdint>

namespace tb = zr::tb;

namespace {

// Narrowed to the width, then to the height; the quotients truncate. A zero side stays zero.
void Narrow(int64_t* w, int64_t* h, int64_t cw, int64_t ch) {
    // E.g. 400 × 300 in 200 × 200: the width test gives 200 × 150, and the height test then leaves
    // it alone.
    if (cw < *w) {
        *h = *h * cw / *w;
        *w = cw;
    }
    if (*h > ch) {
        *w = *w * ch / *h;
        *h = ch;
    }
}

tb::Rect Centred(int64_t w, int64_t h, int64_t cw, int64_t ch, int left, int top) {
    tb::Rect box;
    // Halves are taken by shifting, so an odd size loses its half; 200 × 150 in 200 × 200 lands at
    // (0, 25, 200, 175).
    const int x = left + int((cw >> 1) - (w >> 1));
    const int y = top + int((ch >> 1) - (h >> 1));
    tb::SetRect(&box, x, y, x + int(w), y + int(h));
    return box;
}

} // namespace

tb::Rect ZR_PosterBox(int mw, int mh, int cw, int ch, bool fit) {
    if (!fit) {
        return tb::MakeRect(0, 0, cw, ch);
    }
    int64_t w = mw;
    int64_t h = mh;
    if (w > 0 && h > 0) {
        Narrow(&w, &h, cw, ch);
    }
    return Centred(w, h, cw, ch, 0, 0);
}

tb::Rect ZR_PlayerPaneBox(int mw, int mh, const tb::Rect& pane) {
    int64_t w = mw;
    int64_t h = mh;
    if (w > 0 && h > 0) {
        Narrow(&w, &h, pane.Width(), pane.Height());
    }
    return Centred(w, h, pane.Width(), pane.Height(), pane.left, pane.top);
}

tb::Rect ZR_ImagePaneDestination(int iw, int ih, int pw, int ph) {
    int64_t w = iw;
    int64_t h = ih;
    if (iw > pw && iw > 0) {
        w = pw;
        // (2·pw·ih + iw) / (2·iw) is pw·ih/iw rounded half up: 300 × 200 into width 100 gives
        // (40000 + 300) / 600 = 67.
        h = (int64_t(2) * pw * ih + iw) / (int64_t(2) * iw);
    }
    if (h > ph && h > 0) {
        w = (int64_t(2) * w * ph + h) / (int64_t(2) * h);
        h = ph;
    }
    return Centred(w, h, pw, ph, 0, 0);
}
