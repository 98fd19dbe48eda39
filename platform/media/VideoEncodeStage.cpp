#include "platform/media/VideoEncodeStage.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zr::media {

namespace {

AVPixelFormat EncoderPixelFormat(ExportVideoCodec codec, ExportContainer container) {
    switch (codec) {
    case ExportVideoCodec::H264:
        return AV_PIX_FMT_YUV420P;
    case ExportVideoCodec::Mjpeg:
        return AV_PIX_FMT_YUVJ420P;
    case ExportVideoCodec::Png:
        return AV_PIX_FMT_RGB24;
    case ExportVideoCodec::Raw:
        // What each container's players take as uncompressed 24-bit pictures.
        return container == ExportContainer::Avi ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_RGB24;
    }
    return AV_PIX_FMT_NONE;
}

// The toolkit's quality (0 to 1023) as a JPEG quantizer scale: 1 at best, 31 at least.
int QuantizerScale(int quality) {
    const double lost = 1.0 - std::clamp(quality, 0, kExportQualityMax) / double(kExportQualityMax);
    return int(std::lround(1 + 30 * lost * lost));
}

// The same as an H.264 constant rate factor: 0 at best, 51 at least.
int RateFactor(int quality) {
    const double lost = 1.0 - std::clamp(quality, 0, kExportQualityMax) / double(kExportQualityMax);
    return int(std::lround(51 * std::pow(lost, 0.75)));
}

} // namespace

const AVCodec* FindVideoEncoder(ExportVideoCodec codec) {
    switch (codec) {
    case ExportVideoCodec::H264:
        return avcodec_find_encoder(AV_CODEC_ID_H264);
    case ExportVideoCodec::Mjpeg:
        return avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    case ExportVideoCodec::Png:
        return avcodec_find_encoder(AV_CODEC_ID_PNG);
    case ExportVideoCodec::Raw:
        return avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
    }
    return nullptr;
}

bool VideoEncodeStage::Open(const MovieExportOptions& options, ExportedSeconds exported) {
    const AVCodec* codec = FindVideoEncoder(options.codec);
    CodecPtr encoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!encoder) {
        return false;
    }
    exported_ = std::move(exported);
    quarters_ = source_.Shown().quarters;
    // The picture as it is shown: upright, with square pixels.
    int width = options.width > 0 ? options.width : source_.Shown().width;
    int height = options.height > 0 ? options.height : source_.Shown().height;
    if (options.codec == ExportVideoCodec::H264) {
        // 4:2:0 pictures come in whole pairs of pixels.
        width = std::max(2, width & ~1);
        height = std::max(2, height & ~1);
    }
    rate_ = source_.VideoRate();
    if (options.frameRate > 0) {
        rate_ = av_d2q(options.frameRate, 1001000);
    }
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = EncoderPixelFormat(options.codec, options.container);
    encoder->framerate = rate_;
    encoder->time_base = av_inv_q(rate_);
    encoder->sample_aspect_ratio = AVRational{1, 1};
    encoder->thread_count = 0;
    if (options.keyFrameInterval > 0) {
        encoder->gop_size = options.keyFrameInterval;
    }
    if (options.container == ExportContainer::Avi) {
        // AVI files keep no presentation times, so frames are stored in their own order.
        encoder->max_b_frames = 0;
    }
    AVDictionary* settings = nullptr;
    if (options.codec == ExportVideoCodec::Mjpeg) {
        encoder->flags |= AV_CODEC_FLAG_QSCALE;
        encoder->global_quality = FF_QP2LAMBDA * QuantizerScale(options.quality);
    } else if (options.codec == ExportVideoCodec::H264) {
        av_dict_set_int(&settings, "crf", RateFactor(options.quality), 0);
    }
    if (muxer_.GlobalHeader()) {
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    const int opened = avcodec_open2(encoder.get(), codec, &settings);
    av_dict_free(&settings);
    if (opened < 0) {
        return false;
    }
    encoder_ = std::move(encoder);
    out_ = muxer_.AddStream(encoder_.get());
    return out_ != nullptr;
}

ExportStatus VideoEncodeStage::Take(const AVFrame* frame) {
    const double time = source_.FrameTime(frame);
    if (pending_) {
        if (const ExportStatus status = SendPending(OutputIndex(time));
            status != ExportStatus::Done) {
            return status;
        }
    }
    lastTime_ = std::max(time, lastTime_);
    lastSpan_ = source_.FrameSpan(frame);
    pending_ = converter_.Convert(frame, encoder_.get(), quarters_);
    return pending_ ? ExportStatus::Done : ExportStatus::EncodeFailed;
}

ExportStatus VideoEncodeStage::Finish() {
    if (pending_) {
        // Nothing is filled past the pictures read, whatever length the file states: the last
        // one lasts as long as it says (a long last frame of a variable-rate movie), else a
        // frame; the slot it starts in is its own, though its span ends short of the slot's
        // middle.
        if (const ExportStatus status = SendPending(PendingEnd()); status != ExportStatus::Done) {
            return status;
        }
    }
    return muxer_.Encode(encoder_.get(), out_, nullptr);
}

int64_t VideoEncodeStage::PendingEnd() const {
    const auto starts = int64_t(std::floor(SlotPosition(lastTime_) + 1e-6));
    return std::max(OutputIndex(lastTime_ + lastSpan_), starts + 1);
}

ExportStatus VideoEncodeStage::SendPending(int64_t until) {
    // The picture fills the slots its span covers, its own at least; those after it up to the
    // next picture are left empty, as the source left them (a frame a writer skipped), so the
    // export holds the pictures the source does.
    const int64_t covered = PendingEnd();
    for (; nextIndex_ < until; ++nextIndex_) {
        if (nextIndex_ >= covered) {
            nextIndex_ = until;
            break;
        }
        FramePtr copy(av_frame_alloc());
        if (!copy || av_frame_ref(copy.get(), pending_.get()) < 0) {
            return ExportStatus::EncodeFailed;
        }
        copy->pts = nextIndex_;
        copy->pict_type = AV_PICTURE_TYPE_NONE;
        // A fixed-quantizer encoder takes its scale from each frame.
        copy->quality = encoder_->global_quality;
        if (const ExportStatus status = muxer_.Encode(encoder_.get(), out_, copy.get());
            status != ExportStatus::Done) {
            return status;
        }
        if (!exported_((nextIndex_ + 1) / av_q2d(rate_))) {
            return ExportStatus::Cancelled;
        }
    }
    return ExportStatus::Done;
}

// The output frame showing at the time; a time past the movie's length (when it has one)
// counts as its end, so damaged times cannot make endless output.
int64_t VideoEncodeStage::OutputIndex(double seconds) const {
    return std::llround(SlotPosition(seconds));
}

double VideoEncodeStage::SlotPosition(double seconds) const {
    const double duration = source_.Duration();
    const double end = duration > 0 ? duration + 1 / av_q2d(source_.VideoRate()) : kMaxSeconds;
    return std::clamp(seconds, 0.0, std::min(end, kMaxSeconds)) * av_q2d(rate_);
}

} // namespace zr::media
