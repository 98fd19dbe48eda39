// The backend's sound device: Qt Multimedia and the sound server it brings are loaded with the
// sound module (QtAudioModule.cpp) when a movie first plays sound, not when the program starts.

#include "QtServices.h"

#include "platform/media/AudioOutput.h"
#include "platform/system/OwnModules.h"

#include <memory>

namespace zr::qt {

namespace {

using OpenFunction = media::AudioOutput* (*)(const media::AudioFormat*, media::AudioSource*);

// Null when the module cannot be loaded: movies then play by the silent clock.
OpenFunction LoadAudioModule() {
    static const OpenFunction open = [] {
        platform::LateLibrary module = platform::OpenOwnModule(platform::kQtAudioModule);
        OpenFunction entry = nullptr;
        module.Resolve("zr_qt_audio_open", &entry);
        return module.Keep("sound device") ? entry : nullptr;
    }();
    return open;
}

std::unique_ptr<media::AudioOutput> OpenQtAudio(const media::AudioFormat& wanted,
                                                media::AudioSource& source) {
    const OpenFunction open = LoadAudioModule();
    return std::unique_ptr<media::AudioOutput>(open ? open(&wanted, &source) : nullptr);
}

} // namespace

void InstallQtAudio() {
    media::SetAudioOutputMaker(OpenQtAudio);
}

void UninstallQtAudio() {
    media::SetAudioOutputMaker(nullptr);
}

} // namespace zr::qt
