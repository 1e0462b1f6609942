#pragma once
// Sound effects. playSound() hands the id to the installed player (the platform's mixer in the
// game, a recorder in tests, nothing by default) unless the sound-off switch installed with it
// is set.

namespace tov {

enum SoundId {
    SoundPut = 0,    // "put.wav": a block or item placed
    SoundFall = 1,   // "fall.wav": landing; a menu button touched
    SoundJump = 2,   // "jump.wav"
    SoundDig = 3,    // "dig.wav": a block removed, an explosion, leaving the splash screen
    SoundStep1 = 4,  // step sounds are loaded but never played
    SoundStep2 = 5,
    SoundStep3 = 6,
    SoundStep4 = 7,
    SoundCount = 8
};

// The file names under "data/sounds/", by id.
extern const char* const soundFileNames[SoundCount];

using SoundPlayer = void (*)(SoundId id);

// soundOff: the switch the player obeys (the run's Settings::soundOff), read at every sound;
// null for none. It must outlive the installation.
void setSoundPlayer(SoundPlayer player, const unsigned char* soundOff = nullptr);

// Does nothing while the installed sound-off switch is set; otherwise plays the sound once.
void playSound(SoundId id);

}  // namespace tov
