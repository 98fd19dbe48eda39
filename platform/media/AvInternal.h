#pragma once

// The FFmpeg side of the movie toolkit, shared by the engine's sources: handle holders, where a
// movie's bytes come from and the demuxer over them (AvDemuxer.cpp), the conversion of frames
// into pictures (FrameConversion.cpp), the one reading rule (AvReading.cpp) and the measuring of
// lengths (StreamDurations.cpp). Names FFmpeg types: for the engine's own sources only.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/files/FileHandles.h"
#include "platform/media/FileIdentity.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace zr::media {

// Sound of a higher rate is refused.
constexpr int kMaxSampleRate = 768000;

struct FormatClose {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
// A context made for writing, which was never opened as input.
struct FormatFree {
    void operator()(AVFormatContext* c) const { avformat_free_context(c); }
};
struct CodecClose {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct AvioFree {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

// Gives `context` a buffer of `size` bytes over `opaque` and the callbacks, held in `io`, in
// place of a file the libraries would open themselves; it writes when `write` is set. False when
// they cannot be made.
bool UseCustomIo(AVFormatContext* context, std::unique_ptr<AVIOContext, AvioFree>& io, int size,
                 void* opaque, int (*read)(void*, uint8_t*, int),
                 int (*write)(void*, uint8_t*, int), int64_t (*seek)(void*, int64_t, int));

struct ParametersFree {
    void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};

struct AvBufferFree {
    void operator()(uint8_t* p) const { av_free(p); }
};

using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecClose>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;

// A movie file held open from when the movie opened it, so that every reader of the movie reads
// that file, though another be renamed over its path. Its readers share the descriptor, each
// reading from a place of its own. A file written over in place since it was opened (Changed)
// is read no more: what it holds now may be another file's.
class HeldFile {
public:
    // Null when the path names no regular file that can be opened.
    static std::shared_ptr<HeldFile> Open(const std::string& path);
    // Open, and null too when its first bytes rule a movie out (MayBeMovieHead), read from the
    // file held.
    static std::shared_ptr<HeldFile> OpenMovie(const std::string& path);
    // Up to `size` bytes from byte `at`: how many were read, 0 at the end, -1 (errno) on error,
    // -1 (ESTALE) once the file has changed.
    ssize_t ReadAt(int64_t at, uint8_t* buffer, size_t size) const;
    // The file's size now; -1 when it cannot be told.
    int64_t Size() const;
    // Whether the file is no longer as it was opened (FileIdentity), or its status cannot be
    // had; once changed, it stays so.
    bool Changed() const;

private:
    HeldFile(files::UniqueFd fd, const FileIdentity& identity)
        : fd_(std::move(fd)), identity_(identity) {}
    files::UniqueFd fd_;
    FileIdentity identity_;
    mutable std::atomic<bool> changed_{false};
};

// Where a movie's bytes come from; kept so that a second reader can open them again. `path` is
// the file's name (its extension hints at its format), `file` the file itself.
struct Input {
    std::string path;
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    std::shared_ptr<HeldFile> file;
};

struct MemoryReader {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    size_t position = 0;

    static int Read(void* opaque, uint8_t* buffer, int size) {
        auto* self = static_cast<MemoryReader*>(opaque);
        const size_t left = self->bytes->size() - std::min(self->position, self->bytes->size());
        const size_t count = std::min(left, size_t(std::max(size, 0)));
        if (count == 0) {
            return AVERROR_EOF;
        }
        std::memcpy(buffer, self->bytes->data() + self->position, count);
        self->position += count;
        return int(count);
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<MemoryReader*>(opaque);
        const int64_t size = int64_t(self->bytes->size());
        int64_t at = 0;
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size;
        case SEEK_SET:
            at = offset;
            break;
        case SEEK_CUR:
            at = int64_t(self->position) + offset;
            break;
        case SEEK_END:
            at = size + offset;
            break;
        default:
            return -1;
        }
        if (at < 0) { // past the end is allowed, as in a file: the next read meets its end
            return -1;
        }
        self->position = size_t(at);
        return at;
    }
};

// Reads a held file from a place of its own. A read error is kept: the demuxers pass over some
// (the probing of streams), and a movie with a part that could not be read is refused.
struct FileReader {
    std::shared_ptr<HeldFile> file;
    int64_t position = 0;
    const std::atomic<bool>* stop = nullptr; // set: reading is broken off
    bool failed = false;
    int64_t failedFrom = -1; // where the earliest read that failed began

