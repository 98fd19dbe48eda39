#include "platform/media/FileIdentity.h"

#include "platform/media/AvDemuxer.h"

namespace zr::media {

bool HeldFileChanged(const AVFormatContext* context) {
    const AVIOContext* io = context->pb;
    if (!io || io->read_packet != FileReader::Read) {
        return false; // bytes in memory, which nobody writes over
    }
    const auto* reader = static_cast<const FileReader*>(io->opaque);
    return reader->file && reader->file->Changed();
}

} // namespace zr::media
