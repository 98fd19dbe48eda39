#include "platform/media/FfmpegPlayback.h"

#include "platform/media/AvDemuxer.h"
#include "platform/media/AvReading.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/PlaybackReaders.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <bit>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zr::media {

namespace {

// A decoded frame as the decoder gave it (no copy: the decoder's own buffers).
struct DecodedFrame : PlaybackFrame {
    FramePtr picture;
};

// Pictures convert to 32-bit words 0xAARRGGBB, the libraries' fast conversion, a band of rows at
// a time, each band then put into the ports' A,R,G,B byte order while it is still in the cache.
constexpr AVPixelFormat kWordFormat = AV_PIX_FMT_RGB32;
constexpr int kBandRows = 16;

// Copies the scaler's rows into the port, swapping each word into A,R,G,B on the way.
void CopyWordsToArgb(const ScalerRows& from, int first, uint8_t* pixels, long rowBytes, int width,
                     int rows) {
    if constexpr (std::endian::native == std::endian::big) {
        from.CopyOut(first, rows, pixels, rowBytes);
        return;
    }
    for (int y = 0; y < rows; ++y) {
        const uint8_t* in = from.Row(first + y);
        uint8_t* p = pixels + ptrdiff_t(y) * rowBytes;
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= width; x += 4, p += 16, in += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
            v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        }
#endif
        for (; x < width; ++x, p += 4, in += 4) {
            uint32_t word;
            std::memcpy(&word, in, 4);
            word = __builtin_bswap32(word);
            std::memcpy(p, &word, 4);
        }
    }
}

// The next picture to show into `frame`; a frame of no size the ports take is damage. The first
// after a seek is handed however late it comes (a large picture that decodes slower than a short
// movie lasts), so that every play shows a picture.
PlayStep NextDuePicture(VideoReader& video, int64_t dueMicros, DecodedFrame* frame) {
    frame->picture.reset(av_frame_alloc());
    const AVFrame* picture = frame->picture.get();
    const int64_t due = video.handedOne ? dueMicros : INT64_MIN;
    PlayStep step =
        picture ? video.Next(due, frame->picture.get(), &frame->micros) : PlayStep::Error;
    if (step == PlayStep::Frame &&
        (!ImageSizeAllowed(picture->width, picture->height) || picture->format < 0)) {
        step = PlayStep::Error;
    }
    if (step == PlayStep::Error && video.reader.failure == MovieStop::None) {
        video.reader.failure = MovieStop::PictureDamaged;
    }
    video.handedOne = video.handedOne || step == PlayStep::Frame;
    return step;
}

} // namespace

// A movie file playing through the FFmpeg libraries, as MoviePlayback.h says.
class FfmpegPlayback final : public MoviePlayback {
public:
    static std::unique_ptr<FfmpegPlayback> Start(const FfmpegMovie& movie, int64_t micros,
                                                 int16_t volume);
    ~FfmpegPlayback() override;

    void Seek(int64_t micros) override;
    bool TakeFrameDue(int64_t micros) override;
    const PlaybackFrame* CurrentFrame() const override;
    [[nodiscard]] bool DrawCurrentFrame(uint8_t* pixels, long rowBytes, int width,
                                        int height) override;
    void SetVolume(int16_t volume) override;
    [[nodiscard]] bool SoundClock(int64_t* micros) const override;
    MovieStop Failure() const override;
    MovieStop FailureMet() const override;
    size_t WaitingFrames() const override;
    [[nodiscard]] bool NextFrameMicros(int64_t* micros) const override;
    bool Drained() const override;

    struct Shared;

private:
    FfmpegPlayback() = default;
    // Opens the device for the sound track; without one the movie plays by the silent clock.
    void OpenSound(const FfmpegMovie& movie, const MovieTrack& track, int64_t micros);
    int64_t DeviceMicros() const;

