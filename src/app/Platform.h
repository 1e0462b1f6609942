#pragma once
// Platform set-up and shutdown: SDL, the window with its OpenGL context, the geometry path,
// the audio device and the sound table, and the default OpenGL state.
#include <string>

namespace tov {

// The window caption: "Tovarine V06 # BUILD: date(Mmm dd yyyy) time(hh:mm:ss)", the date and
// time of the build as the compiler gives them.
std::string windowCaption();

// SDL, window and GL context, GLEW and the OpenGL checks, the geometry path, the audio device,
// the sound table (loadSounds), the mixer-backed sound player and SDL's tick count behind
// ticks(). Every failure is fatal.
void initPlatform();

// Loads the eight sounds from "data/sounds/"; the first that fails prints "Loading sound
// failed!" and ends the process with exit code 1.
void loadSounds();

// Frees the sound table; playSound stays silent afterwards.
void freeSounds();

// The default OpenGL state: culling, depth test, alpha and blend functions, hints, viewport
// over the whole window, 2D texturing on, lighting off.
void applyDefaultGlState();

// Shutdown: SDL first, then the mixer's audio.
void shutdownPlatform();

}  // namespace tov
