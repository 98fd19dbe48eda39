#include "platform/media/FfmpegMovie.h"

#include "platform/cf/heap/HugePages.h"
#include "platform/media/AvDemuxer.h"
#include "platform/media/AvReading.h"
#include "platform/media/ContainerFacts.h"
#include "platform/media/FileHead.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/ShownPictures.h"
#include "platform/media/SoundConverter.h"
#include "platform/media/SoundGaps.h"
#include "platform/media/StatedLengths.h"
#include "platform/media/StreamDurations.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zr::media {

namespace {

// A sound read of more samples than this is refused rather than allocated.
constexpr int64_t kMaxReadSamples = int64_t(64) * 1024 * 1024;
// A later frame closer than this is reached by decoding on rather than seeking.
constexpr int64_t kDecodeOnMicros = 2000000;

uint32_t VideoCodecType(AVCodecID id) {
    switch (id) {
    case AV_CODEC_ID_H264:
        return FourCC("avc1");
    case AV_CODEC_ID_HEVC:
        return FourCC("hvc1");
    case AV_CODEC_ID_MJPEG:
        return FourCC("jpeg");
    case AV_CODEC_ID_MPEG4:
        return FourCC("mp4v");
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
        return FourCC("mpeg");
    case AV_CODEC_ID_PNG:
        return FourCC("png ");
    case AV_CODEC_ID_RAWVIDEO:
        return FourCC("raw ");
    case AV_CODEC_ID_SVQ1:
        return FourCC("SVQ1");
    case AV_CODEC_ID_SVQ3:
        return FourCC("SVQ3");
    case AV_CODEC_ID_CINEPAK:
        return FourCC("cvid");
    case AV_CODEC_ID_VP8:
        return FourCC("VP80");
    case AV_CODEC_ID_VP9:
        return FourCC("vp09");
    case AV_CODEC_ID_AV1:
        return FourCC("av01");
    default:
        return 0;
    }
}

uint32_t SoundCodecType(AVCodecID id) {
    switch (id) {
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_S8:
        return FourCC("twos");
    case AV_CODEC_ID_PCM_S16LE:
        return FourCC("sowt");
    case AV_CODEC_ID_PCM_U8:
        return FourCC("raw ");
    case AV_CODEC_ID_PCM_S24BE:
    case AV_CODEC_ID_PCM_S24LE:
        return FourCC("in24");
    case AV_CODEC_ID_PCM_S32BE:
    case AV_CODEC_ID_PCM_S32LE:
        return FourCC("in32");
    case AV_CODEC_ID_PCM_F32BE:
    case AV_CODEC_ID_PCM_F32LE:
        return FourCC("fl32");
    case AV_CODEC_ID_PCM_F64BE:
    case AV_CODEC_ID_PCM_F64LE:
        return FourCC("fl64");
    case AV_CODEC_ID_PCM_ALAW:
        return FourCC("alaw");
    case AV_CODEC_ID_PCM_MULAW:
        return FourCC("ulaw");
    case AV_CODEC_ID_MP3:
        return FourCC(".mp3");
    case AV_CODEC_ID_AAC:
        return FourCC("mp4a");
    case AV_CODEC_ID_ALAC:
        return FourCC("alac");
    case AV_CODEC_ID_ADPCM_IMA_QT:
        return FourCC("ima4");
    case AV_CODEC_ID_AC3:
        return FourCC("ac-3");
    default:
        return 0;
    }
}

std::string CodecName(AVCodecID id) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(id);
    if (!descriptor) {
        return {};
    }
    return descriptor->long_name ? descriptor->long_name : descriptor->name;
}

} // namespace

struct AvVideoState {
    int stream = -1;
    CodecPtr codec;
    std::unique_ptr<SwsContext, SwsFree> scaler;     // to RGB frames
    std::unique_ptr<SwsContext, SwsFree> portScaler; // to A,R,G,B ports
    ScalerRows rows;
    ScalerRows spare; // a port's picture stretched before it turns
    StreamDecoding reading;
    FramePtr current{av_frame_alloc()};
    FramePtr ahead{av_frame_alloc()};
    PacketPtr packet{av_packet_alloc()};
    bool haveCurrent = false;
    bool haveAhead = false;
    bool exhausted = false; // the decoder has given all its frames
    // After a seek into the middle, frames before the first key frame are not whole pictures.
    bool wantKey = false;
    ShownPictures shown; // of the stream read by its time stamps
    int64_t currentPts = 0;
    int64_t step = 1; // how long a frame without a time stamp lasts, in the stream's time base
    bool unreadable = false; // the file could not be read on: no later picture is had
    // The frames' times are counted from the file's start: some had no time stamp, or one that
    // did not move on. Such a stream has no times to seek by; it is read again from its first
    // packet by a reader of its own.
    bool counted = false;
    std::unique_ptr<AvDemuxer> own;
};

