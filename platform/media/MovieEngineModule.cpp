// The movie engine module's entry: the engine's functions in the table programs call through.
// Everything else in the module is hidden, so its copies of shared code never meet the program's.

#include "platform/media/MovieEngineTable.h"

namespace zr::media {
namespace {

const MovieEngineHost* gHost = nullptr;

std::unique_ptr<AudioOutput> OpenHostAudio(const AudioFormat& wanted, AudioSource& source) {
    return gHost->openAudioOutput ? gHost->openAudioOutput(wanted, source) : nullptr;
}

MovieEngineTable MakeTable() {
    MovieEngineTable t;
    t.openFile = [](const std::string& path) { return AvMovie::OpenFile(path); };
    t.openBytes = [](std::span<const uint8_t> bytes) { return AvMovie::OpenBytes(bytes); };
    t.destroyMovie = [](AvMovie* movie) { movie->~AvMovie(); };
    t.videoTrack = [](const AvMovie& movie) { return movie.VideoTrack(); };
    t.soundTrack = [](const AvMovie& movie) { return movie.SoundTrack(); };
    t.demuxer = [](const AvMovie& movie) -> const AvDemuxer& { return movie.Demuxer(); };
    t.frameAt = [](AvMovie& movie, int64_t micros, StillImage* out) {
        return movie.FrameAt(micros, out);
    };
    t.drawArgbAt = [](AvMovie& movie, int64_t micros, uint8_t* pixels, long rowBytes, int width,
                      int height) {
        return movie.DrawArgbAt(micros, pixels, rowBytes, width, height);
    };
    t.readSound = [](AvMovie& movie, int64_t first, int64_t count, int rate, int channels,
                     std::vector<int16_t>* out) {
        return movie.ReadSound(first, count, rate, channels, out);
    };
    t.demuxerNames = &MovieDemuxerNames;

    t.startPlayback = &MoviePlayback::Start;
    t.destroyPlayback = [](MoviePlayback* playback) { playback->~MoviePlayback(); };
    t.seek = [](MoviePlayback& playback, int64_t micros) { playback.Seek(micros); };
    t.takeFrameDue = [](MoviePlayback& playback, int64_t micros) {
        return playback.TakeFrameDue(micros);
    };
    t.currentFrame = [](const MoviePlayback& playback) { return playback.CurrentFrame(); };
    t.drawCurrentFrame = [](MoviePlayback& playback, uint8_t* pixels, long rowBytes, int width,
                            int height) {
        return playback.DrawCurrentFrame(pixels, rowBytes, width, height);
    };
    t.setVolume = [](MoviePlayback& playback, int16_t volume) { playback.SetVolume(volume); };
    t.soundClock = [](const MoviePlayback& playback, int64_t* micros) {
        return playback.SoundClock(micros);
    };
    t.failure = [](const MoviePlayback& playback) { return playback.Failure(); };
    t.waitingFrames = [](const MoviePlayback& playback) { return playback.WaitingFrames(); };
    t.nextFrameMicros = [](const MoviePlayback& playback, int64_t* micros) {
        return playback.NextFrameMicros(micros);
    };
    t.drained = [](const MoviePlayback& playback) { return playback.Drained(); };
    t.freeFrame = [](AVFrame* frame) { AvFrameFree()(frame); };
    t.freeScaler = [](SwsContext* scaler) { AvScalerFree()(scaler); };

    t.exportCodecAvailable = &ExportCodecAvailable;
    t.exportOptionsValid = &ExportOptionsValid;
    t.exportMovie = &ExportMovie;
    return t;
}

} // namespace
} // namespace zr::media

extern "C" __attribute__((visibility("default"))) const zr::media::MovieEngineTable*
zr_movie_engine_table(const zr::media::MovieEngineHost* host) {
    using namespace zr::media;
    if (!host || host->version != kMovieEngineVersion) {
        return nullptr;
    }
    // The playback opens the program's sound device, not this module's unset one.
    gHost = host;
    SetAudioOutputMaker(&OpenHostAudio);
    if (host->injectedFault) {
        ZR_SetFileFaultHook(host->injectedFault);
    }
    static const MovieEngineTable table = MakeTable();
    return &table;
}
