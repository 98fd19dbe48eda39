#pragma once

// How long a movie's streams last (StreamDurations.cpp). For the engine's own sources only.

#include <cstdint>
#include <vector>

namespace zr::media {

class AvDemuxer;

// Each stream's length in microseconds, as a movie opened on the file takes it: as the file
// states it, else (none stated, or a bit-rate guess) measured from its packets; 0 when unknown.
// False when measuring met a read error: the movie is refused.
[[nodiscard]] bool StreamDurations(const AvDemuxer& opened, std::vector<int64_t>* micros);

} // namespace zr::media
