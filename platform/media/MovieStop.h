#pragma once

// Why a movie stopped playing before its end, as a code: the programs turn it into their own
// localized text (media/ZR_MovieMessages.h), never the toolkit. The values are fixed and a
// retired one is never used again.

#include <cstdint>

namespace zr::media {

enum class MovieStop : uint8_t {
    None = 0,           // played to its end, or stopped by the user
    FileUnreadable = 1, // the file could not be read on from where it was
    PictureDamaged = 2, // the picture could not be decoded on
    SoundDamaged = 3,   // the sound could not be decoded on
};

} // namespace zr::media
