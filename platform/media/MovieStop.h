#pragma once

// Why a movie stopped playing or exporting before its end, as a code: the programs turn it into
// their own localized text (string table numbers from kMovieStopFirstMessage), never the
// toolkit.

#include <cstdint>

namespace zr::media {

enum class MovieStop : uint8_t {
    None,           // played to its end, or stopped by the user
    FileUnreadable, // the file could not be read on from where it was
    PictureDamaged, // the picture could not be decoded on
    SoundDamaged,   // the sound could not be decoded on
};

// The string table numbers of the title of the message and of each stop's text; 0 for none.
constexpr int kMovieStopTitleMessage = 3019;
constexpr int kMovieStopFirstMessage = 3020;
constexpr int MovieStopMessage(MovieStop stop) {
    return stop == MovieStop::None ? 0 : kMovieStopFirstMessage + int(stop) - 1;
}

} // namespace zr::media
