// Converts one movie file, so that a conversion can be timed and its memory measured as a whole
// process beside another command: zr_swf_convert compress|decompress SOURCE DESTINATION.
// Prints the process's peak resident size ("peak_kib N"): the figure the kernel gives a parent
// for a spawned child also counts the parent's memory at the spawn.
#include "swftk/ZR_SwfConvert.h"

#include "foundation/ZR_Path.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The high-water mark of this process's resident memory, in KiB (0 when unknown).
long PeakKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 ||
        (std::strcmp(argv[1], "compress") != 0 && std::strcmp(argv[1], "decompress") != 0)) {
        std::fprintf(stderr, "usage: %s compress|decompress SOURCE DESTINATION\n", argv[0]);
        return 2;
    }
    const CZR_Path source(argv[2]);
    const CZR_Path destination(argv[3]);
    const bool done = std::strcmp(argv[1], "compress") == 0
                          ? swftk::CompressSwf(source, destination, true)
                          : swftk::DecompressSwf(source, destination, true);
    if (!done) {
        std::fprintf(stderr, "conversion failed (%u)\n", swftk::GetConversionError());
        return 1;
    }
    std::printf("peak_kib %ld\n", PeakKib());
    return 0;
}
