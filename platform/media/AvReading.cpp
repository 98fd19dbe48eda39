// The one reading rule every reader of a movie file follows (the still reader, the player, the
// exporter and the measuring of lengths): decoders, the end of a file told from damage and from a
// file that cannot be read on, the streams a movie shows and plays, and how frames are timed.

#include "platform/media/AvReading.h"

#include "platform/media/AvDemuxer.h"
#include "platform/media/AvMovie.h"
#include "platform/media/ContainerFacts.h"
#include "platform/media/SoundGaps.h"
#include "platform/media/StatedLengths.h"
#include "platform/media/StillImage.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zr::media {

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

bool CodedInBlocks(const AVCodecParameters* p) {
    return p->codec_id >= AV_CODEC_ID_FIRST_AUDIO &&
           (p->codec_id < AV_CODEC_ID_AMR_NB || p->codec_id == AV_CODEC_ID_GSM_MS);
}

bool DurationGuessed(const AVFormatContext* context) {
    return context->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
}

void StreamDecoding::ForgetPlace() {
    lastEnd = AV_NOPTS_VALUE;
    skipNothingNext = false;
    decodedEnd = AV_NOPTS_VALUE;
    trimmed = 0;
    why = ReadingEnd::Ended;
    sentAt = -1;
    sentBytesEnd = -1;
    framedBytesEnd = -1;
    droppedBefore = 0;
}

int64_t Rescale(int64_t value, AVRational from, AVRational to) {
    const __int128 scale = __int128(from.num) * to.den;
    const __int128 unit = __int128(from.den) * to.num;
    if (value == INT64_MIN || value == INT64_MAX || unit <= 0 || scale < 0) {
        return unit > 0 && scale >= 0 ? value : AV_NOPTS_VALUE;
    }
    // 128 bits hold any product; the result saturates short of the limits, rounded to the nearest.
    const __int128 product = __int128(value) * scale;
    const __int128 half = unit / 2;
    const __int128 result = product >= 0 ? (product + half) / unit : -((half - product) / unit);
    return result > INT64_MAX ? INT64_MAX : result < -INT64_MAX ? -INT64_MAX : int64_t(result);
}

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

const char* ReadingEndName(ReadingEnd end) {
    switch (end) {
    case ReadingEnd::Ended:
        return "ended";
    case ReadingEnd::Replaced:
        return "replaced";
    case ReadingEnd::Shrunk:
        return "shrunk";
    case ReadingEnd::ReadError:
        return "read error";
    case ReadingEnd::Stuck:
        return "stuck";
    case ReadingEnd::IndexPastEnd:
        return "index past the end";
    case ReadingEnd::ShortOfStated:
        return "short of what its header states";
    }
    return "?";
}

ReadingEnd JudgeEnd(const FileFacts& facts, const EndSeen& seen) {
    // What follows in a file written over since it was opened is another file's, its end too.
    const bool shorter = seen.size >= 0 && seen.size < facts.opened.size;
    if (seen.replaced || shorter) {
        return shorter ? ReadingEnd::Shrunk : ReadingEnd::Replaced;
    }
    // A failure after the streams' last packets is no part of them.
    if (!seen.readToEnds) {
        if (seen.readError) {
            return ReadingEnd::ReadError;
        }
        if (seen.stuck) {
            return ReadingEnd::Stuck;
        }
    }
    // A sample the file's index places past its end was lost, of whichever stream; packets a
    // demuxer noted as it read them prove it only of streams not read to their ends.
    if (seen.size >= 0 && seen.indexEnd > seen.size &&
        (!seen.readToEnds || facts.everySampleIndexed)) {
        return ReadingEnd::IndexPastEnd;
    }
    // Streams read to the lengths a demuxer took from what is there (an AVI that lost its index)
    // are still short of what the header states.
    return seen.missing > seen.overstatement ? ReadingEnd::ShortOfStated : ReadingEnd::Ended;
}

namespace {

// The reason the reader that last stopped stopped for; kNoneYet before any did.
constexpr int kNoneYet = -1;
std::atomic<int> lastReadingEnd{kNoneYet};

// Keeps `end`, decided where reading of `context` stopped, for LastReadingEndName, and prints it
// where ZR_MOVIE_DEBUG asks for it (the libraries' own log is silenced).
void Keep(ReadingEnd end, const AVFormatContext* context) {
    lastReadingEnd = int(end);
    static const bool debug = std::getenv("ZR_MOVIE_DEBUG") != nullptr;
    if (debug) {
        std::fprintf(stderr, "zr movie: %s: %s\n", context->url ? context->url : "(memory)",
                     ReadingEndName(end));
    }
}

} // namespace

const char* LastReadingEndName() {
    const int end = lastReadingEnd;
    return end == kNoneYet ? "" : ReadingEndName(ReadingEnd(end));
}