    static int Read(void* opaque, uint8_t* buffer, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);
};

// What the file was when the movie first opened it, held once and shared by every reader of it:
// what the reading rule (JudgeEnd) holds a file it reads on against.
struct FileFacts {
    int64_t bytes = -1;             // its size; -1 when unknown
    int64_t statedBytes = -1;       // where its header says its content ends (StatedContentBytes)
    bool endsInsideElement = false; // it ends inside an element its structure states whole
    // What identifies the file held belongs here too.
};

// What a second reader of a stream takes from the first, as the first one's probing found it:
// the decoder's parameters and the stream's timing.
struct StreamParameters {
    std::unique_ptr<AVCodecParameters, ParametersFree> codec;
    AVRational timeBase{1, 1};
    int64_t start = 0;                      // the first time stamp
    int64_t knownEnd = AV_NOPTS_VALUE;      // KnownEnd's, in timeBase
    int id = 0;                             // the container's own number for the stream
    std::shared_ptr<const FileFacts> facts; // the first opening's
    int64_t statedEnd = AV_NOPTS_VALUE;     // StatedEnd's, in timeBase
};

// The demuxers movie files are opened with (every installed one but those that open other files,
// addresses or devices), as a comma-separated list.
const char* FfmpegDemuxerNames();

// Whether `again`, the file opened again, holds the streams `known` held, each where it was: of
// the same kind, codec and container number, as a file cut or changed since may not.
bool SameStreams(const AVFormatContext* known, const AVFormatContext* again);

// One opened container over an Input.
class AvDemuxer {
public:
    // Streams: the streams are probed by decoding a little of each. Header: a container whose
    // header describes every stream is not probed (a second reader that has the parameters).
    enum class Probe : uint8_t { Streams, Header };

    // Null when the input is no movie or sound file this layer opens. A set `stop` flag breaks
    // off the libraries' reading (a player going away while the file still opens).
    static std::unique_ptr<AvDemuxer>
    Open(const Input& input, const std::atomic<bool>* stop = nullptr, Probe probe = Probe::Streams);
    // The stream's parameters for a second reader; null codec when they cannot be copied.
    StreamParameters Parameters(int stream) const;
    // The file opened again for another reader of stream `stream`, as Open does; null unless
    // the file is still as the movie opened it (HeldFile::Changed) and the stream at that place
    // is still the one the first opening measured (`known`: of the same kind, codec and container
    // number). Open refuses a file that changed while it opened.
    static std::unique_ptr<AvDemuxer> OpenAgain(const Input& input, int stream,
                                                const StreamParameters& known,
                                                const std::atomic<bool>* stop, Probe probe);

    AVFormatContext* Context() const { return context.get(); }
    const Input& Source() const { return input; }
    // Whether a read of the file failed, though the libraries went on.
    bool AnyReadFailed() const { return fileReader.failed; }

    static constexpr int kIoBuffer = 32768;
    // What the file was when this demuxer opened it.
    const std::shared_ptr<const FileFacts>& Facts() const { return facts; }
    // The lengths the libraries found are none (Ogg links joined end to end, an AVI written
    // while streaming): its length is measured from the start.
    bool LengthsUnstated() const { return lengthsUnstated; }

private:
    AvDemuxer() = default;
    // Open, but a read of the header that failed and that the demuxer did without is told in
    // `headerFailed` rather than judged.
    static std::unique_ptr<AvDemuxer> OpenTelling(const Input& input, const std::atomic<bool>* stop,
                                                  Probe probe, bool* headerFailed);
    friend bool FailurePastStreams(const AvDemuxer& opened);
    friend bool FailedInMovieBox(const AvDemuxer& opened);