    std::unique_ptr<Shared> shared_;
    std::unique_ptr<DecodedFrame> current_;
    std::unique_ptr<SwsContext, SwsFree> scaler_;
    std::unique_ptr<ScalerRows> rows_;  // what the scaler writes, then copied out
    std::unique_ptr<ScalerRows> spare_; // a picture stretched before it turns
    int quarters_ = 0;                  // quarter turns clockwise the pictures are shown with
    bool firstTaken_ = false;           // a frame was taken since the start or the last seek
    std::unique_ptr<AudioOutput> output_;
    AudioFormat format_;
    int64_t soundBaseMicros_ = 0; // the movie time at which the device opened
};

struct FfmpegPlayback::Shared : AudioSource {
    // Set before the workers start (the sound's under the mutex: the device may read already).
    Input input;
    int videoStream = -1;
    int soundStream = -1;
    StreamParameters videoKnown;
    int64_t videoStep = 1;   // FrameStep, in videoKnown's time base
    int64_t frameMicros = 0; // and in microseconds: how long a frame shows
    bool videoCounted = false;
    AVRational videoBaseRate{25, 1}; // BaseFrameRate
    int64_t videoEndMicros = 0;      // where the pictures end: the movie's length and a frame
    StreamParameters soundKnown;
    int64_t movieMicros = 0; // how long the movie lasts
    AudioFormat format;

    mutable std::mutex mutex;
    std::condition_variable wake; // both workers wait on it
    std::atomic<bool> stop{false};
    std::atomic<int64_t> dueMicros{INT64_MIN};
    std::atomic<int16_t> volume{0x100};
    // Under the mutex:
    uint64_t generation = 0; // counts seeks; work started before one is dropped
    bool videoSeek = false;  // a seek to seekMicros the picture's worker has yet to make
    bool soundSeek = false;  // and the sound's
    int64_t seekMicros = 0;
    bool soundWanted = false;
    bool videoDone = false;
    bool soundDone = false;
    MovieStop failure = MovieStop::None;
    int64_t failureMicros = INT64_MAX; // the movie time the failure was met at
    // The movie time past which neither stream plays: where a stream met damage, or where a
    // movie that failed was sent.
    int64_t failMicros = INT64_MAX;
    int64_t videoReached = 0; // where the pictures queued since the last seek end
    int64_t soundFrom = 0;    // the movie time the sound decoded since the last seek starts at
    int64_t soundFrames = 0;  // and its sample frames
    std::deque<std::unique_ptr<DecodedFrame>> queue;
    std::vector<int16_t> ring; // sound waiting for the device, a circle of fixed size
    size_t ringStart = 0;
    size_t ringCount = 0;
    uint64_t handed = 0; // samples the open device has taken

    // Last: started when everything above is in place.
    std::thread videoThread;
    std::thread soundThread;

    size_t SoundHighWater() const {
        return size_t(av_rescale(kSoundAheadMicros, format.rate, 1000000)) * format.channels;
    }

    size_t ReadAudio(std::span<int16_t> out) override {
        std::lock_guard lock(mutex);
        const size_t channels = size_t(std::max(format.channels, 1));
        const size_t count = std::min(out.size(), ringCount) / channels * channels;
        for (size_t i = 0; i < count;) {
            const size_t run = std::min(count - i, ring.size() - ringStart);
            std::copy_n(ring.begin() + std::ptrdiff_t(ringStart), run,
                        out.begin() + std::ptrdiff_t(i));
            ringStart = (ringStart + run) % ring.size();
            ringCount -= run;
            i += run;
        }
        handed += count;
        ApplyVolume(out.first(count), volume.load());
        if (count > 0) {
            wake.notify_all();
        }
        return count;
    }

    // Moves the front of `pending` into the circle as far as it has room.
    void PushSound(std::vector<int16_t>* pending) {
        const size_t count = std::min(pending->size(), ring.size() - ringCount);
        for (size_t i = 0; i < count; ++i) {
            ring[(ringStart + ringCount + i) % ring.size()] = (*pending)[i];
        }
        ringCount += count;
        pending->erase(pending->begin(), pending->begin() + std::ptrdiff_t(count));
    }

