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
    slotted_ = options.container == ExportContainer::Avi || options.frameRate > 0;
    AVRational rate =
        options.container == ExportContainer::Avi ? source_.SlotRate() : source_.VideoRate();
    if (options.frameRate > 0) {
        rate = av_d2q(options.frameRate, 1001000);
    }
    base_ = slotted_ ? av_inv_q(rate) : AVRational{1, kStampRate};
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = EncoderPixelFormat(options.codec, options.container);
    encoder->framerate = rate;
    encoder->time_base = base_;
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
    if (!source_.Shows(frame)) {
        return ExportStatus::Done; // passed over as the readers pass it over
    }
    const double time = source_.FrameTime(frame);
    if (time > source_.PicturesEnd()) {
        return ExportStatus::Done; // a damaged stamp: the picture is passed over
    }
    end_ = std::max(end_, time + source_.FrameSpan(frame));
    int64_t at = Place(time);
    if (pending_ && at <= pendingAt_) {
        if (slotted_) {
            return ExportStatus::Done; // the slot's first picture stays
        }
        at = pendingAt_ + 1; // within rounding of the one before
    }
    if (pending_) {
        if (const ExportStatus status = SendPending(at); status != ExportStatus::Done) {
            return status;
        }
    }
    pending_ = converter_.Convert(frame, encoder_.get(), quarters_);
    pendingAt_ = at;
    took_ = took_ || pending_;
    return pending_ ? ExportStatus::Done : ExportStatus::EncodeFailed;
}

ExportStatus VideoEncodeStage::Finish() {
    // Nothing is filled past the pictures read, whatever length the file states: the last one
    // lasts as long as it says (a long last frame of a variable-rate movie), else as long as the
    // one before it.
    if (pending_) {
        if (const ExportStatus status = SendPending(std::max(Place(end_), pendingAt_ + 1));
            status != ExportStatus::Done) {
            return status;
        }
    }
    return muxer_.Encode(encoder_.get(), out_, nullptr, &lengths_, exported_);
}

ExportStatus VideoEncodeStage::SendPending(int64_t until) {
    FramePtr picture = std::move(pending_);
    picture->pts = pendingAt_;
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    // A fixed-quantizer encoder takes its scale from each frame.
    picture->quality = encoder_->global_quality;
    lengths_[pendingAt_] = until - pendingAt_;
    return muxer_.Encode(encoder_.get(), out_, picture.get(), &lengths_, exported_);
}

int64_t VideoEncodeStage::Place(double seconds) const {
    const double position = std::clamp(seconds, 0.0, source_.PicturesEnd()) / av_q2d(base_);
    // A time a hair past a slot's middle (a stamp's rounding) still takes the slot before.
    constexpr double kTie = 1e-6;
    return slotted_ ? int64_t(std::floor(position + 0.5 - kTie)) : std::llround(position);
}

} // namespace zr::media