namespace {

// Whether the reading stands at the end of the file: a read failed, or the input met its end and
// every byte it buffered was read (a small file is buffered whole before its first packet is read).
bool AtFileEnd(const AVFormatContext* context) {
    AVIOContext* io = context->pb;
    if (!io || !avio_feof(io)) {
        return false;
    }
    const int64_t size = avio_size(io);
    return io->error < 0 || size < 0 || avio_tell(io) >= size;
}

// Whether the packet, read as the reading met the end of the file, is the last the file holds:
// it ends where the file ends, or the demuxer could not read it whole. (Packets the probing of
// streams read ahead come after the input met the end.)
bool LastInFile(const AVFormatContext* context, const AVPacket* packet) {
    if (!AtFileEnd(context)) {
        return false;
    }
    const int64_t size = avio_size(context->pb);
    return context->pb->error < 0 || packet->pos < 0 || size < 0 ||
           packet->pos + packet->size >= size || (packet->flags & AV_PKT_FLAG_CORRUPT);
}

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

// Where the last packet the file's index lists ends, of any stream: an index past the file's end
// proves it cut, whichever streams a reader reads. -1 for none, or for an index that is only
// hints.
int64_t IndexEnd(const AVFormatContext* context) {
    int64_t end = -1;
    if (FactsOfContainer(context).indexOnlyHints) {
        return end;
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream* stream = context->streams[i];
        const int entries = avformat_index_get_entries_count(stream);
        if (const AVIndexEntry* last =
                entries > 0 ? avformat_index_get_entry(stream, entries - 1) : nullptr) {
            end = std::max(end, last->pos + last->size);
        }
    }
    return end;
}

const FileFacts& FactsOf(std::span<const StreamDecoding> streams) {
    static const FileFacts kNothingKnown;
    return !streams.empty() && streams.front().facts ? *streams.front().facts : kNothingKnown;
}

// What the reading sees of the file where it stands.
EndSeen SeeEnd(const AVFormatContext* context, std::span<const StreamDecoding> streams) {
    EndSeen seen;
    seen.replaced = HeldFileChanged(context);
    seen.readToEnds = ReadToTheirEnds(streams);
    seen.size = context->pb ? avio_size(context->pb) : -1;
    seen.indexEnd = IndexEnd(context);
    SeeShortfall(context, streams, false, &seen);
    return seen;
}

// Why the file cannot be read on past a failed read, or Ended; `before`: where the reading stood
// when it began. A demuxer that got past what it could not read met damage (`*damaged`).
ReadingEnd JudgeFailedRead(const AVFormatContext* context, int read, int64_t before,
                           std::span<const StreamDecoding> streams, bool* damaged) {
    const ReadStep step = FileReadFailed(context, read, before);
    *damaged = step == ReadStep::Damaged && !ReadToTheirEnds(streams);
    if (*damaged) {
        return ReadingEnd::Ended;
    }
    EndSeen seen = SeeEnd(context, streams);
    const bool ioFailed = !context->pb || context->pb->error < 0;
    seen.readError = step == ReadStep::Unreadable && ioFailed;
    seen.stuck = step == ReadStep::Unreadable && !ioFailed;
    return JudgeEnd(FactsOf(streams), seen);
}

// Why the file cannot be read on past a packet handed over as the reading met its end, or Ended.
ReadingEnd JudgePacketAtEnd(const AVFormatContext* context, const AVPacket* packet,
                            std::span<const StreamDecoding> streams) {
    if (!LastInFile(context, packet)) {
        return ReadingEnd::Ended;
    }
    // Seen with the packet read: it may be the last the streams hold, unless the demuxer could
    // not read it whole.
    const bool whole = !(packet->flags & AV_PKT_FLAG_CORRUPT);
    std::vector<StreamDecoding> read(streams.begin(), streams.end());
    for (StreamDecoding& s : read) {
        s.lastEnd = s.stream == packet->stream_index && whole ? PacketEnd(packet) : s.lastEnd;
    }
    EndSeen seen = SeeEnd(context, read);
    seen.readError = context->pb->error < 0;
    return JudgeEnd(FactsOf(read), seen);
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
    if (FactsOfContainer(known).linksJoin) {
        return false;
    }
    bool headerFailed = false;
    const auto reader =
        AvDemuxer::OpenTelling(opened.Source(), nullptr, AvDemuxer::Probe::Header, &headerFailed);
    PacketPtr packet(av_packet_alloc());
    if (!reader || !packet || !SameStreams(known, reader->Context())) {
        return false;
    }
    std::vector<StreamDecoding> streams;
    for (unsigned i = 0; i < known->nb_streams; ++i) {
        streams.push_back({int(i), nullptr, KnownEnd(known, known->streams[i])});
        streams.back().facts = opened.Facts();
        if (streams.back().knownEnd == AV_NOPTS_VALUE) {
            return false;
        }
    }
    AVFormatContext* context = reader->Context();
    for (;;) {
        const int64_t before = avio_tell(context->pb);
        const int read = av_read_frame(context, packet.get());
        if (read < 0) {
            bool damaged = false;
            const ReadingEnd end = JudgeFailedRead(context, read, before, streams, &damaged);
            if (damaged) {
                continue;
            }
            return end == ReadingEnd::Ended;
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
        s.sentAt = packet->pos;
        s.sentBytesEnd = packet->pos >= 0 ? packet->pos + packet->size : -1;
        if (std::exchange(s.skipNothingNext, false)) {
            SkipNothing(packet);
        }
        NoteTrimmed(s, packet);
        const int sent = avcodec_send_packet(s.codec, packet);
        *which = i;
        return sent >= 0 || sent == AVERROR(EAGAIN);
    }
    return true;
}

// Whether the reading stopped where the file changed since it was opened or a read broke off:
// the packet read there may be made of what is no longer the file's.
bool Changed(ReadingEnd why) {
    return why == ReadingEnd::Shrunk || why == ReadingEnd::Replaced || why == ReadingEnd::ReadError;
}

// Sends the packet the file cannot be read on past, as ffmpeg decodes it (the blocks or the frame
// a cut runs through too), false when it is not sent: nothing of one read from a file changed
// since it was opened (the demuxer may have made it of what was left), or of one a read error
// broke off (the reading stops at once).
bool SendDecodablePart(std::span<StreamDecoding> streams, AVPacket* packet, ReadingEnd why,
                       size_t* which) {
    return !Changed(why) && packet->size > 0 && SendPacket(streams, packet, which);
}

// The file cannot be read on for `why`: the decoders give what they hold (`drain`), then the
// reading says so.
void Fail(std::span<StreamDecoding> streams, ReadingEnd why, const AVFormatContext* context,
          bool drain = true) {
    Keep(why, context);
    for (StreamDecoding& s : streams) {
        s.why = why;
        if (drain) {
            (void)avcodec_send_packet(s.codec, nullptr);
        }
    }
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
                streams[i].droppedBefore = DroppedSoundFrames(context, streams[i], frame);
                NoteDecoded(streams[i], frame);
                return ReadStep::Frame;
            }
            if (received != AVERROR(EAGAIN)) {
                return ReadStep::Damaged;
            }
            ended = false;
        }
        const ReadingEnd failed = streams.empty() ? ReadingEnd::Ended : streams.front().why;
        // A decoder that wants more after the end was sent has nothing more to give.
        if (ended || inputEnded || failed != ReadingEnd::Ended) {
            if (failed != ReadingEnd::Ended) {
                return ReadStep::Unreadable;
            }
            EndSeen seen;
            SeeShortfall(context, streams, true, &seen);
            const ReadingEnd end = JudgeEnd(FactsOf(streams), seen);
            if (end == ReadingEnd::Ended) {
                Keep(end, context);
                return ReadStep::End;
            }
            Fail(streams, end, context);
            return ReadStep::Unreadable;
        }
        const int64_t before = context->pb ? avio_tell(context->pb) : 0;
        const int read = av_read_frame(context, packet);
        if (read < 0) {
            bool damaged = false;
            const ReadingEnd end = JudgeFailedRead(context, read, before, streams, &damaged);
            if (damaged) {
                return ReadStep::Damaged;
            }
            // A read error stops the reading at once; a file cut gives what its decoders hold.
            if (end == ReadingEnd::ReadError || end == ReadingEnd::Stuck) {
                Fail(streams, end, context, false);
                return ReadStep::Unreadable;
            }
            if (end != ReadingEnd::Ended) {
                Fail(streams, end, context);
                continue;
            }
            for (const StreamDecoding& s : streams) {
                (void)avcodec_send_packet(s.codec, nullptr);
            }
            inputEnded = true;
            continue;
        }
        if (const ReadingEnd end = JudgePacketAtEnd(context, packet, streams);
            end != ReadingEnd::Ended) {
            const bool sent = SendDecodablePart(streams, packet, end, which);
            av_packet_unref(packet);
            // What the decoders hold of the packets before it is the file's, unless it changed.
            const bool drain = sent || !Changed(end);
            Fail(streams, end, context, drain);
            if (!drain) {
                return ReadStep::Unreadable;
            }
            continue;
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
    for (int64_t damaged = 0; damaged < kDamagedInARow; ++damaged) {
        const ReadStep step = ReadOne(context, streams, packet, frame, which);
        // Read through, but a file changed since it was opened may have ended in another's bytes.
        if (step == ReadStep::End && HeldFileChanged(context)) {
            EndSeen seen;
            seen.replaced = true;
            seen.size = context->pb ? avio_size(context->pb) : -1;
            Fail(streams, JudgeEnd(FactsOf(streams), seen), context, false);
            return ReadStep::Unreadable;
        }
        if (step != ReadStep::Damaged && step != ReadStep::Frame) {
            return step;
        }
        // Sound frames the demuxer passed over as damaged count as ones refused.
        damaged += step == ReadStep::Frame ? streams[*which].droppedBefore : 0;
        if (step == ReadStep::Frame && damaged < kDamagedInARow) {
            return step;
        }
    }
    av_frame_unref(frame);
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

int64_t FramePts(const AVFrame* frame, int64_t previous, int64_t step, bool counted) {
    const int64_t stamp = frame->best_effort_timestamp;
    if (!counted && stamp != AV_NOPTS_VALUE && (previous == AV_NOPTS_VALUE || stamp > previous)) {
        return stamp;
    }
    return previous == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : previous + step;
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

} // namespace zr::media
