/*
 * Wraps a libavformat muxer for MOV or AVI whose bytes go through custom I/O callbacks into the
 * file layer's atomic writer. Callers Open, add one stream per encoder, Begin, feed frames through
 * Encode (a null frame drains the encoder), then Commit. Encode turns each packet received into a
 * write, giving it a length from PictureLengths. For AVI video, Write first fills the frame slots
 * before each picture with empty packets through Skip, tracking the next slot and the last
 * picture's end. WritePacket and SeekTo keep their own position and size so the muxer can go back
 * and patch its header.
 */
#include "platform/media/ExportMuxer.h"

#include "platform/media/AvMovie.h"

#include <algorithm>
#include <cstdio>

namespace zr::media {

namespace {

// Size, in bytes, of the buffer the custom I/O context writes through.
constexpr int kIoBuffer = 1 << 16;

// The length `lengths` holds for the picture of time stamp `pts`, taken out; 0 for none.
int64_t TakeLength(PictureLengths* lengths, int64_t pts) {
    // Searched only when a map was given; with none the default iterator is never compared or
    // used.
    const auto found = lengths ? lengths->find(pts) : PictureLengths::iterator{};
    if (!lengths || found == lengths->end()) {
        return 0;
    }
    const int64_t length = found->second;
    lengths->erase(found);
    return length;
}

} // namespace

ExportMuxer::~ExportMuxer() {
    // The context is freed after this body runs; clearing pb leaves it no pointer to the I/O
    // context that io_ owns.
    if (format_) {
        format_->pb = nullptr;
    }
}

bool ExportMuxer::Open(const std::string& path, ExportContainer container, bool replace) {
    const bool avi = container == ExportContainer::Avi;
    avi_ = avi;
    if (writer_.Open(path.c_str(), avi ? FourCC("VfW ") : FourCC("MooV"), 0, replace) != 0) {
        return false;
    }
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, avi ? "avi" : "mov", nullptr) < 0) {
        return false;
    }
    format_.reset(raw);
    return UseCustomIo(raw, io_, kIoBuffer, this, nullptr, WritePacket, SeekTo);
}

AVStream* ExportMuxer::AddStream(const AVCodecContext* encoder) {
    AVStream* out = avformat_new_stream(format_.get(), nullptr);
    if (!out || avcodec_parameters_from_context(out->codecpar, encoder) < 0) {
        return nullptr;
    }
    out->time_base = encoder->time_base;
    return out;
}

ExportStatus ExportMuxer::Encode(AVCodecContext* encoder, const AVStream* out, const AVFrame* frame,
                                 PictureLengths* lengths, const ExportedSeconds& exported) {
    if (avcodec_send_frame(encoder, frame) < 0) {
        return ExportStatus::EncodeFailed;
    }
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        return ExportStatus::EncodeFailed;
    }
    for (;;) {
        const int received = avcodec_receive_packet(encoder, packet.get());
        // The encoder wants more input before it gives another packet, so this frame's packets are
        // all written.
        if (received == AVERROR(EAGAIN)) {
            return ExportStatus::Done;
        }
        if (received == AVERROR_EOF) {
            // The drained encoder has nothing left. An AVI video stream is padded with empty
            // frames up to where its last picture ends: a last picture at slot 10 lasting 3 leaves
            // lastEnd_ at 13, and slots 11 and 12 are written.
            return Skip(out, lastEnd_, exported); // the last picture's length
        }
        if (received < 0) {
            return ExportStatus::EncodeFailed;
        }
        if (const int64_t length = TakeLength(lengths, packet->pts); length > 0) {
            packet->duration = length;
        }
        if (encoder->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration <= 0) {
            // Each picture lasts one frame; without it the last one falls outside the movie.
            packet->duration = 1;
        }
        // Lengths and stamps are set in the encoder's time base, so they are converted only now.
        av_packet_rescale_ts(packet.get(), encoder->time_base, out->time_base);
        packet->stream_index = out->index;
        if (const ExportStatus status = Write(packet.get(), out, exported);
            status != ExportStatus::Done) {
            return status;
        }
    }
}