struct AvSoundState {
    AvSoundState(int rate, int channels) : converter({rate, channels}) {}

    std::unique_ptr<AvDemuxer> demuxer;
    CodecPtr codec;
    SoundConverter converter;
    FramePtr frame{av_frame_alloc()};
    PacketPtr packet{av_packet_alloc()};
    StreamDecoding reading;
    SoundGaps gaps;
    bool readEnded = false;   // the reading gave its last frame
    bool flushed = false;     // and the conversion was told so
    bool unreadable = false;  // the file could not be read on before the sound's end
    bool unconverted = false; // decoded sound could not be converted
    bool damaged = false;     // damage went on so long that the sound cannot go on
    int64_t cursor = 0;       // the sample frame at pending[position]
    std::vector<int16_t> pending;
    size_t position = 0;
};

FfmpegMovie::FfmpegMovie() = default;
FfmpegMovie::~FfmpegMovie() = default;

std::unique_ptr<FfmpegMovie> FfmpegMovie::OpenFile(const std::string& path) {
    std::shared_ptr<HeldFile> file = HeldFile::OpenMovie(path);
    if (!file) {
        return nullptr;
    }
    return Open(AvDemuxer::Open({path, nullptr, std::move(file)}));
}

std::unique_ptr<FfmpegMovie> FfmpegMovie::OpenBytes(std::span<const uint8_t> bytes) {
    if (bytes.empty() || LooksLikeSwf(bytes)) {
        return nullptr;
    }
    auto copy = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
    return Open(AvDemuxer::Open({{}, std::move(copy), nullptr}));
}

namespace {

// A track for a stream, or none for streams this layer does not show or play.
// `micros`: how long the stream lasts.
bool DescribeStream(const AVFormatContext* context, const AVStream* stream, int64_t micros,
                    MovieTrack* track, bool* refused) {
    const AVCodecParameters* p = stream->codecpar;
    if (!avcodec_find_decoder(p->codec_id)) {
        return false;
    }
    track->stream = stream->index;
    track->codecName = CodecName(p->codec_id);
    if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
            return false;
        }
        if (!ImageSizeAllowed(p->width, p->height)) {
            *refused = true;
            return false;
        }
        const bool mpeg =
            (p->codec_id == AV_CODEC_ID_MPEG1VIDEO || p->codec_id == AV_CODEC_ID_MPEG2VIDEO) &&
            FactsOfContainer(context).mpegMovie;
        track->handlerType = mpeg ? kMpegMedia : kVideoMedia;
        const AVRational base = stream->time_base;
        track->timeScale = base.num == 1 && base.den > 0 ? base.den : 600;
        track->duration = Rescale(micros, AV_TIME_BASE_Q, {1, track->timeScale});
        // The rate the player, the still reader and the exporter count frames at.
        const AVRational rate = FrameRate(stream);
        track->frameRate = av_q2d(rate);
        track->sampleCount = stream->nb_frames > 0
                                 ? stream->nb_frames
                                 : Rescale(micros, AV_TIME_BASE_Q, av_inv_q(rate));
        ImageDescription& d = track->image;
        d.idSize = sizeof(ImageDescription);
        d.cType = VideoCodecType(p->codec_id);
        d.width = int16_t(p->width);
        d.height = int16_t(p->height);
        d.hRes = d.vRes = 72 << 16;
        d.frameCount = 1;
        d.depth = 24;
        d.clutID = -1;
        const std::string name = track->codecName.size() <= 31
                                     ? track->codecName
                                     : std::string(avcodec_get_name(p->codec_id)).substr(0, 31);
        d.name[0] = uint8_t(name.size());
        std::memcpy(d.name + 1, name.data(), name.size());
        return true;
    }
    if (!PlayableSound(stream)) {
        return false;
    }
    const int channels = p->ch_layout.nb_channels;
    track->handlerType = kSoundMedia;
    track->timeScale = p->sample_rate;
    track->duration = Rescale(micros, AV_TIME_BASE_Q, {1, p->sample_rate});
    track->sampleCount = track->duration;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && LengthsStated(context)) {
        track->soundLength = Rescale(stream->duration, stream->time_base, {1, p->sample_rate});
    }
    SoundDescription& d = track->sound;
    d.descSize = sizeof(SoundDescription);
    d.dataFormat = SoundCodecType(p->codec_id);
    d.numChannels = int16_t(channels);
    const int bits = p->bits_per_coded_sample > 0 ? p->bits_per_coded_sample
                                                  : av_get_exact_bits_per_sample(p->codec_id);
    d.sampleSize = int16_t(bits > 0 && bits <= 64 ? bits : 16);
    d.compressionID = av_get_exact_bits_per_sample(p->codec_id) > 0 ? 0 : -2;
    d.sampleRate = uint32_t(std::min(p->sample_rate, 65535)) << 16;
    return true;
}

} // namespace