    Input input;
    std::shared_ptr<const FileFacts> facts;
    int64_t headerFailedFrom = -1; // where the earliest read of the header that failed began
    bool lengthsUnstated = false;
    MemoryReader reader;
    FileReader fileReader;
    std::unique_ptr<AVIOContext, AvioFree> io;
    std::unique_ptr<AVFormatContext, FormatClose> context; // closed before its reader
};

// Where swscale writes a packed picture: it stores whole vectors, so up to a vector's width past
// the end of a row, and wants aligned rows. The rows here are aligned and each has that slack, so
// a picture is converted here and copied out into tight rows.
class ScalerRows {
public:
    // Room for `height` rows of `rowLength` bytes; false when it cannot be had.
    [[nodiscard]] bool Reserve(size_t rowLength, int height);
    uint8_t* const* Planes() { return planes_; }
    const int* Strides() const { return strides_; }
    const uint8_t* Row(int y) const { return planes_[0] + ptrdiff_t(y) * strides_[0]; }
    // Copies `rows` rows from row `first` into rows `rowBytes` apart at `to`.
    void CopyOut(int first, int rows, uint8_t* to, long rowBytes) const;

    static constexpr size_t kAlign = 64;
    static constexpr size_t kSlack = 128;

private:
    std::unique_ptr<uint8_t, AvBufferFree> buffer_;
    size_t size_ = 0;
    size_t rowLength_ = 0;
    uint8_t* planes_[4] = {};
    int strides_[4] = {};
};

// Sets the scaler's YUV coefficients and ranges from what the frame is tagged with (HD movies:
// BT.709); untagged frames keep the scaler's default (BT.601).
void UseFrameColours(SwsContext* scaler, const AVFrame* frame);

// Converts the whole frame with `scaler` into `rows` (reserved for `rowLength` × `height`) and
// copies it out into `pixels`, rows `rowBytes` apart.
[[nodiscard]] bool ScaleInto(SwsContext* scaler, const AVFrame* frame, ScalerRows& rows,
                             size_t rowLength, int height, uint8_t* pixels, long rowBytes);

// Added to a count of quarter turns: the turned picture is then mirrored left to right.
constexpr int kMirrored = 4;

// How a video stream's pictures are shown: turned clockwise by `quarters` (0 to 3, from the
// display matrix, plus kMirrored when it mirrors too), at `width` × `height` (non-square pixels
// made square by widening or heightening, then turned).
struct ShownPicture {
    int quarters = 0;
    int width = 0;
    int height = 0;
};
ShownPicture ShowPicture(AVFormatContext* context, AVStream* stream, int width, int height);

// Copies a picture of `width` × `height` pixels of `pixelBytes` bytes, rows `fromRowBytes` apart,
// turned clockwise by `quarters` (and mirrored after, with kMirrored) into rows `toRowBytes`
// apart at `to`.
void TurnPixels(const uint8_t* from, long fromRowBytes, int width, int height, int pixelBytes,
                int quarters, uint8_t* to, long toRowBytes);

// ScaleInto for a picture shown turned: the scaler makes the unturned picture of
// `rowLength` × `height` (bytes × rows), which is copied out turned by `quarters`.
[[nodiscard]] bool ScaleTurnedInto(SwsContext* scaler, const AVFrame* frame, ScalerRows& rows,
                                   size_t rowLength, int height, int pixelBytes, int quarters,
                                   uint8_t* pixels, long rowBytes);

// libswscale reads outside its buffers when one pass shrinks or enlarges a picture too far (a
// 268 × 2 frame into a 1 × 300 port): it scales each way by at most this factor.
constexpr int kMaxScaleFactor = 8;
// The side the scaler makes of a picture side `from` on its way to `to`: `to`, or as near to it
// as kMaxScaleFactor allows.
int ScalableSide(int from, int to);

// ScaleTurnedInto for a port of any shape, in 4-byte pixels: the scaler makes the unturned
// picture at `scaledWidth` × `scaledHeight` (ScalableSide of `madeWidth` × `madeHeight`), which is
// stretched to `madeWidth` × `madeHeight` by the nearest pixel through `spare` and turned.
[[nodiscard]] bool ScaleAnyInto(SwsContext* scaler, const AVFrame* frame, ScalerRows& rows,
                                ScalerRows& spare, int scaledWidth, int scaledHeight, int madeWidth,
                                int madeHeight, int quarters, uint8_t* pixels, long rowBytes);

// A decoder for the stream (threads 0: as many as the libraries choose), or null.
AVCodecContext* OpenDecoder(const AVStream* stream, int threads);
AVCodecContext* OpenDecoder(const AVCodecParameters* parameters, AVRational timeBase, int threads);
// Big-endian numbers of the boxes and chunks a file's header is read from.
inline uint32_t Big32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline uint64_t Big64(const uint8_t* p) {
    return uint64_t(Big32(p)) << 32 | Big32(p + 4);
}

// Some demuxers (program streams) land on any time stamp at or before the time asked for, not on
// a key frame, and the first frame decoded then starts after the time sought. The demuxer is sent
// further back, twice as far each time, until the first frame is not late or the file starts.
struct LateLanding {
    static constexpr int64_t kFirstStepMicros = 1000000;

