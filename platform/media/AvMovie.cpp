#include "platform/media/FfmpegEngine.h"

#include "platform/media/AvInternal.h"
#include "platform/media/FileHead.h"

extern "C" {
#include <libavutil/display.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zr::media {

namespace {

// Demuxers a movie file never opens with: playlists, manifests and scripts that name other files
// or addresses, device and network inputs, numbered image sequences, generated sources, and
// SWF files (which are no movies here).
constexpr const char* kRefusedDemuxers[] = {
    "hls",      "applehttp",    "dash",     "concat",     "webm_dash_manifest",
    "imf",      "ffmetadata",   "sdp",      "rtsp",       "rtp",
    "sap",      "srtp",         "image2",   "image2pipe", "lavfi",
    "avisynth", "vapoursynth",  "alsa",     "fbdev",      "jack",
    "kmsgrab",  "openal",       "oss",      "pulse",      "sndio",
    "v4l2",     "video4linux2", "x11grab",  "xcbgrab",    "libdc1394",
    "libcdio",  "iec61883",     "decklink", "swf",
};

// Demuxers of elementary video streams: their packets carry no time stamps of their own, only
// those their parsers make up (a raw MPEG video's are a frame late from its second picture on).
constexpr const char* kElementaryDemuxers[] = {
    "h261", "h263", "h264", "hevc",  "vvc", "m4v",   "mpegvideo", "cavsvideo",
    "avs2", "avs3", "vc1",  "dirac", "obu", "mjpeg", "ingenient",
};

bool Listed(std::span<const char* const> names, const char* name) {
    return std::any_of(names.begin(), names.end(),
                       [name](const char* listed) { return std::strcmp(listed, name) == 0; });
}

bool Refused(const char* name) {
    return Listed(kRefusedDemuxers, name);
}

// Every installed demuxer but the refused ones, as the libraries' comma-separated list.
const std::string& AllowedDemuxers() {
    static const std::string names = [] {
        std::string list;
        void* at = nullptr;
        while (const AVInputFormat* format = av_demuxer_iterate(&at)) {
            // A demuxer of several names ("mov,mp4,m4a") is refused when any of them is.
            std::string all = format->name;
            bool refused = false;
            for (size_t start = 0; start <= all.size();) {
                const size_t comma = std::min(all.find(',', start), all.size());
                refused = refused || Refused(all.substr(start, comma - start).c_str());
                start = comma + 1;
            }
            if (!refused) {
                list += (list.empty() ? "" : ",") + all;
            }
        }
        return list;
    }();
    return names;
}

// No single allocation of the libraries may be larger.
constexpr size_t kMaxAllocation = size_t(1) << 30;
// A sound read of more samples than this is refused rather than allocated.
constexpr int64_t kMaxReadSamples = int64_t(64) * 1024 * 1024;
// A later frame closer than this is reached by decoding on rather than seeking.
constexpr int64_t kDecodeOnMicros = 2000000;
// How far before a time the picture is sought again when the first frame after a seek came late.
constexpr int64_t kStepBackMicros = 1000000;

void InitLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        av_max_alloc(kMaxAllocation);
    });
}

// Breaks off the libraries' reading once the owner's stop flag is set.
int Interrupted(void* stop) {
    return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

} // namespace

bool ScalerRows::Reserve(size_t rowLength, int height) {
    if (height <= 0 || rowLength == 0 || rowLength > size_t(INT32_MAX) - 2 * kAlign) {
        return false;
    }
    const size_t stride = (rowLength + kSlack + kAlign - 1) / kAlign * kAlign;
    const size_t size = stride * size_t(height) + kSlack;
    if (size_ < size) {
        buffer_.reset(static_cast<uint8_t*>(av_malloc(size)));
        size_ = buffer_ ? size : 0;
        if (!buffer_) {
            return false;
        }
    }
    rowLength_ = rowLength;
    planes_[0] = buffer_.get();
    strides_[0] = int(stride);
    return true;
}

void ScalerRows::CopyOut(int first, int rows, uint8_t* to, long rowBytes) const {
    for (int y = 0; y < rows; ++y) {
        std::memcpy(to + ptrdiff_t(y) * rowBytes, Row(first + y), rowLength_);
    }
}

void UseFrameColours(SwsContext* scaler, const AVFrame* frame) {
    int* inTable = nullptr;
    int* outTable = nullptr;
    int inFull = 0;
    int outFull = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    if (sws_getColorspaceDetails(scaler, &inTable, &inFull, &outTable, &outFull, &brightness,
                                 &contrast, &saturation) < 0) {
        return; // no YUV input
    }
    const int space =
        frame->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : int(frame->colorspace);
    const int* table = sws_getCoefficients(space);
    const bool full = frame->color_range == AVCOL_RANGE_JPEG || inFull;
    (void)sws_setColorspaceDetails(scaler, table, full, outTable, outFull, brightness, contrast,
                                   saturation);
}

bool ScaleInto(SwsContext* scaler, const AVFrame* frame, ScalerRows& rows, size_t rowLength,
               int height, uint8_t* pixels, long rowBytes) {
    UseFrameColours(scaler, frame);
    if (!rows.Reserve(rowLength, height) ||
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, rows.Planes(),
                  rows.Strides()) != height) {
        return false;
    }
    rows.CopyOut(0, height, pixels, rowBytes);
    return true;
}

namespace {

// The turn of a display matrix: quarter turns clockwise, plus kMirrored when the turned picture
// is then mirrored left to right (a matrix of negative determinant: a front camera's
// transposition). A mirrored matrix is a mirror first, then a rotation, which ends as that
// rotation's opposite, then the mirror.
int MatrixTurn(const int32_t* matrix) {
    const bool mirrored = double(matrix[0]) * matrix[4] - double(matrix[1]) * matrix[3] < 0;
    int32_t rotation[9];
    std::memcpy(rotation, matrix, sizeof rotation);
    if (mirrored) {
        rotation[0] = -rotation[0];
        rotation[1] = -rotation[1];
    }
    const double degrees = av_display_rotation_get(rotation);
    if (!std::isfinite(degrees)) {
        return 0;
    }
    // The matrix turns counterclockwise; quarters count clockwise.
    const int quarters = int(((-std::lround(degrees / 90)) % 4 + 4) % 4);
    return mirrored ? (4 - quarters) % 4 + kMirrored : quarters;
}

} // namespace

