/*
 * Decodes GIF pictures through libgif loaded at run time: the first image of a GIF in memory
 * becomes a 4-channel StillImage, and finding a second image descriptor marks the GIF as animated.
 * Both answers come from WalkImages, which opens the bytes with a memory reader, reads extensions
 * to carry the transparent index forward and hands each image descriptor to a callback that either
 * decides or, by returning empty, lets the walk go on. Every library call goes through Lib(),
 * whose table is loaded once; if loading fails, WalkImages answers false.
 */
#include "platform/media/StillImage.h"
#include "platform/system/LateLibrary.h"

#include <cstring>
#include <gif_lib.h>
#include <memory>
#include <optional>

namespace zr::media {

namespace {

// The library's stable ABI name.
constexpr const char* kGifLibrary = "libgif.so.7";

// The single list of library functions used here, expanded into the table's members and into
// ResolveFrom.
#define ZR_GIF_FUNCTIONS(F)                                                                        \
    F(DGifOpen)                                                                                    \
    F(DGifCloseFile)                                                                               \
    F(DGifGetRecordType)                                                                           \
    F(DGifGetExtension)                                                                            \
    F(DGifGetExtensionNext)                                                                        \
    F(DGifExtensionToGCB)                                                                          \
    F(DGifGetImageDesc)                                                                            \
    F(DGifGetLine)                                                                                 \
    F(DGifGetCode)                                                                                 \
    F(DGifGetCodeNext)

struct Gif {
    // WalkImages tests this before calling any function in the table.
    bool ok = false;
    ZR_GIF_FUNCTIONS(ZR_LATE_FUNCTION)
    void ResolveFrom(platform::LateLibrary& library) { ZR_GIF_FUNCTIONS(ZR_LATE_RESOLVE) }
};

// A function-local static: loaded on the first call only, with its initialisation serialised by
// the language.
const Gif& Lib() {
    static const Gif gif = platform::LoadLateTable<Gif>(kGifLibrary, "GIF pictures");
    return gif;
}

// The bytes libgif reads and how far it has read; DGifOpen stores a pointer to it as the file's
// UserData.
struct GifSource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* target, int length) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    // Clamps the request to what is left and treats a negative length as 0: with size 10, position
    // 8 and length 5, it copies 2 bytes and returns 2.
    size_t count = std::min(size_t(std::max(length, 0)), source->size - source->position);
    std::memcpy(target, source->data + source->position, count);
    source->position += count;
    return int(count);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        // The close error code is ignored; there is nothing to do with it at teardown.
        int error = 0;
        Lib().DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// Skips an extension, keeping the transparent index of a graphic control block.
bool ReadExtension(GifFileType* gif, int* transparent) {
    int code = 0;
    GifByteType* block = nullptr;
    if (Lib().DGifGetExtension(gif, &code, &block) != GIF_OK) {
        return false;
    }
    // block[0] is the length of the sub-block that follows, and a graphic control block needs 4
    // bytes.
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock control{};
        if (Lib().DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
            *transparent = control.TransparentColor;
        }
    }
    // The remaining sub-blocks must be read through so that the next record type starts in the
    // right place; the library sets block to null after the last one.
    while (block) {
        if (Lib().DGifGetExtensionNext(gif, &block) != GIF_OK) {
            return false;
        }
    }
    return true;
}

// Rows of an interlaced frame arrive in four passes.
std::vector<int> RowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) {
            order.push_back(y);
        }
        return order;
    }
    // For a height of 10 the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = starts[pass]; y < height; y += steps[pass]) {
            order.push_back(y);
        }
    }
    return order;
}

