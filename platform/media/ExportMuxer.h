#pragma once

// The output of an export: the muxer of the chosen container writing through the file layer's
// atomic writer, so the file appears under its name only once it is committed. Inside the movie
// engine only.

#include "platform/files/FileManager.h"
#include "platform/media/AvHandles.h"
#include "platform/media/MovieExport.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace zr::media {

// How long each picture sent to an encoder lasts, by its time stamp, in the encoder's time base.
using PictureLengths = std::map<int64_t, int64_t>;

class ExportMuxer {
public:
    ~ExportMuxer();

    [[nodiscard]] bool Open(const std::string& path, ExportContainer container, bool replace);
    AVFormatContext* Format() const { return format_.get(); }
    // Whether encoders write their headers once for the file rather than in their packets.
    bool GlobalHeader() const { return format_->oformat->flags & AVFMT_GLOBALHEADER; }
    // A stream for what `encoder` makes, in its time base; null when it cannot be added.
    [[nodiscard]] AVStream* AddStream(const AVCodecContext* encoder);
    // Sends a frame (null: the end) to `encoder` and writes every packet it gives into `out`.
    // A packet whose time stamp `lengths` holds lasts that long (the entry is then dropped):
    // these encoders leave a picture's length unset, and the last one's is the movie's end.
    [[nodiscard]] ExportStatus Encode(AVCodecContext* encoder, const AVStream* out,
                                      const AVFrame* frame, PictureLengths* lengths = nullptr);
    // Writes the container's header once every stream is added.
    [[nodiscard]] bool Begin();
    // Writes the container's end, flushes what the muxer holds and puts the file in place.
    [[nodiscard]] bool Commit();

private:
    [[nodiscard]] bool Lead(const AVStream* out, int64_t dts);
    static int WritePacket(void* opaque, uint8_t* bytes, int size);
    static int64_t SeekTo(void* opaque, int64_t offset, int whence);

    bool avi_ = false;
    bool videoLed_ = false; // the video stream's first packet is written
    ZR_FSAtomicWriter writer_;
    int64_t position_ = 0;
    int64_t size_ = 0;
    std::unique_ptr<AVIOContext, AvioFree> io_;
    std::unique_ptr<AVFormatContext, FormatFree> format_; // freed before its I/O
};

} // namespace zr::media