std::unique_ptr<FfmpegMovie> FfmpegMovie::Open(std::unique_ptr<AvDemuxer> demuxer) {
    if (!demuxer) {
        return nullptr;
    }
    auto movie = std::unique_ptr<FfmpegMovie>(new FfmpegMovie);
    const AVFormatContext* context = demuxer->Context();
    std::vector<int64_t> micros;
    // Lengths measured of a file written over meanwhile may be another's.
    if (!StreamDurations(*demuxer, &micros) || HeldFileChanged(demuxer->Context())) {
        return nullptr;
    }
    bool refused = false;
    for (unsigned i = 0; i < context->nb_streams && i < unsigned(kMaxTracks); ++i) {
        MovieTrack track;
        if (DescribeStream(context, context->streams[i], micros[i], &track, &refused)) {
            movie->tracks_.push_back(std::move(track));
        }
    }
    if (refused || movie->tracks_.empty()) {
        return nullptr;
    }
    movie->durationMicros_ = MovieDuration(context, micros);
    movie->demuxer_ = std::move(demuxer);
    if (const MovieTrack* video = movie->VideoTrack()) {
        AVFormatContext* opened = movie->demuxer_->Context();
        const ShownPicture shown = ShowPicture(opened, opened->streams[video->stream],
                                               video->image.width, video->image.height);
        movie->width_ = shown.width;
        movie->height_ = shown.height;
        movie->quarters_ = shown.quarters;
    }
    return movie;
}

const MovieTrack* FfmpegMovie::VideoTrack() const {
    const int chosen = ChooseVideoStream(demuxer_->Context());
    for (const auto& track : tracks_) {
        if (track.stream == chosen &&
            (track.handlerType == kVideoMedia || track.handlerType == kMpegMedia)) {
            return &track;
        }
    }
    return nullptr;
}

const AvDemuxer& FfmpegMovie::Demuxer() const {
    return *demuxer_;
}

const MovieTrack* FfmpegMovie::SoundTrack() const {
    std::vector<int> sounds;
    for (const auto& track : tracks_) {
        if (track.handlerType == kSoundMedia) {
            sounds.push_back(track.stream);
        }
    }
    const int chosen = ChooseStream(demuxer_->Context(), sounds);
    for (const auto& track : tracks_) {
        if (track.stream == chosen && track.handlerType == kSoundMedia) {
            return &track;
        }
    }
    return nullptr;
}

namespace {

bool IsKeyFrame(const AVFrame* frame) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 7, 100)
    return frame->flags & AV_FRAME_FLAG_KEY;
#else
    return frame->key_frame;
#endif
}

// Forgets what was decoded.
void Forget(AvVideoState& v) {
    avcodec_flush_buffers(v.codec.get());
    av_frame_unref(v.ahead.get());
    v.haveCurrent = v.haveAhead = v.exhausted = false;
    v.shown.Forget();
    v.reading.ForgetPlace();
}

