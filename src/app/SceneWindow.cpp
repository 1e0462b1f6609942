/*
 * Carries out the scene's pointer requests through SDL, changing cursor visibility and input grab
 * together.
 */
#include "app/SceneWindow.h"

#include <SDL.h>

namespace tov {
namespace {

class SdlScenePlatform : public ScenePlatform {
public:
    void releasePointer() override {
        SDL_ShowCursor(SDL_ENABLE);
        SDL_WM_GrabInput(SDL_GRAB_OFF);
    }
    void capturePointer() override {
        SDL_ShowCursor(SDL_DISABLE);
        SDL_WM_GrabInput(SDL_GRAB_ON);
    }
    void pointerPosition(int& x, int& y) override { SDL_GetMouseState(&x, &y); }
};

}  // namespace

ScenePlatform& gameScenePlatform() {
    // Made on the first call and shared by later ones, so callers may keep the reference.
    static SdlScenePlatform platform;
    return platform;
}

}  // namespace tov