    // Where the sound decoded since the last seek ends, as the device's clock counts it.
    int64_t SoundReached() const {
        return soundFrom + av_rescale(soundFrames, 1000000, std::max(format.rate, 1));
    }

    // Under the mutex: a stream that failed at `micros` decodes no more (its caller marks it
    // done). Where the file could not be read on, the other plays all it reads as well: its own
    // reader meets the same end of what is there, at its own time. Damage stops the movie where
    // it is: the other plays on up to there, not to where the slower stream happened to be. The
    // reason met earliest in the movie's time stands (of two at one time, the lower code: the
    // file's before damage), whichever worker ran first.
    void FailLocked(MovieStop reason, int64_t micros) {
        if (failure == MovieStop::None ||
            std::pair(micros, reason) < std::pair(failureMicros, failure)) {
            failure = reason;
            failureMicros = micros;
        }
        if (reason != MovieStop::FileUnreadable) {
            CutOffLocked(micros);
        }
        wake.notify_all();
    }
    // Under the mutex: neither stream plays past `micros`.
    void CutOffLocked(int64_t micros) {
        failMicros = std::min(failMicros, micros);
        while (!queue.empty() && queue.back()->micros >= failMicros) {
            queue.pop_back();
        }
        EndPastFailureLocked();
    }
    // Under the mutex: how many of the pictures waiting may be handed. Sound that meets damage
    // cuts off every picture from where it had come to (FailLocked), so while it plays on a device
    // a picture is handed only once the sound is decoded past it: handed sooner, whether the
    // pictures before damage show would hang on which worker ran first. `played`: the device's
    // time (DeviceMicros). One whose time ran past the sound decoded (it plays what it never
    // took) is the clock all the same: the pictures up to its time are handed; one that plays
    // what it took never runs past it.
    size_t HandableLocked(int64_t played) const {
        int64_t settled = soundStream < 0 || !soundWanted || soundDone ? INT64_MAX : SoundReached();
        if (played > settled) {
            settled = played == INT64_MAX ? INT64_MAX : played + 1;
        }
        size_t handable = 0;
        while (handable < queue.size() && queue[handable]->micros < settled) {
            ++handable;
        }
        return handable;
    }
    // Under the mutex: both streams have decoded all they will.
    bool StreamsDoneLocked() const {
        return (videoStream < 0 || videoDone) && (soundStream < 0 || !soundWanted || soundDone);
    }
    // Under the mutex: a stream that has reached the failure's time is done.
    void EndPastFailureLocked() {
        if (failure == MovieStop::None) {
            return;
        }
        videoDone = videoDone || videoReached >= failMicros;
        soundDone = soundDone || SoundReached() >= failMicros;
    }

    void RunVideo(int64_t fromMicros);
    void RunSound(int64_t fromMicros);
    bool WorkVideo(VideoReader* video);
    bool WorkSound(SoundReader* sound, std::vector<int16_t>* pending);
    void TakeDecodedSound(std::vector<int16_t>* pending);
};

// Each stream has a worker and a reader of the file of its own, so a slow picture never holds
// the sound back.
void FfmpegPlayback::Shared::RunVideo(int64_t fromMicros) {
    VideoReader video;
    if (!video.Open(input, videoStream, videoKnown, videoStep, videoBaseRate, videoEndMicros,
                    videoCounted, &stop)) {
        std::lock_guard lock(mutex);
        videoDone = true;
        FailLocked(MovieStop::FileUnreadable, fromMicros);
        return;
    }
    video.Seek(fromMicros);
    while (WorkVideo(&video)) {
    }
}

