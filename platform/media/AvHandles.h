#pragma once

// Holders of the FFmpeg handles the movie engine makes, and the I/O context a container reads or
// writes through in place of a file the libraries would open themselves. Names FFmpeg types: for
// the engine's own sources only.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <memory>

namespace zr::media {

struct FormatClose {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
// A context made for writing, which was never opened as input.
struct FormatFree {
    void operator()(AVFormatContext* c) const { avformat_free_context(c); }
};
struct CodecClose {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct AvioFree {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

// Gives `context` a buffer of `size` bytes over `opaque` and the callbacks, held in `io`, in
// place of a file the libraries would open themselves; it writes when `write` is set. False when
// they cannot be made.
bool UseCustomIo(AVFormatContext* context, std::unique_ptr<AVIOContext, AvioFree>& io, int size,
                 void* opaque, int (*read)(void*, uint8_t*, int),
                 int (*write)(void*, uint8_t*, int), int64_t (*seek)(void*, int64_t, int));

struct ParametersFree {
    void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};

struct AvBufferFree {
    void operator()(uint8_t* p) const { av_free(p); }
};

using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecClose>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;

} // namespace zr::media
