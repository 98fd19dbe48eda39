/*
 * Decides from a file's first bytes, with no codec library, whether it may be a movie.
 * ReadFileHead opens the path, refuses anything but a regular file and returns files::ReadUpTo's
 * count; MayBeMovieFile hands those bytes to MayBeMovieHead, which wants kMovieHeadBytes of them
 * and no SWF signature.
 */
#include "platform/media/FileHead.h"

#include "platform/files/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zr::media {

bool LooksLikeSwf(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && (bytes[0] == 'F' || bytes[0] == 'C' || bytes[0] == 'Z') &&
           bytes[1] == 'W' && bytes[2] == 'S';
}

bool MayBeMovieHead(std::span<const uint8_t> head) {
    return head.size() >= kMovieHeadBytes && !LooksLikeSwf(head);
}

bool MayBeMovieFile(const std::string& path) {
    uint8_t head[kMovieHeadBytes] = {};
    const int64_t got = ReadFileHead(path, head);
    return got >= 0 && MayBeMovieHead(std::span(head, size_t(got)));
}

int64_t ReadFileHead(const std::string& path, std::span<uint8_t> head) {
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) {
                close(fd);
            }
        }
    } file{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat info {};
    if (file.fd < 0 || fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    return files::ReadUpTo(file.fd, head.data(), head.size());
}

} // namespace zr::media
