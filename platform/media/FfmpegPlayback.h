#pragma once

// Inside the movie engine only: playing a movie the engine opened, behind the MoviePlayback
// interface.

#include "platform/media/FfmpegMovie.h"
#include "platform/media/MoviePlayback.h"

#include <cstdint>
#include <memory>

namespace zr::media {

std::unique_ptr<MoviePlayback> StartFfmpegPlayback(const FfmpegMovie& movie, int64_t micros,
                                                   int16_t volume);

} // namespace zr::media