// Sends the demuxer to `target` and forgets what was decoded. A target before the first time
// stamp finds the first packet; a demuxer that refuses it goes to `start`. A demuxer that seeks
// by bytes (MPEG-TS) lands anywhere between key frames: what is decoded before the next key
// frame is dropped, unless it was sent to the start.
void SeekVideo(AVFormatContext* context, AvVideoState& v, int64_t target, int64_t start) {
    if (av_seek_frame(context, v.stream, target, AVSEEK_FLAG_BACKWARD) < 0 && target < start) {
        av_seek_frame(context, v.stream, start, AVSEEK_FLAG_BACKWARD);
    }
    Forget(v);
    v.wantKey = target > start;
}

// The next picture into `ahead`: a Frame, the End, or why there is none (Unreadable, or Damaged
// when damage goes on and on).
ReadStep NextPicture(AVFormatContext* context, AvVideoState& v) {
    return ReadFrame(context, std::span(&v.reading, 1), v.packet.get(), v.ahead.get());
}

// Back to the stream's first packet, by opening the file again: a demuxer sent by time to a
// stream without usable time stamps lands anywhere.
bool Rewind(AvVideoState& v, const AvDemuxer& opened) {
    v.own = AvDemuxer::OpenAgain(opened.Source(), v.stream, opened.Parameters(v.stream), nullptr,
                                 AvDemuxer::Probe::Header);
    if (!v.own) {
        return false;
    }
    AVFormatContext* context = v.own->Context();
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        context->streams[i]->discard = int(i) == v.stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    Forget(v);
    v.wantKey = false;
    return true;
}

// The still reader's state for the movie's video track, or null when it cannot decode it.
// `endMicros`: where its pictures end (ShownPictures).
std::unique_ptr<AvVideoState> StartVideo(const AvDemuxer& opened, int track, int64_t endMicros) {
    const AVFormatContext* context = opened.Context();
    const AVStream* stream = context->streams[track];
    auto state = std::make_unique<AvVideoState>();
    state->stream = track;
    state->step = FrameStep(stream);
    state->shown = ShownPictures::Of(stream, endMicros);
    // Raw streams have no time stamps to seek by.
    state->counted = TimesCounted(context);
    state->codec.reset(OpenDecoder(stream, 0));
    if (!state->codec || !state->current || !state->ahead || !state->packet) {
        return nullptr;
    }
    state->reading = {track, state->codec.get(), KnownEnd(context, stream)};
    TakeStatedLength(state->reading, opened.Parameters(track), stream->time_base);
    return state;
}

// Where the still reader goes for a time, in the stream's time base: on from the current frame,
// or sent to the time (counted streams: read again from the start), and sent further back where
// it lands late (LateLanding).
struct VideoPlace {
    int64_t target = 0;
    int64_t start = 0; // the stream's first time
    bool onward = false;
    LateLanding landing;
};

AVFormatContext* ReadingContext(const AvVideoState& v, const AvDemuxer& opened) {
    return v.own ? v.own->Context() : opened.Context();
}

// Finds the place of the time and sends the demuxer there unless it is reached by decoding on;
// false when a counted stream could not be read again from its start.
bool PlaceVideo(AvVideoState& v, const AvDemuxer& opened, int64_t micros, VideoPlace& place) {
    const AVStream* stream = opened.Context()->streams[v.stream];
    place.start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // Rounded down: the frame that starts just after the time is not yet showing.
    place.target = av_rescale_q_rnd(std::max<int64_t>(micros, 0), AV_TIME_BASE_Q, stream->time_base,
                                    AVRounding(AV_ROUND_DOWN | AV_ROUND_PASS_MINMAX)) +
                   place.start;
    const int64_t reach = Rescale(kDecodeOnMicros, AV_TIME_BASE_Q, stream->time_base);
    // Counted times are reached only by decoding on from the start.
    place.onward = v.haveCurrent && place.target >= v.currentPts &&
                   (v.counted || place.target - v.currentPts <= reach);
    place.landing.SentTo(place.target, std::max<int64_t>(Rescale(LateLanding::kFirstStepMicros,
                                                                 AV_TIME_BASE_Q, stream->time_base),
                                                         1));
    if (place.onward) {
        return true;
    }
    if (v.counted) {
        return Rewind(v, opened);
    }
    SeekVideo(ReadingContext(v, opened), v, place.target, place.start);
    return true;
}

