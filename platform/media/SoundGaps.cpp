#include "platform/media/SoundGaps.h"

#include "platform/media/AvDemuxer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace zr::media {

namespace {

constexpr int64_t kMicros = 1000000;

// Demuxers of raw sound streams.
constexpr const char* kRawSoundDemuxers[] = {
    "mp3", "aac", "ac3", "eac3", "dts", "flac", "truehd", "mlp", "amr", "loas", "adx", "gsm",
};

// `value` within what 64 bits hold, its sign kept (never AV_NOPTS_VALUE).
int64_t Saturated(__int128 value) {
    return value > INT64_MAX ? INT64_MAX : value < -INT64_MAX ? -INT64_MAX : int64_t(value);
}

// a - b, saturated.
int64_t Difference(int64_t a, int64_t b) {
    return Saturated(__int128(a) - b);
}

// How long `samples` at `rate` last, in microseconds.
int64_t SamplesMicros(int64_t samples, int rate) {
    return rate > 0 ? Saturated(__int128(samples) * kMicros / rate) : 0;
}

// How many sample frames at `rate` fit in `micros`.
int64_t MicrosSamples(int64_t micros, int rate) {
    return Saturated(__int128(micros) * rate / kMicros);
}

bool Timed(const AVFrame* frame) {
    return frame->sample_rate > 0 && frame->nb_samples > 0;
}

// Where a frame stamped `stamp` in `base` starts, in microseconds; AV_NOPTS_VALUE without one.
int64_t StampMicros(int64_t stamp, AVRational base) {
    return stamp == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : Rescale(stamp, base, AV_TIME_BASE_Q);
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
    if (!codec || codec->codec_type != AVMEDIA_TYPE_AUDIO || !Timed(frame) ||
        SoundStampsMadeUp(context, reading.facts.get())) {
        return 0;
    }
    const AVRational base = codec->pkt_timebase;
    const int64_t at = StampMicros(frame->best_effort_timestamp, base);
    const int64_t end = StampMicros(reading.decodedEnd, base);
    if (at == AV_NOPTS_VALUE || end == AV_NOPTS_VALUE) {
        return 0;
    }
    const int64_t gap = Difference(at, end);
    const int64_t size = context->pb ? avio_size(context->pb) : -1;
    if (gap <= kSoundGapMicros || from < 0 || reading.sentAt < from || size <= 0 ||
        context->duration <= 0) {
        return 0;
    }
    // The file's bytes across the gap against what its length holds at the file's mean rate:
    // a recording that paused has the next packet close by, a run of frames passed over lies
    // between.
    const double heldThere = double(size) * double(gap) / double(context->duration);
    if (double(reading.sentAt - from) * 2 < heldThere) {
        return 0;
    }
    return std::max<int64_t>(
        gap / std::max<int64_t>(SamplesMicros(frame->nb_samples, frame->sample_rate), 1), 1);
}

int64_t SoundGaps::Reach::End() const {
    return Saturated(__int128(from) + SamplesMicros(samples, rate));
}

void SoundGaps::Reach::Pass(const AVFrame* frame) {
    if (!known || !Timed(frame)) {
        return;
    }
    if (frame->sample_rate != rate) {
        from = End();
        samples = 0;
        rate = frame->sample_rate;
    }
    samples += frame->nb_samples;
}

void SoundGaps::Start(AVRational timeBase, bool counted, int64_t movieMicros) {
    base_ = timeBase;
    counted_ = counted;
    movieMicros_ = movieMicros;
    origin_ = AV_NOPTS_VALUE;
    Forget();
}

void SoundGaps::Forget() {
    reach_ = {};
    due_ = 0;
    if (held_) {
        Drop(std::move(held_));
    }
    if (current_) {
        Drop(std::move(current_));
    }
    for (FramePtr& frame : ready_) {
        Drop(std::move(frame));
    }
    ready_.clear();
}

int64_t SoundGaps::StartOf(const AVFrame* frame) const {
    return counted_ ? AV_NOPTS_VALUE : StampMicros(frame->best_effort_timestamp, base_);
}

bool SoundGaps::Place(const AVFrame* frame, int rate) {
    rate_ = rate;
    if (held_) {
        Settle(frame);
    }
    FramePtr kept = Keep(frame);
    if (!kept) {
        return false;
    }
    const int64_t at = StartOf(frame);
    origin_ = origin_ == AV_NOPTS_VALUE ? at : origin_;
    if (at != AV_NOPTS_VALUE && reach_.known && Timed(frame) &&
        Difference(at, reach_.End()) > kSoundGapMicros) {
        held_ = std::move(kept);
        heldAt_ = at;
        return true;
    }
    Follow(frame, at);
    ready_.push_back(std::move(kept));
    return true;
}

void SoundGaps::End() {
    if (held_) {
        Settle(nullptr);
    }
}

void SoundGaps::Follow(const AVFrame* frame, int64_t at) {
    if (at != AV_NOPTS_VALUE && Timed(frame) && (!reach_.known || at > reach_.End())) {
        reach_ = {true, at, 0, frame->sample_rate};
    }
    reach_.Pass(frame);
}

void SoundGaps::Settle(const AVFrame* next) {
    const AVFrame* held = held_.get();
    const int64_t reached = reach_.End();
    // The gap as far as the next frame bears it out: its stamp where the held frame's sound
    // would end; a frame without one follows the held one. The end of the stream bears out none.
    int64_t borne = 0;
    if (next) {
        const int64_t nextAt = StartOf(next);
        const int64_t heldStartByNext =
            nextAt == AV_NOPTS_VALUE
                ? heldAt_
                : Difference(nextAt, SamplesMicros(held->nb_samples, held->sample_rate));
        borne = std::min(Difference(heldAt_, reached), Difference(heldStartByNext, reached));
    }
    // A gap past the movie's end is stamps gone wrong (a Matroska block stamped 2^56 ms on), not
    // sound missing.
    const int64_t remaining = Difference(movieMicros_, Difference(reached, origin_));
    if (borne > kSoundGapMicros && borne <= remaining) {
        due_ = Saturated(__int128(due_) + MicrosSamples(borne, rate_));
        dueEnd_ = heldAt_;
        reach_ = {true, heldAt_, 0, held->sample_rate};
    }
    reach_.Pass(held);
    ready_.push_back(std::move(held_));
}

void SoundGaps::NotBefore(int64_t micros) {
    if (due_ > 0) {
        due_ =
            std::min(due_, std::max<int64_t>(MicrosSamples(Difference(dueEnd_, micros), rate_), 0));
    }
}

void SoundGaps::Hand(std::vector<int16_t>* out, int channels) {
    out->resize(out->size() + size_t(Take()) * size_t(channels), 0);
}

const AVFrame* SoundGaps::Next() {
    if (current_) {
        Drop(std::move(current_));
    }
    if (ready_.empty()) {
        return nullptr;
    }
    current_ = std::move(ready_.front());
    ready_.erase(ready_.begin());
    return current_.get();
}

FramePtr SoundGaps::Keep(const AVFrame* frame) {
    FramePtr kept;
    if (spare_.empty()) {
        kept.reset(av_frame_alloc());
    } else {
        kept = std::move(spare_.back());
        spare_.pop_back();
    }
    if (kept && av_frame_ref(kept.get(), frame) < 0) {
        Drop(std::move(kept));
    }
    return kept;
}

void SoundGaps::Drop(FramePtr frame) {
    av_frame_unref(frame.get());
    spare_.push_back(std::move(frame));
}

} // namespace zr::media
