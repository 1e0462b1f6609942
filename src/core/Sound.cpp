#include "core/Sound.h"

#include "core/Settings.h"

namespace tov {

const char* const soundFileNames[SoundCount] = {
    "put.wav", "fall.wav", "jump.wav", "dig.wav", "step1.wav", "step2.wav", "step3.wav", "step4.wav"};

namespace {
SoundPlayer currentPlayer = nullptr;
}

void setSoundPlayer(SoundPlayer player) { currentPlayer = player; }

void playSound(SoundId id) {
    if (settings.soundOff || !currentPlayer) return;
    currentPlayer(id);
}

}  // namespace tov
