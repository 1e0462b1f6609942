// SDL_mixer, the game's sound loader, must accept every generated sound.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <string>

// Opens the mixer first because Mix_LoadWAV converts each file to the opened device's format,
// which the length check relies on.
TEST(GeneratedSounds, SdlMixerLoadsAllEight) {
    const char* data = std::getenv("TOV_DATA_DIR");
    // Building a std::string from a null pointer below would be undefined.
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024), 0) << Mix_GetError();
    for (const char* name : {"put", "fall", "jump", "dig", "step1", "step2", "step3", "step4"}) {
        const std::string path = std::string(data) + "/sounds/" + name + ".wav";
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        ASSERT_NE(chunk, nullptr) << path << ": " << Mix_GetError();
        // alen counts converted bytes: 2 channels of 2 bytes make 4 per frame, so 4410 frames give
        // 17640.
        EXPECT_GT(chunk->alen, 44100u * 4 / 10) << name << " is shorter than 0.1 s at the device format";
        Mix_FreeChunk(chunk);
    }
    Mix_CloseAudio();
    SDL_Quit();
}
