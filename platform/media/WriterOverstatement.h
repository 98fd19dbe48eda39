#pragma once

// The one allowance for what writers over-state, free of the libraries' types: the engine's
// reading rule holds files to it, and the real files runner holds cuts to the same.

#include <cstdint>

namespace zr::media {

// How much a whole file's header may over-state its content past the delay and padding the file
// states itself (an MP3's encoder tag): writers count a few frames more (an MP3 frame count that
// takes in its tag's frame and the encoder's, up to ten seen; a FLAC total rounded up to its
// block) or a few bytes more (a data size with a pad byte or a chunk meant to follow, up to a
// hundred seen). The decoders of the libraries read such files whole. A cut that loses no more
// than this, wherever it falls (inside a frame too), cannot be told from such a file and reads as
// whole: its readers give what the bytes there decode to.
struct Overstatement {
    // Of a codec whose frames are all of one length (MP3, AAC); else one frame, as of sound coded
    // in blocks, whose count a writer takes from the blocks it wrote (a WAV's `fact`).
    int64_t frames;
    int64_t bytes; // past a whole block
};
constexpr Overstatement kWriterOverstatement{12, 256};

} // namespace zr::media
