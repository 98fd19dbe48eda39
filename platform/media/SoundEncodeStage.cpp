/*
 * Turns the export source's decoded sound into PCM frames for the muxer; Open must run first. Open
 * picks the codec, rate and channel count and sets up the converter and gap tracking. Each decoded
 * frame then goes through Take, which encodes the silence of any gap and then converts the frames
 * the gaps hand on, slice by slice, into encoder frames. samples_ counts the sample frames encoded
 * so far: it stamps each frame and, checked against SoundLimit, cuts off decoder padding beyond
 * the stream's stated length. Finish sends the end down the same path and then drains the encoder.
 */
#include "platform/media/SoundEncodeStage.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace zr::media {

namespace {

// AVI gets unsigned 8-bit or little-endian 16-bit PCM, and any other container gets signed 8-bit
// or big-endian 16-bit. Any width other than 8 is taken as 16.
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
    // A rate or channel count the options leave at zero follows the source. The rate is clamped to
    // the export's range and the channels are capped at two, so 6-channel sound is mixed down by
    // the converter.
    const int rate = options.soundRate > 0
                         ? options.soundRate
                         : std::clamp(in->sample_rate, kExportMinSoundRate, kExportMaxSoundRate);
    const int channels =
        options.soundChannels > 0 ? options.soundChannels : std::min(in->ch_layout.nb_channels, 2);
    // The converter is made for this same format, so its output is copied into the encoder's
    // frames unchanged.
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
    converter_.emplace(SoundConverter::Target{rate, channels, encoder_->sample_fmt});
    // Gaps are measured in the decoder's packet time base, up to the source's duration capped at
    // kMaxSeconds.
    gaps_.Start(in->pkt_timebase, source_.Sound().counted,
                std::llround(std::min(source_.Duration(), kMaxSeconds) * 1e6));
    out_ = muxer_.AddStream(encoder_.get());
    return out_ != nullptr;
}

// Sound frames, at the encoder's rate, the sound stream lasts: decoders give the padding of
// the last compressed frame too (AAC), which is no part of the sound. Where the file states
// no length every decoded sample is kept.
int64_t SoundEncodeStage::SoundLimit() const {
    const ExportSource::Stream& sound = source_.Sound();
    if (sound.length <= 0 || !sound.lengthStated) {
        return INT64_MAX;
    }
    // For example, a stated length of 2.5 s at 44100 Hz keeps 110250 sample frames.
    return std::llround(sound.length * encoder_->sample_rate);
}

ExportStatus SoundEncodeStage::Take(const AVFrame* frame) {
    decoded_ = decoded_ || frame;
    // Past the length the stream states nothing more is kept, so nothing more is converted.
    if (samples_ >= SoundLimit()) {
        return ExportStatus::Done;
    }
    // A null frame ends the gap tracking, which may still release silence and frames it held; the
    // converter is flushed only after those.
    if (!frame) {
        gaps_.End();
    } else if (!gaps_.Place(frame, encoder_->sample_rate)) {
        return ExportStatus::EncodeFailed;
    }
    // Silence due before the next frame is encoded first, so the sound keeps its place in time;
    // this also stops at the limit.
    while (gaps_.Due() > 0 && samples_ < SoundLimit()) {
        if (const ExportStatus status = EncodeSilence(gaps_.Take()); status != ExportStatus::Done) {
            return status;
        }
    }
    while (const AVFrame* next = gaps_.Next()) {
        if (const ExportStatus status = Convert(next); status != ExportStatus::Done) {
            return status;
        }
    }
    // Only at the end is the converter told the stream is over, which makes it give out what it
    // still holds.
    return frame ? ExportStatus::Done : Convert(nullptr);
}

ExportStatus SoundEncodeStage::Convert(const AVFrame* frame) {
    if (!converter_->Put(frame)) {
        return ExportStatus::EncodeFailed;
    }
    // Each Take gives at most one slice, and an empty slice means all that was put is out.
    while (samples_ < SoundLimit()) {
        converted_.clear();
        if (!converter_->Take(&converted_)) {
            return ExportStatus::EncodeFailed;
        }
        if (converted_.empty()) {
            return ExportStatus::Done;
        }
        if (const ExportStatus status = EncodeConverted(); status != ExportStatus::Done) {
            return status;
        }
    }
    return ExportStatus::Done;
}

ExportStatus SoundEncodeStage::EncodeSilence(int64_t frames) {
    const AVCodecContext* encoder = encoder_.get();
    const int channels = encoder->ch_layout.nb_channels;
    // Zero bytes are not silence in every format: unsigned 8-bit silence is the middle value, so
    // av_samples_set_silence fills the buffer.
    converted_.assign(size_t(frames) * size_t(av_get_bytes_per_sample(encoder->sample_fmt)) *
                          size_t(channels),
                      0);
    uint8_t* planes[] = {converted_.data()};
    av_samples_set_silence(planes, 0, int(frames), channels, encoder->sample_fmt);
    return EncodeConverted();
}

ExportStatus SoundEncodeStage::EncodeConverted() {
    const AVCodecContext* encoder = encoder_.get();
    const size_t frameBytes = size_t(av_get_bytes_per_sample(encoder->sample_fmt)) *
                              size_t(encoder->ch_layout.nb_channels);
    const int64_t made = int64_t(converted_.size() / frameBytes);
    // Output is trimmed to the limit: with 46000 of 48000 frames encoded and 4096 made, 2000 are
    // kept and the rest dropped.
    const int kept = int(std::min(made, SoundLimit() - samples_));
    if (kept <= 0) {
        return ExportStatus::Done;
    }
    FramePtr out(av_frame_alloc());
    if (!out) {
        return ExportStatus::EncodeFailed;
    }
    out->format = encoder->sample_fmt;
    out->sample_rate = encoder->sample_rate;
    out->nb_samples = kept;
    if (av_channel_layout_copy(&out->ch_layout, &encoder->ch_layout) < 0 ||
        av_frame_get_buffer(out.get(), 0) < 0) {
        return ExportStatus::EncodeFailed;
    }
    std::memcpy(out->data[0], converted_.data(), size_t(kept) * frameBytes);
    // Stamps count sample frames, matching the encoder's time base of 1/rate.
    out->pts = samples_;
    samples_ += kept;
    if (const ExportStatus status = muxer_.Encode(encoder_.get(), out_, out.get());
        status != ExportStatus::Done) {
        return status;
    }
    const double done = double(samples_) / encoder->sample_rate;
    // Progress is reported in seconds of sound encoded, and a callback that returns false cancels
    // the export.
    return !exported_ || exported_(done) ? ExportStatus::Done : ExportStatus::Cancelled;
}

ExportStatus SoundEncodeStage::Finish() {
    // The end passes through Take first, so the last gap and the converter's remainder are encoded
    // before the null frame drains the encoder.
    if (const ExportStatus status = Take(nullptr); status != ExportStatus::Done) {
        return status;
    }
    return muxer_.Encode(encoder_.get(), out_, nullptr);
}

} // namespace zr::media