void StepBack(AvVideoState& v, const AvDemuxer& opened, VideoPlace& place) {
    SeekVideo(ReadingContext(v, opened), v, place.landing.FurtherBack(), place.start);
}

// Whether a reading sent to a time met the cut the file ends in before any picture (it landed
// where no key frame follows before the cut): the picture asked for may lie before the landing,
// in bytes the file still holds, as it may where a whole file's end comes first. A file changed
// or failing to read is read on no further.
bool CutBeforeAPicture(ReadStep step, ReadingEnd why) {
    return step == ReadStep::Unreadable &&
           (why == ReadingEnd::IndexPastEnd || why == ReadingEnd::ShortOfStated);
}

// From now on the frames are counted from the start, which is read again.
bool CountFromStart(AvVideoState& v, const AvDemuxer& opened, VideoPlace& place) {
    v.counted = true;
    place.onward = false;
    return Rewind(v, opened);
}

// The picture ahead becomes the current one, at `pts`.
void TakeAhead(AvVideoState& v, int64_t pts) {
    std::swap(v.current, v.ahead);
    av_frame_unref(v.ahead.get());
    v.haveAhead = false;
    v.haveCurrent = true;
    v.currentPts = pts;
}

// Decodes on until the next picture starts after the place's time; the one showing then is the
// current one. False when the file cannot be read on (which stays: `unreadable`), when damage
// goes on and on, or when a counted stream could not be read again from its start.
bool TakePictures(AvVideoState& v, const AvDemuxer& opened, VideoPlace& place) {
    for (;;) {
        const bool late =
            !place.onward && !v.counted && !v.haveCurrent && place.landing.landed >= place.start;
        if (!v.haveAhead) {
            const ReadStep step =
                v.exhausted ? ReadStep::End : NextPicture(ReadingContext(v, opened), v);
            v.unreadable = step == ReadStep::Unreadable;
            if (late && CutBeforeAPicture(step, v.reading.why)) {
                v.unreadable = false;
                StepBack(v, opened, place);
                continue;
            }
            if (step == ReadStep::Unreadable || step == ReadStep::Damaged) {
                return false;
            }
            if (step == ReadStep::End) {
                v.exhausted = true;
                if (!late && !v.haveCurrent && !v.counted) {
                    // Nothing came, from the start either: the stream is read from its first
                    // packet and counted.
                    if (!CountFromStart(v, opened, place)) {
                        return false;
                    }
                    continue;
                }
                if (!late) {
                    return true;
                }
                StepBack(v, opened, place);
                continue;
            }
            // After a seek into the middle, frames before the first key frame are no pictures.
            if (v.wantKey && !IsKeyFrame(v.ahead.get())) {
                av_frame_unref(v.ahead.get());
                continue;
            }
            v.wantKey = false;
            // Each picture is judged once, as it is decoded.
            const auto verdict = v.counted ? ShownPictures::Verdict::Shown
                                           : v.shown.Judge(v.ahead->best_effort_timestamp);
            if (verdict == ShownPictures::Verdict::StampsUnusable) {
                if (!CountFromStart(v, opened, place)) {
                    return false;
                }
                continue;
            }
            if (verdict == ShownPictures::Verdict::PassedOver) {
                av_frame_unref(v.ahead.get());
                continue;
            }
            v.haveAhead = true;
        }
        const int64_t previous = v.haveCurrent ? v.currentPts : AV_NOPTS_VALUE;
        int64_t pts =
            FramePts(v.ahead.get(), previous, v.step, TimesCounted(ReadingContext(v, opened)));
        if (pts == AV_NOPTS_VALUE) {
            pts = place.start; // the first frame of a counted stream
        }
        if (late && pts > place.target) {
            StepBack(v, opened, place);
            continue;
        }
        if (v.haveCurrent && pts > place.target) {
            return true;
        }
        TakeAhead(v, pts);
    }
}

} // namespace

