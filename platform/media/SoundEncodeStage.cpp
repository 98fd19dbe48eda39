#include "platform/media/SoundEncodeStage.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <utility>

namespace zr::media {

namespace {

AVCodecID SoundCodec(ExportContainer container, int bits) {
    if (container == ExportContainer::Avi) {
        return bits == 8 ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S16LE;
    }
    return bits == 8 ? AV_CODEC_ID_PCM_S8 : AV_CODEC_ID_PCM_S16BE;
}

} // namespace

bool SoundEncodeStage::Open(const MovieExportOptions& options, ExportedSeconds exported) {
    const AVCodec* codec = avcodec_find_encoder(SoundCodec(options.container, options.soundBits));
    const AVCodecContext* in = source_.Sound().decoder.get();
    CodecPtr encoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!encoder || in->sample_rate <= 0 || in->ch_layout.nb_channels <= 0) {
        return false;
    }
    exported_ = std::move(exported);
    const int rate = options.soundRate > 0
                         ? options.soundRate
                         : std::clamp(in->sample_rate, kExportMinSoundRate, kExportMaxSoundRate);
    const int channels =
        options.soundChannels > 0 ? options.soundChannels : std::min(in->ch_layout.nb_channels, 2);
    encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    encoder->sample_rate = rate;
    av_channel_layout_default(&encoder->ch_layout, channels);
    encoder->time_base = AVRational{1, rate};
    if (muxer_.GlobalHeader()) {
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0) {
        return false;
    }
    encoder_ = std::move(encoder);
    out_ = muxer_.AddStream(encoder_.get());
    return out_ != nullptr;
}

// A resampler from the frame's format, rate and channels to the encoder's, made again when
// the decoded sound changes them.
bool SoundEncodeStage::EnsureResampler(const AVFrame* frame) {
    const int channels = frame->ch_layout.nb_channels;
    if (resampler_ && frame->format == soundIn_.format && frame->sample_rate == soundIn_.rate &&
        channels == soundIn_.channels) {
        return true;
    }
    resampler_.reset();
    // Not const: the library takes the output layout without it.
    AVCodecContext* encoder = encoder_.get();
    if (frame->sample_rate <= 0 || channels <= 0) {
        return false;
    }
    // A layout of unknown order (PCM in AVI files) is taken as the usual one of its count.
    AVChannelLayout inLayout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&inLayout, channels);
    } else if (av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0) {
        return false;
    }
    SwrContext* raw = nullptr;
    const int made = swr_alloc_set_opts2(
        &raw, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate, &inLayout,
        AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (made < 0) {
        return false; // the context is freed on failure
    }
    resampler_.reset(raw);
    // Mono made stereo carries the same samples in both channels, not each at -3 dB.
    static const double kMonoToStereo[] = {1.0, 1.0};
    if (channels == 1 && encoder->ch_layout.nb_channels == 2 &&
        swr_set_matrix(raw, kMonoToStereo, 1) < 0) {
        resampler_.reset();
        return false;
    }
    if (swr_init(raw) < 0) {
        resampler_.reset();
        return false;
    }
    soundIn_ = {frame->format, frame->sample_rate, channels};
    return true;
}

// Sound frames, at the encoder's rate, the sound stream lasts: decoders give the padding of
// the last compressed frame too (AAC), which is no part of the sound. Where the file states
// no length every decoded sample is kept.
int64_t SoundEncodeStage::SoundLimit() const {
    const ExportSource::Stream& sound = source_.Sound();
    if (sound.length <= 0 || !sound.lengthStated) {
        return INT64_MAX;
    }
    return std::llround(sound.length * encoder_->sample_rate);
}

ExportStatus SoundEncodeStage::Take(const AVFrame* frame) {
    decoded_ = decoded_ || frame;
    const AVCodecContext* encoder = encoder_.get();
    if (frame ? !EnsureResampler(frame) : !resampler_) {
        return frame ? ExportStatus::EncodeFailed : ExportStatus::Done;
    }
    const int inCount = frame ? frame->nb_samples : 0;
    const int room = swr_get_out_samples(resampler_.get(), inCount);
    if (room < 0) {
        return ExportStatus::EncodeFailed;
    }
    if (room == 0) {
        return ExportStatus::Done;
    }
    FramePtr out(av_frame_alloc());
    if (!out) {
        return ExportStatus::EncodeFailed;
    }
    out->format = encoder->sample_fmt;
    out->sample_rate = encoder->sample_rate;
    out->nb_samples = room;
    if (av_channel_layout_copy(&out->ch_layout, &encoder->ch_layout) < 0 ||
        av_frame_get_buffer(out.get(), 0) < 0) {
        return ExportStatus::EncodeFailed;
    }
    const int made =
        swr_convert(resampler_.get(), out->extended_data, room,
                    frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inCount);
    if (made < 0) {
        return ExportStatus::EncodeFailed;
    }
    const int kept = int(std::min<int64_t>(made, SoundLimit() - samples_));
    if (kept <= 0) {
        return ExportStatus::Done;
    }
    out->nb_samples = kept;
    out->pts = samples_;
    samples_ += kept;
    if (const ExportStatus status = muxer_.Encode(encoder_.get(), out_, out.get());
        status != ExportStatus::Done) {
        return status;
    }
    const double done = double(samples_) / encoder->sample_rate;
    return !exported_ || exported_(done) ? ExportStatus::Done : ExportStatus::Cancelled;
}

ExportStatus SoundEncodeStage::Finish() {
    if (const ExportStatus status = Take(nullptr); status != ExportStatus::Done) {
        return status;
    }
    return muxer_.Encode(encoder_.get(), out_, nullptr);
}

} // namespace zr::media