ShownPicture ShowPicture(AVFormatContext* context, AVStream* stream, int width, int height) {
    ShownPicture shown{0, width, height};
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix && size >= 9 * sizeof(int32_t)) {
        int32_t values[9];
        std::memcpy(values, matrix, sizeof values);
        shown.quarters = MatrixTurn(values);
    }
    const AVRational sar = av_guess_sample_aspect_ratio(context, stream, nullptr);
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den) {
        const double ratio = av_q2d(sar);
        if (ratio > 1) {
            shown.width = int(std::min<double>(std::lround(width * ratio), kMaxImageSide));
        } else {
            shown.height = int(std::min<double>(std::lround(height / ratio), kMaxImageSide));
        }
        shown.width = std::max(shown.width, 1);
        shown.height = std::max(shown.height, 1);
    }
    if (shown.quarters % 2) {
        std::swap(shown.width, shown.height);
    }
    return shown;
}

void TurnPixels(const uint8_t* from, long fromRowBytes, int width, int height, int pixelBytes,
                int quarters, uint8_t* to, long toRowBytes) {
    const size_t step = size_t(pixelBytes);
    const bool mirrored = quarters & kMirrored;
    quarters &= 3;
    const int outWidth = quarters % 2 ? height : width;
    const int outHeight = quarters % 2 ? width : height;
    for (int y = 0; y < outHeight; ++y) {
        uint8_t* out = to + ptrdiff_t(y) * toRowBytes;
        for (int column = 0; column < outWidth; ++column) {
            const int x = mirrored ? outWidth - 1 - column : column;
            int sx = x;
            int sy = y;
            if (quarters == 1) {
                sx = y;
                sy = height - 1 - x;
            } else if (quarters == 2) {
                sx = width - 1 - x;
                sy = height - 1 - y;
            } else if (quarters == 3) {
                sx = width - 1 - y;
                sy = x;
            }
            std::memcpy(out + size_t(column) * step,
                        from + ptrdiff_t(sy) * fromRowBytes + size_t(sx) * step, step);
        }
    }
}

bool ScaleTurnedInto(SwsContext* scaler, const AVFrame* frame, ScalerRows& rows, size_t rowLength,
                     int height, int pixelBytes, int quarters, uint8_t* pixels, long rowBytes) {
    if (quarters == 0) {
        return ScaleInto(scaler, frame, rows, rowLength, height, pixels, rowBytes);
    }
    UseFrameColours(scaler, frame);
    if (!rows.Reserve(rowLength, height) ||
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, rows.Planes(),
                  rows.Strides()) != height) {
        return false;
    }
    TurnPixels(rows.Row(0), rows.Strides()[0], int(rowLength / size_t(pixelBytes)), height,
               pixelBytes, quarters, pixels, rowBytes);
    return true;
}

int ScalableSide(int from, int to) {
    const int least = std::max((from + kMaxScaleFactor - 1) / kMaxScaleFactor, 1);
    return std::clamp(to, least, std::max(from, 1) * kMaxScaleFactor);
}

namespace {

// Copies `width` × `height` 4-byte pixels, rows `fromRowBytes` apart, stretched to `toWidth` ×
// `toHeight` by the nearest pixel into rows `toRowBytes` apart.
void StretchPixels(const uint8_t* from, long fromRowBytes, int width, int height, uint8_t* to,
                   long toRowBytes, int toWidth, int toHeight) {
    std::vector<int> columns(static_cast<size_t>(toWidth));
    for (int x = 0; x < toWidth; ++x) {
        columns[size_t(x)] = int(int64_t(x) * width / toWidth);
    }
    for (int y = 0; y < toHeight; ++y) {
        const uint8_t* row = from + ptrdiff_t(int64_t(y) * height / toHeight) * fromRowBytes;
        uint8_t* out = to + ptrdiff_t(y) * toRowBytes;
        for (int x = 0; x < toWidth; ++x) {
            std::memcpy(out + size_t(x) * 4, row + size_t(columns[size_t(x)]) * 4, 4);
        }
    }
}

} // namespace

bool ScaleAnyInto(SwsContext* scaler, const AVFrame* frame, ScalerRows& rows, ScalerRows& spare,
                  int scaledWidth, int scaledHeight, int madeWidth, int madeHeight, int quarters,
                  uint8_t* pixels, long rowBytes) {
    if (scaledWidth == madeWidth && scaledHeight == madeHeight) {
        return ScaleTurnedInto(scaler, frame, rows, size_t(madeWidth) * 4, madeHeight, 4, quarters,
                               pixels, rowBytes);
    }
    UseFrameColours(scaler, frame);
    if (!rows.Reserve(size_t(scaledWidth) * 4, scaledHeight) ||
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, rows.Planes(),
                  rows.Strides()) != scaledHeight) {
        return false;
    }
    if (quarters == 0) {
        StretchPixels(rows.Row(0), rows.Strides()[0], scaledWidth, scaledHeight, pixels, rowBytes,
                      madeWidth, madeHeight);
        return true;
    }
    if (!spare.Reserve(size_t(madeWidth) * 4, madeHeight)) {
        return false;
    }
    StretchPixels(rows.Row(0), rows.Strides()[0], scaledWidth, scaledHeight, spare.Planes()[0],
                  spare.Strides()[0], madeWidth, madeHeight);
    TurnPixels(spare.Row(0), spare.Strides()[0], madeWidth, madeHeight, 4, quarters, pixels,
               rowBytes);
    return true;
}

AVCodecContext* OpenDecoder(const AVStream* stream, int threads) {
    return OpenDecoder(stream->codecpar, stream->time_base, threads);
}

AVCodecContext* OpenDecoder(const AVCodecParameters* parameters, AVRational timeBase, int threads) {
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        return nullptr;
    }
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), parameters) < 0) {
        return nullptr;
    }
    context->max_pixels = kMaxImagePixels;
    context->thread_count = threads;
    context->pkt_timebase = timeBase;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        return nullptr;
    }
    return context.release();
}

bool DurationGuessed(const AVFormatContext* context) {
    return context->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
}

