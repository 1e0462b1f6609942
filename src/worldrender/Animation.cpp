/*
 * Times an effect from one tick stamp, which start and stop both reset; advance turns the ticks
 * since then into progress.
 */
#include "worldrender/Animation.h"

#include "core/Clock.h"

namespace tov {

Animation::Animation(int durationMs) : duration(durationMs), startTime(ticks()) {}

Animation::~Animation() = default;

void Animation::start() {
    active = true;
    startTime = ticks();
    progress = 0.0f;
}

void Animation::stop() {
    active = false;
    startTime = ticks();
    progress = 0.0f;
}

bool Animation::over() const {
    // The comparison is strict: a duration of 500 is over at 501 elapsed ticks.
    return duration != 0 && static_cast<uint32_t>(duration) < ticks() - startTime;
}

float Animation::advance() {
    progress = static_cast<float>(ticks() - startTime) * 0.006f;
    return progress;
}

}  // namespace tov
