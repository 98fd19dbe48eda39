#pragma once

// The pictures an export encodes: each decoded picture in the encoder's size and pixel format,
// turned upright, into buffers that come back to a pool once encoded. Inside the movie engine
// only.

#include "platform/media/AvHandles.h"

#include <memory>
#include <vector>

namespace zr::media {

class PictureConverter {
public:
    // The decoded picture in the size and pixel format of `encoder`, turned clockwise by
    // `quarters`: the scaler makes it at the size it has before it turns. Null when it cannot.
    FramePtr Convert(const AVFrame* frame, const AVCodecContext* encoder, int quarters);

private:
    struct BufferPoolFree {
        void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
    };
    // Buffers of one size, made again when the size asked for changes.
    struct PicturePool {
        int size = 0;
        std::unique_ptr<AVBufferPool, BufferPoolFree> buffers;
    };

    FramePtr NewPicture(const AVCodecContext* encoder, int width, int height);
    [[nodiscard]] static bool TakePooledBuffer(PicturePool& pool, AVFrame* out);
    [[nodiscard]] bool EnsureScaler(const AVFrame* frame, int width, int height, AVPixelFormat to);
    static std::unique_ptr<SwsContext, SwsFree> MakeScaler(int fromWidth, int fromHeight,
                                                           AVPixelFormat from, int width,
                                                           int height, AVPixelFormat to);
    [[nodiscard]] bool Scale(const AVFrame* frame, AVFrame* out) const;

    std::vector<std::unique_ptr<SwsContext, SwsFree>> scalers_; // one pass each, in turn
    PicturePool picturePool_;                                   // the encoder's size
    PicturePool preTurnPool_; // a quarter-turned picture's size before it turns
    struct {
        int width = 0;
        int height = 0;
        int format = -1;
    } scalerIn_;
};

} // namespace zr::media