namespace {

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

int64_t Rescale(int64_t value, AVRational from, AVRational to) {
    return av_rescale_q_rnd(value, from, to, AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

// `estimated`: the stream's duration found from its packets when the header gave none, or 0.
int64_t StreamDurationMicros(const AVFormatContext* context, const AVStream* stream,
                             int64_t estimated) {
    if (DurationGuessed(context)) {
        return estimated;
    }
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        return Rescale(stream->duration, stream->time_base, AV_TIME_BASE_Q);
    }
    if (context->duration > 0) {
        return context->duration;
    }
    return estimated;
}

} // namespace

namespace {

// True when the container's header gave every stream the parameters its decoder needs.
bool HeaderDescribesStreams(const AVFormatContext* context) {
    if (context->ctx_flags & AVFMTCTX_NOHEADER || context->nb_streams == 0) {
        return false;
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* p = context->streams[i]->codecpar;
        const bool video = p->codec_type == AVMEDIA_TYPE_VIDEO && p->width > 0 && p->height > 0;
        const bool sound = p->codec_type == AVMEDIA_TYPE_AUDIO && p->sample_rate > 0 &&
                           p->ch_layout.nb_channels > 0;
        if (!video && !sound) {
            return false;
        }
    }
    return true;
}

} // namespace

StreamParameters AvDemuxer::Parameters(int stream) const {
    StreamParameters out;
    if (stream < 0 || unsigned(stream) >= context->nb_streams) {
        return out;
    }
    const AVStream* s = context->streams[stream];
    out.codec.reset(avcodec_parameters_alloc());
    if (out.codec && avcodec_parameters_copy(out.codec.get(), s->codecpar) < 0) {
        out.codec.reset();
    }
    out.timeBase = s->time_base;
    out.start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
    out.knownEnd = KnownEnd(context.get(), s);
    out.bytes = bytes;
    return out;
}

std::shared_ptr<HeldFile> HeldFile::Open(const std::string& path) {
    // Not blocking: a FIFO of that name is refused, not waited on.
    files::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!fd.valid() || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return nullptr;
    }
    return std::shared_ptr<HeldFile>(new HeldFile(std::move(fd)));
}

std::shared_ptr<HeldFile> HeldFile::OpenMovie(const std::string& path) {
    std::shared_ptr<HeldFile> file = Open(path);
    uint8_t head[3] = {};
    if (!file || file->ReadAt(0, head, sizeof head) != sizeof head || LooksLikeSwf(head)) {
        return nullptr;
    }
    return file;
}

ssize_t HeldFile::ReadAt(int64_t at, uint8_t* buffer, size_t size) const {
    for (;;) {
        const ssize_t got = pread(fd_.get(), buffer, size, off_t(at));
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

int64_t HeldFile::Size() const {
    struct stat info {};
    return fstat(fd_.get(), &info) == 0 ? int64_t(info.st_size) : -1;
}

int FileReader::Read(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<FileReader*>(opaque);
    if (self->stop && self->stop->load()) {
        return AVERROR_EXIT;
    }
    const ssize_t got = self->file->ReadAt(self->position, buffer, size_t(std::max(size, 0)));
    if (got < 0) {
        const int error = errno;
        self->failed = true;
        return AVERROR(error ? error : EIO);
    }
    if (got == 0) {
        return AVERROR_EOF;
    }
    self->position += got;
    return int(got);
}

int64_t FileReader::Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<FileReader*>(opaque);
    int64_t at = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return self->file->Size();
    case SEEK_SET:
        at = offset;
        break;
    case SEEK_CUR:
        at = self->position + offset;
        break;
    case SEEK_END:
        at = self->file->Size() + offset;
        break;
    default:
        return -1;
    }
    if (at < 0) {
        return -1;
    }
    self->position = at;
    return at;
}

namespace {

// Gives the context a reader of its own over `opaque`; false when one cannot be made.
bool UseReader(AVFormatContext* context, std::unique_ptr<AVIOContext, AvioFree>& io, void* opaque,
               int (*read)(void*, uint8_t*, int), int64_t (*seek)(void*, int64_t, int)) {
    auto* buffer = static_cast<uint8_t*>(av_malloc(AvDemuxer::kIoBuffer));
    AVIOContext* made =
        buffer ? avio_alloc_context(buffer, AvDemuxer::kIoBuffer, 0, opaque, read, nullptr, seek)
               : nullptr;
    if (!made) {
        av_free(buffer);
        return false;
    }
    io.reset(made);
    context->pb = made;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    return true;
}

} // namespace

std::unique_ptr<AvDemuxer> AvDemuxer::Open(const Input& input, const std::atomic<bool>* stop,
                                           Probe probe) {
    bool headerFailed = false;
    auto demuxer = OpenTelling(input, stop, probe, &headerFailed);
    // A read of the header that failed may be of no stream's (tags after the sound, read for
    // their own sake), or of what the demuxer took a stream's length from.
    if (demuxer && headerFailed && !FailurePastStreams(*demuxer)) {
        return nullptr;
    }
    return demuxer;
}

std::unique_ptr<AvDemuxer> AvDemuxer::OpenTelling(const Input& input, const std::atomic<bool>* stop,
                                                  Probe probe, bool* headerFailed) {
    InitLibraries();
    auto demuxer = std::unique_ptr<AvDemuxer>(new AvDemuxer);
    demuxer->input = input;
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        return nullptr;
    }
    raw->format_whitelist = av_strdup(AllowedDemuxers().c_str());
    raw->protocol_whitelist = av_strdup("file");
    raw->max_streams = kMaxTracks;
    if (stop) {
        raw->interrupt_callback = {Interrupted, const_cast<std::atomic<bool>*>(stop)};
    }
    std::string url;
    bool reading = false;
    if (input.bytes) {
        demuxer->reader.bytes = input.bytes;
        reading =
            UseReader(raw, demuxer->io, &demuxer->reader, MemoryReader::Read, MemoryReader::Seek);
    } else if (input.file) {
        demuxer->fileReader.file = input.file;
        demuxer->fileReader.stop = stop;
        reading =
            UseReader(raw, demuxer->io, &demuxer->fileReader, FileReader::Read, FileReader::Seek);
        // Only the name, for the hint of its extension; the prefix keeps a colon in it from
        // being read as an address.
        url = "file:" + input.path;
    }
    if (!reading) {
        avformat_free_context(raw);
        return nullptr;
    }
    if (avformat_open_input(&raw, url.c_str(), nullptr, nullptr) < 0) {
        return nullptr; // the context is freed on failure
    }
    demuxer->context.reset(raw);
    demuxer->bytes = raw->pb ? avio_size(raw->pb) : -1;
    *headerFailed = std::exchange(demuxer->fileReader.failed, false);
    // The probing of streams passes over read errors, and a stream it could not read would be
    // missing or wrongly described.
    const bool header = probe == Probe::Header && HeaderDescribesStreams(raw);
    if ((!header && avformat_find_stream_info(raw, nullptr) < 0) || demuxer->ReadFailed()) {
        return nullptr;
    }
    return demuxer;
}