void FfmpegPlayback::Shared::RunSound(int64_t fromMicros) {
    SoundReader sound(format);
    if (!sound.Open(input, soundStream, soundKnown, movieMicros, &stop)) {
        // A file that cannot be opened again cannot be read on; a decoder that will not start
        // is damage.
        std::lock_guard lock(mutex);
        soundDone = true;
        FailLocked(sound.reader.demuxer ? MovieStop::SoundDamaged : MovieStop::FileUnreadable,
                   fromMicros);
        return;
    }
    sound.Seek(fromMicros);
    std::vector<int16_t> pending;
    while (WorkSound(&sound, &pending)) {
    }
}

// One step of the picture: waits for room in the queue or a seek, then decodes a frame. False
// when the worker is to end.
bool FfmpegPlayback::Shared::WorkVideo(VideoReader* video) {
    std::unique_lock lock(mutex);
    wake.wait(lock,
              [&] { return stop || videoSeek || (!videoDone && queue.size() < kQueueFrames); });
    if (stop) {
        return false;
    }
    if (videoSeek) {
        const int64_t micros = seekMicros;
        videoSeek = false;
        videoDone = failure != MovieStop::None;
        videoReached = micros;
        lock.unlock();
        video->Seek(micros);
        return true;
    }
    const uint64_t started = generation;
    lock.unlock();
    auto frame = std::make_unique<DecodedFrame>();
    const PlayStep step = NextDuePicture(*video, dueMicros.load(), frame.get());
    lock.lock();
    if (started != generation) {
        return true;
    }
    if (step == PlayStep::Error) {
        videoDone = true;
        FailLocked(video->reader.failure, videoReached);
    } else if (step == PlayStep::End || frame->micros >= failMicros) {
        videoDone = true;
    } else {
        videoReached = frame->micros + frameMicros;
        queue.push_back(std::move(frame));
        EndPastFailureLocked();
    }
    return true;
}

// One step of the sound: waits for room in the circle or a seek, then decodes a frame of it.
bool FfmpegPlayback::Shared::WorkSound(SoundReader* sound, std::vector<int16_t>* pending) {
    std::unique_lock lock(mutex);
    wake.wait(lock, [&] {
        return stop || soundSeek || (soundWanted && !soundDone && ringCount < SoundHighWater());
    });
    if (stop) {
        return false;
    }
    if (soundSeek) {
        const int64_t micros = seekMicros;
        soundSeek = false;
        soundDone = failure != MovieStop::None;
        soundFrom = micros;
        soundFrames = 0;
        pending->clear();
        lock.unlock();
        sound->Seek(micros);
        return true;
    }
    const uint64_t started = generation;
    const bool decode = pending->empty();
    lock.unlock();
    const PlayStep step = decode ? sound->Next(pending) : PlayStep::Frame;
    lock.lock();
    if (started != generation) {
        return true;
    }
    if (step == PlayStep::Error) {
        soundDone = true;
        FailLocked(sound->reader.failure, SoundReached());
        return true;
    }
    if (decode) {
        TakeDecodedSound(pending);
    }
    soundDone = soundDone || step == PlayStep::End;
    PushSound(pending);
    return true;
}

// Under the mutex: counts the sound just decoded into `pending`, none of it past a failure.
void FfmpegPlayback::Shared::TakeDecodedSound(std::vector<int16_t>* pending) {
    const auto channels = int64_t(std::max(format.channels, 1));
    int64_t frames = int64_t(pending->size()) / channels;
    if (failMicros != INT64_MAX) {
        const int64_t room =
            av_rescale(failMicros - soundFrom, std::max(format.rate, 1), 1000000) - soundFrames;
        frames = std::clamp<int64_t>(room, 0, frames);
        pending->resize(size_t(frames * channels));
    }
    soundFrames += frames;
    EndPastFailureLocked();
}

