/*
 * Loads still pictures from memory or from a path and, on request, lands them in a toolbox world
 * (GWorld). SniffImageFormat picks the decoder from the first bytes. Paths go through
 * OpenImageFile, which admits only a regular file within kMaxImageFileBytes; the file is then
 * either read whole into a FileBytes or, for PNG and JPEG, decoded as it is read through a
 * buffered FILE. WorldRows makes the world once a decoder reports the size and hands out row
 * pointers, so rows land in place; the world is disposed unless released after a successful
 * decode. HeldJpegFile keeps a descriptor open and refuses to decode if the file's identity
 * differs before or after a read.
 */
#include "platform/media/StillImage.h"

#include "platform/cf/heap/HugePages.h"
#include "platform/files/RegularFile.h"
#include "platform/media/StillDecode.h"
#include "platform/toolbox/QuickDraw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zr::media {

namespace {

// A string_view built from a literal stops at its first zero byte, so a magic that holds one must
// be given its length explicitly, as the TIFF checks do.
bool StartsWith(std::span<const uint8_t> bytes, std::string_view magic) {
    return bytes.size() >= magic.size() &&
           std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

// Owns a descriptor and closes it on destruction unless Release has handed it on; a moved-from
// holder keeps -1.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// fclose also closes the descriptor fdopen was given, so once a FILE holds it the FileDescriptor
// must be released, or it would be closed twice.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHolder = std::unique_ptr<std::FILE, FileCloser>;

// Non-blocking, so a FIFO is refused below instead of waiting for a writer; it changes nothing
// for a regular file. Null for anything but a regular file within kMaxImageFileBytes.
FileDescriptor OpenImageFile(const std::string& path, off_t* size) {
    // O_CLOEXEC keeps the descriptor out of child processes.
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    // The checks use fstat on the open descriptor, so the type and size tested are those of the
    // file actually opened, not of whatever the path names later.
    if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > kMaxImageFileBytes) {
        // An opened descriptor that fails a check is closed as `fd` goes out of scope.
        return FileDescriptor(-1);
    }
    *size = info.st_size;
    return fd;
}

// The file for reading as it decodes, its format told by its first bytes and the position back
// at its start; null for what OpenImageFile refuses.
FileHolder OpenImageStream(const std::string& path, ImageFormat* format) {
    off_t size = 0;
    FileDescriptor fd = OpenImageFile(path, &size);
    if (fd.get() < 0) {
        return nullptr;
    }
    // If fdopen fails, `fd` still owns the descriptor and closes it.
    FileHolder file(fdopen(fd.get(), "rb"));
    if (!file) {
        return nullptr;
    }
    (void)fd.Release();
    // Larger reads than the decoders ask for: fewer calls on a large file.
    (void)std::setvbuf(file.get(), nullptr, _IOFBF, 64 * 1024);
    // Eight bytes is the length of the PNG signature, the longest magic sniffed; a shorter file is
    // sniffed from what was read, so a 2-byte file "BM" counts as BMP.
    uint8_t head[8] = {};
    const size_t got = std::fread(head, 1, sizeof head, file.get());
    *format = SniffImageFormat({head, got});
    // The sniffing read moved the position; a failed rewind returns null, which closes the file.
    return std::fseek(file.get(), 0, SEEK_SET) == 0 ? std::move(file) : nullptr;
}

// A world that goes unless released.
class WorldHolder {
public:
    WorldHolder() = default;
    ~WorldHolder() {
        if (world_) {
            tb::DisposeGWorld(world_);
        }
    }
    WorldHolder(const WorldHolder&) = delete;
    WorldHolder& operator=(const WorldHolder&) = delete;
    tb::GWorldPtr* Out() { return &world_; }
    // Hands the world on and empties the holder, so its destructor disposes of nothing.
    tb::GWorldPtr Release() { return std::exchange(world_, tb::GWorldPtr{}); }

private:
    tb::GWorldPtr world_{};
};

// Rows of a world made at the picture's size once the header gives it.
struct WorldRows {
    WorldHolder world;
    uint8_t* base = nullptr;
    long rowBytes = 0;

