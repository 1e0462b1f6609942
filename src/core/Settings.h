#pragma once
// The process-wide start-up values and player settings, in one place. Readers take them from
// here; the menu's settings files load and store the persistent ones.

namespace tov {

struct Settings {
    // Start-up values (command line and the OpenGL check).
    int screenWidth = 800;
    int screenHeight = 480;
    bool fullscreen = false;
    bool useVertexArrays = false;  // true when OpenGL 2.0 is missing: client-side arrays

    // Set by Escape, by closing the window and by the menu's quit button; ends the main loop.
    bool quitRequested = false;

    // Player settings ("general.settings" and "toggles.settings").
    int viewDistance = 4;   // 0 veryLow .. 4 veryHigh
    int inputMethod = 5;
    unsigned char nightOff = 0;
    unsigned char animalsOff = 0;
    unsigned char soundOff = 0;
    bool performanceMode = false;  // chosen on the memory page before each start, never stored

    int language = 0;  // 0 English, anything else German
};

extern Settings settings;

}  // namespace tov