std::unique_ptr<FfmpegPlayback> FfmpegPlayback::Start(const FfmpegMovie& movie, int64_t micros,
                                                      int16_t volume) {
    auto playback = std::unique_ptr<FfmpegPlayback>(new FfmpegPlayback);
    playback->quarters_ = movie.Quarters();
    auto shared = std::make_unique<Shared>();
    shared->input = movie.Demuxer().Source();
    shared->volume = volume;
    if (const MovieTrack* track = movie.VideoTrack()) {
        shared->videoStream = track->stream;
        shared->videoKnown = movie.Demuxer().Parameters(track->stream);
        const AVFormatContext* context = movie.Demuxer().Context();
        const AVStream* stream = context->streams[track->stream];
        shared->videoStep = FrameStep(stream);
        shared->videoBaseRate = BaseFrameRate(stream);
        shared->videoCounted = TimesCounted(context);
        shared->frameMicros = av_rescale_q(shared->videoStep, stream->time_base, AV_TIME_BASE_Q);
        shared->videoEndMicros = movie.DurationMicros() + shared->frameMicros;
    }
    shared->dueMicros = micros;
    shared->videoReached = shared->soundFrom = micros;
    Shared* raw = shared.get();
    playback->shared_ = std::move(shared);
    if (const MovieTrack* track = movie.SoundTrack()) {
        playback->OpenSound(movie, *track, micros);
    }
    if (raw->videoStream >= 0) {
        raw->videoThread = std::thread([raw, micros] { raw->RunVideo(micros); });
    }
    if (raw->soundStream >= 0) {
        raw->soundThread = std::thread([raw, micros] { raw->RunSound(micros); });
    }
    return playback;
}

void FfmpegPlayback::OpenSound(const FfmpegMovie& movie, const MovieTrack& track, int64_t micros) {
    Shared& s = *shared_;
    output_ = OpenAudioOutput({track.timeScale, track.sound.numChannels}, s);
    if (!output_) {
        return;
    }
    const AudioFormat format = output_->Format();
    if (format.rate <= 0 || format.rate > kMaxSampleRate || format.channels <= 0 ||
        format.channels > kMaxSoundChannels) {
        output_.reset();
        return;
    }
    // The device may already ask for samples, from a thread of its own.
    std::lock_guard lock(s.mutex);
    s.soundStream = track.stream;
    s.soundKnown = movie.Demuxer().Parameters(track.stream);
    s.movieMicros = movie.DurationMicros();
    s.format = format;
    s.soundWanted = true;
    s.ring.resize(s.SoundHighWater() * 2);
    format_ = format;
    soundBaseMicros_ = micros;
}

FfmpegPlayback::~FfmpegPlayback() {
    output_.reset();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->wake.notify_all();
    for (std::thread* worker : {&shared_->videoThread, &shared_->soundThread}) {
        if (worker->joinable()) {
            worker->join();
        }
    }
}

void FfmpegPlayback::Seek(int64_t micros) {
    Shared& s = *shared_;
    {
        std::lock_guard lock(s.mutex);
        ++s.generation;
        s.videoSeek = s.videoStream >= 0;
        s.soundSeek = s.soundStream >= 0;
        s.seekMicros = micros;
        s.dueMicros = micros;
        if (s.failure != MovieStop::None) {
            // A file that failed plays no further: the movie stops where it is sent.
            s.failMicros = std::min(s.failMicros, micros);
        }
        s.queue.clear();
        s.ringStart = s.ringCount = 0;
    }
    firstTaken_ = false;
    s.wake.notify_all();
    if (!output_) {
        return;
    }
    // A new device starts its time at 0 with the sound from `micros`.
    output_.reset();
    {
        std::lock_guard lock(s.mutex);
        s.handed = 0;
    }
    output_ = OpenAudioOutput(format_, s);
    soundBaseMicros_ = micros;
    if (!output_ || output_->Format().rate != format_.rate ||
        output_->Format().channels != format_.channels) {
        output_.reset();
        std::lock_guard lock(s.mutex);
        s.soundWanted = false;
    }
}

