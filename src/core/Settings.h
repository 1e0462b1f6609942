#pragma once
// The start-up values and player settings, in one place. The entry point owns the one Settings
// of a run and hands it (or the single value a reader needs) to those who read it; the menu's
// settings files load and store the persistent ones.

#include <string>
#include <vector>

namespace tov {

struct Settings {
    // Start-up values from the command line. The window opened at this size is the GlContext's
    // (render/GlContext.h), which also holds the geometry path the OpenGL check chose.
    int screenWidth = 800;
    int screenHeight = 480;
    bool fullscreen = false;

    // Player settings ("general.settings" and "toggles.settings").
    int viewDistance = 4;   // 0 veryLow .. 4 veryHigh
    int inputMethod = 5;
    unsigned char nightOff = 0;
    unsigned char animalsOff = 0;
    unsigned char soundOff = 0;
    bool performanceMode = false;  // chosen on the memory page before each start, never stored

    int language = 0;  // 0 English, anything else German

    // From "tovarine.conf" (core/Config.h), read once at start-up.
    float mouseSensitivity = 1.0f;  // factor on the mouse look
    bool mouseInvert = false;       // true: moving the mouse up looks down
    int autosaveSeconds = 300;      // seconds of play between saves of a running world; 0 = never
    // The in-game help's lines: every action with the keys bound to it (controlsHelp).
    std::vector<std::string> controlsHelp;
};

}  // namespace tov
