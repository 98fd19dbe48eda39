// Opening a movie's bytes: the file held open, the readers the libraries read it through, and
// the demuxer over them, restricted to demuxers that read only the file named.

#include "platform/media/AvDemuxer.h"

#include "platform/media/AvMovie.h"
#include "platform/media/AvReading.h"
#include "platform/media/ContainerFacts.h"
#include "platform/media/FileHead.h"
#include "platform/media/StatedLengths.h"

#include <algorithm>
#include <cerrno>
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

const char* FfmpegDemuxerNames() {
    return AllowedDemuxers().c_str();
}

bool TimesCounted(const AVFormatContext* context) {
    return (context->iformat->flags & AVFMT_NOTIMESTAMPS) ||
           FactsOfContainer(context).elementaryVideo;
}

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

// How much of a file's start and end is read for what its headers state.
constexpr size_t kHeadBytes = 64 * 1024;

// Up to `size` bytes of the input from byte `at`; fewer at its end, none on a read error.
std::vector<uint8_t> ReadRange(const Input& input, int64_t at, size_t size) {
    std::vector<uint8_t> bytes;
    if (input.bytes) {
        const size_t from = std::min(input.bytes->size(), size_t(std::max<int64_t>(at, 0)));
        const size_t count = std::min(size, input.bytes->size() - from);
        bytes.assign(input.bytes->begin() + std::ptrdiff_t(from),
                     input.bytes->begin() + std::ptrdiff_t(from + count));
        return bytes;
    }
    bytes.resize(size);
    const ssize_t got = input.file ? input.file->ReadAt(at, bytes.data(), size) : -1;
    bytes.resize(size_t(std::max<ssize_t>(got, 0)));
    return bytes;
}

// Where the input's content ends as it states it (StatedContentBytes), or where the Ogg page or
// the MP4 box describing samples it ends inside says it ends (`*exactly`: a length no writer
// over-states); -1 for none. `head`: its first bytes.
int64_t StatedBytes(const Input& input, const AVFormatContext* context,
                    std::span<const uint8_t> head, int64_t size, bool* exactly) {
    *exactly = false;
    if (const int64_t stated = StatedContentBytes(head); stated >= 0 || size < 0) {
        return stated;
    }
    const auto read = [&input](int64_t at, size_t bytes) { return ReadRange(input, at, bytes); };
    int64_t cutEnd = OggCutPageEnd(head, size, read);
    if (cutEnd < 0 && FactsOfContainer(context).tracksInOneBox) {
        cutEnd = Mp4CutBoxEnd(size, read);
    }
    *exactly = cutEnd >= 0;
    return cutEnd;
}

// Whether the input, of `size` bytes, is Ogg links joined end to end (OggLinksChained).
bool ReadLinksChained(const Input& input, const AVFormatContext* context, int64_t size) {
    if (!FactsOfContainer(context).linksJoin) {
        return false;
    }
    const int64_t tailAt = std::max<int64_t>(size - int64_t(kHeadBytes), 0);
    return OggLinksChained(ReadRange(input, 0, kHeadBytes), ReadRange(input, tailAt, kHeadBytes),
                           tailAt);
}

} // namespace

int64_t LinkedOggMicros(const AvDemuxer& opened) {
    const FileFacts* facts = opened.Facts().get();
    if (!facts || !facts->linksChained) {
        return -1;
    }
    const Input& input = opened.Source();
    return OggChainMicros(facts->opened.size,
                          [&input](int64_t at, size_t size) { return ReadRange(input, at, size); });
}

// Whether a read that failed while an MP4 or QuickTime file's header was read lay before the
// end of its 'moov' box: every track is described there, and the demuxer takes a box it could
// not read whole for the end of the list, dropping the tracks after it.
bool FailedInMovieBox(const AvDemuxer& opened) {
    const Input& input = opened.Source();
    if (!input.file || !FactsOfContainer(opened.Context()).tracksInOneBox) {
        return false;
    }
    const int64_t movieEnd = Mp4BoxEnd(
        input.file->Size(),
        [&input](int64_t at, size_t bytes) { return ReadRange(input, at, bytes); }, "moov");
    return movieEnd < 0 || opened.headerFailedFrom < movieEnd;
}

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
    out.id = s->id;
    out.facts = facts;
    out.statedEnd = StatedEnd(context.get(), s);
    return out;
}

