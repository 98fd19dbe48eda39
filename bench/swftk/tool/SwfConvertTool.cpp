// Converts one movie file, so that a conversion can be timed and its memory measured as a whole
// process beside another command: zr_swf_convert compress|decompress SOURCE DESTINATION.
#include "swftk/ZR_SwfConvert.h"

#include "foundation/ZR_Path.h"

#include <cstdio>
#include <cstring>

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
    return 0;
}
