#pragma once

// The movie engine (AvMovie.h, MoviePlayback.h, MovieExport.h and the FFmpeg libraries behind
// them) lives in a module of its own, loaded the first time a movie or sound file is opened, so
// programs that show no movie never load the codec libraries. The module is looked for beside the
// executable, in the bundle's Frameworks folder, then in the build tree. When it cannot be
// loaded, movie files do not open and exports fail; still pictures are unaffected.

#include <string>
#include <vector>

namespace zr::media {

// The modules' file names; bundles carry them beside their executable.
constexpr const char* kMovieEngineModule = "libzr_movie_engine.so";
// The Qt backend's sound device (platform/qt), loaded when a movie first plays sound.
constexpr const char* kQtAudioModule = "libzr_qt_audio.so";
constexpr const char* kProgramModules[] = {kMovieEngineModule, kQtAudioModule};

// Loads the engine once; true when it is there. Later calls answer at once.
[[nodiscard]] bool LoadMovieEngine();
// Why the engine could not be loaded; empty while nothing failed.
std::string MovieEngineError();

// Opens one of our modules by file name from the folders above (RTLD_LOCAL, never closed); null
// with `error` set when none of them holds a loadable one.
void* OpenOwnModule(const char* fileName, std::string* error);

// The folders modules are looked for in, replacing the default ones (for tests that need the
// engine missing); takes effect for modules not loaded yet.
void SetModuleFolders(std::vector<std::string> folders);

} // namespace zr::media