    void SentTo(int64_t at, int64_t firstBack) {
        landed = at;
        back = firstBack;
    }
    // Where the demuxer goes next when it landed late.
    int64_t FurtherBack() {
        landed -= back;
        back *= 2;
        return landed;
    }

    int64_t landed = 0; // where the demuxer was last sent
    int64_t back = 0;   // how much further back it goes should it land late
};

// What reading on gave: the one rule by which every reader of a file (the still reader, the
// player and the exporter) tells the end of a file from damage and from a file it cannot read.
enum class ReadStep : uint8_t {
    Frame,      // a decoded frame
    End,        // every stream in use has given its last frame
    Damaged,    // packets or frames were refused so many in a row that the streams cannot go on
    Unreadable, // the file could not be read on (read error, cut short) before its streams' end
};

// Whether reading that stopped met the end of the file's streams, or why the file could not be
// read on: JudgeEnd's answer, kept with a failure (StreamDecoding::why).
enum class ReadingEnd : uint8_t {
    Ended,         // the streams in use were read to their end
    Replaced,      // the file was written over in place since it was opened
    ReadError,     // a read of the file failed
    Stuck,         // the demuxer could not get past what it found
    Shrunk,        // the file is shorter than when the movie opened it
    IndexPastEnd,  // its index lists packets past its end
    ShortOfStated, // its content ends short of what its header states, past a writer's rounding
    PacketCut,     // the file ends inside a packet: part of a frame or block is there
};
const char* ReadingEndName(ReadingEnd end);

// How much a whole file's header may over-state its content past the delay and padding the file
// states itself (an MP3's encoder tag): writers count a few frames more (an MP3 frame count that
// takes in its tag's frame and the encoder's, up to ten seen; a FLAC total rounded up to its
// block) or a few bytes more (a data size with a pad byte or a chunk meant to follow, up to a
// hundred seen). The decoders of the libraries read such files whole. A cut that loses no more
// than this, at a frame's edge, cannot be told from such a file and reads as whole; one that
// ends inside a frame or block is a cut whatever it loses.
struct Overstatement {
    int64_t frames; // of a codec whose frames are all of one length (MP3, AAC); else one frame
    int64_t bytes;  // past a whole block
};
constexpr Overstatement kWriterOverstatement{12, 256};

// What the reading saw where it stopped, for JudgeEnd: times in microseconds.
struct EndSeen {
    bool replaced = false;     // the file was written over in place since it was opened
    bool readToEnds = false;   // every stream in use reached the end the file lists for it
    bool readError = false;    // a read of the file failed
    bool stuck = false;        // the demuxer did not get past what it could not read
    int64_t size = -1;         // the file's size now; -1 when unknown
    int64_t indexEnd = -1;     // where the last packet the index of a stream in use lists ends
    bool packetCut = false;    // the last packet holds part of a frame or block
    int64_t missing = 0;       // how much less there is than the header states
    int64_t overstatement = 0; // how much less a whole file may hold (kWriterOverstatement)
};
// The one decision whether reading met the end of the file's streams or the file could not be
// read on, and why. What follows the streams' last packets is no part of them (tags after the
// last block of a sound file): nothing there fails them.
ReadingEnd JudgeEnd(const FileFacts& facts, const EndSeen& seen);

// A stream in use: its decoder, and how far its packets have come.
struct StreamDecoding {
    int stream = -1;
    AVCodecContext* codec = nullptr;
    int64_t knownEnd = AV_NOPTS_VALUE; // KnownEnd's
    int64_t lastEnd = AV_NOPTS_VALUE;  // where the last packet read of it ends
    int64_t lastByte = -1;             // where in the file the packets read end; -1: unknown
    bool skipNothingNext = false;      // the next packet follows a seek into the middle
    // What the file was when the movie opened it (TakeStatedLength); none: nothing is known.
    std::shared_ptr<const FileFacts> facts = nullptr;
    int64_t statedEnd = AV_NOPTS_VALUE;  // StatedEnd's
    int64_t decodedEnd = AV_NOPTS_VALUE; // where the last sound frame decoded of it ends
    int64_t longestFrame = 0;            // the most samples a sound frame decoded of it held
    int64_t trimmed = 0;       // the samples the file says its decoder drops (delay and padding)
    bool damagedAtEnd = false; // the last frame refused came as the reading met the file's end
    // Why the file could not be read on, once ReadFrame said so; Ended until then.
    ReadingEnd why = ReadingEnd::Ended;
    // Where in the file the last packet sent of it starts and ends, where the packet of the last
    // frame decoded ended (-1: unknown), and the frames passed over as damaged before the frame
    // decoded last (DroppedSoundFrames).
    int64_t sentAt = -1;
    int64_t sentBytesEnd = -1;
    int64_t framedBytesEnd = -1;
    int64_t droppedBefore = 0;
};

// Where the file's own header says its content ends, in bytes from its start: a WAV's, AIFF's or
// CAF's sound data, an AVI's RIFF form, a Matroska or WebM segment. -1 where it states none: the
// sizes writers leave while streaming (0, all ones), other formats, or a header past `head`, the
// file's first bytes. (An MP3's byte count is not taken: a few bytes lost in its middle or its
// last frame are a frame's damage, which its decoder fills in.)
int64_t StatedContentBytes(std::span<const uint8_t> head);
// Whether a file of `size` bytes, `head` its first bytes, ends inside an element its structure
// states whole: one of a Matroska or WebM segment's elements (a cluster cut in its last block),
// one of an AVI's chunks; walking them with `read(at, bytes)`.
bool EndsInsideElement(std::span<const uint8_t> head, int64_t size,
                       const std::function<std::vector<uint8_t>(int64_t, size_t)>& read);
// Whether an Ogg file holds links one after another (files joined end to end): a stream begins
// after the pages the file opens with, or its last page is of a stream it did not open with.
// `head`: its first bytes; `tail`: bytes from `tailAt` to its end. The duration the libraries
// take from its last page is then the last link's alone.
bool OggLinksChained(std::span<const uint8_t> head, std::span<const uint8_t> tail, int64_t tailAt);
// How many bytes the MPEG audio frame (layer I, II or III) whose header `bytes` begin with
// holds, as its header states; -1 where they begin with no header or a free bit rate.
int64_t MpegAudioFrameBytes(std::span<const uint8_t> bytes);
// Whether an AVI's RIFF form has the size a writer leaves while streaming (0, all ones): the frame
// counts of its header are placeholders too. `head`: its first 12 bytes.
bool AviStreamed(std::span<const uint8_t> head);
// Forgets the durations and frame counts the libraries found: the file states none.
void ForgetLengths(AVFormatContext* context);
// Where the stream ends in its time base as the header of a sound file states it: a FLAC's or
// AIFF's sample count, an MP3's Xing or VBRI frame count; AV_NOPTS_VALUE where it states none.
int64_t StatedEnd(const AVFormatContext* context, const AVStream* stream);
// Gives a reader what the movie found on opening the file, the stated end in time base `base`.
void TakeStatedLength(StreamDecoding& reading, const StreamParameters& known, AVRational base);
// Notes where the sound frame just decoded for `reading` ends, and how long it is.
void NoteDecoded(StreamDecoding& reading, const AVFrame* frame);
// Notes the samples the packet says its decoder drops (AV_PKT_DATA_SKIP_SAMPLES).
void NoteTrimmed(StreamDecoding& reading, const AVPacket* packet);
// How much less the file holds than its header states, and how much less a whole file may hold,
// in microseconds, into `seen`: its bytes against StatedContentBytes, and the sound decoded of
// each stream in use (once read to its end, `decoded`) against StatedEnd.
void SeeShortfall(const AVFormatContext* context, std::span<const StreamDecoding> streams,
                  bool decoded, EndSeen* seen);

// `value` from one time base to another, rounded to the nearest; the limits stay limits.
int64_t Rescale(int64_t value, AVRational from, AVRational to);

// Whether the file's duration is the libraries' guess from its bit rate, which is no duration:
// it is wrong for every stream whose rate varies (a raw MPEG video of 4 s opens as 39 ms).
bool DurationGuessed(const AVFormatContext* context);
// Each stream's length in microseconds, as a movie opened on the file takes it: as the file
// states it, else (none stated, or a bit-rate guess) measured from its packets; 0 when unknown.
// False when measuring met a read error: the movie is refused.
[[nodiscard]] bool StreamDurations(const AvDemuxer& opened, std::vector<int64_t>* micros);

// Whether the streams' lengths are ones the file states (sample counts and edit lists, a sound
// file's sample count), not measured from the time stamps of its packets (MPEG-TS and program
// streams, where a last packet of several sound frames ends past the last time stamp) or guessed
// from the bit rate. Only a stated length cuts decoded sound.
bool LengthsStated(const AVFormatContext* context);

// Where the stream's last packet ends, in its time base, as the file tells it (its header's
// length, or the time stamps of its last packets; never a guess from the bit rate);
// AV_NOPTS_VALUE when it does not.
int64_t KnownEnd(const AVFormatContext* context, const AVStream* stream);

// What a failed read of the file means whatever streams are read: a read error, or a demuxer
// that did not get past what it found, the file cannot be read on; a demuxer that did met damage.
// `before`: where the reading stood when it began.
ReadStep FileReadFailed(const AVFormatContext* context, int read, int64_t before);

// The next frame of one of `streams` (`*which`: its place there) into `frame`. Damaged packets
// and frames are skipped, up to a budget of them in a row without a frame between. A read error, or
// a demuxer that cannot get past what it found, is the end when every stream in use has been
// read to its known end, else Unreadable. A file cut short is Unreadable where it ends: one that
// ends before the size it had when opened (whatever the demuxer hands over there),
// whose index still lists packets past its end, or whose last packet is cut. A packet marked
// `skipNothingNext` says its decoder skips no samples unless it tells its own.
[[nodiscard]] ReadStep ReadFrame(AVFormatContext* context, std::span<StreamDecoding> streams,
                                 AVPacket* packet, AVFrame* frame, size_t* which = nullptr);
// Whether the stream is sound this layer plays: a decoder for it and a rate and channel count in
// range.
bool PlayableSound(const AVStream* stream);
// Of the streams `candidates` (in file order), the one a movie plays and exports: the first marked
// default, else the first; -1 for none. The player and the exporter take the same sound by it.
int ChooseStream(const AVFormatContext* context, std::span<const int> candidates);

// The one video stream a movie shows, plays and exports, of the streams with a decoder that are
// no attached picture: as ChooseStream chooses; -1 for none.
int ChooseVideoStream(const AVFormatContext* context);
// A movie's length in microseconds, of StreamDurations's `streamMicros`: the file's own (never
// the bit rate's guess), or the longest of the streams it shows or plays when that is longer.
int64_t MovieDuration(const AVFormatContext* context, std::span<const int64_t> streamMicros);

// A video stream's frame rate: its average, else the rate it is coded at, else 25 frames a second.
AVRational FrameRate(const AVStream* stream);
// How long a frame lasts by FrameRate, in the stream's time base: at least one unit.
int64_t FrameStep(const AVStream* stream);
// Whether the frames' times are counted from the stream's first frame rather than read: a raw
// stream has no time stamps of its own (those the libraries make up for a raw MPEG video are a
// frame late), so it has none to seek by either.
bool TimesCounted(const AVFormatContext* context);
// The frame's time in its stream's time base: counted (`counted`), without a time stamp, or with
// one that does not move on from `previous` (the frame before's, AV_NOPTS_VALUE for none), a
// frame after the previous, `step` later (raw streams, files stamped 0 throughout); else its time
// stamp. AV_NOPTS_VALUE for a first frame whose time is not read.
int64_t FramePts(const AVFrame* frame, int64_t previous, int64_t step, bool counted);
// Whether a stream read by its time stamps turns out to have none to seek by: `pts`, FramePts's
// time of a frame of time stamp `stamp`, was made, not read, with no stamp or twice in a row
// (`stuck` counts them; one out of turn is a glitch). It is then read again from its start,
// counted.
bool StampsUnusable(int64_t stamp, int64_t pts, int* stuck);

} // namespace zr::media
