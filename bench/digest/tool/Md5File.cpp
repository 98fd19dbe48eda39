// zr_md5_file FILE: prints the file's MD5 as CZR_Md5 reads a stdio file, in md5sum's format, to
// time the whole process beside md5sum.
#include "foundation/ZR_Digest.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const CZR_Md5 md5(file);
    std::printf("%s  %s\n", md5.HexDigest().c_str(), argv[1]);
    return 0;
}