namespace {

// True when neither the container nor any stream says how long it is.
bool HeaderHasNoDuration(const AVFormatContext* context) {
    if (DurationGuessed(context)) {
        return true;
    }
    if (context->duration > 0) {
        return false;
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const int64_t duration = context->streams[i]->duration;
        if (duration != AV_NOPTS_VALUE && duration > 0) {
            return false;
        }
    }
    return true;
}

// Where each stream's packets start and end, in its time base, as far as packets were read. Read
// from the start, a packet without a time stamp, or with one that does not move on from the
// packet before (raw streams, files stamped 0 throughout), is counted a frame after the one
// before, as decoders give such frames their times; read from the middle, it is passed over.
struct PacketTimes {
    const AVFormatContext* known;
    std::vector<int64_t> first;
    std::vector<int64_t> end;
    std::vector<int64_t> frame; // how long a packet without a duration lasts
    // How much later than its decoding time a picture of a packet without a presentation time
    // shows: as many frames as the decoder holds back.
    std::vector<int64_t> delay;
    std::vector<int64_t> last; // the decoding time of the stream's packet before
    std::vector<int64_t> next; // and when the one after it decodes
    std::vector<bool> counted; // some of the stream's times were counted, not read
    int64_t bytes = 0;         // where the reading stood when it stopped
    bool atEnd = false;        // it reached the end of the file
    bool count = false;        // read from the start: times missing are counted

    // `known`: the streams as the probing found them.
    explicit PacketTimes(const AVFormatContext* known, bool fromStart = false)
        : known(known), first(known->nb_streams, AV_NOPTS_VALUE),
          end(known->nb_streams, AV_NOPTS_VALUE), frame(known->nb_streams, 0),
          delay(known->nb_streams, 0), last(known->nb_streams, AV_NOPTS_VALUE),
          next(known->nb_streams, 0), counted(known->nb_streams, false), count(fromStart) {
        for (unsigned i = 0; i < known->nb_streams; ++i) {
            const AVStream* stream = known->streams[i];
            AVRational rate = stream->avg_frame_rate;
            if (rate.num <= 0 || rate.den <= 0) {
                rate = stream->r_frame_rate;
            }
            if (rate.num > 0 && rate.den > 0) {
                frame[i] = std::clamp<int64_t>(Rescale(1, av_inv_q(rate), stream->time_base), 0,
                                               INT64_MAX / 64);
                delay[i] = frame[i] * std::clamp(stream->codecpar->video_delay, 0, 16);
            }
        }
    }

    void Add(const AVPacket* packet) {
        const auto i = size_t(packet->stream_index);
        if (i >= end.size()) {
            return;
        }
        const bool stamped = packet->pts != AV_NOPTS_VALUE || packet->dts != AV_NOPTS_VALUE;
        int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        int64_t decoded = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        if (stamped && (at < INT64_MIN / 4 || at > INT64_MAX / 4 || decoded < INT64_MIN / 4 ||
                        decoded > INT64_MAX / 4)) {
            return;
        }
        const int64_t lasts = std::min(Lasts(packet, i), INT64_MAX / 64);
        int64_t held = packet->pts == AV_NOPTS_VALUE ? delay[i] : 0;
        if (!stamped && !count) {
            return;
        }
        if (!stamped || (last[i] != AV_NOPTS_VALUE && decoded <= last[i])) {
            counted[i] = true;
            if (!count) {
                return;
            }
            // Counted in turn, as decoders give the pictures out: nothing held back.
            at = decoded = next[i];
            held = 0;
        }
        if (decoded > INT64_MAX / 4) {
            return;
        }
        last[i] = decoded;
        next[i] = decoded + lasts;
        const int64_t until = at + lasts + held;
        first[i] = first[i] == AV_NOPTS_VALUE ? at : std::min(first[i], at);
        end[i] = end[i] == AV_NOPTS_VALUE ? until : std::max(end[i], until);
    }
    // How long the packet of stream `i` lasts: as it says; else a sound packet the samples its
    // codec's frames of its size hold (the one frame of a raw AC-3 file), a picture a frame.
    int64_t Lasts(const AVPacket* packet, size_t i) const {
        if (packet->duration > 0) {
            return packet->duration;
        }
        const AVStream* stream = known->streams[i];
        const AVCodecParameters* p = stream->codecpar;
        // The libraries take the parameters unconst, but only read them.
        const int samples =
            p->codec_type == AVMEDIA_TYPE_AUDIO && p->sample_rate > 0
                ? av_get_audio_frame_duration2(const_cast<AVCodecParameters*>(p), packet->size)
                : 0;
        return samples > 0 ? Rescale(samples, {1, p->sample_rate}, stream->time_base) : frame[i];
    }
    // Read from the middle, some stream's times start again from its first (CAF after a byte
    // seek): they count from where the reading began, not from the file's start.
    bool Restarted() const {
        for (size_t i = 0; i < end.size(); ++i) {
            const int64_t start = known->streams[i]->start_time;
            if (!count && !counted[i] && first[i] != AV_NOPTS_VALUE && start != AV_NOPTS_VALUE &&
                first[i] <= start) {
                return true;
            }
        }
        return false;
    }
    // Some stream's times were read from its own time stamps.
    bool Stamped() const {
        for (size_t i = 0; i < end.size(); ++i) {
            if (end[i] != AV_NOPTS_VALUE && !counted[i]) {
                return true;
            }
        }
        return false;
    }
};

// What a failed read of the file means whatever streams are read: a read error, or a demuxer
// that did not get past what it found, the file cannot be read on; a demuxer that did met damage.
// `before`: where the reading stood when it began.
ReadStep FileReadFailed(const AVFormatContext* context, int read, int64_t before) {
    AVIOContext* io = context->pb;
    if (!io || io->error < 0) {
        return ReadStep::Unreadable;
    }
    if (read == AVERROR_EOF || avio_feof(io)) {
        return ReadStep::End;
    }
    return avio_tell(io) > before ? ReadStep::Damaged : ReadStep::Unreadable;
}

// Reads packets from byte `from` (a byte seek; at 0, from the first one) until the end of the
// file, until `budget` bytes more are read, or until it cannot be read on. Damaged packets are
// passed over, as every reader of the file passes over them.
PacketTimes ReadPacketTimes(AVFormatContext* context, const AVFormatContext* known, int64_t from,
                            int64_t budget) {
    PacketTimes times(known, from == 0);
    if (from > 0 && av_seek_frame(context, -1, from, AVSEEK_FLAG_BYTE) < 0) {
        return times;
    }
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        return times;
    }
    constexpr int kMaxPackets = 1 << 20;
    const int64_t stop = from + budget;
    for (int count = 0; count < kMaxPackets; ++count) {
        const int64_t before = avio_tell(context->pb);
        const int read = av_read_frame(context, packet.get());
        if (read >= 0) {
            times.Add(packet.get());
            av_packet_unref(packet.get());
        } else if (const ReadStep step = FileReadFailed(context, read, before);
                   step != ReadStep::Damaged) {
            times.atEnd = step == ReadStep::End;
            break;
        }
        times.bytes = avio_tell(context->pb);
        if (times.bytes < 0 || times.bytes > stop) {
            break;
        }
    }
    return times;
}

