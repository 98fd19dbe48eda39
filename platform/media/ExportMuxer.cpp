#include "platform/media/ExportMuxer.h"

#include "platform/media/AvMovie.h"

#include <algorithm>
#include <cstdio>

namespace zr::media {

namespace {

constexpr int kIoBuffer = 1 << 16;

// The length `lengths` holds for the picture of time stamp `pts`, taken out; 0 for none.
int64_t TakeLength(PictureLengths* lengths, int64_t pts) {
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
                                 PictureLengths* lengths) {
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
        if (const int64_t length = TakeLength(lengths, packet->pts); length > 0) {
            packet->duration = length;
        }
        if (encoder->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration <= 0) {
            // Each picture lasts one frame; without it the last one falls outside the movie.
            packet->duration = 1;
        }
        av_packet_rescale_ts(packet.get(), encoder->time_base, out->time_base);
        packet->stream_index = out->index;
        if (!Lead(out, packet->dts) ||
            av_interleaved_write_frame(format_.get(), packet.get()) < 0) {
            return ExportStatus::WriteFailed;
        }
    }
}

// An AVI stream starts with its first chunk, and the muxer writes the empty chunks of frames
// skipped only between chunks: a first picture placed after the start is led by empty ones.
bool ExportMuxer::Lead(const AVStream* out, int64_t dts) {
    if (!avi_ || out->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || videoLed_) {
        return true;
    }
    videoLed_ = true;
    PacketPtr empty(av_packet_alloc());
    if (!empty) {
        return false;
    }
    for (int64_t at = 0; at < dts; ++at) {
        empty->pts = empty->dts = at;
        empty->stream_index = out->index;
        if (av_interleaved_write_frame(format_.get(), empty.get()) < 0) {
            return false;
        }
    }
    return true;
}

bool ExportMuxer::Begin() {
    return avformat_write_header(format_.get(), nullptr) >= 0;
}

bool ExportMuxer::Commit() {
    if (av_write_trailer(format_.get()) < 0) {
        return false;
    }
    avio_flush(io_.get());
    return !io_->error && writer_.Commit() == 0;
}

int ExportMuxer::WritePacket(void* opaque, uint8_t* bytes, int size) {
    auto* self = static_cast<ExportMuxer*>(opaque);
    if (self->writer_.Write(bytes, size_t(size)) != 0) {
        return AVERROR(EIO);
    }
    self->position_ += size;
    self->size_ = std::max(self->size_, self->position_);
    return size;
}

int64_t ExportMuxer::SeekTo(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<ExportMuxer*>(opaque);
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

} // namespace zr::media