namespace {

bool SameStream(const AVCodecParameters* known, int knownId, const AVStream* again) {
    return again->codecpar->codec_type == known->codec_type &&
           again->codecpar->codec_id == known->codec_id && again->id == knownId;
}

} // namespace

bool SameStreams(const AVFormatContext* known, const AVFormatContext* again) {
    if (known->nb_streams != again->nb_streams) {
        return false;
    }
    for (unsigned i = 0; i < known->nb_streams; ++i) {
        const AVStream* stream = known->streams[i];
        if (!SameStream(stream->codecpar, stream->id, again->streams[i])) {
            return false;
        }
    }
    return true;
}

std::unique_ptr<AvDemuxer> AvDemuxer::OpenAgain(const Input& input, int stream,
                                                const StreamParameters& known,
                                                const std::atomic<bool>* stop, Probe probe) {
    // Written over in place since: another file, though its streams be alike.
    if (input.file && input.file->Changed()) {
        return nullptr;
    }
    auto demuxer = Open(input, stop, probe);
    if (!demuxer || !known.codec || stream < 0 ||
        unsigned(stream) >= demuxer->context->nb_streams) {
        return nullptr;
    }
    // A file cut since may hold fewer streams, or others in their places.
    if (!SameStream(known.codec.get(), known.id, demuxer->context->streams[stream])) {
        return nullptr;
    }
    return demuxer;
}

std::shared_ptr<HeldFile> HeldFile::Open(const std::string& path) {
    // Not blocking: a FIFO of that name is refused, not waited on.
    files::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!fd.valid() || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return nullptr;
    }
    const FileIdentity identity = FileIdentity::Of(info);
    const uint64_t digest = ContentDigest(fd.get(), identity.size);
    auto file = std::shared_ptr<HeldFile>(new HeldFile(std::move(fd), identity, digest));
    // Written while its digest was read: what identifies its content is no one file's.
    if (file->Moved(identity)) {
        file->changed_ = true;
    }
    return file;
}

std::shared_ptr<HeldFile> HeldFile::OpenMovie(const std::string& path) {
    std::shared_ptr<HeldFile> file = Open(path);
    uint8_t head[kMovieHeadBytes] = {};
    const ssize_t got = file ? file->ReadAt(0, head, sizeof head) : -1;
    if (got < 0 || !MayBeMovieHead(std::span(head, size_t(got)))) {
        return nullptr;
    }
    return file;
}

ssize_t HeldFile::ReadAt(int64_t at, uint8_t* buffer, size_t size) const {
    ssize_t got = -1;
    do {
        got = pread(fd_.get(), buffer, size, off_t(at));
    } while (got < 0 && errno == EINTR);
    // Told after the read: a writer moves the file's time before the bytes it writes can be read.
    if (got >= 0 && Changed()) {
        errno = ESTALE;
        return -1;
    }
    return got;
}

int64_t HeldFile::Size() const {
    struct stat info {};
    return fstat(fd_.get(), &info) == 0 ? int64_t(info.st_size) : -1;
}

bool HeldFile::Changed() const {
    if (changed_.load()) {
        return true;
    }
    struct stat info {};
    if (fstat(fd_.get(), &info) == 0) {
        const FileIdentity now = FileIdentity::Of(info);
        const std::lock_guard lock(mutex_);
        if (now == identity_) {
            return false;
        }
        // A digest of 0 is one that could not be read, which tells nothing; one read while the
        // file was written is no one content's.
        if (now.SameFileAndSize(identity_) && digest_ != 0 &&
            ContentDigest(fd_.get(), now.size) == digest_ && !Moved(now)) {
            identity_ = now;
            return false;
        }
    }
    changed_ = true;
    return true;
}

