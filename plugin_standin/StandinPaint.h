#pragma once

// Painting into the plug-in's pixel port, clipped to the port and the given area.

#include "platform/npapi/NPAPI.h"

#include <cstdint>
#include <string_view>

namespace standin {

void PaintSolid(NPPixelPort& port, int32_t width, int32_t height, uint32_t argb);
// The background colour with the text in black or white (whichever shows), at the top left.
void PaintCaption(NPPixelPort& port, int32_t width, int32_t height, uint32_t background,
                  std::string_view caption);
// Left third opaque red, middle third half-transparent black, the rest untouched.
void PaintProbe(NPPixelPort& port, int32_t width, int32_t height);
// The same pattern laid over what the port holds, as a player drawing without a background does.
void PaintProbeOver(NPPixelPort& port, int32_t width, int32_t height);

} // namespace standin