// Each stream's duration in microseconds from its packets, for a file whose header holds none,
// read by a reader of its own: as a container with time stamps tells it, from the packets of
// the file's last kTailBytes (then four and sixteen times that); else, for a stream whose
// packets only count on from the start (a raw elementary stream), from the packets of the first
// kScanBytes, carried on in proportion to the file's size when it is larger. 0 where unknown.
// False when the file could not be read (a read error), as no reader of it could read it whole.
bool EstimateDurations(const AvDemuxer& opened, std::vector<int64_t>* micros) {
    constexpr int64_t kTailBytes = 256 * 1024;
    constexpr int kTailTries = 3;
    constexpr int64_t kScanBytes = int64_t(16) * 1024 * 1024;
    const AVFormatContext* known = opened.Context();
    micros->assign(known->nb_streams, 0);
    // It was opened once: opening it again fails on a read error.
    const auto reader = AvDemuxer::Open(opened.Source(), nullptr, AvDemuxer::Probe::Header);
    if (!reader) {
        return false;
    }
    AVFormatContext* context = reader->Context();
    const int64_t size = context->pb ? avio_size(context->pb) : -1;
    if (context->nb_streams != known->nb_streams || size <= 0) {
        return true;
    }
    // Only the time stamps the container holds: a raw stream's packets after a byte seek would
    // count on from 0.
    context->flags |= AVFMT_FLAG_NOFILLIN | AVFMT_FLAG_NOPARSE;
    PacketTimes times(known);
    // A file no larger than the window is read from its start below.
    for (int64_t window = kTailBytes, tries = 0;
         window < size && tries < kTailTries && !times.Stamped(); window *= 4, ++tries) {
        times = ReadPacketTimes(context, known, size - window, window);
    }
    if (reader->ReadFailed()) {
        return false;
    }
    // The scale by which a scan that stopped early is carried on to the end of the file.
    double scale = 1;
    const bool fromStart = !times.Stamped() || times.Restarted();
    if (fromStart) {
        const auto scanner = AvDemuxer::Open(opened.Source(), nullptr, AvDemuxer::Probe::Header);
        if (!scanner) {
            return false;
        }
        if (scanner->Context()->nb_streams != known->nb_streams) {
            return true;
        }
        times = ReadPacketTimes(scanner->Context(), known, 0, kScanBytes);
        if (scanner->ReadFailed()) {
            return false;
        }
        if (!times.atEnd && times.bytes > 0) {
            scale = double(size) / double(times.bytes);
        }
    }
    for (unsigned i = 0; i < known->nb_streams; ++i) {
        const AVStream* stream = known->streams[i];
        const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time
                              : fromStart                          ? times.first[i]
                                                                   : AV_NOPTS_VALUE;
        // Times counted in the middle of a file count from nowhere.
        const bool counted = times.counted[i] && !fromStart;
        if (counted || times.end[i] == AV_NOPTS_VALUE || start == AV_NOPTS_VALUE ||
            times.end[i] <= start || start < INT64_MIN / 4) {
            continue;
        }
        const int64_t span = Rescale(times.end[i] - start, stream->time_base, AV_TIME_BASE_Q);
        (*micros)[i] = int64_t(std::min(double(span) * scale, double(INT64_MAX / 2)));
    }
    return true;
}

} // namespace

bool StreamDurations(const AvDemuxer& opened, std::vector<int64_t>* micros) {
    const AVFormatContext* context = opened.Context();
    std::vector<int64_t> estimated(context->nb_streams, 0);
    if (HeaderHasNoDuration(context) && !EstimateDurations(opened, &estimated)) {
        return false;
    }
    micros->resize(context->nb_streams);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        (*micros)[i] = StreamDurationMicros(context, context->streams[i], estimated[i]);
    }
    return true;
}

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
    int stuck = 0; // frames in a row whose time stamps did not move on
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
    std::unique_ptr<AvDemuxer> demuxer;
    CodecPtr codec;
    std::unique_ptr<SwrContext, SwrFree> resampler;
    FramePtr frame{av_frame_alloc()};
    PacketPtr packet{av_packet_alloc()};
    int rate = 0;
    int channels = 0;
    int inRate = 0;
    int inFormat = -1;
    int inChannels = 0;
    StreamDecoding reading;
    bool flushed = false;
    bool unreadable = false; // the file could not be read on before the sound's end
    int64_t cursor = 0;      // the sample frame at pending[position]
    std::vector<int16_t> pending;
    size_t position = 0;
};

bool LengthsStated(const AVFormatContext* context) {
    return context->duration_estimation_method == AVFMT_DURATION_FROM_STREAM;
}

int64_t KnownEnd(const AVFormatContext* context, const AVStream* stream) {
    const int64_t duration = stream->duration;
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (duration == AV_NOPTS_VALUE || duration <= 0 || duration > INT64_MAX / 4 ||
        start < INT64_MIN / 4 || start > INT64_MAX / 4 || DurationGuessed(context)) {
        return AV_NOPTS_VALUE;
    }
    return start + duration;
}

