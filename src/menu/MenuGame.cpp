// The menu as the game runs it: OpenGL and SDL for its side effects, the screen factory for the
// worlds it starts.
#include "render/VertexStorage.h"  // GLEW before any other OpenGL header

#include <SDL.h>

#include "menu/MenuState.h"
#include "net/LocalAddress.h"
#include "render/CameraGl.h"
#include "render/SpriteCache.h"

namespace tov {
namespace {

// Holds no data of its own, so one shared instance can serve each menu that is created.
class GameMenuPlatform : public MenuPlatform {
public:
    // The tov:: prefix is needed: inside the class the plain name finds this method, which would
    // then call itself without end.
    void loadCamera(const OrthoCamera& camera) override { tov::loadCamera(camera); }
    void setClearColour(float r, float g, float b, float a) override { glClearColor(r, g, b, a); }
    void clearScreen() override { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
    void setBlending(bool enabled) override {
        if (enabled)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
    }
    void setCursorVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
    void setInputGrabbed(bool grabbed) override { SDL_WM_GrabInput(grabbed ? SDL_GRAB_ON : SDL_GRAB_OFF); }
    void pointerPosition(int& x, int& y) override { SDL_GetMouseState(&x, &y); }
    void drawCache(FontSpriteCache& cache) override { cache.draw(); }
    void drawCacheTransformed(FontSpriteCache& cache, float x, float y, float degrees, float scale) override {
        // OpenGL applies the last call to the points first: scale, then turn, then move. The text
        // therefore turns and grows about its own origin, and (x, y) is not scaled. Push and pop
        // keep the change from reaching later draws.
        glPushMatrix();
        glTranslatef(x, y, 0.0f);
        glRotatef(degrees, 0.0f, 0.0f, 1.0f);
        glScalef(scale, scale, scale);
        cache.draw();
        glPopMatrix();
    }
    std::string localAddress() override {
        // Zeroed first, so the text is empty if nothing is written. Returning it as std::string
        // copies it before the array goes out of scope.
        char address[64] = {0};
        getLocalAddress(address, sizeof address);
        return address;
    }
    void startNewWorld(StateManager* stateManager, int seed, int terrainSource, bool networked, bool host) override {
        // The running menu is destroyed during this call, so the caller must not touch its members
        // afterwards.
        stateManager->setState(StateManager::screens().newWorld(stateManager, seed, terrainSource, networked, host));
    }
    void startStoredWorld(StateManager* stateManager, const char* worldName, bool networked, bool host) override {
        stateManager->setState(StateManager::screens().storedWorld(stateManager, worldName, networked, host));
    }
    void quit(StateManager* stateManager) override { stateManager->requestQuit(); }
};

}  // namespace

MenuPlatform& gameMenuPlatform() {
    // Created on the first call and kept until the program ends, so the reference a MenuState
    // stores stays valid.
    static GameMenuPlatform platform;
    return platform;
}

MenuState::MenuState(StateManager* stateManager, bool cameFromGame, Settings& settings, GlContext& gl)
    : MenuState(stateManager, cameFromGame, settings, gl, gameMenuPlatform()) {}

}  // namespace tov