    // Both lambdas capture `this`, so the WorldRows must stay where it is for as long as the rows
    // are used; every caller keeps it on the stack around the decode.
    PictureRows Rows() {
        PictureRows rows;
        rows.start = [this](int width, int height) {
            // The decoders write every row before the world is handed on; a failed decode
            // disposes of it.
            if (tb::NewGWorldUnerased(world.Out(), 32, tb::MakeRect(0, 0, width, height)) !=
                tb::noErr) {
                return false;
            }
            base = tb::GetPixBaseAddr(*world.Out());
            rowBytes = tb::GetPixRowBytes(*world.Out());
            // A null base refuses the picture; the world already made stays in `world` and is
            // disposed with it.
            return base != nullptr;
        };
        // Rows are rowBytes apart, not width*4: with rowBytes 4096, row 2 starts at base+8192.
        rows.row = [this](size_t y) { return base + y * size_t(rowBytes); };
        return rows;
    }
};

// A picture the other decoders gave, copied into a world.
bool WorldFromStillImage(const StillImage& image, tb::GWorldPtr* out) {
    WorldRows target;
    const PictureRows rows = target.Rows();
    if (!rows.start(image.width, image.height)) {
        return false;
    }
    // Source pixels are packed `channels` bytes each, with no row padding.
    const uint8_t* from = image.pixels.get();
    const int step = image.channels;
    for (int y = 0; y < image.height; ++y) {
        uint8_t* to = rows.row(size_t(y));
        for (int x = 0; x < image.width; ++x, from += step, to += 4) {
            // An R,G,B,A pixel (10,20,30,40) becomes A,R,G,B (40,10,20,30); without a fourth
            // channel alpha is 255.
            to[0] = step == 4 ? from[3] : 255;
            to[1] = from[0];
            to[2] = from[1];
            to[3] = from[2];
        }
    }
    *out = target.world.Release();
    return true;
}

} // namespace

// The first match wins; a span shorter than a magic never matches it.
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

// Each side must be at least 1 and within kMaxImageSide, and the area within kMaxImagePixels, so a
// 0-by-100 picture is refused.
bool ImageSizeAllowed(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

// The sizes are set first because Size() reads them; the buffer is rounded up by HugePageHeapSize
// and is at least one byte even for an empty picture.
void StillImage::Allocate(int newWidth, int newHeight, int newChannels) {
    width = newWidth;
    height = newHeight;
    channels = newChannels;
    const size_t held = cf::HugePageHeapSize(std::max<size_t>(Size(), 1));
    pixels.reset(new uint8_t[held]);
    // The decoders write it whole next.
    cf::PrefaultPages(pixels.get(), held);
}

// Without four channels each pixel's bytes are copied into a 4-byte slot prefilled with 255, so
// (1,2,3) becomes (1,2,3,255).
std::vector<uint8_t> StillImage::Rgba() const {
    if (channels == 4) {
        return std::vector<uint8_t>(pixels.get(), pixels.get() + Size());
    }
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 4, 255);
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
        std::memcpy(out.data() + i * 4, pixels.get() + i * size_t(channels), size_t(channels));
    }
    return out;
}

// Every alpha byte sits at offset 3, 7, 11, and so on; the scan stops at the first that is not
// 255. A picture without four channels counts as opaque.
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

// Relies on `opaque` being current. Compacts in place: the write position i*3 never passes the
// read position i*4, so no pixel is overwritten before it is read. The buffer keeps its size.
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

// Decodes into a local so that `out` is untouched on failure. Only PNG and JPEG take the rgb flag;
// GIF, TIFF and BMP become three channels only through DropOpaqueAlpha.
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

FileBytes::FileBytes(std::span<const uint8_t> bytes) : FileBytes(ForOverwrite(bytes.size())) {
    std::copy(bytes.begin(), bytes.end(), bytes_.get());
}

// At least one byte is held, so an empty file still has a buffer, while size_ keeps the real size,
// 0.
FileBytes FileBytes::ForOverwrite(size_t size) {
    FileBytes out;
    const size_t held = cf::HugePageHeapSize(std::max<size_t>(size, 1));
    out.bytes_ = std::make_unique_for_overwrite<uint8_t[]>(held);
    // A large file's bytes take a few large pages rather than a fault for each small one.
    cf::PrefaultPages(out.bytes_.get(), held);
    out.size_ = size;
    return out;
}

// A short read, such as a file that shrank after fstat, fails and leaves `out` as it was.
bool ReadImageFileBytes(const std::string& path, FileBytes* out) {
    off_t size = 0;
    FileDescriptor fd = OpenImageFile(path, &size);
    if (fd.get() < 0) {
        return false;
    }
    FileBytes bytes = FileBytes::ForOverwrite(static_cast<size_t>(size));
    if (files::ReadUpTo(fd.get(), bytes.Writable(), bytes.size()) != int64_t(bytes.size())) {
        return false;
    }
    *out = std::move(bytes);
    return true;
}

// Only PNG and JPEG can be read as opaque rows; any other format returns false.
bool ReadOpaqueFileRows(const std::string& path, const OpaqueRows& rows) {
    ImageFormat format = ImageFormat::Unknown;
    const FileHolder file = OpenImageStream(path, &format);
    if (!file) {
        return false;
    }
    if (format == ImageFormat::Png) {
        return ReadOpaquePngRows(file.get(), rows);
    }
    return format == ImageFormat::Jpeg && ReadJpegRgbRows(file.get(), rows);
}

// Reads the whole file, then decodes it from memory.
bool LoadStillImageFile(const std::string& path, StillImage* out, StillChannels channels) {
    FileBytes bytes;
    return ReadImageFileBytes(path, &bytes) && DecodeStillImage(bytes, out, channels);
}

