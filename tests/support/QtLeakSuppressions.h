#pragma once

// The leak check's suppressions for the programs that run the Qt backend: the font configuration
// library keeps a cache, and the D-Bus library a connection (on a real display), for the life of
// the process; neither is a leak of ours. Test programs take them in at link time
// (zr_qt_leak_suppressions); the programs they start, from a file.

#include "tests/support/TestEnvironment.h"

#include <filesystem>
#include <string>

namespace zr::test {

inline constexpr const char* kQtLeakSuppressions = "leak:libfontconfig.so\nleak:libdbus-1.so\n";

// The environment entry that gives a child program the same suppressions, from a file written
// into `dir`; empty when the file could not be written.
inline std::string qtLeakSuppressionsEntry(const std::filesystem::path& dir) {
    const std::filesystem::path file = dir / "lsan.supp";
    if (!writeFile(file, kQtLeakSuppressions))
        return {};
    return "LSAN_OPTIONS=suppressions=" + file.string();
}

} // namespace zr::test
