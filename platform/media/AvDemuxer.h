#pragma once

// A movie's bytes and the demuxer over them: the file held open, where the bytes come from, the
// readers the libraries read them through (AvDemuxer.cpp). For the engine's own sources only.

#include "platform/files/FileHandles.h"
#include "platform/media/AvHandles.h"
#include "platform/media/FileIdentity.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace zr::media {

struct FileFacts;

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
    // had; once changed, it stays so. The one decision: a file whose time alone moved is the
    // same while its content is (ContentDigest), and its new time is taken as its own.
    bool Changed() const;
    // The file as it stood when it was opened.
    const FileIdentity& Opened() const { return opened_; }

private:
    HeldFile(files::UniqueFd fd, const FileIdentity& identity, uint64_t digest)
        : fd_(std::move(fd)), opened_(identity), identity_(identity), digest_(digest) {}
    // Whether the file no longer stands as `from` says, or its status cannot be had.
    bool Moved(const FileIdentity& from) const;
    files::UniqueFd fd_;
    const FileIdentity opened_;
    mutable std::mutex mutex_;      // over identity_
    mutable FileIdentity identity_; // as it stands: its time moves on when it was only touched
    const uint64_t digest_;         // of its content when opened
    mutable std::atomic<bool> changed_{false};
};

// Whether the context reads a held file that is no longer the one it was when the movie opened it
// (HeldFile::Changed): what it has not read yet may be another file's.
bool HeldFileChanged(const AVFormatContext* context);

// Where a movie's bytes come from; kept so that a second reader can open them again. `path` is
// the file's name (its extension hints at its format), `file` the file itself.
struct Input {
    std::string path;
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    std::shared_ptr<HeldFile> file;
};

// Where a seek of `offset` from `whence` (SEEK_SET, SEEK_CUR, SEEK_END) lands in bytes read at
// `position` of `size` (-1: unknown): -1 before the start, where no 64-bit offset reaches, from an
// unknown end or for another `whence`. Past the end is allowed, as in a file: the next read meets
// its end.
inline int64_t SeekTarget(int64_t offset, int whence, int64_t position, int64_t size) {
    int64_t from = 0;
    switch (whence) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        from = position;
        break;
    case SEEK_END:
        from = size;
        break;
    default:
        return -1;
    }
    int64_t at = 0;
    if (from < 0 || __builtin_add_overflow(from, offset, &at) || at < 0) {
        return -1;
    }
    return at;
}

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
        if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) {
            return size;
        }
        const int64_t at =
            SeekTarget(offset, whence & ~AVSEEK_FORCE, int64_t(self->position), size);
        if (at >= 0) {
            self->position = size_t(at);
        }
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
    // The lengths the libraries found are none (Ogg links joined end to end, an AVI or RealMedia
    // file written while streaming): its length is measured from the start.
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

// How long the file lasts when it is Ogg links joined end to end, as its pages state it
// (OggChainMicros); -1 for another file, or where they do not tell; kOggChainUnreadable where a
// read failed.
int64_t LinkedOggMicros(const AvDemuxer& opened);

// Whether the frames' times are counted from the stream's first frame rather than read: a raw
// stream has no time stamps of its own (those the libraries make up for a raw MPEG video are a
// frame late), so it has none to seek by either.
bool TimesCounted(const AVFormatContext* context);

} // namespace zr::media