// The muxer would write the empty frames of a gap itself, all at once as the picture after it
// comes, and none before the first (an AVI stream starts with its first chunk) or after the
// last: here each picture is led by those before it, which the sound read meanwhile is written
// among, and the last followed by those of its length.
ExportStatus ExportMuxer::Write(AVPacket* packet, const AVStream* out,
                                const ExportedSeconds& exported) {
    // In an AVI video stream the decode stamp is the slot index. With nextSlot_ at 5 and a dts of
    // 8, Skip writes empty slots 5 to 7 and nextSlot_ then becomes 9.
    const int64_t at = packet->dts;
    const double start = double(packet->pts) * av_q2d(out->time_base);
    if (const ExportStatus status = Skip(out, at, exported); status != ExportStatus::Done) {
        return status;
    }
    if (Slotted(out)) {
        // max keeps nextSlot_ from moving back when a packet's dts lies behind slots already
        // written.
        nextSlot_ = std::max(nextSlot_, at + 1);
        lastEnd_ = at + packet->duration;
    }
    if (av_interleaved_write_frame(format_.get(), packet) < 0) {
        return ExportStatus::WriteFailed;
    }
    return !exported || exported(start) ? ExportStatus::Done : ExportStatus::Cancelled;
}

bool ExportMuxer::Slotted(const AVStream* out) const {
    return avi_ && out->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
}

ExportStatus ExportMuxer::Skip(const AVStream* out, int64_t until,
                               const ExportedSeconds& exported) {
    if (!Slotted(out) || nextSlot_ >= until) {
        return ExportStatus::Done;
    }
    PacketPtr empty(av_packet_alloc());
    if (!empty) {
        return ExportStatus::WriteFailed;
    }
    while (nextSlot_ < until) {
        empty->pts = empty->dts = nextSlot_++;
        empty->stream_index = out->index;
        if (av_interleaved_write_frame(format_.get(), empty.get()) < 0) {
            return ExportStatus::WriteFailed;
        }
        // Progress is asked only every kEmptyFramesTold slots, so a long gap can still be stopped.
        if (nextSlot_ % kEmptyFramesTold == 0 && exported &&
            !exported(double(nextSlot_) * av_q2d(out->time_base))) {
            return ExportStatus::Cancelled;
        }
    }
    return ExportStatus::Done;
}

bool ExportMuxer::Begin() {
    return avformat_write_header(format_.get(), nullptr) >= 0;
}

bool ExportMuxer::Commit() {
    if (av_write_trailer(format_.get()) < 0) {
        return false;
    }
    avio_flush(io_.get());
    // A write error the flush met is held in io_->error; only after checking it is the file put in
    // place.
    return !io_->error && writer_.Commit() == 0;
}

int ExportMuxer::WritePacket(void* opaque, uint8_t* bytes, int size) {
    auto* self = static_cast<ExportMuxer*>(opaque);
    if (self->writer_.Write(bytes, size_t(size)) != 0) {
        return AVERROR(EIO);
    }
    self->position_ += size;
    // A seek back to patch the header must not shrink the size that SEEK_END and AVSEEK_SIZE
    // report.
    self->size_ = std::max(self->size_, self->position_);
    return size;
}

int64_t ExportMuxer::SeekTo(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<ExportMuxer*>(opaque);
    int64_t at = 0;
    // AVSEEK_FORCE is only a flag and is masked off. AVSEEK_SIZE asks for the size and does not
    // move the position.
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
    // A target before the file's start is refused, as is one the writer cannot reach; position_ is
    // left unchanged.
    if (at < 0 || self->writer_.Seek(at) != 0) {
        return AVERROR(EIO);
    }
    self->position_ = at;
    return at;
}

} // namespace zr::media