bool FfmpegPlayback::TakeFrameDue(int64_t micros) {
    Shared& s = *shared_;
    s.dueMicros = micros;
    const int64_t played = DeviceMicros();
    std::unique_lock lock(s.mutex);
    const size_t handable = s.HandableLocked(played);
    size_t due = 0;
    // The first frame after a start or seek is taken on its own, however late it came.
    const size_t most = firstTaken_ ? handable : std::min<size_t>(handable, 1);
    while (due < most && s.queue[due]->micros <= micros) {
        ++due;
    }
    if (due == 0) {
        return false;
    }
    firstTaken_ = true;
    std::unique_ptr<DecodedFrame> taken = std::move(s.queue[due - 1]);
    s.queue.erase(s.queue.begin(), s.queue.begin() + std::ptrdiff_t(due));
    lock.unlock();
    // The frames go back to the decoder's pool outside the lock.
    current_ = std::move(taken);
    s.wake.notify_all();
    return true;
}

const PlaybackFrame* FfmpegPlayback::CurrentFrame() const {
    return current_.get();
}

bool FfmpegPlayback::DrawCurrentFrame(uint8_t* pixels, long rowBytes, int width, int height) {
    if (!current_ || !ImageSizeAllowed(width, height) || rowBytes < int64_t(width) * 4 ||
        rowBytes > INT32_MAX) {
        return false;
    }
    const AVFrame* frame = current_->picture.get();
    if (!rows_) {
        rows_ = std::make_unique<ScalerRows>();
        spare_ = std::make_unique<ScalerRows>();
    }
    // A turned picture is made whole at the size it has before it turns, then turned.
    const int madeWidth = quarters_ % 2 ? height : width;
    const int madeHeight = quarters_ % 2 ? width : height;
    const int scaledWidth = ScalableSide(frame->width, madeWidth);
    const int scaledHeight = ScalableSide(frame->height, madeHeight);
    if (quarters_ != 0 || scaledWidth != madeWidth || scaledHeight != madeHeight) {
        // So is a picture stretched further than the scaler goes.
        scaler_.reset(sws_getCachedContext(
            scaler_.release(), frame->width, frame->height, AVPixelFormat(frame->format),
            scaledWidth, scaledHeight, AV_PIX_FMT_ARGB, SWS_BICUBIC, nullptr, nullptr, nullptr));
        return scaler_ &&
               ScaleAnyInto(scaler_.get(), frame, *rows_, *spare_, scaledWidth, scaledHeight,
                            madeWidth, madeHeight, quarters_, pixels, rowBytes);
    }
    scaler_.reset(sws_getCachedContext(scaler_.release(), frame->width, frame->height,
                                       AVPixelFormat(frame->format), width, height, kWordFormat,
                                       SWS_BICUBIC, nullptr, nullptr, nullptr));
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    if (!scaler_ || !format || !rows_->Reserve(size_t(width) * 4, height)) {
        return false;
    }
    UseFrameColours(scaler_.get(), frame);
    // A palette is no plane to step through, and the scaler reads outside its buffers when it
    // shrinks a picture fed in slices: bands only for a frame at its own size, else one pass.
    const bool ownSize = frame->width == width && frame->height == height;
    const int band = ownSize && !(format->flags & AV_PIX_FMT_FLAG_PAL) ? kBandRows : frame->height;
    int made = 0;
    for (int top = 0; top < frame->height; top += band) {
        const uint8_t* source[4] = {};
        for (int i = 0; i < 4 && frame->data[i]; ++i) {
            const bool chroma = (i == 1 || i == 2) && !(format->flags & AV_PIX_FMT_FLAG_PAL);
            const int row = chroma ? top >> format->log2_chroma_h : top;
            source[i] = frame->data[i] + ptrdiff_t(row) * frame->linesize[i];
        }
        const int rows = std::min(band, frame->height - top);
        const int out = sws_scale(scaler_.get(), source, frame->linesize, top, rows,
                                  rows_->Planes(), rows_->Strides());
        if (out < 0 || made + out > height) {
            return false;
        }
        CopyWordsToArgb(*rows_, made, pixels + ptrdiff_t(made) * rowBytes, rowBytes, width, out);
        made += out;
    }
    return made == height;
}

