// The I/O context a container reads or writes through in place of a file.

#include "platform/media/AvHandles.h"

namespace zr::media {

bool UseCustomIo(AVFormatContext* context, std::unique_ptr<AVIOContext, AvioFree>& io, int size,
                 void* opaque, int (*read)(void*, uint8_t*, int),
                 int (*write)(void*, uint8_t*, int), int64_t (*seek)(void*, int64_t, int)) {
    auto* buffer = static_cast<uint8_t*>(av_malloc(size_t(size)));
    AVIOContext* made =
        buffer ? avio_alloc_context(buffer, size, write ? 1 : 0, opaque, read, write, seek)
               : nullptr;
    if (!made) {
        av_free(buffer);
        return false;
    }
    io.reset(made);
    context->pb = made;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    return true;
}

} // namespace zr::media
