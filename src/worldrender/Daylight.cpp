#include "worldrender/Daylight.h"

#include <cmath>

#include "core/Clock.h"

namespace tov {

namespace {
constexpr uint32_t kSkyInterval = 5000;   // ms between two evaluations of the cycle
constexpr float kHalfCycle = 240000.0f;   // ms: the cycle lasts 480 s
constexpr float kPi = 3.1415927f;
constexpr float kMinDaylight = 0.15f;
constexpr float kMinStep = 0.1f;          // smaller changes are not worth relighting the world
}  // namespace

void resetSky(Sky& sky) {
    sky.daylight = 1.0f;
    sky.lastSkyUpdate = 0;
    sky.skyStart = ticks();
}

float skyBrightnessAt(uint32_t elapsedMs) {
    const float angle = static_cast<float>(elapsedMs) / kHalfCycle * kPi;
    float d = std::cos(angle) * 0.6f + 0.7f;
    if (d < kMinDaylight) d = kMinDaylight;
    else if (d > 1.0f) d = 1.0f;
    return d;
}

bool advanceDaylight(Sky& sky) {
    if (sky.nightOff) return false;
    const uint32_t now = ticks();
    if (now - sky.lastSkyUpdate <= kSkyInterval) return false;
    const float d = skyBrightnessAt(now - sky.skyStart);
    sky.lastSkyUpdate = now;
    if (std::fabs(d - sky.daylight) < kMinStep) return false;
    sky.daylight = d;
    return true;
}

}  // namespace tov
