#include "platform/media/PlaybackReaders.h"

#include "platform/media/StatedLengths.h"

#include <algorithm>
#include <utility>

namespace zr::media {

bool StreamReader::Open(const Input& from, int index, const StreamParameters& parameters,
                        int threadCount, const std::atomic<bool>* stopFlag) {
    input = &from;
    known = &parameters;
    threads = threadCount;
    stop = stopFlag;
    stream = index;
    return OpenAtFirstPacket();
}

bool StreamReader::OpenAtFirstPacket() {
    codec.reset();
    demuxer = AvDemuxer::OpenAgain(*input, stream, *known, stop, AvDemuxer::Probe::Header);
    if (!demuxer || !packet || !frame) {
        return false;
    }
    AVFormatContext* context = demuxer->Context();
    // The other streams are skipped by the demuxer instead of being read and dropped.
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        context->streams[i]->discard = int(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    timeBase = context->streams[stream]->time_base;
    start = av_rescale_q(known->start, known->timeBase, timeBase);
    codec.reset(OpenDecoder(known->codec.get(), timeBase, threads));
    const int64_t knownEnd = known->knownEnd == AV_NOPTS_VALUE
                                 ? AV_NOPTS_VALUE
                                 : av_rescale_q(known->knownEnd, known->timeBase, timeBase);
    reading = {stream, codec.get(), knownEnd};
    TakeStatedLength(reading, *known, timeBase);
    atFirstPacket = codec != nullptr;
    return atFirstPacket;
}

void StreamReader::Seek(int64_t micros) {
    if (micros <= 0) {
        if (!atFirstPacket && !OpenAtFirstPacket()) {
            failure = MovieStop::FileUnreadable;
        }
        return;
    }
    if (!demuxer || !codec) {
        return; // it could not be opened again; decoding says so
    }
    AVFormatContext* context = demuxer->Context();
    const int64_t target = av_rescale_q(micros, AV_TIME_BASE_Q, timeBase) + start;
    (void)av_seek_frame(context, stream, target, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec.get());
    atFirstPacket = false;
    reading.ForgetPlace();
    // A packet that tells how many samples to skip sets the decoder's count; the first after
    // a seek into the middle says none unless it tells its own.
    reading.skipNothingNext = codec->codec_type == AVMEDIA_TYPE_AUDIO;
}

int64_t StreamReader::MicrosOf(int64_t pts) const {
    int64_t since = 0;
    if (__builtin_sub_overflow(pts, start, &since)) {
        since = pts < start ? -INT64_MAX : INT64_MAX;
    }
    return Rescale(since, timeBase, AV_TIME_BASE_Q);
}

int64_t StreamReader::Micros(const AVFrame* f) const {
    const int64_t pts = f->best_effort_timestamp;
    return pts == AV_NOPTS_VALUE ? INT64_MIN : MicrosOf(pts);
}

PlayStep StreamReader::Decode(MovieStop decodeFailure) {
    if (!demuxer || !codec) {
        failure = MovieStop::FileUnreadable; // it could not be opened again
        return PlayStep::Error;
    }
    atFirstPacket = false;
    switch (ReadFrame(demuxer->Context(), std::span(&reading, 1), packet.get(), frame.get())) {
    case ReadStep::Frame:
        return PlayStep::Frame;
    case ReadStep::End:
        return PlayStep::End;
    case ReadStep::Unreadable:
        failure = MovieStop::FileUnreadable;
        return PlayStep::Error;
    case ReadStep::Damaged:
        break;
    }
    failure = decodeFailure;
    return PlayStep::Error;
}

bool VideoReader::Open(const Input& input, int index, const StreamParameters& known,
                       int64_t streamStep, AVRational baseRate, int64_t endMicros,
                       bool timesCounted, const std::atomic<bool>* stop) {
    counted = fromStart = timesCounted;
    // As many decoding threads as the libraries choose for the machine.
    if (!held || !reader.Open(input, index, known, 0, stop)) {
        return false;
    }
    frameStep = std::max<int64_t>(av_rescale_q(streamStep, known.timeBase, reader.timeBase), 1);
    shown = ShownPictures(baseRate, reader.timeBase, reader.start, endMicros);
    return true;
}

void VideoReader::Seek(int64_t micros) {
    seekMicros = micros;
    failed = false;
    handedOne = false;
    SeekDemuxer(micros, LateLanding::kFirstStepMicros);
}

void VideoReader::SeekDemuxer(int64_t micros, int64_t back) {
    const int64_t from = fromStart ? 0 : micros;
    reader.Seek(from);
    av_frame_unref(held.get());
    haveHeld = false;
    sent.SentTo(from, back);
    landing = !fromStart;
    lastPts = av_rescale_q(from, AV_TIME_BASE_Q, reader.timeBase) + reader.start - frameStep;
    haveLast = false;
    shown.Forget();
}

bool VideoReader::LandedLate(PlayStep step, int64_t at) {
    const bool late = step == PlayStep::End || (at != INT64_MIN && at > seekMicros);
    if (!landing || !late || sent.landed < 0) {
        landing = landing && step != PlayStep::Frame;
        return false;
    }
    const int64_t from = sent.FurtherBack();
    SeekDemuxer(from, sent.back);
    return true;
}

PlayStep VideoReader::Next(int64_t dueMicros, AVFrame* out, int64_t* micros) {
    const int64_t skipBefore = std::max(dueMicros, seekMicros);
    if (failed) {
        return PlayStep::Error;
    }
    for (;;) {
        const PlayStep step = reader.Decode(MovieStop::PictureDamaged);
        // The frame before the damage still shows; the error ends the next call.
        if (step == PlayStep::Error) {
            failed = true;
            return haveHeld ? Hand(out, micros) : step;
        }
        const int64_t at = step == PlayStep::Frame ? reader.Micros(reader.frame.get()) : 0;
        if (LandedLate(step, at)) {
            continue;
        }
        if (step == PlayStep::End) {
            return haveHeld ? Hand(out, micros) : step;
        }
        // After a seek, the first frame whose time is not read is taken for the time the
        // demuxer was sent to.
        const AVFrame* frame = reader.frame.get();
        const auto verdict =
            counted ? ShownPictures::Verdict::Shown : shown.Judge(frame->best_effort_timestamp);
        if (verdict == ShownPictures::Verdict::StampsUnusable && !fromStart) {
            // No times to seek by: read from the start, where the frames' times are made
            // from the first on, unless it was read from there.
            fromStart = true;
            if (sent.landed > 0) {
                SeekDemuxer(seekMicros, LateLanding::kFirstStepMicros);
                continue;
            }
        }
        if (verdict == ShownPictures::Verdict::PassedOver) {
            continue;
        }
        const int64_t after =
            FramePts(frame, haveLast ? lastPts : AV_NOPTS_VALUE, frameStep, counted);
        const int64_t pts = after == AV_NOPTS_VALUE ? lastPts + frameStep : after;
        lastPts = pts;
        haveLast = true;
        const int64_t next = reader.MicrosOf(pts);
        if (!haveHeld || next <= skipBefore) {
            Hold(next);
            continue;
        }
        const PlayStep handed = Hand(out, micros);
        Hold(next);
        return handed;
    }
}

PlayStep VideoReader::Hand(AVFrame* out, int64_t* micros) {
    av_frame_unref(out);
    av_frame_move_ref(out, held.get());
    haveHeld = false;
    *micros = heldMicros;
    return PlayStep::Frame;
}

void VideoReader::Hold(int64_t micros) {
    av_frame_unref(held.get());
    av_frame_move_ref(held.get(), reader.frame.get());
    haveHeld = true;
    heldMicros = micros;
}

bool SoundReader::Open(const Input& input, int index, const StreamParameters& known,
                       int64_t movieMicros, const std::atomic<bool>* stop) {
    if (!reader.Open(input, index, known, 1, stop)) {
        return false;
    }
    gaps.Start(reader.timeBase, SoundStampsMadeUp(reader.demuxer->Context(), known.facts.get()),
               movieMicros);
    fromStart = known.facts && known.facts->linksChained;
    return true;
}

void SoundReader::Seek(int64_t micros) {
    reader.Seek(fromStart ? 0 : micros);
    converter.Reset();
    gaps.Forget();
    av_frame_unref(reader.frame.get());
    readEnded = false;
    flushed = false;
    ended = PlayStep::End;
    seekMicros = micros;
    dropFrames = fromStart ? av_rescale(micros, format.rate, 1000000) : 0;
}

PlayStep SoundReader::Next(std::vector<int16_t>* out) {
    if (gaps.Due() > 0) {
        gaps.Hand(out, format.channels);
        return PlayStep::Frame;
    }
    for (;;) {
        const size_t before = out->size();
        if (!converter.Take(out)) {
            return Fail();
        }
        if (out->size() > before) {
            Drop(before, out);
            return PlayStep::Frame;
        }
        if (flushed) {
            return ended;
        }
        if (const AVFrame* frame = gaps.Next()) {
            if (!PutFrame(frame)) {
                return Fail();
            }
            continue;
        }
        if (readEnded) {
            // What the conversion holds plays before the end or the failure is told.
            flushed = true;
            dropFrames = fromStart ? dropFrames : 0;
            if (!converter.Put(nullptr)) {
                return Fail();
            }
            continue;
        }
        const PlayStep step = reader.Decode(MovieStop::SoundDamaged);
        if (step != PlayStep::Frame) {
            readEnded = true;
            ended = step;
            gaps.End();
            continue;
        }
        const bool placed = gaps.Place(reader.frame.get(), format.rate);
        av_frame_unref(reader.frame.get());
        if (!placed) {
            return Fail();
        }
        // Silence that lay before the time sought is not played.
        int64_t sought = 0;
        if (seekMicros > 0 &&
            !__builtin_add_overflow(Rescale(reader.start, reader.timeBase, AV_TIME_BASE_Q),
                                    seekMicros, &sought)) {
            gaps.NotBefore(sought);
        }
        if (gaps.Due() > 0) {
            gaps.Hand(out, format.channels);
            return PlayStep::Frame;
        }
    }
}

bool SoundReader::PutFrame(const AVFrame* frame) {
    // From the start everything decoded plays, as the decoder trimmed it: sound stamped before
    // the first time stamp is the file's too. Read from the start to a time, what comes before
    // it is counted off as it is decoded.
    const int64_t at = reader.Micros(frame);
    if (!fromStart) {
        dropFrames = seekMicros > 0 && at != INT64_MIN && at < seekMicros
                         ? av_rescale(seekMicros - at, format.rate, 1000000)
                         : 0;
    }
    return converter.Put(frame);
}

// Of the samples the frame put last makes, those before the time sought are not played.
void SoundReader::Drop(size_t from, std::vector<int16_t>* out) {
    const auto channels = size_t(std::max(format.channels, 1));
    const size_t drop =
        size_t(std::min<int64_t>(dropFrames, int64_t((out->size() - from) / channels)));
    out->erase(out->begin() + std::ptrdiff_t(from),
               out->begin() + std::ptrdiff_t(from + drop * channels));
    dropFrames -= int64_t(drop);
}

PlayStep SoundReader::Fail() {
    reader.failure = MovieStop::SoundDamaged;
    return PlayStep::Error;
}

} // namespace zr::media
