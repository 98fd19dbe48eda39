// The Qt sound device module's entry: opens the device through Qt Multimedia (QtAudio.cpp) for
// the program, which loads this module when a movie first plays sound.

#include "QtAudio.h"

extern "C" __attribute__((visibility("default"))) zr::media::AudioOutput*
zr_qt_audio_open(const zr::media::AudioFormat* wanted, zr::media::AudioSource* source) {
    return zr::qt::OpenQtAudio(*wanted, *source).release();
}
