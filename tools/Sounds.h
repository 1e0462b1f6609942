// The game's eight sound effects, synthesised: 44.1 kHz, 16-bit, mono PCM WAV files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tov::assets {

constexpr int kSampleRate = 44100;

struct SoundFile {
    std::string name;              // file name under "sounds/"
    std::vector<int16_t> samples;  // mono
};

// In sound-id order: put, fall, jump, dig, step1 ... step4.
std::vector<SoundFile> makeSounds();

// A complete WAV file (RIFF header, "fmt " chunk, "data" chunk).
std::vector<uint8_t> encodeWav(const std::vector<int16_t>& samples);

}  // namespace tov::assets
