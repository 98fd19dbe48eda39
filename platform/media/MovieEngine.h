#pragma once

// The movie engine (AvMovie.h, MoviePlayback.h, MovieExport.h and the FFmpeg libraries behind
// them) lives in a module of its own, loaded the first time a movie or sound file is opened, so
// programs that show no movie never load the codec libraries. The module (kMovieEngineModule) is
// looked for where platform/system/OwnModules.h says. When it cannot be loaded, movie files do not
// open and exports fail; still pictures are unaffected.

#include <string>

namespace zr::media {

// Whether movie files open: loads the engine once; true when it is there. Later calls answer at
// once.
[[nodiscard]] bool MovieFilesOpen();
// Why the engine could not be loaded; empty while nothing failed.
std::string MovieEngineErrorForTesting();

} // namespace zr::media