namespace {

// Where the packet ends in its stream's time base; AV_NOPTS_VALUE without a time stamp.
int64_t PacketEnd(const AVPacket* packet) {
    const int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (at == AV_NOPTS_VALUE || at < INT64_MIN / 4 || at > INT64_MAX / 4) {
        return AV_NOPTS_VALUE;
    }
    return at + std::clamp<int64_t>(packet->duration, 0, INT64_MAX / 4);
}

bool ReadToTheirEnds(std::span<const StreamDecoding> streams) {
    return std::all_of(streams.begin(), streams.end(), [](const StreamDecoding& s) {
        return s.knownEnd != AV_NOPTS_VALUE && s.lastEnd != AV_NOPTS_VALUE &&
               s.lastEnd >= s.knownEnd;
    });
}

// Whether the file was cut short, as its bytes end: it is shorter than when the movie was
// opened, or the index of a stream in use lists packets past its end.
bool CutShort(const AVFormatContext* context, std::span<const StreamDecoding> streams) {
    const int64_t size = avio_size(context->pb);
    for (const StreamDecoding& s : streams) {
        if (size >= 0 && s.bytes > size) {
            return true;
        }
        AVStream* stream = context->streams[s.stream];
        const int entries = avformat_index_get_entries_count(stream);
        const AVIndexEntry* last =
            entries > 0 ? avformat_index_get_entry(stream, entries - 1) : nullptr;
        if (size >= 0 && last && last->pos + last->size > size) {
            return true;
        }
    }
    return false;
}

// What a failed read means; `before`: where the reading stood when it began. What follows the
// streams' last packets is no part of them (tags after the last block of a sound file), so
// nothing there fails them; before that a read error is a failure, a file cut short cannot go
// on, a demuxer that got past what it could not read met damage, and one that did not get past
// it cannot go on.
ReadStep ReadFailed(const AVFormatContext* context, int read, int64_t before,
                    std::span<const StreamDecoding> streams) {
    if (ReadToTheirEnds(streams)) {
        return ReadStep::End;
    }
    const ReadStep step = FileReadFailed(context, read, before);
    return step == ReadStep::End && CutShort(context, streams) ? ReadStep::Unreadable : step;
}

} // namespace

// Whether the read of a file's header that failed lies past its streams' last packets, by the one
// reading rule: read through, every stream reaches the end the file states for it before the
// reads fail, and no packet starts past that end (an end stated short of the packets was taken
// from what could not be read).
bool FailurePastStreams(const AvDemuxer& opened) {
    const AVFormatContext* known = opened.Context();
    // Ogg takes its streams' lengths from the last page it can read at its end: the reads that
    // failed there may have held the rest of them.
    if (std::strcmp(known->iformat->name, "ogg") == 0) {
        return false;
    }
    bool headerFailed = false;
    const auto reader =
        AvDemuxer::OpenTelling(opened.Source(), nullptr, AvDemuxer::Probe::Header, &headerFailed);
    PacketPtr packet(av_packet_alloc());
    if (!reader || !packet || reader->Context()->nb_streams != known->nb_streams) {
        return false;
    }
    std::vector<StreamDecoding> streams;
    for (unsigned i = 0; i < known->nb_streams; ++i) {
        streams.push_back({int(i), nullptr, KnownEnd(known, known->streams[i])});
        if (streams.back().knownEnd == AV_NOPTS_VALUE) {
            return false;
        }
    }
    AVFormatContext* context = reader->Context();
    for (;;) {
        const int64_t before = avio_tell(context->pb);
        const int read = av_read_frame(context, packet.get());
        if (read < 0) {
            const ReadStep step = ReadFailed(context, read, before, streams);
            if (step == ReadStep::Damaged) {
                continue;
            }
            return step == ReadStep::End;
        }
        if (unsigned(packet->stream_index) >= streams.size()) {
            av_packet_unref(packet.get());
            continue;
        }
        StreamDecoding& s = streams[size_t(packet->stream_index)];
        const int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        s.lastEnd = PacketEnd(packet.get());
        av_packet_unref(packet.get());
        if (at != AV_NOPTS_VALUE && at >= s.knownEnd) {
            return false;
        }
    }
}

namespace {

// A packet the demuxer could not read whole as the file ended: the file was cut in it. Where
// the streams in use were read to their ends it is no part of them.
bool CutPacket(const AVFormatContext* context, const AVPacket* packet,
               std::span<const StreamDecoding> streams) {
    if (!(packet->flags & AV_PKT_FLAG_CORRUPT) || !context->pb || !avio_feof(context->pb) ||
        ReadToTheirEnds(streams)) {
        return false;
    }
    // Plain samples are read in blocks of any size, and a file of them whose length is not
    // stated ends in a short block of whole samples.
    const AVCodecID codec = context->streams[packet->stream_index]->codecpar->codec_id;
    return codec < AV_CODEC_ID_FIRST_AUDIO || codec >= AV_CODEC_ID_ADPCM_IMA_QT;
}

// A packet after a seek into the middle says its decoder skips nothing unless it tells its own.
void SkipNothing(AVPacket* packet) {
    if (av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, nullptr)) {
        return;
    }
    if (uint8_t* skip = av_packet_new_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, 10)) {
        std::memset(skip, 0, 10);
    }
}

// Passes the packet to the decoder of its stream, if one is in use; false when it refused it.
bool SendPacket(std::span<StreamDecoding> streams, AVPacket* packet, size_t* which) {
    for (size_t i = 0; i < streams.size(); ++i) {
        StreamDecoding& s = streams[i];
        if (packet->stream_index != s.stream) {
            continue;
        }
        s.lastEnd = PacketEnd(packet);
        if (std::exchange(s.skipNothingNext, false)) {
            SkipNothing(packet);
        }
        const int sent = avcodec_send_packet(s.codec, packet);
        *which = i;
        return sent >= 0 || sent == AVERROR(EAGAIN);
    }
    return true;
}

} // namespace

