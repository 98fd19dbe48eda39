/*
 * Frame rate to tick interval: 30 fps gives 1/30 s, 120 gives 1/60, 0 or less gives 1/24.
 */
#include "media/ZR_IdleTimer.h"

#include <algorithm>

zr::tb::EventTime ZR_MovieIdleInterval(double frameRate) {
    constexpr double kFastest = 1.0 / 60;
    constexpr double kSlowest = 1.0 / 24;
    return frameRate > 0 ? std::clamp(1.0 / frameRate, kFastest, kSlowest) : kSlowest;
}
