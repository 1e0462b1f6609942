#pragma once
// Platform set-up and shutdown: SDL, the window with its OpenGL context, the geometry path,
// the audio device and the sound table, and the default OpenGL state.
#include <string>

namespace tov {

class GlContext;
struct Settings;

// The window caption: "Tovarine V06 # BUILD: date(Mmm dd yyyy) time(hh:mm:ss)", the date and
// time of the build as the compiler gives them.
std::string windowCaption();

// SDL, window and GL context, GLEW and the OpenGL checks, the geometry path, the audio device,
// the sound table (loadSounds), the mixer-backed sound player and SDL's tick count behind
// ticks(), all as `settings` asks (window size, full screen; the sound player obeys its
// sound-off switch, so settings must outlive the platform). Every failure is fatal. Returns
// whether OpenGL 2.0 is missing, so that geometry goes through client-side arrays.
bool initPlatform(Settings& settings);

// Loads the eight sounds from "data/sounds/"; the first that fails prints "Loading sound
// failed!" and ends the process with exit code 1.
void loadSounds();

// Frees the sound table; playSound stays silent afterwards.
void freeSounds();

// The default OpenGL state: culling, depth test, alpha and blend functions, hints, viewport
// over gl's whole window, 2D texturing on, lighting off.
void applyDefaultGlState(const GlContext& gl);

// Shutdown: SDL first, then the mixer's audio.
void shutdownPlatform();

}  // namespace tov
