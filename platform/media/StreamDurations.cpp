// How long a movie's streams last: as the file states it, else measured from the time stamps of
// its packets, read by the one reading rule.

#include "platform/media/StreamDurations.h"

#include "platform/media/AvDemuxer.h"
#include "platform/media/AvReading.h"
#include "platform/media/StatedLengths.h"

#include <algorithm>

namespace zr::media {

namespace {

// Stamps that span more than this (10^7 s, 116 days: longer than any movie) are damage, not a
// length: a Matroska block stamped 2^56 ms on after a second.
constexpr int64_t kLongestSpanMicros = 10'000'000'000'000;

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
    std::vector<bool> unsized; // no sound packet of it told how long it lasts (Shorten's)
    int64_t bytes = 0;         // where the reading stood when it stopped
    bool atEnd = false;        // it reached the end of the file
    bool count = false;        // read from the start: times missing are counted

    // `known`: the streams as the probing found them.
    explicit PacketTimes(const AVFormatContext* known, bool fromStart = false)
        : known(known), first(known->nb_streams, AV_NOPTS_VALUE),
          end(known->nb_streams, AV_NOPTS_VALUE), frame(known->nb_streams, 0),
          delay(known->nb_streams, 0), last(known->nb_streams, AV_NOPTS_VALUE),
          next(known->nb_streams, 0), counted(known->nb_streams, false),
          unsized(known->nb_streams, false), count(fromStart) {
        for (unsigned i = 0; i < known->nb_streams; ++i) {
            const AVStream* stream = known->streams[i];
            // A picture lasts a frame at the rate the readers count frames at.
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                frame[i] = std::min(FrameStep(stream), INT64_MAX / 64);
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
        const bool sound = known->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        unsized[i] = sound && lasts <= 0 && (unsized[i] || first[i] == AV_NOPTS_VALUE);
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

// How long sound stream `index` lasts by the samples its decoder gives, read from the start by
// the one reading rule, as every reader of the movie decodes it: for a stream whose packets tell
// not how long they last (Shorten's). At most `budget` bytes are read, what they hold carried on
// in proportion to the file's size. False when the file could not be read (a read error).
bool DecodedSoundMicros(const AvDemuxer& opened, int index, int64_t budget, int64_t* micros) {
    *micros = 0;
    const auto reader = AvDemuxer::Open(opened.Source(), nullptr, AvDemuxer::Probe::Header);
    if (!reader) {
        return false;
    }
    AVFormatContext* context = reader->Context();
    if (!SameStreams(opened.Context(), context)) {
        return true;
    }
    const AVStream* stream = context->streams[index];
    const int rate = stream->codecpar->sample_rate;
    CodecPtr codec(OpenDecoder(stream, 1));
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!codec || !packet || !frame || rate <= 0) {
        return true;
    }
    StreamDecoding decoding{.stream = index, .codec = codec.get(), .facts = opened.Facts()};
    int64_t samples = 0;
    ReadStep step = ReadStep::Frame;
    while (step == ReadStep::Frame && avio_tell(context->pb) <= budget) {
        step = ReadFrame(context, {&decoding, 1}, packet.get(), frame.get());
        samples += step == ReadStep::Frame ? frame->nb_samples : 0;
        av_frame_unref(frame.get());
    }
    if (reader->AnyReadFailed()) {
        return false;
    }
    const int64_t bytes = avio_tell(context->pb);
    const int64_t size = avio_size(context->pb);
    const double scale =
        step == ReadStep::Frame && bytes > 0 && size > bytes ? double(size) / double(bytes) : 1;
    const double span = double(Rescale(samples, {1, rate}, AV_TIME_BASE_Q)) * scale;
    *micros = int64_t(std::min(span, double(INT64_MAX / 2)));
    return true;
}

// Each stream's duration in microseconds from its packets, for a file whose header holds none,
// read by a reader of its own: as a container with time stamps tells it, from the packets of
// the file's last kTailBytes (then four and sixteen times that); else, for a stream whose
// packets only count on from the start (a raw elementary stream), from the packets of the first
// kScanBytes, carried on in proportion to the file's size when it is larger (a sound stream whose
// packets tell not how long they last, by decoding them). 0 where unknown. False when the file
// could not be read (a read error), as no reader of it could read it whole.
bool EstimateDurations(const AvDemuxer& opened, std::vector<int64_t>* micros) {
    constexpr int64_t kTailBytes = 256 * 1024;
    constexpr int kTailTries = 3;
    constexpr int64_t kScanBytes = int64_t(16) * 1024 * 1024;
    const AVFormatContext* known = opened.Context();
    micros->assign(known->nb_streams, 0);
    // Joined Ogg links: their pages state each link's length at its own rate; the time stamps of
    // the packets start again in each link, counted at the first one's rate.
    const int64_t linked = LinkedOggMicros(opened);
    if (linked == kOggChainUnreadable) {
        return false;
    }
    if (linked > 0) {
        micros->assign(known->nb_streams, linked);
        return true;
    }
    // It was opened once: opening it again fails on a read error.
    const auto reader = AvDemuxer::Open(opened.Source(), nullptr, AvDemuxer::Probe::Header);
    if (!reader) {
        return false;
    }
    AVFormatContext* context = reader->Context();
    const int64_t size = context->pb ? avio_size(context->pb) : -1;
    if (!SameStreams(known, context) || size <= 0) {
        return true;
    }
    // Only the time stamps the container holds: a raw stream's packets after a byte seek would
    // count on from 0.
    context->flags |= AVFMT_FLAG_NOFILLIN | AVFMT_FLAG_NOPARSE;
    PacketTimes times(known);
    // A file no larger than the window is read from its start below.
    for (int64_t window = kTailBytes, tries = 0;
         window < size && tries < kTailTries && !times.Stamped() && !opened.LengthsUnstated();
         window *= 4, ++tries) {
        times = ReadPacketTimes(context, known, size - window, window);
    }
    if (reader->AnyReadFailed()) {
        return false;
    }
    // The scale by which a scan that stopped early is carried on to the end of the file.
    double scale = 1;
    // Joined Ogg links count their times from each link's start; a streamed AVI has no index.
    const bool fromStart = !times.Stamped() || times.Restarted() || opened.LengthsUnstated();
    if (fromStart) {
        const auto scanner = AvDemuxer::Open(opened.Source(), nullptr, AvDemuxer::Probe::Header);
        if (!scanner) {
            return false;
        }
        if (!SameStreams(known, scanner->Context())) {
            return true;
        }
        times = ReadPacketTimes(scanner->Context(), known, 0, kScanBytes);
        if (scanner->AnyReadFailed()) {
            return false;
        }
        if (!times.atEnd && times.bytes > 0) {
            scale = double(size) / double(times.bytes);
        }
    }
    for (unsigned i = 0; i < known->nb_streams; ++i) {
        if (fromStart && times.unsized[i]) {
            if (!DecodedSoundMicros(opened, int(i), kScanBytes, &(*micros)[i])) {
                return false;
            }
            continue;
        }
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
        int64_t stamped = 0;
        if (__builtin_sub_overflow(times.end[i], start, &stamped)) {
            continue;
        }
        const int64_t span = Rescale(stamped, stream->time_base, AV_TIME_BASE_Q);
        if (span > kLongestSpanMicros) {
            // Of a file whose stamps are damaged, the bit rate's guess is all there is to go by.
            (*micros)[i] = DurationGuessed(known) ? std::max<int64_t>(known->duration, 0) : 0;
            continue;
        }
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

} // namespace zr::media