void FfmpegPlayback::SetVolume(int16_t volume) {
    shared_->volume = volume;
}

bool FfmpegPlayback::SoundClock(int64_t* micros) const {
    if (!output_ || output_->Failed()) {
        return false;
    }
    const int64_t played = output_->PlayedMicros();
    std::lock_guard lock(shared_->mutex);
    if (!shared_->soundWanted) {
        return false;
    }
    // Past the end of the sound the silent clock goes on, once the device has played what it
    // took. Devices count whole microseconds however they round, so within a sample frame of
    // it is all of it.
    const int64_t handedFrames = int64_t(shared_->handed / uint64_t(format_.channels));
    const int64_t handedMicros = handedFrames * 1000000 / format_.rate;
    const int64_t frameMicros = (1000000 + format_.rate - 1) / format_.rate;
    if (shared_->soundDone && shared_->ringCount == 0 && played + frameMicros > handedMicros) {
        return false;
    }
    *micros = soundBaseMicros_ + played;
    return true;
}

MovieStop FfmpegPlayback::Failure() const {
    const Shared& s = *shared_;
    std::lock_guard lock(s.mutex);
    // A stream slower than the one that failed may still give frames from before the failure.
    if (s.failure == MovieStop::None || !s.queue.empty() || !s.StreamsDoneLocked()) {
        return MovieStop::None;
    }
    // The movie plays up to where what was decoded ends, or where damage cut it off, by its
    // clock: a picture that comes later than that would be late anyway. The last good frame
    // shows its time out.
    const int64_t decoded = std::max(s.videoStream >= 0 ? s.videoReached : INT64_MIN,
                                     s.soundWanted ? s.SoundReached() : INT64_MIN);
    const int64_t shownUntil = current_ ? current_->micros + s.frameMicros : INT64_MIN;
    return s.dueMicros.load() < std::max(shownUntil, std::min(decoded, s.failMicros))
               ? MovieStop::None
               : s.failure;
}

MovieStop FfmpegPlayback::FailureMet() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->failure;
}

bool FfmpegPlayback::Drained() const {
    // Sound a device that went away will never take is no sound still to come: the movie plays
    // on by the silent clock and ends with its pictures.
    const bool soundGone = output_ && output_->Failed();
    const Shared& s = *shared_;
    std::lock_guard lock(s.mutex);
    if (soundGone) {
        return (s.videoStream < 0 || s.videoDone) && s.queue.empty();
    }
    return s.StreamsDoneLocked() && s.queue.empty() && s.ringCount == 0;
}

// The device's time the pictures are handed by (Shared::HandableLocked): INT64_MIN without one;
// INT64_MAX for one that went away, whose sound will never be taken and holds no picture back.
int64_t FfmpegPlayback::DeviceMicros() const {
    if (!output_) {
        return INT64_MIN;
    }
    return output_->Failed() ? INT64_MAX : soundBaseMicros_ + output_->PlayedMicros();
}

size_t FfmpegPlayback::WaitingFrames() const {
    const int64_t played = DeviceMicros();
    std::lock_guard lock(shared_->mutex);
    return shared_->HandableLocked(played);
}

bool FfmpegPlayback::NextFrameMicros(int64_t* micros) const {
    const int64_t played = DeviceMicros();
    std::lock_guard lock(shared_->mutex);
    if (shared_->HandableLocked(played) == 0) {
        return false;
    }
    *micros = shared_->queue.front()->micros;
    return true;
}

std::unique_ptr<MoviePlayback> StartFfmpegPlayback(const FfmpegMovie& movie, int64_t micros,
                                                   int16_t volume) {
    return FfmpegPlayback::Start(movie, micros, volume);
}

} // namespace zr::media
