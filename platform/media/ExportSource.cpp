#include "platform/media/ExportSource.h"

#include "platform/media/MovieExport.h"
#include "platform/media/SoundGaps.h"
#include "platform/media/StatedLengths.h"
#include "platform/media/StillImage.h"
#include "platform/media/StreamDurations.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zr::media {

double Seconds(int64_t value, AVRational base) {
    return value * av_q2d(base);
}

bool ExportSource::Open(const std::string& path, bool video, bool sound) {
    std::shared_ptr<HeldFile> file = HeldFile::OpenMovie(path);
    if (!file) {
        return false;
    }
    demuxer_ = AvDemuxer::Open({path, nullptr, std::move(file)});
    if (!demuxer_) {
        return false;
    }
    input_ = demuxer_->Context();
    if (video) {
        OpenStream(AVMEDIA_TYPE_VIDEO, &video_);
    }
    if (sound) {
        OpenStream(AVMEDIA_TYPE_AUDIO, &sound_);
    }
    if (!(video_.decoder || sound_.decoder) || !MeasureDuration()) {
        return false;
    }
    if (video_.decoder) {
        pictures_ = ShownPictures::Of(input_->streams[video_.index], int64_t(PicturesEnd() * 1e6));
    }
    for (Stream* stream : {&video_, &sound_}) {
        if (stream->decoder) {
            const AVStream* in = input_->streams[stream->index];
            reading_.push_back({stream->index, stream->decoder.get(), KnownEnd(input_, in)});
            TakeStatedLength(reading_.back(), demuxer_->Parameters(stream->index), in->time_base);
        }
    }
    return true;
}

// False when measuring met a read error, or the file was written over meanwhile.
bool ExportSource::MeasureDuration() {
    std::vector<int64_t> micros;
    if (!StreamDurations(*demuxer_, &micros) || HeldFileChanged(input_)) {
        return false;
    }
    duration_ = Seconds(MovieDuration(input_, micros), AV_TIME_BASE_Q);
    return true;
}

void ExportSource::OpenStream(AVMediaType type, Stream* stream) {
    const int index = type == AVMEDIA_TYPE_AUDIO ? ChosenSound() : ChooseVideoStream(input_);
    if (index < 0) {
        return;
    }
    const AVStream* in = input_->streams[index];
    stream->decoder.reset(OpenDecoder(in, 0));
    if (!stream->decoder) {
        return;
    }
    if (type == AVMEDIA_TYPE_VIDEO &&
        (stream->decoder->width <= 0 || stream->decoder->height <= 0 ||
         stream->decoder->width > kMaxImageSide || stream->decoder->height > kMaxImageSide)) {
        stream->decoder.reset();
        return;
    }
    stream->index = index;
    stream->counted = SoundStampsMadeUp(input_, demuxer_->Facts().get());
    stream->start = in->start_time != AV_NOPTS_VALUE ? Seconds(in->start_time, in->time_base) : 0;
    // A length guessed from the bit rate is no bound on the stream.
    if (in->duration != AV_NOPTS_VALUE && in->duration > 0 && !DurationGuessed(input_)) {
        stream->length = std::min(Seconds(in->duration, in->time_base), kMaxSeconds);
        stream->lengthStated = LengthsStated(input_);
    }
    if (type == AVMEDIA_TYPE_VIDEO) {
        shown_ = ShowPicture(input_, input_->streams[index], stream->decoder->width,
                             stream->decoder->height);
    }
}

// The sound track the player plays too.
int ExportSource::ChosenSound() const {
    std::vector<int> sounds;
    for (unsigned i = 0; i < input_->nb_streams; ++i) {
        if (PlayableSound(input_->streams[i])) {
            sounds.push_back(int(i));
        }
    }
    return ChooseStream(input_, sounds);
}

AVRational ExportSource::VideoRate() const {
    const AVStream* in = input_->streams[video_.index];
    const AVRational rate = FrameRate(in);
    const bool counting = TimesCounted(input_) || in->avg_frame_rate.num <= 0;
    if (av_q2d(rate) > kExportMaxFrameRate && !counting) {
        return AVRational{25, 1};
    }
    return rate;
}

AVRational ExportSource::SlotRate() const {
    const AVStream* in = input_->streams[video_.index];
    const AVRational base = in->r_frame_rate;
    const bool usable = base.num > 0 && base.den > 0 && av_q2d(base) <= kExportMaxFrameRate;
    const AVRational rate = usable && !TimesCounted(input_) ? base : VideoRate();
    // Above the highest rate a user may ask for (a time base of milliseconds taken for a rate,
    // a raw stream counted faster), the rate divided by the smallest whole number that brings it
    // under: each slot then spans whole steps of the source's, so stamps on its grid fall on
    // slots alike throughout.
    const int64_t over = int64_t(std::ceil(av_q2d(rate) / kExportMaxFrameRate));
    return over > 1 ? av_div_q(rate, AVRational{int(over), 1}) : rate;
}

double ExportSource::PicturesEnd() const {
    return duration_ > 0 ? std::min(duration_ + 1 / av_q2d(VideoRate()), kMaxSeconds) : kMaxSeconds;
}

bool ExportSource::Shows(const AVFrame* frame) {
    return TimesCounted(input_) ||
           pictures_.Judge(frame->best_effort_timestamp) != ShownPictures::Verdict::PassedOver;
}

double ExportSource::FrameTime(const AVFrame* frame) {
    const AVStream* in = input_->streams[video_.index];
    int64_t pts = FramePts(frame, lastVideoPts_, FrameStep(in), TimesCounted(input_));
    if (pts == AV_NOPTS_VALUE) {
        pts = in->start_time != AV_NOPTS_VALUE ? in->start_time : 0; // the first frame
    }
    const double time = Seconds(pts, in->time_base) - video_.start;
    if (time > PicturesEnd()) {
        return time;
    }
    spacing_ = lastVideoPts_ != AV_NOPTS_VALUE ? Seconds(pts - lastVideoPts_, in->time_base) : 0;
    lastVideoPts_ = pts;
    return time;
}

double ExportSource::FrameSpan(const AVFrame* frame) const {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
    const int64_t duration = frame->duration;
#else
    const int64_t duration = frame->pkt_duration;
#endif
    // Shorter than a frame at the highest rate an export takes is no picture's length but the
    // libraries' guess from a rate they took from the time base (a millisecond of a Matroska
    // stream that states no rate).
    constexpr double kShortestSpan = 1.0 / kExportMaxFrameRate;
    const AVStream* in = input_->streams[video_.index];
    for (const double span : {duration > 0 ? Seconds(duration, in->time_base) : 0, spacing_}) {
        if (span >= kShortestSpan && span < kMaxSeconds) {
            return span;
        }
    }
    return 1 / av_q2d(VideoRate());
}

ReadStep ExportSource::Read(AVPacket* packet, AVFrame* frame, bool* video) {
    size_t which = 0;
    const ReadStep step = ReadFrame(input_, reading_, packet, frame, &which);
    *video = reading_[which].stream == video_.index;
    return step;
}

} // namespace zr::media
