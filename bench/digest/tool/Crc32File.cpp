// zr_crc32_file [--mapped] FILE: prints the file's CRC-32 as ZR_Crc32File reads it, or with
// --mapped as a caller had to before it: the whole file mapped and given to ZR_Crc32 at once.
#include "foundation/ZR_Digest.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool MappedCrc(const char* path, std::uint32_t* crc) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0 || info.st_size > INT_MAX) {
        return false;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    void* data = size ? mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0) : nullptr;
    close(fd);
    if (data == MAP_FAILED) {
        return false;
    }
    static const unsigned char kNothing = 0;
    const bool ok = ZR_Crc32(size ? static_cast<const unsigned char*>(data) : &kNothing,
                             static_cast<int>(size), crc);
    if (size) {
        munmap(data, size);
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    const bool mapped = argc == 3 && std::strcmp(argv[1], "--mapped") == 0;
    if (argc != 2 && !mapped) {
        std::fprintf(stderr, "usage: zr_crc32_file [--mapped] FILE\n");
        return 2;
    }
    std::uint32_t crc = 0;
    const bool ok = mapped ? MappedCrc(argv[2], &crc) : ZR_Crc32File(CZR_Path(argv[1]), &crc);
    if (!ok) {
        std::fprintf(stderr, "zr_crc32_file: cannot read %s\n", argv[argc - 1]);
        return 1;
    }
    std::printf("%08x\n", crc);
    return 0;
}