bool FfmpegMovie::DecodeAt(int64_t micros) {
    const MovieTrack* track = VideoTrack();
    if (!track) {
        return false;
    }
    if (!video_) {
        const AVStream* stream = demuxer_->Context()->streams[track->stream];
        video_ = StartVideo(*demuxer_, track->stream,
                            durationMicros_ +
                                Rescale(FrameStep(stream), stream->time_base, AV_TIME_BASE_Q));
        if (!video_) {
            return false;
        }
    }
    AvVideoState& v = *video_;
    // A file that could not be read on has no later picture; the last one read is none.
    VideoPlace place;
    if (v.unreadable || !PlaceVideo(v, *demuxer_, micros, place) ||
        !TakePictures(v, *demuxer_, place) || !v.haveCurrent) {
        return false;
    }
    const AVFrame* frame = v.current.get();
    return ImageSizeAllowed(frame->width, frame->height) && frame->format >= 0;
}

bool FfmpegMovie::FrameAt(int64_t micros, StillImage* out) {
    if (!DecodeAt(micros)) {
        return false;
    }
    AvVideoState& v = *video_;
    const AVFrame* frame = v.current.get();
    v.scaler.reset(sws_getCachedContext(v.scaler.release(), frame->width, frame->height,
                                        AVPixelFormat(frame->format), frame->width, frame->height,
                                        AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!v.scaler) {
        return false;
    }
    // The buffer of the last frame is kept when the size is the same, so playing does not map
    // and clear fresh pages for every frame.
    const bool across = quarters_ % 2;
    const int width = across ? frame->height : frame->width;
    const int height = across ? frame->width : frame->height;
    if (!out->pixels || out->width != width || out->height != height || out->channels != 3) {
        out->Allocate(width, height, 3);
    }
    out->opaque = true;
    return ScaleTurnedInto(v.scaler.get(), frame, v.rows, size_t(frame->width) * 3, frame->height,
                           3, quarters_, out->pixels.get(), long(width) * 3);
}

bool FfmpegMovie::DrawArgbAt(int64_t micros, uint8_t* pixels, long rowBytes, int width,
                             int height) {
    if (!DecodeAt(micros) || !ImageSizeAllowed(width, height) || rowBytes < int64_t(width) * 4 ||
        rowBytes > INT32_MAX) {
        return false;
    }
    AvVideoState& v = *video_;
    const AVFrame* frame = v.current.get();
    // A turned picture is made at the size it has before it turns.
    const int madeWidth = quarters_ % 2 ? height : width;
    const int madeHeight = quarters_ % 2 ? width : height;
    const int scaledWidth = ScalableSide(frame->width, madeWidth);
    const int scaledHeight = ScalableSide(frame->height, madeHeight);
    v.portScaler.reset(sws_getCachedContext(
        v.portScaler.release(), frame->width, frame->height, AVPixelFormat(frame->format),
        scaledWidth, scaledHeight, AV_PIX_FMT_ARGB, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!v.portScaler) {
        return false;
    }
    return ScaleAnyInto(v.portScaler.get(), frame, v.rows, v.spare, scaledWidth, scaledHeight,
                        madeWidth, madeHeight, quarters_, pixels, rowBytes);
}

namespace {

// A reader of its own for the movie's sound track from its start, giving `rate` and `channels`,
// in a movie of `movieMicros`; null when it cannot decode it.
std::unique_ptr<AvSoundState> StartSound(const AvDemuxer& opened, int track, int rate, int channels,
                                         int64_t movieMicros) {
    auto state = std::make_unique<AvSoundState>(rate, channels);
    // Where the sound ends and how large the file is as the movie found them on opening it: a
    // file cut short since is cut.
    const StreamParameters known = opened.Parameters(track);
    state->demuxer =
        AvDemuxer::OpenAgain(opened.Source(), track, known, nullptr, AvDemuxer::Probe::Streams);
    if (!state->demuxer || !state->frame || !state->packet) {
        return nullptr;
    }
    const AVFormatContext* context = state->demuxer->Context();
    state->codec.reset(OpenDecoder(context->streams[track], 1));
    if (!state->codec) {
        return nullptr;
    }
    const AVRational base = context->streams[track]->time_base;
    state->reading = {track, state->codec.get(),
                      known.knownEnd == AV_NOPTS_VALUE
                          ? AV_NOPTS_VALUE
                          : av_rescale_q(known.knownEnd, known.timeBase, base)};
    TakeStatedLength(state->reading, known, base);
    state->gaps.Start(base, SoundStampsMadeUp(context, known.facts.get()), movieMicros);
    return state;
}

// Decodes the next sound frame into `pending`, or the silence of a gap before it; false at the end
// or on an error (`unreadable` when the file could not be read on, `damaged` when its damage goes
// on, `unconverted` when its sound could not be converted).
bool DecodeSound(AvSoundState& s);

} // namespace

bool FfmpegMovie::ReadSound(int64_t first, int64_t count, int rate, int channels,
                            std::vector<int16_t>* out) {
    out->clear();
    const MovieTrack* track = SoundTrack();
    if (!track || first < 0 || count < 0) {
        return false;
    }
    rate = rate > 0 ? rate : track->timeScale;
    channels = channels > 0 ? channels : track->sound.numChannels;
    if (rate > kMaxSampleRate || channels > kMaxSoundChannels ||
        count * channels > kMaxReadSamples) {
        return false;
    }
    const bool restart = !sound_ || first < sound_->cursor || sound_->converter.To().rate != rate ||
                         sound_->converter.To().channels != channels;
    if (restart) {
        auto state = StartSound(*demuxer_, track->stream, rate, channels, durationMicros_);
        if (!state) {
            return false;
        }
        sound_ = std::move(state);
    }
    AvSoundState& s = *sound_;
    out->reserve(size_t(count * channels));
    // A long read fills megabytes: on huge pages that costs a few page faults, not one per 4 KiB.
    cf::AdviseHugePages(out->data(), out->capacity() * sizeof(int16_t));
    int64_t produced = 0;
    while (produced < count) {
        if (s.position == s.pending.size()) {
            s.pending.clear();
            s.position = 0;
            if (!DecodeSound(s)) {
                break;
            }
            continue;
        }
        const int64_t available = int64_t(s.pending.size() - s.position) / channels;
        const int64_t take = s.cursor < first ? std::min(available, first - s.cursor)
                                              : std::min(available, count - produced);
        if (s.cursor >= first) {
            out->insert(out->end(), s.pending.begin() + std::ptrdiff_t(s.position),
                        s.pending.begin() + std::ptrdiff_t(s.position + size_t(take * channels)));
            produced += take;
        }
        s.position += size_t(take * channels);
        s.cursor += take;
    }
    return !s.unreadable && !s.damaged && !s.unconverted;
}

namespace {

bool DecodeSound(AvSoundState& s) {
    // Sound after what could not be converted, after damage that went on, or after the file
    // could not be read on (once the conversion gave what it held), would be read past a gap (or
    // be another file's, written back since): only a read from an earlier point starts again.
    if (s.unconverted) {
        return false;
    }
    if (s.gaps.Due() > 0) {
        s.gaps.Hand(&s.pending, s.converter.To().channels);
        return true;
    }
    while (s.pending.empty()) {
        // A slice of what the conversion holds comes before the next frame is put.
        s.unconverted = !s.converter.Take(&s.pending);
        if (s.unconverted) {
            return false;
        }
        if (!s.pending.empty()) {
            return true;
        }
        if (s.flushed) {
            return false;
        }
        if (const AVFrame* frame = s.gaps.Next()) {
            s.unconverted = !s.converter.Put(frame);
            if (s.unconverted) {
                return false;
            }
            continue;
        }
        if (s.readEnded) {
            // What the conversion holds comes before the end or the failure.
            s.flushed = true;
            s.unconverted = !s.converter.Put(nullptr);
            if (s.unconverted) {
                return false;
            }
            continue;
        }
        const ReadStep step = ReadFrame(s.demuxer->Context(), std::span(&s.reading, 1),
                                        s.packet.get(), s.frame.get());
        s.unreadable = step == ReadStep::Unreadable;
        s.damaged = step == ReadStep::Damaged;
        if (step != ReadStep::Frame) {
            s.readEnded = true;
            s.gaps.End();
            continue;
        }
        s.unconverted = !s.gaps.Place(s.frame.get(), s.converter.To().rate);
        av_frame_unref(s.frame.get());
        if (s.unconverted) {
            return false;
        }
        if (s.gaps.Due() > 0) {
            s.gaps.Hand(&s.pending, s.converter.To().channels);
            return true;
        }
    }
    return true;
}

} // namespace

} // namespace zr::media
