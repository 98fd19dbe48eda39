#include "platform/media/FfmpegEngine.h"

#include "platform/files/FileManager.h"
#include "platform/media/AvInternal.h"
#include "platform/media/StillImage.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace zr::media {

namespace {

constexpr int kIoBuffer = 1 << 16;
// Longer than any movie: a bound on times read from damaged files.
constexpr double kMaxSeconds = 1e7;
// Converted pictures: rows aligned for the codecs' vector code, and room after the last row,
// which the converter may write past.
constexpr int kRowAlign = 64;
constexpr size_t kPictureSlack = 256;

struct BufferPoolFree {
    void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
};

// Buffers of one size, made again when the size asked for changes.
struct PicturePool {
    int size = 0;
    std::unique_ptr<AVBufferPool, BufferPoolFree> buffers;
};

const AVCodec* FindEncoder(ExportVideoCodec codec) {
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

AVCodecID SoundCodec(ExportContainer container, int bits) {
    if (container == ExportContainer::Avi) {
        return bits == 8 ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S16LE;
    }
    return bits == 8 ? AV_CODEC_ID_PCM_S8 : AV_CODEC_ID_PCM_S16BE;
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

// The output of an export: the atomic writer under an I/O context the muxer writes through.
class Output {
public:
    ~Output() {
        if (format_) {
            format_->pb = nullptr;
        }
    }

    [[nodiscard]] bool Open(const std::string& path, ExportContainer container, bool replace) {
        const bool avi = container == ExportContainer::Avi;
        if (writer_.Open(path.c_str(), avi ? FourCC("VfW ") : FourCC("MooV"), 0, replace) != 0) {
            return false;
        }
        AVFormatContext* raw = nullptr;
        if (avformat_alloc_output_context2(&raw, nullptr, avi ? "avi" : "mov", nullptr) < 0) {
            return false;
        }
        format_.reset(raw);
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
        AVIOContext* io =
            buffer ? avio_alloc_context(buffer, kIoBuffer, 1, this, nullptr, WritePacket, SeekTo)
                   : nullptr;
        if (!io) {
            av_free(buffer);
            return false;
        }
        io_.reset(io);
        raw->pb = io;
        raw->flags |= AVFMT_FLAG_CUSTOM_IO;
        return true;
    }

    AVFormatContext* Format() const { return format_.get(); }

    // Flushes what the muxer holds and puts the file in place.
    [[nodiscard]] bool Commit() {
        avio_flush(io_.get());
        return !io_->error && writer_.Commit() == 0;
    }

private:
    static int WritePacket(void* opaque, uint8_t* bytes, int size) {
        auto* self = static_cast<Output*>(opaque);
        if (self->writer_.Write(bytes, size_t(size)) != 0) {
            return AVERROR(EIO);
        }
        self->position_ += size;
        self->size_ = std::max(self->size_, self->position_);
        return size;
    }

    static int64_t SeekTo(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<Output*>(opaque);
        int64_t at = 0;
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return self->size_;
        case SEEK_SET:
            at = offset;
            break;
        case SEEK_CUR:
            at = self->position_ + offset;
            break;
        case SEEK_END:
            at = self->size_ + offset;
            break;
        default:
            return AVERROR(EINVAL);
        }
        if (at < 0 || self->writer_.Seek(at) != 0) {
            return AVERROR(EIO);
        }
        self->position_ = at;
        return at;
    }

    ZR_FSAtomicWriter writer_;
    int64_t position_ = 0;
    int64_t size_ = 0;
    std::unique_ptr<AVIOContext, AvioFree> io_;
    std::unique_ptr<AVFormatContext, FormatFree> format_; // freed before its I/O
};

double Seconds(int64_t value, AVRational base) {
    return value * av_q2d(base);
}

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

// One export from opening the source to the committed output.
class Exporter {
public:
    Exporter(const MovieExportOptions& options, const ExportProgress& progress)
        : options_(options), progress_(progress) {}

    ExportStatus Run(const std::string& source, const std::string& destination, bool replace) {
        if (!OpenSource(source)) {
            return ExportStatus::SourceUnreadable;
        }
        if (!output_.Open(destination, options_.container, replace)) {
            return ExportStatus::WriteFailed;
        }
        if ((video_.decoder && !OpenVideoEncoder()) || (sound_.decoder && !OpenSoundEncoder())) {
            return ExportStatus::EncodeFailed;
        }
        if (avformat_write_header(output_.Format(), nullptr) < 0) {
            return ExportStatus::WriteFailed;
        }
        if (!Report(0)) {
            return ExportStatus::Cancelled;
        }
        if (const ExportStatus status = Transcode(); status != ExportStatus::Done) {
            return status;
        }
        if (av_write_trailer(output_.Format()) < 0 || !output_.Commit()) {
            return ExportStatus::WriteFailed;
        }
        (void)Report(1);
        return ExportStatus::Done;
    }

private:
    struct Stream {
        int index = -1;
        CodecPtr decoder;
        CodecPtr encoder;
        AVStream* out = nullptr;
        double start = 0;          // the source stream's first time, in seconds
        double length = 0;         // the source stream's own duration in seconds; 0: unknown
        bool lengthStated = false; // the file states the length (LengthsStated)
    };

    // Opens the file as a movie opens it: held open, so that measuring it reads the same file.
    [[nodiscard]] bool OpenSource(const std::string& path) {
        std::shared_ptr<HeldFile> file = HeldFile::OpenMovie(path);
        if (!file) {
            return false;
        }
        source_ = AvDemuxer::Open({path, nullptr, std::move(file)});
        if (!source_) {
            return false;
        }
        input_ = source_->Context();
        if (options_.video) {
            OpenStream(AVMEDIA_TYPE_VIDEO, &video_);
        }
        if (options_.sound) {
            OpenStream(AVMEDIA_TYPE_AUDIO, &sound_);
        }
        return (video_.decoder || sound_.decoder) && MeasureDuration();
    }

    // The length a movie opened on the file has (MovieDuration). False when measuring met a read
    // error.
    [[nodiscard]] bool MeasureDuration() {
        std::vector<int64_t> micros;
        if (!StreamDurations(*source_, &micros)) {
            return false;
        }
        duration_ = Seconds(MovieDuration(input_, micros), AV_TIME_BASE_Q);
        return true;
    }

    void OpenStream(AVMediaType type, Stream* stream) {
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
        stream->start =
            in->start_time != AV_NOPTS_VALUE ? Seconds(in->start_time, in->time_base) : 0;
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
    int ChosenSound() const {
        std::vector<int> sounds;
        for (unsigned i = 0; i < input_->nb_streams; ++i) {
            if (PlayableSound(input_->streams[i])) {
                sounds.push_back(int(i));
            }
        }
        return ChooseStream(input_, sounds);
    }

    [[nodiscard]] AVStream* AddOutputStream(AVCodecContext* encoder) {
        AVStream* out = avformat_new_stream(output_.Format(), nullptr);
        if (!out || avcodec_parameters_from_context(out->codecpar, encoder) < 0) {
            return nullptr;
        }
        out->time_base = encoder->time_base;
        return out;
    }

    [[nodiscard]] bool OpenVideoEncoder() {
        const AVCodec* codec = FindEncoder(options_.codec);
        CodecPtr encoder(codec ? avcodec_alloc_context3(codec) : nullptr);
        if (!encoder) {
            return false;
        }
        // The picture as it is shown: upright, with square pixels.
        int width = options_.width > 0 ? options_.width : shown_.width;
        int height = options_.height > 0 ? options_.height : shown_.height;
        if (options_.codec == ExportVideoCodec::H264) {
            // 4:2:0 pictures come in whole pairs of pixels.
            width = std::max(2, width & ~1);
            height = std::max(2, height & ~1);
        }
        rate_ = SourceRate();
        if (options_.frameRate > 0) {
            rate_ = av_d2q(options_.frameRate, 1001000);
        }
        encoder->width = width;
        encoder->height = height;
        encoder->pix_fmt = EncoderPixelFormat(options_.codec, options_.container);
        encoder->framerate = rate_;
        encoder->time_base = av_inv_q(rate_);
        encoder->sample_aspect_ratio = AVRational{1, 1};
        encoder->thread_count = 0;
        if (options_.keyFrameInterval > 0) {
            encoder->gop_size = options_.keyFrameInterval;
        }
        if (options_.container == ExportContainer::Avi) {
            // AVI files keep no presentation times, so frames are stored in their own order.
            encoder->max_b_frames = 0;
        }
        AVDictionary* settings = nullptr;
        if (options_.codec == ExportVideoCodec::Mjpeg) {
            encoder->flags |= AV_CODEC_FLAG_QSCALE;
            encoder->global_quality = FF_QP2LAMBDA * QuantizerScale(options_.quality);
        } else if (options_.codec == ExportVideoCodec::H264) {
            av_dict_set_int(&settings, "crf", RateFactor(options_.quality), 0);
        }
        if (output_.Format()->oformat->flags & AVFMT_GLOBALHEADER) {
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        const int opened = avcodec_open2(encoder.get(), codec, &settings);
        av_dict_free(&settings);
        if (opened < 0) {
            return false;
        }
        video_.encoder = std::move(encoder);
        video_.out = AddOutputStream(video_.encoder.get());
        return video_.out != nullptr;
    }

    // The rate the readers count frames at. A higher average than an export may ask for is taken
    // for damage; the rate of a raw stream, or the one a stream without an average is coded at
    // (IVF stamped 0 at its header's rate), is the one frames without usable time stamps are
    // counted at, each then one output frame.
    AVRational SourceRate() const {
        const AVStream* in = input_->streams[video_.index];
        const AVRational rate = FrameRate(in);
        const bool counting = TimesCounted(input_) || in->avg_frame_rate.num <= 0;
        if (av_q2d(rate) > kExportMaxFrameRate && !counting) {
            return AVRational{25, 1};
        }
        return rate;
    }

    [[nodiscard]] bool OpenSoundEncoder() {
        const AVCodec* codec =
            avcodec_find_encoder(SoundCodec(options_.container, options_.soundBits));
        const AVCodecContext* in = sound_.decoder.get();
        CodecPtr encoder(codec ? avcodec_alloc_context3(codec) : nullptr);
        if (!encoder || in->sample_rate <= 0 || in->ch_layout.nb_channels <= 0) {
            return false;
        }
        const int rate = options_.soundRate > 0 ? options_.soundRate
                                                : std::clamp(in->sample_rate, kExportMinSoundRate,
                                                             kExportMaxSoundRate);
        const int channels = options_.soundChannels > 0 ? options_.soundChannels
                                                        : std::min(in->ch_layout.nb_channels, 2);
        encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        encoder->sample_rate = rate;
        av_channel_layout_default(&encoder->ch_layout, channels);
        encoder->time_base = AVRational{1, rate};
        if (output_.Format()->oformat->flags & AVFMT_GLOBALHEADER) {
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        if (avcodec_open2(encoder.get(), codec, nullptr) < 0) {
            return false;
        }
        sound_.encoder = std::move(encoder);
        sound_.out = AddOutputStream(sound_.encoder.get());
        return sound_.out != nullptr;
    }

    [[nodiscard]] bool Report(double fraction) {
        return !progress_ || progress_(std::clamp(fraction, 0.0, 1.0));
    }

    // Reads the source through to its end by the readers' one rule: damage is skipped unless it
    // goes on and on, and a source that cannot be read on (or was cut short) fails the export
    // rather than ending it early.
    ExportStatus Transcode() {
        PacketPtr packet(av_packet_alloc());
        FramePtr frame(av_frame_alloc());
        if (!packet || !frame) {
            return ExportStatus::EncodeFailed;
        }
        std::vector<StreamDecoding> reading;
        std::vector<Stream*> streams;
        for (Stream* stream : {&video_, &sound_}) {
            if (stream->decoder) {
                const AVStream* in = input_->streams[stream->index];
                reading.push_back({stream->index, stream->decoder.get(), KnownEnd(input_, in)});
                reading.back().bytes = source_->Bytes();
                streams.push_back(stream);
            }
        }
        for (;;) {
            size_t which = 0;
            const ReadStep step = ReadFrame(input_, reading, packet.get(), frame.get(), &which);
            if (step == ReadStep::End) {
                return Finish();
            }
            if (step == ReadStep::Unreadable) {
                return ExportStatus::ReadFailed;
            }
            if (step != ReadStep::Frame) {
                return ExportStatus::EncodeFailed;
            }
            const ExportStatus status = streams[which] == &video_ ? TakeVideoFrame(frame.get())
                                                                  : TakeSoundFrame(frame.get());
            av_frame_unref(frame.get());
            if (status != ExportStatus::Done) {
                return status;
            }
        }
    }

    // The frame's time from the stream's start, in seconds, by the readers' rule for frames
    // without a time stamp or with one that does not move on (raw streams, IVF stamped 0).
    double FrameTime(const AVFrame* frame) {
        const AVStream* in = input_->streams[video_.index];
        int64_t pts = FramePts(frame, lastVideoPts_, FrameStep(in), TimesCounted(input_));
        if (pts == AV_NOPTS_VALUE) {
            pts = in->start_time != AV_NOPTS_VALUE ? in->start_time : 0; // the first frame
        }
        lastVideoPts_ = pts;
        return Seconds(pts, in->time_base) - video_.start;
    }

    // Output frames take the picture showing at their time: each picture is sent for every
    // output frame from its own (rounded) frame number up to the next picture's.
    ExportStatus TakeVideoFrame(AVFrame* frame) {
        const double time = FrameTime(frame);
        if (pending_) {
            if (const ExportStatus status = SendPending(OutputIndex(time));
                status != ExportStatus::Done) {
                return status;
            }
        }
        lastVideoTime_ = std::max(time, lastVideoTime_);
        lastVideoSpan_ = FrameSpan(frame);
        pending_ = Convert(frame);
        return pending_ ? ExportStatus::Done : ExportStatus::EncodeFailed;
    }

    // How long the frame lasts, in seconds: its own duration, else a frame of the stream's rate.
    double FrameSpan(const AVFrame* frame) const {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
        const int64_t duration = frame->duration;
#else
        const int64_t duration = frame->pkt_duration;
#endif
        const AVStream* in = input_->streams[video_.index];
        const double span = duration > 0 ? Seconds(duration, in->time_base) : 0;
        return span > 0 && span < kMaxSeconds ? span : 1 / av_q2d(SourceRate());
    }

    // The output frame showing at the time; a time past the movie's length (when it has one)
    // counts as its end, so damaged times cannot make endless output.
    int64_t OutputIndex(double seconds) const {
        const double end = duration_ > 0 ? duration_ + 1 / av_q2d(SourceRate()) : kMaxSeconds;
        return std::llround(std::clamp(seconds, 0.0, std::min(end, kMaxSeconds)) * av_q2d(rate_));
    }

    // A picture of the encoder's pixel format, `width` × `height`, or null. The encoder's size
    // and the size a quarter-turned picture has before it turns each have a pool of their own.
    FramePtr NewPicture(int width, int height) {
        FramePtr out(av_frame_alloc());
        if (!out) {
            return nullptr;
        }
        out->format = video_.encoder->pix_fmt;
        out->width = width;
        out->height = height;
        const bool encoderSize = width == video_.encoder->width && height == video_.encoder->height;
        return TakePooledBuffer(encoderSize ? picturePool_ : preTurnPool_, out.get())
                   ? std::move(out)
                   : nullptr;
    }

    // The pictures' buffers come back to a pool once encoded: a fresh one for each picture is
    // memory the converter faults in and misses in the cache every time.
    [[nodiscard]] static bool TakePooledBuffer(PicturePool& pool, AVFrame* out) {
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
        return out->buf[0] && av_image_fill_arrays(out->data, out->linesize, out->buf[0]->data,
                                                   format, out->width, out->height, kRowAlign) >= 0;
    }

    // The decoded picture in the encoder's size and pixel format, turned upright: the scaler
    // makes it at the size it has before it turns.
    FramePtr Convert(const AVFrame* frame) {
        const AVCodecContext* encoder = video_.encoder.get();
        const int quarters = shown_.quarters;
        const int width = quarters % 2 ? encoder->height : encoder->width;
        const int height = quarters % 2 ? encoder->width : encoder->height;
        if (quarters == 0 && frame->format == encoder->pix_fmt && frame->width == width &&
            frame->height == height) {
            FramePtr out(av_frame_alloc());
            return out && av_frame_ref(out.get(), frame) == 0 ? std::move(out) : nullptr;
        }
        if (!EnsureScaler(frame, width, height)) {
            return nullptr;
        }
        FramePtr made = NewPicture(width, height);
        if (!made || !Scale(frame, made.get())) {
            return nullptr;
        }
        if (quarters == 0) {
            return made;
        }
        FramePtr turned = NewPicture(encoder->width, encoder->height);
        return turned && TurnFrame(made.get(), turned.get(), quarters) ? std::move(turned)
                                                                       : nullptr;
    }

    // The scalers from the frame's size and format to `width` × `height` of the encoder's
    // format, kept while they stay: each pass scales by at most the factor the library handles
    // (ScalableSide), so an extreme change of size takes several. One thread: the library's own
    // choice of a count leaks a context on a machine of one processor. Sizes and formats the
    // library cannot take are refused before anything is made for them.
    [[nodiscard]] bool EnsureScaler(const AVFrame* frame, int width, int height) {
        if (!scalers_.empty() && frame->width == scalerIn_.width &&
            frame->height == scalerIn_.height && frame->format == scalerIn_.format) {
            return true;
        }
        scalers_.clear();
        const AVPixelFormat to = video_.encoder->pix_fmt;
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

    static std::unique_ptr<SwsContext, SwsFree> MakeScaler(int fromWidth, int fromHeight,
                                                           AVPixelFormat from, int width,
                                                           int height, AVPixelFormat to) {
        std::unique_ptr<SwsContext, SwsFree> made(sws_alloc_context());
        SwsContext* s = made.get();
        if (!s || av_opt_set_int(s, "srcw", fromWidth, 0) < 0 ||
            av_opt_set_int(s, "srch", fromHeight, 0) < 0 ||
            av_opt_set_int(s, "src_format", from, 0) < 0 ||
            av_opt_set_int(s, "dstw", width, 0) < 0 || av_opt_set_int(s, "dsth", height, 0) < 0 ||
            av_opt_set_int(s, "dst_format", to, 0) < 0 ||
            av_opt_set_int(s, "sws_flags", SWS_BICUBIC, 0) < 0 ||
            av_opt_set_int(s, "threads", 1, 0) < 0 || sws_init_context(s, nullptr, nullptr) < 0) {
            return nullptr;
        }
        return made;
    }

    // The frame through every pass of the scalers into `out`.
    [[nodiscard]] bool Scale(const AVFrame* frame, AVFrame* out) const {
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

    ExportStatus SendPending(int64_t until) {
        for (; nextVideoIndex_ < until; ++nextVideoIndex_) {
            FramePtr copy(av_frame_alloc());
            if (!copy || av_frame_ref(copy.get(), pending_.get()) < 0) {
                return ExportStatus::EncodeFailed;
            }
            copy->pts = nextVideoIndex_;
            copy->pict_type = AV_PICTURE_TYPE_NONE;
            // A fixed-quantizer encoder takes its scale from each frame.
            copy->quality = video_.encoder->global_quality;
            if (const ExportStatus status = Encode(&video_, copy.get());
                status != ExportStatus::Done) {
                return status;
            }
            if (!Report(duration_ > 0 ? (nextVideoIndex_ + 1) / av_q2d(rate_) / duration_ : 0)) {
                return ExportStatus::Cancelled;
            }
        }
        return ExportStatus::Done;
    }

    // A resampler from the frame's format, rate and channels to the encoder's, made again when
    // the decoded sound changes them.
    [[nodiscard]] bool EnsureResampler(const AVFrame* frame) {
        const int channels = frame->ch_layout.nb_channels;
        if (resampler_ && frame->format == soundIn_.format && frame->sample_rate == soundIn_.rate &&
            channels == soundIn_.channels) {
            return true;
        }
        resampler_.reset();
        // Not const: the library takes the output layout without it.
        AVCodecContext* encoder = sound_.encoder.get();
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
    int64_t SoundLimit() const {
        if (sound_.length <= 0 || !sound_.lengthStated) {
            return INT64_MAX;
        }
        return std::llround(sound_.length * sound_.encoder->sample_rate);
    }

    // Converts the decoded samples (null: what the resampler still holds) and encodes them.
    ExportStatus TakeSoundFrame(const AVFrame* frame) {
        soundDecoded_ = soundDecoded_ || frame;
        const AVCodecContext* encoder = sound_.encoder.get();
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
        const int made = swr_convert(
            resampler_.get(), out->extended_data, room,
            frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inCount);
        if (made < 0) {
            return ExportStatus::EncodeFailed;
        }
        const int kept = int(std::min<int64_t>(made, SoundLimit() - soundSamples_));
        if (kept <= 0) {
            return ExportStatus::Done;
        }
        out->nb_samples = kept;
        out->pts = soundSamples_;
        soundSamples_ += kept;
        if (const ExportStatus status = Encode(&sound_, out.get()); status != ExportStatus::Done) {
            return status;
        }
        const double done = double(soundSamples_) / encoder->sample_rate;
        return video_.encoder || Report(duration_ > 0 ? done / duration_ : 0)
                   ? ExportStatus::Done
                   : ExportStatus::Cancelled;
    }

    // Sends a frame (null: the end) and writes every packet the encoder gives.
    ExportStatus Encode(Stream* stream, const AVFrame* frame) {
        AVCodecContext* encoder = stream->encoder.get();
        if (avcodec_send_frame(encoder, frame) < 0) {
            return ExportStatus::EncodeFailed;
        }
        PacketPtr packet(av_packet_alloc());
        if (!packet) {
            return ExportStatus::EncodeFailed;
        }
        for (;;) {
            const int received = avcodec_receive_packet(encoder, packet.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
                return ExportStatus::Done;
            }
            if (received < 0) {
                return ExportStatus::EncodeFailed;
            }
            if (stream == &video_ && packet->duration <= 0) {
                // Each picture lasts one frame; without it the last one falls outside the movie.
                packet->duration = 1;
            }
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->out->time_base);
            packet->stream_index = stream->out->index;
            if (av_interleaved_write_frame(output_.Format(), packet.get()) < 0) {
                return ExportStatus::WriteFailed;
            }
        }
    }

    // The last picture runs for its own span; the resampler and encoders give their rest. An
    // export of a stream that gave no frame fails.
    ExportStatus Finish() {
        if ((video_.encoder && !pending_) || (sound_.encoder && !soundDecoded_)) {
            return ExportStatus::SourceUnreadable;
        }
        if (video_.encoder) {
            if (pending_) {
                // Nothing is filled past the pictures read, whatever length the file states: the
                // last one lasts as long as it says (a long last frame of a variable-rate
                // movie), else a frame; a movie of one short picture still has that one frame.
                const double last = lastVideoTime_ + lastVideoSpan_;
                const int64_t end = std::max<int64_t>(OutputIndex(last), 1);
                if (const ExportStatus status = SendPending(end); status != ExportStatus::Done) {
                    return status;
                }
            }
            if (const ExportStatus status = Encode(&video_, nullptr);
                status != ExportStatus::Done) {
                return status;
            }
        }
        if (sound_.encoder) {
            if (const ExportStatus status = TakeSoundFrame(nullptr); status != ExportStatus::Done) {
                return status;
            }
            return Encode(&sound_, nullptr);
        }
        return ExportStatus::Done;
    }

    const MovieExportOptions& options_;
    const ExportProgress& progress_;
    std::unique_ptr<AvDemuxer> source_;
    AVFormatContext* input_ = nullptr; // source_'s
    Stream video_;
    Stream sound_;
    double duration_ = 0;
    ShownPicture shown_;
    AVRational rate_{25, 1};
    std::vector<std::unique_ptr<SwsContext, SwsFree>> scalers_; // one pass each, in turn
    PicturePool picturePool_;                                   // the encoder's size
    PicturePool preTurnPool_; // a quarter-turned picture's size before it turns
    struct {
        int width = 0;
        int height = 0;
        int format = -1;
    } scalerIn_;
    SwrPtr resampler_;
    struct {
        int format = -1;
        int rate = 0;
        int channels = 0;
    } soundIn_;        // what the resampler was made for
    FramePtr pending_; // the last picture, converted, not yet sent for all its frames
    int64_t nextVideoIndex_ = 0;
    double lastVideoTime_ = 0;
    double lastVideoSpan_ = 0;              // how long the last picture lasts, in seconds
    int64_t lastVideoPts_ = AV_NOPTS_VALUE; // of the last frame decoded, as FramePts gave it
    int64_t soundSamples_ = 0;
    bool soundDecoded_ = false; // a sound frame came from the source
    Output output_;
};

} // namespace

bool FfmpegExportCodecAvailable(ExportVideoCodec codec) {
    return FindEncoder(codec) != nullptr;
}

bool FfmpegExportOptionsValid(const MovieExportOptions& options) {
    const bool sizeOk = (options.width == 0 && options.height == 0) ||
                        (options.width > 0 && options.height > 0 &&
                         options.width <= kMaxImageSide && options.height <= kMaxImageSide);
    const bool rateOk = options.frameRate == 0 ||
                        (options.frameRate > 0 && options.frameRate <= kExportMaxFrameRate);
    const bool soundRateOk = options.soundRate == 0 || (options.soundRate >= kExportMinSoundRate &&
                                                        options.soundRate <= kExportMaxSoundRate);
    return sizeOk && rateOk && soundRateOk && options.keyFrameInterval >= 0 &&
           options.quality >= kExportQualityMin && options.quality <= kExportQualityMax &&
           options.soundChannels >= 0 && options.soundChannels <= 2 &&
           (options.soundBits == 8 || options.soundBits == 16) && (options.video || options.sound);
}

ExportStatus FfmpegExportMovie(const std::string& source, const std::string& destination,
                               const MovieExportOptions& options, bool replace,
                               const ExportProgress& progress) {
    if (!FfmpegExportOptionsValid(options) ||
        (options.video && !FfmpegExportCodecAvailable(options.codec))) {
        return ExportStatus::BadOptions;
    }
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
    Exporter exporter(options, progress);
    return exporter.Run(source, destination, replace);
}

} // namespace zr::media
