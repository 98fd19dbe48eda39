#pragma once

// The sound device through Qt Multimedia, built only into the sound module.

#include "platform/media/AudioOutput.h"

#include <memory>

namespace zr::qt {

// A sink on the default output device reading from `source`; null when the device takes neither
// the wanted format nor 16-bit samples in its own.
std::unique_ptr<media::AudioOutput> OpenQtAudio(const media::AudioFormat& wanted,
                                                media::AudioSource& source);

} // namespace zr::qt