bool ReadFirstFrame(GifFileType* gif, int transparent, StillImage* out) {
    if (Lib().DGifGetImageDesc(gif) != GIF_OK) {
        return false;
    }
    const GifImageDesc& frame = gif->Image;
    // A frame's local colour map takes precedence over the global one; a frame with neither is
    // refused.
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours || !ImageSizeAllowed(frame.Width, frame.Height) || frame.Left < 0 ||
        frame.Top < 0) {
        return false;
    }
    // The logical screen size sets the canvas; when it is zero the canvas is just large enough to
    // hold the frame at its offset.
    int width = gif->SWidth > 0 ? gif->SWidth : frame.Left + frame.Width;
    int height = gif->SHeight > 0 ? gif->SHeight : frame.Top + frame.Height;
    if (!ImageSizeAllowed(width, height)) {
        return false;
    }
    std::vector<GifPixelType> line(size_t(frame.Width));
    out->Allocate(width, height, 4);
    uint8_t* canvas = out->pixels.get();
    std::memset(canvas, 0, out->Size()); // transparent where the frame does not reach
    for (int y : RowOrder(frame.Height, frame.Interlace)) {
        if (Lib().DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) {
            return false;
        }
        int row = frame.Top + y;
        // Rows past the canvas are still read, so the decoder keeps its place among the rows.
        if (row >= height) {
            continue;
        }
        for (int x = 0; x < frame.Width && frame.Left + x < width; ++x) {
            int index = line[size_t(x)];
            if (index == transparent) {
                continue;
            }
            // The offset is computed in size_t, so large canvases do not overflow int.
            uint8_t* pixel = canvas + (size_t(row) * width + frame.Left + x) * 4;
            // An index past the map's colours leaves the pixel black but still makes it opaque.
            if (index < colours->ColorCount) {
                pixel[0] = colours->Colors[index].Red;
                pixel[1] = colours->Colors[index].Green;
                pixel[2] = colours->Colors[index].Blue;
            }
            pixel[3] = 255;
        }
    }
    return true;
}

// Steps over the compressed rows of the image whose descriptor was read last.
bool SkipImageData(GifFileType* gif) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (Lib().DGifGetCode(gif, &codeSize, &block) != GIF_OK) {
        return false;
    }
    while (block) {
        if (Lib().DGifGetCodeNext(gif, &block) != GIF_OK) {
            return false;
        }
    }
    return true;
}

// Walks the records of a GIF in memory: extensions are read (keeping the transparent colour) and
// each image descriptor goes to `image`, whose answer ends the walk unless it is empty. The
// trailer, damage or anything but a GIF answers false.
template <class OnImage> bool WalkImages(std::span<const uint8_t> bytes, OnImage image) {
    if (SniffImageFormat(bytes) != ImageFormat::Gif || !Lib().ok) {
        return false;
    }
    GifSource source{bytes.data(), bytes.size(), 0};
    int error = 0;
    GifHandle gif(Lib().DGifOpen(&source, ReadFromMemory, &error));
    if (!gif) {
        return false;
    }
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (Lib().DGifGetRecordType(gif.get(), &type) != GIF_OK) {
            return false;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            if (!ReadExtension(gif.get(), &transparent)) {
                return false;
            }
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            // An engaged optional ends the walk with its value; an empty one moves on to the next
            // record.
            if (const std::optional<bool> answer = image(gif.get(), transparent)) {
                return *answer;
            }
        } else {
            // The trailer or any other record ends the walk with false: a single-image GIF is not
            // animated, and a GIF with no image decodes nothing.
            return false;
        }
    }
}

} // namespace

bool GifIsAnimated(std::span<const uint8_t> bytes) {
    int images = 0;
    return WalkImages(bytes, [&](GifFileType* gif, int) -> std::optional<bool> {
        // The second descriptor settles the answer without its image being read.
        if (++images == 2) {
            return true;
        }
        // The first image's compressed data has to be skipped before the next record can be
        // reached.
        if (Lib().DGifGetImageDesc(gif) != GIF_OK || !SkipImageData(gif)) {
            return false;
        }
        return std::nullopt;
    });
}

bool DecodeGif(std::span<const uint8_t> bytes, StillImage* out) {
    return WalkImages(bytes, [&](GifFileType* gif, int transparent) -> std::optional<bool> {
        // Decoding stops after the first image; any later frames are never read.
        if (!ReadFirstFrame(gif, transparent, out)) {
            return false;
        }
        UpdateOpacity(out);
        return true;
    });
}

} // namespace zr::media
