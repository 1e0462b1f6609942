#pragma once
// The sky's brightness and the day/night cycle. `daylight` is baked into every vertex colour
// when geometry is built; it changes only through the cycle below (one step at most every 5 s
// over a 480 s period), and geometry follows only when it is rebuilt.
#include <cstdint>

namespace tov {

// The sky of one running world; the scene owns it, and those who build geometry read it.
struct Sky {
    float daylight = 1.0f;       // 0.15 .. 1.0; 1.0 at start-up
    uint32_t lastSkyUpdate = 0;  // tick of the last evaluation of the cycle
    uint32_t skyStart = 0;       // tick at which the current cycle began
    // The player's settings the atmosphere follows, fixed while the world runs.
    bool nightOff = false;  // the cycle stands still
    int viewDistance = 4;   // 0 veryLow .. 4 veryHigh: the fog's range
};

// Full daylight, cycle started now (every new world starts at noon).
void resetSky(Sky& sky);

// The cycle's brightness t ms after its start, clamped to 0.15 .. 1.0.
float skyBrightnessAt(uint32_t elapsedMs);

// The GL-free half of the sky update: evaluates the cycle at most every 5000 ms (frozen while
// sky.nightOff is set) and, when the brightness moved by 0.1 or more, stores it in
// `sky.daylight` and returns true. LandscapeRenderer::updateSky adds the clear colour and the
// fog on top of it; the scene rebuilds the held item and the animal models.
bool advanceDaylight(Sky& sky);

}  // namespace tov
