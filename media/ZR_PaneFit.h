#pragma once

// Where the movie and image panes put a picture: pure arithmetic on sizes, so the panes and their
// tests share it. Rectangles are (left, top, right, bottom).

#include "platform/toolbox/Types.h"

// The poster pane: a movie of mw × mh in a cw × ch pane, pane-local. Without fit the whole pane;
// with fit narrowed to the pane's width first, then to its height, centred.
zr::tb::Rect ZR_PosterBox(int mw, int mh, int cw, int ch, bool fit);

// The player pane: a movie of mw × mh fitted the same way into the pane's bounds (window
// coordinates) and centred there.
zr::tb::Rect ZR_PlayerPaneBox(int mw, int mh, const zr::tb::Rect& pane);

// The image pane: an iw × ih image scaled (rounding half up) to fit a pw × ph pane, never
// enlarged, centred; pane-local.
zr::tb::Rect ZR_ImagePaneDestination(int iw, int ih, int pw, int ph);
