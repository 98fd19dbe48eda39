// The movie engine module's one entry: it takes the program's host and hands out the engine's
// table. Everything else in the module is hidden, so its copies of shared code never meet the
// program's.

#include "platform/media/MovieEngineTable.h"

namespace zr::media {
namespace {

const MovieEngineHost* gHost = nullptr;

std::unique_ptr<AudioOutput> OpenHostAudio(const AudioFormat& wanted, AudioSource& source) {
    return gHost->openAudioOutput ? gHost->openAudioOutput(wanted, source) : nullptr;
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
    return &FfmpegEngineTable();
}