// PNG and JPEG decode straight into the world's rows; other formats decode to a StillImage and are
// then copied in.
bool DecodeStillImageWorld(std::span<const uint8_t> bytes, tb::GWorldPtr* out) {
    const ImageFormat format = SniffImageFormat(bytes);
    if (format == ImageFormat::Png || format == ImageFormat::Jpeg) {
        WorldRows target;
        const PictureRows rows = target.Rows();
        const bool decoded = format == ImageFormat::Png ? DecodePngArgbRows(bytes, rows)
                                                        : DecodeJpegArgbRows(bytes, rows);
        if (!decoded) {
            return false;
        }
        *out = target.world.Release();
        return true;
    }
    StillImage image;
    return DecodeStillImage(bytes, &image) && WorldFromStillImage(image, out);
}

bool LoadJpegFile(const std::string& path, StillImage* out, bool rgb) {
    ImageFormat format = ImageFormat::Unknown;
    const FileHolder file = OpenImageStream(path, &format);
    return file && format == ImageFormat::Jpeg && ReadJpeg(file.get(), out, rgb);
}

HeldJpegFile::~HeldJpegFile() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

HeldJpegFile::HeldJpegFile(HeldJpegFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), identity_(other.identity_) {}

// Moving the old state into `gone` closes the previous descriptor when the block ends; a self-move
// changes nothing.
HeldJpegFile& HeldJpegFile::operator=(HeldJpegFile&& other) noexcept {
    if (this != &other) {
        HeldJpegFile gone(std::move(*this));
        fd_ = std::exchange(other.fd_, -1);
        identity_ = other.identity_;
    }
    return *this;
}

// `*this` is replaced only after a successful decode; any failure leaves the previously held file
// as it was.
bool HeldJpegFile::Load(const std::string& path, StillImage* out, bool rgb) {
    off_t size = 0;
    FileDescriptor fd = OpenImageFile(path, &size);
    struct stat status {};
    if (fd.get() < 0 || fstat(fd.get(), &status) != 0) {
        return false;
    }
    HeldJpegFile held;
    held.fd_ = fd.Release();
    held.identity_ = FileIdentity::Of(status);
    if (!held.Decode(out, rgb)) {
        return false;
    }
    *this = std::move(held);
    return true;
}

// False as well when fstat on the held descriptor fails.
bool HeldJpegFile::Unchanged() const {
    struct stat status {};
    return fstat(fd_, &status) == 0 && identity_ == FileIdentity::Of(status);
}

// The duplicate shares the held descriptor's file offset but not its lifetime, so closing the
// stream leaves the held descriptor open; the seeks below reset that shared offset.
bool HeldJpegFile::Decode(StillImage* out, bool rgb) const {
    if (fd_ < 0 || !Unchanged()) {
        return false;
    }
    // Read through a copy of the descriptor, from the start; the copy goes with the stream.
    FileDescriptor copy(fcntl(fd_, F_DUPFD_CLOEXEC, 0));
    FileHolder file(copy.get() >= 0 ? fdopen(copy.get(), "rb") : nullptr);
    if (!file) {
        return false;
    }
    (void)copy.Release();
    (void)std::setvbuf(file.get(), nullptr, _IOFBF, 64 * 1024);
    StillImage image;
    uint8_t head[3] = {};
    // The format is sniffed again from the descriptor's own bytes before ReadJpeg, which expects a
    // JPEG.
    const bool decoded = std::fseek(file.get(), 0, SEEK_SET) == 0 &&
                         std::fread(head, 1, sizeof head, file.get()) == sizeof head &&
                         SniffImageFormat(head) == ImageFormat::Jpeg &&
                         std::fseek(file.get(), 0, SEEK_SET) == 0 &&
                         ReadJpeg(file.get(), &image, rgb);
    // Written over while it was read: the rows may be of two pictures.
    if (!decoded || !Unchanged()) {
        return false;
    }
    *out = std::move(image);
    return true;
}

// For formats other than PNG and JPEG the stream serves only to sniff; the file is then opened and
// read whole again by path.
bool LoadStillImageWorld(const std::string& path, tb::GWorldPtr* out) {
    ImageFormat format = ImageFormat::Unknown;
    const FileHolder file = OpenImageStream(path, &format);
    if (!file) {
        return false;
    }
    if (format != ImageFormat::Png && format != ImageFormat::Jpeg) {
        FileBytes bytes;
        return ReadImageFileBytes(path, &bytes) && DecodeStillImageWorld(bytes, out);
    }
    WorldRows target;
    const PictureRows rows = target.Rows();
    const bool decoded = format == ImageFormat::Png ? ReadPngArgbRows(file.get(), rows)
                                                    : ReadJpegArgbRows(file.get(), rows);
    if (!decoded) {
        return false;
    }
    *out = target.world.Release();
    return true;
}

} // namespace zr::media