namespace {

// Damaged packets are skipped; this many in a row without a frame between them and the streams
// cannot go on.
constexpr int kDamagedInARow = 256;

// ReadFrame's step, which tells a damaged packet or frame (Damaged) rather than skipping it.
ReadStep ReadOne(AVFormatContext* context, std::span<StreamDecoding> streams, AVPacket* packet,
                 AVFrame* frame, size_t* which) {
    for (bool inputEnded = false;;) {
        bool ended = true;
        for (size_t i = 0; i < streams.size(); ++i) {
            const int received = avcodec_receive_frame(streams[i].codec, frame);
            if (received == AVERROR_EOF) {
                continue;
            }
            *which = i;
            if (received == 0) {
                return ReadStep::Frame;
            }
            if (received != AVERROR(EAGAIN)) {
                return ReadStep::Damaged;
            }
            ended = false;
        }
        // A decoder that wants more after the end was sent has nothing more to give.
        if (ended || inputEnded) {
            return ReadStep::End;
        }
        const int64_t before = context->pb ? avio_tell(context->pb) : 0;
        const int read = av_read_frame(context, packet);
        if (read < 0) {
            const ReadStep step = ReadFailed(context, read, before, streams);
            if (step != ReadStep::End) {
                return step;
            }
            for (const StreamDecoding& s : streams) {
                (void)avcodec_send_packet(s.codec, nullptr);
            }
            inputEnded = true;
            continue;
        }
        if (CutPacket(context, packet, streams)) {
            av_packet_unref(packet);
            return ReadStep::Unreadable;
        }
        const bool taken = SendPacket(streams, packet, which);
        av_packet_unref(packet);
        if (!taken) {
            return ReadStep::Damaged;
        }
    }
}

} // namespace

ReadStep ReadFrame(AVFormatContext* context, std::span<StreamDecoding> streams, AVPacket* packet,
                   AVFrame* frame, size_t* which) {
    size_t ignored = 0;
    which = which ? which : &ignored;
    for (int damaged = 0; damaged < kDamagedInARow; ++damaged) {
        const ReadStep step = ReadOne(context, streams, packet, frame, which);
        if (step != ReadStep::Damaged) {
            return step;
        }
    }
    return ReadStep::Damaged;
}

AVRational FrameRate(const AVStream* stream) {
    for (const AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate}) {
        if (rate.num > 0 && rate.den > 0) {
            return rate;
        }
    }
    return {25, 1};
}

int64_t FrameStep(const AVStream* stream) {
    return std::max<int64_t>(Rescale(1, av_inv_q(FrameRate(stream)), stream->time_base), 1);
}

bool TimesCounted(const AVFormatContext* context) {
    return (context->iformat->flags & AVFMT_NOTIMESTAMPS) ||
           Listed(kElementaryDemuxers, context->iformat->name);
}

int64_t FramePts(const AVFrame* frame, int64_t previous, int64_t step, bool counted) {
    const int64_t stamp = frame->best_effort_timestamp;
    if (!counted && stamp != AV_NOPTS_VALUE && (previous == AV_NOPTS_VALUE || stamp > previous)) {
        return stamp;
    }
    return previous == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : previous + step;
}

bool StampsUnusable(int64_t stamp, int64_t pts, int* stuck) {
    const bool made = pts == AV_NOPTS_VALUE || pts != stamp;
    *stuck = made ? *stuck + 1 : 0;
    return made && (stamp == AV_NOPTS_VALUE || *stuck >= 2);
}

FfmpegMovie::FfmpegMovie() = default;
FfmpegMovie::~FfmpegMovie() = default;

const char* FfmpegDemuxerNames() {
    return AllowedDemuxers().c_str();
}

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
            (std::strcmp(context->iformat->name, "mpeg") == 0 ||
             std::strcmp(context->iformat->name, "mpegvideo") == 0);
        track->handlerType = mpeg ? kMpegMedia : kVideoMedia;
        const AVRational base = stream->time_base;
        track->timeScale = base.num == 1 && base.den > 0 ? base.den : 600;
        track->duration = Rescale(micros, AV_TIME_BASE_Q, {1, track->timeScale});
        const AVRational rate = stream->avg_frame_rate;
        track->frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
        // Without an average rate (IVF), the rate the stream is coded at.
        const AVRational counting = rate.num > 0 && rate.den > 0 ? rate : stream->r_frame_rate;
        if (stream->nb_frames > 0) {
            track->sampleCount = stream->nb_frames;
        } else if (counting.num > 0 && counting.den > 0) {
            track->sampleCount = Rescale(micros, AV_TIME_BASE_Q, av_inv_q(counting));
        }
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
    if (!StreamDurations(*demuxer, &micros)) {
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

bool PlayableSound(const AVStream* stream) {
    const AVCodecParameters* p = stream->codecpar;
    const int channels = p->ch_layout.nb_channels;
    return p->codec_type == AVMEDIA_TYPE_AUDIO && avcodec_find_decoder(p->codec_id) &&
           channels >= 1 && channels <= kMaxSoundChannels && p->sample_rate >= 1 &&
           p->sample_rate <= kMaxSampleRate;
}

namespace {

bool ShowableVideo(const AVStream* stream) {
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
           avcodec_find_decoder(stream->codecpar->codec_id);
}

} // namespace

int ChooseVideoStream(const AVFormatContext* context) {
    std::vector<int> videos;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (ShowableVideo(context->streams[i])) {
            videos.push_back(int(i));
        }
    }
    return ChooseStream(context, videos);
}

int64_t MovieDuration(const AVFormatContext* context, std::span<const int64_t> streamMicros) {
    int64_t longest = context->duration > 0 && !DurationGuessed(context) ? context->duration : 0;
    for (unsigned i = 0; i < context->nb_streams && i < streamMicros.size(); ++i) {
        const AVStream* stream = context->streams[i];
        if (ShowableVideo(stream) || PlayableSound(stream)) {
            longest = std::max(longest, streamMicros[i]);
        }
    }
    return longest;
}

