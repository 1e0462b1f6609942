#pragma once
// The sky's brightness and the day/night cycle. `daylight` is baked into every vertex colour
// when geometry is built; it changes only through the cycle below (one step at most every 5 s
// over a 480 s period), and geometry follows only when it is rebuilt.
#include <cstdint>

namespace tov {

extern float daylight;           // 0.15 .. 1.0; 1.0 at start-up
extern uint32_t lastSkyUpdate;   // tick of the last evaluation of the cycle
extern uint32_t skyStart;        // tick at which the current cycle began

// Full daylight, cycle started now (every new world starts at noon).
void resetSky();

// The cycle's brightness t ms after its start, clamped to 0.15 .. 1.0.
float skyBrightnessAt(uint32_t elapsedMs);

// The GL-free half of the sky update: evaluates the cycle at most every 5000 ms (frozen while
// settings.nightOff is set) and, when the brightness moved by 0.1 or more, stores it in
// `daylight` and returns true. LandscapeRenderer::updateSky adds the clear colour and the fog
// on top of it; the scene rebuilds the held item and the animal models.
bool advanceDaylight();

}  // namespace tov