bool HeldFile::Moved(const FileIdentity& from) const {
    struct stat info {};
    return fstat(fd_.get(), &info) != 0 || !(FileIdentity::Of(info) == from);
}

bool HeldFileChanged(const AVFormatContext* context) {
    const AVIOContext* io = context->pb;
    if (!io || io->read_packet != FileReader::Read) {
        return false; // bytes in memory, which nobody writes over
    }
    const auto* reader = static_cast<const FileReader*>(io->opaque);
    return reader->file && reader->file->Changed();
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
        if (self->failedFrom < 0 || self->position < self->failedFrom) {
            self->failedFrom = self->position;
        }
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
    if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) {
        return self->file->Size();
    }
    const bool fromEnd = (whence & ~AVSEEK_FORCE) == SEEK_END;
    const int64_t at = SeekTarget(offset, whence & ~AVSEEK_FORCE, self->position,
                                  fromEnd ? self->file->Size() : -1);
    if (at >= 0) {
        self->position = at;
    }
    return at;
}

std::unique_ptr<AvDemuxer> AvDemuxer::Open(const Input& input, const std::atomic<bool>* stop,
                                           Probe probe) {
    bool headerFailed = false;
    auto demuxer = OpenTelling(input, stop, probe, &headerFailed);
    // A read of the header that failed may be of no stream's (tags after the sound, read for
    // their own sake), or of what the demuxer took a stream's length from.
    if (demuxer && headerFailed && (FailedInMovieBox(*demuxer) || !FailurePastStreams(*demuxer))) {
        return nullptr;
    }
    // A file written over while it opened: what was found of it may be two files' bytes.
    if (demuxer && HeldFileChanged(demuxer->Context())) {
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
        reading = UseCustomIo(raw, demuxer->io, kIoBuffer, &demuxer->reader, MemoryReader::Read,
                              nullptr, MemoryReader::Seek);
    } else if (input.file) {
        demuxer->fileReader.file = input.file;
        demuxer->fileReader.stop = stop;
        reading = UseCustomIo(raw, demuxer->io, kIoBuffer, &demuxer->fileReader, FileReader::Read,
                              nullptr, FileReader::Seek);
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
    FileFacts facts;
    if (input.file) {
        facts.opened = input.file->Opened();
    } else {
        facts.opened.size = raw->pb ? avio_size(raw->pb) : -1;
    }
    const int64_t size = facts.opened.size;
    const ContainerFacts& container = FactsOfContainer(raw);
    const std::vector<uint8_t> head = ReadRange(input, 0, kHeadBytes);
    facts.statedBytes = StatedBytes(input, raw, head, size, &facts.statedExactly);
    facts.linksChained = ReadLinksChained(input, raw, size);
    facts.everySampleIndexed = container.indexesEverySample;
    demuxer->facts = std::make_shared<const FileFacts>(facts);
    *headerFailed = std::exchange(demuxer->fileReader.failed, false);
    demuxer->headerFailedFrom = std::exchange(demuxer->fileReader.failedFrom, -1);
    // The probing of streams passes over read errors, and a stream it could not read would be
    // missing or wrongly described.
    const bool header = probe == Probe::Header && HeaderDescribesStreams(raw);
    if ((!header && avformat_find_stream_info(raw, nullptr) < 0) || demuxer->AnyReadFailed()) {
        return nullptr;
    }
    // Joined Ogg links: the length the libraries read at the end is the last link's; a streamed
    // AVI's frame count, a streamed RealMedia file's hour, is the writer's placeholder.
    demuxer->lengthsUnstated =
        facts.linksChained || (container.countsPlaceholdersWhenStreamed && WrittenStreaming(head));
    if (demuxer->lengthsUnstated) {
        ForgetLengths(raw);
    } else if (container.samplesOnlyInHeader) {
        TakeHeaderSamples(raw, head);
    }
    return demuxer;
}

} // namespace zr::media
