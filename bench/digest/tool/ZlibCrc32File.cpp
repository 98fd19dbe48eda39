// zr_zlib_crc32_file FILE: the peer, zlib's crc32 carried over 128 KiB reads.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zr_zlib_crc32_file FILE\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 1;
    }
    // Static, so the 128 KiB buffer is not on the stack; it is the same block size the streamed
    // benchmark uses.
    static unsigned char block[128 << 10];
    uLong crc = crc32(0L, Z_NULL, 0);
    ssize_t got = 0;
    while ((got = read(fd, block, sizeof block)) > 0) {
        crc = crc32(crc, block, static_cast<uInt>(got));
    }
    close(fd);
    // got is -1 when the loop ended on a read error rather than at end of file, and then no CRC is
    // printed.
    if (got < 0) {
        return 1;
    }
    std::printf("%08lx\n", crc);
    return 0;
}
