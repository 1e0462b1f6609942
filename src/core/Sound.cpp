/*
 * Passes sound requests to the installed player; without one, or while the mute flag is set, they
 * do nothing.
 */
#include "core/Sound.h"

namespace tov {

const char* const soundFileNames[SoundCount] = {
    "put.wav", "fall.wav", "jump.wav", "dig.wav", "step1.wav", "step2.wav", "step3.wav", "step4.wav"};

namespace {
SoundPlayer currentPlayer = nullptr;
const unsigned char* currentSoundOff = nullptr;
}  // namespace

// Keeps the pointer itself, so a changed flag applies at the next playSound(); the flag must
// outlive its use.
void setSoundPlayer(SoundPlayer player, const unsigned char* soundOff) {
    currentPlayer = player;
    currentSoundOff = soundOff;
}

void playSound(SoundId id) {
    if ((currentSoundOff && *currentSoundOff) || !currentPlayer) return;
    currentPlayer(id);
}

}  // namespace tov
