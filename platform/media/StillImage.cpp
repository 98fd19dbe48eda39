#include "platform/media/StillImage.h"

#include "platform/media/AvMovie.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zr::media {

namespace {

bool StartsWith(std::span<const uint8_t> bytes, std::string_view magic) {
    return bytes.size() >= magic.size() &&
           std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

ImageFormat SniffImageFormat(std::span<const uint8_t> bytes) {
    if (StartsWith(bytes, "\x89PNG\r\n\x1a\n")) {
        return ImageFormat::Png;
    }
    if (StartsWith(bytes, "\xFF\xD8\xFF")) {
        return ImageFormat::Jpeg;
    }
    if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) {
        return ImageFormat::Gif;
    }
    if (StartsWith(bytes, std::string_view("II*\0", 4)) ||
        StartsWith(bytes, std::string_view("MM\0*", 4))) {
        return ImageFormat::Tiff;
    }
    if (StartsWith(bytes, "BM")) {
        return ImageFormat::Bmp;
    }
    return ImageFormat::Unknown;
}

bool ImageSizeAllowed(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

void StillImage::Allocate(int newWidth, int newHeight, int newChannels) {
    width = newWidth;
    height = newHeight;
    channels = newChannels;
    pixels.reset(new uint8_t[std::max<size_t>(Size(), 1)]);
}

std::vector<uint8_t> StillImage::Rgba() const {
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 4, 255);
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
        std::memcpy(out.data() + i * 4, pixels.get() + i * size_t(channels), size_t(channels));
    }
    return out;
}

void UpdateOpacity(StillImage* image) {
    image->opaque = true;
    if (image->channels != 4) {
        return;
    }
    const size_t size = image->Size();
    for (size_t i = 3; i < size; i += 4) {
        if (image->pixels[i] != 255) {
            image->opaque = false;
            return;
        }
    }
}

void DropOpaqueAlpha(StillImage* image) {
    if (image->channels != 4 || !image->opaque) {
        return;
    }
    uint8_t* p = image->pixels.get();
    for (size_t i = 0, n = size_t(image->width) * size_t(image->height); i < n; ++i) {
        p[i * 3] = p[i * 4];
        p[i * 3 + 1] = p[i * 4 + 1];
        p[i * 3 + 2] = p[i * 4 + 2];
    }
    image->channels = 3;
}

bool DecodeStillImage(std::span<const uint8_t> bytes, StillImage* out, StillChannels channels) {
    StillImage image;
    bool decoded = false;
    const bool rgb = channels == StillChannels::RgbWhenOpaque;
    switch (SniffImageFormat(bytes)) {
    case ImageFormat::Png:
        decoded = DecodePng(bytes, &image, rgb);
        break;
    case ImageFormat::Jpeg:
        decoded = DecodeJpeg(bytes, &image, rgb);
        break;
    case ImageFormat::Gif:
        decoded = DecodeGif(bytes, &image);
        break;
    case ImageFormat::Tiff:
        decoded = DecodeTiff(bytes, &image);
        break;
    case ImageFormat::Bmp:
        decoded = DecodeBmp(bytes, &image);
        break;
    case ImageFormat::Unknown:
        break;
    }
    if (!decoded) {
        return false;
    }
    if (rgb) {
        DropOpaqueAlpha(&image);
    }
    *out = std::move(image);
    return true;
}

bool ReadImageFileBytes(const std::string& path, std::vector<uint8_t>* out) {
    // Non-blocking, so a FIFO is refused below instead of waiting for a writer; it changes
    // nothing for a regular file.
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > kMaxImageFileBytes) {
        return false;
    }
    std::vector<uint8_t> bytes(size_t(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t got = read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += size_t(got);
    }
    *out = std::move(bytes);
    return true;
}

bool ReadOpaquePngFileRows(const std::string& path, const OpaqueRows& rows) {
    uint8_t head[8] = {};
    const int64_t got = ReadFileHead(path, head);
    std::vector<uint8_t> bytes;
    return got > 0 && SniffImageFormat({head, size_t(got)}) == ImageFormat::Png &&
           ReadImageFileBytes(path, &bytes) && DecodeOpaquePngRows(bytes, rows);
}

bool LoadStillImageFile(const std::string& path, StillImage* out, StillChannels channels) {
    std::vector<uint8_t> bytes;
    return ReadImageFileBytes(path, &bytes) && DecodeStillImage(bytes, out, channels);
}

} // namespace zr::media
