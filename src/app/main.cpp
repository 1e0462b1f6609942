// Start-up and shutdown of the game, in this order.
#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/GameScreens.h"
#include "app/KeyBindings.h"
#include "app/MainLoop.h"
#include "app/Options.h"
#include "app/Platform.h"
#include "app/SdlKeyNames.h"
#include "core/Config.h"
#include "core/FileHelpers.h"
#include "core/Settings.h"
#include "core/State.h"
#include "menu/SplashState.h"
#include "render/Atlas.h"

int main(int argc, char** argv) {
    using namespace tov;
    scanOptions(argc, argv, settings);
    // A save that a crash or a kill interrupted is completed (or its leftovers removed) before
    // any stored file is read.
    recoverStoredSets();
    initPlatform();

    // The player's own controls, when a "tovarine.conf" is there; a line that cannot be used is
    // reported and keeps its default.
    std::vector<std::string> warnings;
    const Config config = loadConfig(kConfigFileName, &sdlKeyCode, warnings);
    for (const std::string& w : warnings) std::printf("%s\n", w.c_str());
    std::fflush(stdout);
    settings.mouseSensitivity = config.mouseSensitivity;
    settings.mouseInvert = config.mouseInvert;
    settings.autosaveSeconds = config.autosaveSeconds;
    setSdlKeyBindings(KeyBindings(config, &sdlKeyCode));

    applyDefaultGlState();
    StateManager* manager = StateManager::instance();  // applies the default GL state again

    // The atlas is the only texture and stays bound for the whole run.
    GLuint atlas = 0;
    loadAtlas(atlas);
    glBindTexture(GL_TEXTURE_2D, atlas);

    StateManager::setScreens(&gameScreens());
    manager->setState(std::make_unique<SplashState>(manager));
    runMainLoop();
    finishSdlLoop();  // screenshots still being written

    releaseAtlas(atlas);
    StateManager::destroyInstance();  // the current state goes with it; a running world saves
    freeSounds();
    shutdownPlatform();
    return 0;
}
