// zr_standin_movie OUT.swf WIDTH HEIGHT RRGGBB SCRIPT-FILE [--compress]
// Writes a one-frame test movie carrying the script file's text for the stand-in plug-in.

#include "plugin_standin/movie/ZR_StandinMovie.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc < 6 || argc > 7 || (argc == 7 && std::strcmp(argv[6], "--compress") != 0)) {
        std::fprintf(stderr, "usage: %s OUT.swf WIDTH HEIGHT RRGGBB SCRIPT-FILE [--compress]\n",
                     argv[0]);
        return 2;
    }
    std::ifstream in(argv[5], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[5]);
        return 1;
    }
    std::stringstream script;
    script << in.rdbuf();
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    if (width <= 0 || height <= 0 || width > 8191 || height > 8191) {
        std::fprintf(stderr, "frame size out of range\n");
        return 2;
    }
    const auto rgb = std::uint32_t(std::strtoul(argv[4], nullptr, 16));
    // Relative names are taken from the current folder, as a command line user expects.
    const std::string out = std::filesystem::absolute(argv[1]).string();
    if (!ZR_WriteStandinMovie(out, width, height, rgb, script.str(), argc == 7)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
