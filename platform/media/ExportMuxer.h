#pragma once

// The output of an export: the muxer of the chosen container writing through the file layer's
// atomic writer, so the file appears under its name only once it is committed. Inside the movie
// engine only.

#include "platform/files/FileManager.h"
#include "platform/media/AvHandles.h"
#include "platform/media/MovieExport.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zr::media {

// How long each picture sent to an encoder lasts, by its time stamp, in the encoder's time base.
using PictureLengths = std::map<int64_t, int64_t>;

// Told how far into the source an export has come, in seconds; answering false stops it.
using ExportedSeconds = std::function<bool(double seconds)>;

// An AVI file's video has one frame rate: a slot no picture takes is written as an empty frame
// (players keep showing the picture before), each a chunk and an index entry. A long gap is
// written this many at a time, telling how far it has come after each, so that it can be
// stopped and its progress seen.
constexpr int64_t kEmptyFramesTold = 1024;

class ExportMuxer {
public:
    ~ExportMuxer();

    [[nodiscard]] bool Open(const std::string& path, ExportContainer container, bool replace);
    AVFormatContext* Format() const { return format_.get(); }
    // Whether encoders write their headers once for the file rather than in their packets.
    bool GlobalHeader() const { return format_->oformat->flags & AVFMT_GLOBALHEADER; }
    // A stream for what `encoder` makes, in its time base; null when it cannot be added.
    [[nodiscard]] AVStream* AddStream(const AVCodecContext* encoder);
    // Sends a frame (null: the end) to `encoder` and writes every packet it gives into `out`.
    // A packet whose time stamp `lengths` holds lasts that long (the entry is then dropped):
    // these encoders leave a picture's length unset, and the last one's is the movie's end.
    // Each packet written, and in an AVI file's video the empty frames written as they go (the
    // slots before each picture, and at the end through the last one's length), are told to
    // `exported` by their time: what is told is written, though an encoder hold pictures back
    // (Cancelled when it answers false).
    [[nodiscard]] ExportStatus Encode(AVCodecContext* encoder, const AVStream* out,
                                      const AVFrame* frame, PictureLengths* lengths = nullptr,
                                      const ExportedSeconds& exported = nullptr);
    // Writes the container's header once every stream is added.
    [[nodiscard]] bool Begin();
    // Writes the container's end, flushes what the muxer holds and puts the file in place.
    [[nodiscard]] bool Commit();

private:
    // Writes the packet, in an AVI file's video after the empty frames before it, and tells its
    // time.
    [[nodiscard]] ExportStatus Write(AVPacket* packet, const AVStream* out,
                                     const ExportedSeconds& exported);
    // Whether `out` is an AVI file's video, whose frames fill slots.
    bool Slotted(const AVStream* out) const;
    // Writes empty frames into `out`'s slots from the next one up to `until`, where it has slots.
    [[nodiscard]] ExportStatus Skip(const AVStream* out, int64_t until,
                                    const ExportedSeconds& exported);
    static int WritePacket(void* opaque, uint8_t* bytes, int size);
    static int64_t SeekTo(void* opaque, int64_t offset, int whence);

    bool avi_ = false;
    int64_t nextSlot_ = 0; // of an AVI file's video: the first not yet written
    int64_t lastEnd_ = 0;  // and where its last picture written ends
    ZR_FSAtomicWriter writer_;
    int64_t position_ = 0;
    int64_t size_ = 0;
    std::unique_ptr<AVIOContext, AvioFree> io_;
    std::unique_ptr<AVFormatContext, FormatFree> format_; // freed before its I/O
};

} // namespace zr::media
