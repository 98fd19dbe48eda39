#pragma once

// Telling what a file is from its first bytes, shared by the still-picture readers and the movie
// engine; no codec library is needed for it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zr::media {

// The first bytes of a regular file into `head`: their count, or -1 for anything that is no
// regular file (a pipe is refused without waiting for a writer) or cannot be read.
int64_t ReadFileHead(const std::string& path, std::span<uint8_t> head);
// True for bytes that start like a SWF file, which never opens as a movie.
bool LooksLikeSwf(std::span<const uint8_t> bytes);
// How many of a file's first bytes tell whether it may be a movie (MayBeMovieHead).
constexpr size_t kMovieHeadBytes = 3;
// Whether a file whose first bytes are `head` (kMovieHeadBytes, or all it has when it has fewer)
// may be a movie or sound file: it has that many, and they do not start like a SWF file.
bool MayBeMovieHead(std::span<const uint8_t> head);
// Whether the file may be a movie or sound file: a regular file of at least three bytes that does
// not start like a SWF file. Asks no codec library, so a source that is plainly none is refused
// before the engine is loaded.
bool MayBeMovieFile(const std::string& path);

} // namespace zr::media
