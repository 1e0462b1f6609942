#pragma once
// Sound effects. playSound() applies the sound-off setting and hands the id to the installed
// player: the platform's mixer in the game, a recorder in tests, nothing by default.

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

void setSoundPlayer(SoundPlayer player);

// Does nothing while settings.soundOff is set; otherwise plays the sound once.
void playSound(SoundId id);

}  // namespace tov
