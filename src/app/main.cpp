// Start-up and shutdown of the game, in this order.
#include <SDL.h>

#include "app/GameScreens.h"
#include "app/MainLoop.h"
#include "app/Options.h"
#include "app/Platform.h"
#include "core/Settings.h"
#include "core/State.h"
#include "menu/SplashState.h"
#include "render/Atlas.h"

int main(int argc, char** argv) {
    using namespace tov;
    scanOptions(argc, argv, settings);
    initPlatform();
    applyDefaultGlState();
    StateManager* manager = StateManager::instance();  // applies the default GL state again

    // The atlas is the only texture and stays bound for the whole run.
    GLuint atlas = 0;
    loadAtlas(atlas);
    glBindTexture(GL_TEXTURE_2D, atlas);

    StateManager::setScreens(&gameScreens());
    manager->setState(std::make_unique<SplashState>(manager));
    runMainLoop();

    releaseAtlas();
    StateManager::destroyInstance();  // the current state goes with it; a running world saves
    freeSounds();
    shutdownPlatform();
    return 0;
}
