#pragma once

// The modules our programs load when first needed, looked for beside the executable, then in the
// bundle's Frameworks folder. No program looks anywhere else unless its own code says so: tests
// and benchmarks, which run unbundled from the build tree, link an object that adds the build's
// module folder (tests/support/BuildTreeModules.cpp); nothing shipped names that folder.

#include "platform/system/LateLibrary.h"

#include <string>
#include <vector>

namespace zr::platform {

// The modules' file names; bundles carry them beside their executable.
// The movie engine over the codec libraries (platform/media).
constexpr const char* kMovieEngineModule = "libzr_movie_engine.so";
// The Qt backend's sound device (platform/qt), loaded when a movie first plays sound.
constexpr const char* kQtAudioModule = "libzr_qt_audio.so";
constexpr const char* kProgramModules[] = {kMovieEngineModule, kQtAudioModule};

// The first folder's module of that file name that loads; when none does, a library that is not
// open, saying why.
LateLibrary OpenOwnModule(const char* fileName);

// Adds a folder to look in after the program's own ones.
void AddModuleFolder(std::string folder);

// Replaces the folders modules are looked for in (for tests that need a module missing); takes
// effect for modules not loaded yet.
void SetModuleFoldersForTesting(std::vector<std::string> folders);

} // namespace zr::platform