int ChooseStream(const AVFormatContext* context, std::span<const int> candidates) {
    for (const int index : candidates) {
        if (context->streams[index]->disposition & AV_DISPOSITION_DEFAULT) {
            return index;
        }
    }
    return candidates.empty() ? -1 : candidates.front();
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
    v.stuck = 0;
    v.reading.lastEnd = AV_NOPTS_VALUE;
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
    v.own = AvDemuxer::Open(opened.Source(), nullptr, AvDemuxer::Probe::Header);
    if (!v.own || unsigned(v.stream) >= v.own->Context()->nb_streams) {
        v.own.reset();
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
std::unique_ptr<AvVideoState> StartVideo(const AvDemuxer& opened, int track) {
    const AVFormatContext* context = opened.Context();
    const AVStream* stream = context->streams[track];
    auto state = std::make_unique<AvVideoState>();
    state->stream = track;
    state->step = FrameStep(stream);
    // Raw streams have no time stamps to seek by.
    state->counted = TimesCounted(context);
    state->codec.reset(OpenDecoder(stream, 0));
    if (!state->codec || !state->current || !state->ahead || !state->packet) {
        return nullptr;
    }
    state->reading = {track, state->codec.get(), KnownEnd(context, stream)};
    state->reading.bytes = opened.Bytes();
    return state;
}

// Where the still reader goes for a time, in the stream's time base: on from the current frame,
// or sent to the time (counted streams: read again from the start). Some demuxers (program
// streams) land on any time stamp, not on a key frame: where the first frame after a seek comes
// late, the demuxer is sent further back each time.
struct VideoPlace {
    int64_t target = 0;
    int64_t start = 0; // the stream's first time
    bool onward = false;
    int64_t landed = 0; // where the demuxer was sent
    int64_t back = 1;   // how much further back it goes next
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
    place.landed = place.target;
    place.back = std::max<int64_t>(Rescale(kStepBackMicros, AV_TIME_BASE_Q, stream->time_base), 1);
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
    place.landed -= place.back;
    place.back *= 2;
    SeekVideo(ReadingContext(v, opened), v, place.landed, place.start);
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
            !place.onward && !v.counted && !v.haveCurrent && place.landed >= place.start;
        if (!v.haveAhead) {
            const ReadStep step =
                v.exhausted ? ReadStep::End : NextPicture(ReadingContext(v, opened), v);
            v.unreadable = step == ReadStep::Unreadable;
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
            v.haveAhead = true;
        }
        if (v.wantKey && !IsKeyFrame(v.ahead.get())) {
            av_frame_unref(v.ahead.get());
            v.haveAhead = false;
            continue;
        }
        v.wantKey = false;
        const int64_t previous = v.haveCurrent ? v.currentPts : AV_NOPTS_VALUE;
        int64_t pts =
            FramePts(v.ahead.get(), previous, v.step, TimesCounted(ReadingContext(v, opened)));
        if (StampsUnusable(v.ahead->best_effort_timestamp, pts, &v.stuck) && !v.counted) {
            if (!CountFromStart(v, opened, place)) {
                return false;
            }
            continue;
        }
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
        video_ = StartVideo(*demuxer_, track->stream);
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

// Decodes the next sound frame into `pending`; false at the end or on an error (`unreadable`
// when the file could not be read on).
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
    const bool restart =
        !sound_ || first < sound_->cursor || sound_->rate != rate || sound_->channels != channels;
    if (restart) {
        auto state = std::make_unique<AvSoundState>();
        state->demuxer = AvDemuxer::Open(demuxer_->Source());
        if (!state->demuxer || !state->frame || !state->packet) {
            return false;
        }
        const AVFormatContext* context = state->demuxer->Context();
        state->codec.reset(OpenDecoder(context->streams[track->stream], 1));
        if (!state->codec) {
            return false;
        }
        // Where the sound ends and how large the file is as the movie found them on opening it:
        // a file cut short since is cut.
        const StreamParameters known = demuxer_->Parameters(track->stream);
        const AVRational base = context->streams[track->stream]->time_base;
        state->reading = {track->stream, state->codec.get(),
                          known.knownEnd == AV_NOPTS_VALUE
                              ? AV_NOPTS_VALUE
                              : av_rescale_q(known.knownEnd, known.timeBase, base)};
        state->reading.bytes = known.bytes;
        state->rate = rate;
        state->channels = channels;
        sound_ = std::move(state);
    }
    AvSoundState& s = *sound_;
    out->reserve(size_t(count * channels));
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
    return !s.unreadable;
}

namespace {

bool StartResampler(AvSoundState& s, const AVFrame* frame) {
    AVChannelLayout layout{};
    if (frame->ch_layout.nb_channels == s.channels) {
        av_channel_layout_copy(&layout, &frame->ch_layout);
    } else {
        av_channel_layout_default(&layout, s.channels);
    }
    SwrContext* raw = nullptr;
    const int made = swr_alloc_set_opts2(
        &raw, &layout, AV_SAMPLE_FMT_S16, s.rate, const_cast<AVChannelLayout*>(&frame->ch_layout),
        AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    s.resampler.reset(raw);
    s.inRate = frame->sample_rate;
    s.inFormat = frame->format;
    s.inChannels = frame->ch_layout.nb_channels;
    return made >= 0 && swr_init(raw) >= 0;
}

// Converts `count` input samples (none: the resampler's tail) onto the end of `pending`.
bool Convert(AvSoundState& s, const uint8_t** input, int count) {
    const int room = swr_get_out_samples(s.resampler.get(), count);
    if (room < 0) {
        return false;
    }
    if (room == 0) {
        return true;
    }
    const size_t at = s.pending.size();
    s.pending.resize(at + size_t(room) * size_t(s.channels));
    uint8_t* output = reinterpret_cast<uint8_t*>(s.pending.data() + at);
    const int made = swr_convert(s.resampler.get(), &output, room, input, count);
    if (made < 0) {
        s.pending.resize(at);
        return false;
    }
    s.pending.resize(at + size_t(made) * size_t(s.channels));
    return true;
}

bool DecodeSound(AvSoundState& s) {
    while (s.pending.empty()) {
        const ReadStep step = ReadFrame(s.demuxer->Context(), std::span(&s.reading, 1),
                                        s.packet.get(), s.frame.get());
        s.unreadable = step == ReadStep::Unreadable;
        if (step != ReadStep::Frame) {
            if (s.unreadable || s.flushed || !s.resampler) {
                return false;
            }
            s.flushed = true;
            return Convert(s, nullptr, 0) && !s.pending.empty();
        }
        const AVFrame* frame = s.frame.get();
        if (!s.resampler && !StartResampler(s, frame)) {
            return false;
        }
        // A stream that changes its sound format midway ends there.
        if (frame->sample_rate != s.inRate || frame->format != s.inFormat ||
            frame->ch_layout.nb_channels != s.inChannels) {
            return false;
        }
        const bool ok =
            Convert(s, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        av_frame_unref(s.frame.get());
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace

} // namespace zr::media
