#include "platform/media/SoundConverter.h"

#include "platform/media/AvReading.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>

namespace zr::media {

namespace {

// The frame's channels as a layout the library can mix: one of unknown order (PCM in AVI) is
// taken as the usual one of its count.
bool SourceLayout(const AVFrame* frame, AVChannelLayout* layout) {
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(layout, frame->ch_layout.nb_channels);
        return true;
    }
    return av_channel_layout_copy(layout, &frame->ch_layout) >= 0;
}

} // namespace

SoundConverter::~SoundConverter() {
    av_channel_layout_uninit(&from_.layout);
}

void SoundConverter::Reset() {
    Close();
    av_frame_unref(waiting_.get());
    av_frame_unref(fed_.get());
    hasWaiting_ = unfed_ = ending_ = flushing_ = holding_ = false;
}

void SoundConverter::Close() {
    swr_.reset();
    av_channel_layout_uninit(&from_.layout);
    from_ = {};
}

bool SoundConverter::SameSource(const AVFrame* frame) const {
    return swr_ && frame->sample_rate == from_.rate && frame->format == from_.format &&
           av_channel_layout_compare(&frame->ch_layout, &from_.layout) == 0;
}

bool SoundConverter::Put(const AVFrame* frame) {
    if (!frame) {
        ending_ = true;
        return true;
    }
    if (hasWaiting_ || frame->sample_rate <= 0 || frame->sample_rate > kMaxSampleRate ||
        frame->ch_layout.nb_channels <= 0 || frame->format < 0) {
        return false;
    }
    hasWaiting_ = av_frame_ref(waiting_.get(), frame) >= 0;
    return hasWaiting_;
}

// A conversion from the frame's format to the target's.
bool SoundConverter::Start(const AVFrame* frame) {
    Close();
    const int channels = frame->ch_layout.nb_channels;
    if (to_.rate <= 0 || to_.channels <= 0 || slice_ <= 0 || av_sample_fmt_is_planar(to_.format)) {
        return false;
    }
    AVChannelLayout in{};
    AVChannelLayout out{};
    // Channels of the count asked for pass through unmixed.
    const bool through = channels == to_.channels;
    bool made = SourceLayout(frame, &in);
    if (through) {
        made = made && av_channel_layout_copy(&out, &in) >= 0;
    } else {
        av_channel_layout_default(&out, to_.channels);
    }
    SwrContext* raw = nullptr;
    made = made &&
           swr_alloc_set_opts2(&raw, &out, to_.format, to_.rate, &in, AVSampleFormat(frame->format),
                               frame->sample_rate, 0, nullptr) >= 0;
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    swr_.reset(raw); // the library frees its context when it fails to set it up
    if (!made) {
        swr_.reset();
        return false;
    }
    // Mono on two speakers keeps its level on each, rather than being placed in the middle of a
    // stereo mix at -3 dB.
    static const double kMonoToStereo[] = {1.0, 1.0};
    if (channels == 1 && to_.channels == 2 && swr_set_matrix(raw, kMonoToStereo, 1) < 0) {
        swr_.reset();
        return false;
    }
    if (swr_init(raw) < 0 || av_channel_layout_copy(&from_.layout, &frame->ch_layout) < 0) {
        Close();
        return false;
    }
    from_.rate = frame->sample_rate;
    from_.format = frame->format;
    return true;
}

template <typename Sample>
bool SoundConverter::Run(const uint8_t** input, int count, std::vector<Sample>* out) {
    // The library keeps the input it has no room for and gives its output on later calls.
    const int room = std::min(swr_get_out_samples(swr_.get(), count), slice_);
    holding_ = false;
    if (room <= 0) {
        return room == 0;
    }
    // Elements of `out` a sample frame takes.
    const size_t step =
        size_t(to_.channels) * size_t(av_get_bytes_per_sample(to_.format)) / sizeof(Sample);
    const size_t at = out->size();
    out->resize(at + size_t(room) * step);
    auto* output = reinterpret_cast<uint8_t*>(out->data() + at);
    const int made = swr_convert(swr_.get(), &output, room, input, count);
    out->resize(at + size_t(std::max(made, 0)) * step);
    holding_ = made == room;
    return made >= 0;
}

SoundConverter::Next SoundConverter::Advance() {
    av_frame_unref(fed_.get()); // the conversion gave all that the frame fed to it makes
    if (flushing_) {
        Close();
        flushing_ = false;
        return Next::Work;
    }
    if (hasWaiting_) {
        if (swr_ && !SameSource(waiting_.get())) {
            // What the conversion of the format before holds comes first.
            flushing_ = holding_ = true;
            return Next::Work;
        }
        if (!swr_ && !Start(waiting_.get())) {
            return Next::Failed;
        }
        av_frame_move_ref(fed_.get(), waiting_.get());
        hasWaiting_ = false;
        unfed_ = true;
        return Next::Work;
    }
    if (ending_ && swr_) {
        flushing_ = holding_ = true;
        return Next::Work;
    }
    ending_ = false;
    return Next::Done;
}

template <typename Sample> bool SoundConverter::Take(std::vector<Sample>* out) {
    const int bytes = av_get_bytes_per_sample(to_.format);
    if (bytes <= 0 || bytes % int(sizeof(Sample)) != 0) {
        return false;
    }
    const size_t before = out->size();
    while (out->size() == before) {
        bool ran = true;
        if (unfed_) {
            unfed_ = false;
            ran = Run(const_cast<const uint8_t**>(fed_->extended_data), fed_->nb_samples, out);
        } else if (holding_) {
            // More of what the library kept. Short of the end, it is handed the planes of the
            // frame fed last with no samples in them: it reads the pointer of every channel.
            ran =
                Run(flushing_ ? nullptr : const_cast<const uint8_t**>(fed_->extended_data), 0, out);
        } else if (const Next next = Advance(); next != Next::Work) {
            return next == Next::Done;
        }
        if (!ran) {
            return false;
        }
    }
    return true;
}

template bool SoundConverter::Take(std::vector<int16_t>*);
template bool SoundConverter::Take(std::vector<uint8_t>*);

} // namespace zr::media
