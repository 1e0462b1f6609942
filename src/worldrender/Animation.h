#pragma once
// A timed effect: the held item's swing and dip, and the clouds of a removed block.
// progress runs at 0.006 per millisecond since startTime while the animation is active.
#include <cstdint>

namespace tov {

class Animation {
public:
    // Created inactive with startTime = now and progress 0. duration 0 runs until stopped.
    explicit Animation(int durationMs = 0);
    virtual ~Animation();

    // active, startTime = now, progress 0.
    void start();
    // inactive, startTime = now, progress 0.
    void stop();
    // Whether a timed animation has run past its duration (never for duration 0).
    bool over() const;
    // progress <- (now - startTime) * 0.006; returns it. Does not look at active.
    float advance();

    int duration = 0;        // ms; 0 = runs until stopped
    uint32_t startTime = 0;  // ticks when started or stopped
    bool active = false;
    float progress = 0.0f;
};

}  // namespace tov
