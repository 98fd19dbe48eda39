// The Qt sound device module's entry: opens the device through Qt Multimedia (QtAudio.cpp) for
// the program, which loads this module when a movie first plays sound.

#include "QtServices.h"

#include "platform/media/AudioOutput.h"

extern "C" __attribute__((visibility("default"))) zr::media::AudioOutput*
zr_qt_audio_open(const zr::media::AudioFormat* wanted, zr::media::AudioSource* source) {
    // Installs the device in this module's own registry, once.
    static const bool installed = [] {
        zr::qt::InstallQtAudio();
        return true;
    }();
    (void)installed;
    return zr::media::OpenAudioOutput(*wanted, *source).release();
}
