#include "platform/media/ExportMuxer.h"

#include "platform/media/AvMovie.h"

#include <algorithm>
#include <cstdio>

namespace zr::media {

namespace {

constexpr int kIoBuffer = 1 << 16;

} // namespace

ExportMuxer::~ExportMuxer() {
    if (format_) {
        format_->pb = nullptr;
    }
}

bool ExportMuxer::Open(const std::string& path, ExportContainer container, bool replace) {
    const bool avi = container == ExportContainer::Avi;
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

ExportStatus ExportMuxer::Encode(AVCodecContext* encoder, const AVStream* out,
                                 const AVFrame* frame) {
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
        if (encoder->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration <= 0) {
            // Each picture lasts one frame; without it the last one falls outside the movie.
            packet->duration = 1;
        }
        av_packet_rescale_ts(packet.get(), encoder->time_base, out->time_base);
        packet->stream_index = out->index;
        if (av_interleaved_write_frame(format_.get(), packet.get()) < 0) {
            return ExportStatus::WriteFailed;
        }
    }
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
