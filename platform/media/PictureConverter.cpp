#include "platform/media/PictureConverter.h"

#include "platform/media/FrameConversion.h"
#include "platform/media/StillImage.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <utility>

namespace zr::media {

namespace {

// Converted pictures: rows aligned for the codecs' vector code, and room after the last row,
// which the converter may write past.
constexpr int kRowAlign = 64;
constexpr size_t kPictureSlack = 256;

// Copies the picture into `to` (made in the same pixel format, turned size) turned clockwise by
// `quarters`, plane by plane. A quarter turn needs chroma halved alike both ways.
[[nodiscard]] bool TurnFrame(const AVFrame* from, AVFrame* to, int quarters) {
    const auto format = AVPixelFormat(from->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (!desc || (quarters % 2 && desc->log2_chroma_w != desc->log2_chroma_h)) {
        return false;
    }
    const int planes = av_pix_fmt_count_planes(format);
    for (int p = 0; p < planes; ++p) {
        const bool chroma = (p == 1 || p == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
        const int width = chroma ? AV_CEIL_RSHIFT(from->width, desc->log2_chroma_w) : from->width;
        const int height =
            chroma ? AV_CEIL_RSHIFT(from->height, desc->log2_chroma_h) : from->height;
        const int lineSize = av_image_get_linesize(format, from->width, p);
        if (width <= 0 || height <= 0 || lineSize <= 0 || lineSize % width) {
            return false;
        }
        TurnPixels(from->data[p], from->linesize[p], width, height, lineSize / width, quarters,
                   to->data[p], to->linesize[p]);
    }
    return true;
}

} // namespace

// A picture of the encoder's pixel format, `width` × `height`, or null. The encoder's size
// and the size a quarter-turned picture has before it turns each have a pool of their own.
FramePtr PictureConverter::NewPicture(const AVCodecContext* encoder, int width, int height) {
    FramePtr out(av_frame_alloc());
    if (!out) {
        return nullptr;
    }
    out->format = encoder->pix_fmt;
    out->width = width;
    out->height = height;
    const bool encoderSize = width == encoder->width && height == encoder->height;
    return TakePooledBuffer(encoderSize ? picturePool_ : preTurnPool_, out.get()) ? std::move(out)
                                                                                  : nullptr;
}

// The pictures' buffers come back to a pool once encoded: a fresh one for each picture is
// memory the converter faults in and misses in the cache every time.
bool PictureConverter::TakePooledBuffer(PicturePool& pool, AVFrame* out) {
    const auto format = AVPixelFormat(out->format);
    const int size = av_image_get_buffer_size(format, out->width, out->height, kRowAlign);
    if (size < 0) {
        return false;
    }
    if (!pool.buffers || pool.size != size) {
        // Buffers still out keep the old pool until they come back.
        pool.buffers.reset(av_buffer_pool_init(size_t(size) + kPictureSlack, nullptr));
        pool.size = size;
    }
    out->buf[0] = pool.buffers ? av_buffer_pool_get(pool.buffers.get()) : nullptr;
    out->extended_data = out->data;
    return out->buf[0] && av_image_fill_arrays(out->data, out->linesize, out->buf[0]->data, format,
                                               out->width, out->height, kRowAlign) >= 0;
}

FramePtr PictureConverter::Convert(const AVFrame* frame, const AVCodecContext* encoder,
                                   int quarters) {
    const int width = quarters % 2 ? encoder->height : encoder->width;
    const int height = quarters % 2 ? encoder->width : encoder->height;
    if (quarters == 0 && frame->format == encoder->pix_fmt && frame->width == width &&
        frame->height == height) {
        FramePtr out(av_frame_alloc());
        return out && av_frame_ref(out.get(), frame) == 0 ? std::move(out) : nullptr;
    }
    if (!EnsureScaler(frame, width, height, encoder->pix_fmt)) {
        return nullptr;
    }
    FramePtr made = NewPicture(encoder, width, height);
    if (!made || !Scale(frame, made.get())) {
        return nullptr;
    }
    if (quarters == 0) {
        return made;
    }
    FramePtr turned = NewPicture(encoder, encoder->width, encoder->height);
    return turned && TurnFrame(made.get(), turned.get(), quarters) ? std::move(turned) : nullptr;
}

// The scalers from the frame's size and format to `width` × `height` of the encoder's
// format, kept while they stay: each pass scales by at most the factor the library handles
// (ScalableSide), so an extreme change of size takes several. One thread: the library's own
// choice of a count leaks a context on a machine of one processor. Sizes and formats the
// library cannot take are refused before anything is made for them.
bool PictureConverter::EnsureScaler(const AVFrame* frame, int width, int height, AVPixelFormat to) {
    if (!scalers_.empty() && frame->width == scalerIn_.width && frame->height == scalerIn_.height &&
        frame->format == scalerIn_.format) {
        return true;
    }
    scalers_.clear();
    if (!ImageSizeAllowed(frame->width, frame->height) || !ImageSizeAllowed(width, height) ||
        frame->format < 0 || !sws_isSupportedInput(AVPixelFormat(frame->format)) ||
        !sws_isSupportedOutput(to)) {
        return false;
    }
    int fromWidth = frame->width;
    int fromHeight = frame->height;
    auto from = AVPixelFormat(frame->format);
    do {
        const int passWidth = ScalableSide(fromWidth, width);
        const int passHeight = ScalableSide(fromHeight, height);
        auto made = MakeScaler(fromWidth, fromHeight, from, passWidth, passHeight, to);
        if (!made) {
            scalers_.clear();
            return false;
        }
        scalers_.push_back(std::move(made));
        fromWidth = passWidth;
        fromHeight = passHeight;
        from = to;
    } while (fromWidth != width || fromHeight != height);
    scalerIn_ = {frame->width, frame->height, frame->format};
    return true;
}

std::unique_ptr<SwsContext, SwsFree> PictureConverter::MakeScaler(int fromWidth, int fromHeight,
                                                                  AVPixelFormat from, int width,
                                                                  int height, AVPixelFormat to) {
    std::unique_ptr<SwsContext, SwsFree> made(sws_alloc_context());
    SwsContext* s = made.get();
    if (!s || av_opt_set_int(s, "srcw", fromWidth, 0) < 0 ||
        av_opt_set_int(s, "srch", fromHeight, 0) < 0 ||
        av_opt_set_int(s, "src_format", from, 0) < 0 || av_opt_set_int(s, "dstw", width, 0) < 0 ||
        av_opt_set_int(s, "dsth", height, 0) < 0 || av_opt_set_int(s, "dst_format", to, 0) < 0 ||
        av_opt_set_int(s, "sws_flags", SWS_BICUBIC, 0) < 0 ||
        av_opt_set_int(s, "threads", 1, 0) < 0 || sws_init_context(s, nullptr, nullptr) < 0) {
        return nullptr;
    }
    return made;
}

// The frame through every pass of the scalers into `out`.
bool PictureConverter::Scale(const AVFrame* frame, AVFrame* out) const {
    FramePtr between;
    const AVFrame* from = frame;
    for (size_t pass = 0; pass + 1 < scalers_.size(); ++pass) {
        FramePtr next(av_frame_alloc());
        if (!next || sws_scale_frame(scalers_[pass].get(), next.get(), from) < 0) {
            return false;
        }
        between = std::move(next);
        from = between.get();
    }
    return sws_scale_frame(scalers_.back().get(), out, from) >= 0;
}

} // namespace zr::media
