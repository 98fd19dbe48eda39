#include "platform/media/SoundGaps.h"

#include "platform/media/AvDemuxer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace zr::media {

namespace {

// Demuxers of raw sound streams.
constexpr const char* kRawSoundDemuxers[] = {
    "mp3", "aac", "ac3", "eac3", "dts", "flac", "truehd", "mlp", "amr", "loas", "adx", "gsm",
};

// Whether a gap of `gap` after a frame of `length` (both in one time base) is more than rounding.
bool Gap(int64_t gap, int64_t length) {
    return length > 0 && gap > 0 && gap * kGapRoundingDivisor >= length;
}

// Where the frame starts and how long it lasts, in `base`; false without a time stamp or a rate.
bool FrameSpan(const AVFrame* frame, AVRational base, int64_t* at, int64_t* length) {
    *at = frame->best_effort_timestamp;
    if (*at == AV_NOPTS_VALUE || *at < INT64_MIN / 4 || *at > INT64_MAX / 4 ||
        frame->sample_rate <= 0 || frame->nb_samples <= 0 || base.num <= 0 || base.den <= 0) {
        return false;
    }
    *length = Rescale(frame->nb_samples, {1, frame->sample_rate}, base);
    return true;
}

} // namespace

bool SoundStampsMadeUp(const AVFormatContext* context, const FileFacts* facts) {
    const char* name = context->iformat->name;
    return (facts && facts->linksChained) || TimesCounted(context) ||
           std::any_of(std::begin(kRawSoundDemuxers), std::end(kRawSoundDemuxers),
                       [name](const char* raw) { return std::strcmp(raw, name) == 0; });
}

int64_t DroppedSoundFrames(const AVFormatContext* context, StreamDecoding& reading,
                           const AVFrame* frame) {
    const int64_t from = std::exchange(reading.framedBytesEnd, reading.sentBytesEnd);
    const AVCodecContext* codec = reading.codec;
    int64_t at = 0;
    int64_t length = 0;
    if (!codec || codec->codec_type != AVMEDIA_TYPE_AUDIO ||
        SoundStampsMadeUp(context, reading.facts.get()) || reading.decodedEnd == AV_NOPTS_VALUE ||
        !FrameSpan(frame, codec->pkt_timebase, &at, &length) ||
        !Gap(at - reading.decodedEnd, length)) {
        return 0;
    }
    const int64_t size = context->pb ? avio_size(context->pb) : -1;
    if (from < 0 || reading.sentAt < from || size <= 0 || context->duration <= 0) {
        return 0;
    }
    // The file's bytes across the gap against what its length holds at the file's mean rate:
    // a recording that paused has the next packet close by, a run of frames passed over lies
    // between.
    const double gapMicros = double(at - reading.decodedEnd) * av_q2d(codec->pkt_timebase) * 1e6;
    const double heldThere = double(size) * gapMicros / double(context->duration);
    if (double(reading.sentAt - from) * 2 < heldThere) {
        return 0;
    }
    return std::max<int64_t>((at - reading.decodedEnd) / length, 1);
}

void SoundGaps::Place(const AVFrame* frame, int rate) {
    int64_t at = 0;
    int64_t length = 0;
    if (counted_ || !FrameSpan(frame, base_, &at, &length)) {
        end_ = AV_NOPTS_VALUE;
        return;
    }
    if (end_ != AV_NOPTS_VALUE && Gap(at - end_, length)) {
        due_ += Rescale(at - end_, base_, {1, rate});
    }
    end_ = end_ == AV_NOPTS_VALUE ? at + length : std::max(end_, at + length);
}

void SoundGaps::Hand(std::vector<int16_t>* out, int channels) {
    out->resize(out->size() + size_t(Take()) * size_t(channels), 0);
}

} // namespace zr::media
