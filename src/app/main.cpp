// Start-up and shutdown of the game, in this order.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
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
#include "core/MessageLine.h"
#include "core/Settings.h"
#include "core/State.h"
#include "menu/SplashState.h"
#include "render/Atlas.h"
#include "render/GlContext.h"
#include "world/DamagedWorlds.h"

int main(int argc, char** argv) {
    using namespace tov;
    // The run's settings: every screen reads them from here.
    Settings settings;
    scanOptions(argc, argv, settings);
    // A save that a crash or a kill interrupted is completed (or its leftovers removed) before
    // any stored file is read.
    for (const std::string& w : recoverWorldSets(std::time(nullptr))) {
        std::printf("%s\n", w.c_str());
        postMessage(w);
    }
    std::fflush(stdout);
    const bool useVertexArrays = initPlatform(settings);
    // The window as the OpenGL check found it: every vertex storage is made with it.
    GlContext gl(useVertexArrays, settings.screenWidth, settings.screenHeight);
    // A new state manager starts from the default GL state.
    StateManager::setSetupHook([&gl] { applyDefaultGlState(gl); });

    // The player's own controls, when a "tovarine.conf" is there; a line that cannot be used is
    // reported and keeps its default.
    std::vector<std::string> warnings;
    const Config config = loadConfig(kConfigFileName, &sdlKeyCode, warnings);
    for (const std::string& w : warnings) {
        std::printf("%s\n", w.c_str());
        postMessage(w);  // and on screen, once the first screen draws
    }
    std::fflush(stdout);
    settings.mouseSensitivity = config.mouseSensitivity;
    settings.mouseInvert = config.mouseInvert;
    settings.autosaveSeconds = config.autosaveSeconds;
    settings.controlsHelp = controlsHelp(config, [](int code) {
        return std::string(SDL_GetKeyName(static_cast<SDLKey>(code)));
    });
    setSdlKeyBindings(KeyBindings(config, &sdlKeyCode));

    applyDefaultGlState(gl);
    StateManager* manager = StateManager::instance();  // applies the default GL state again

    // The atlas is the only texture and stays bound for the whole run.
    GLuint atlas = 0;
    loadAtlas(atlas);
    glBindTexture(GL_TEXTURE_2D, atlas);

    GameScreens screens(settings, gl);
    StateManager::setScreens(&screens);
    manager->setState(std::make_unique<SplashState>(manager, settings, gl));
    // A test that drives the game names a file in TOV_STATE_REPORT: every frame appends a line
    // saying what the game shows and holds. Without it no report is made at all.
    std::FILE* reportFile = nullptr;
    if (const char* reportPath = std::getenv("TOV_STATE_REPORT"); reportPath && *reportPath) {
        reportFile = std::fopen(reportPath, "a");
        if (!reportFile) std::fprintf(stderr, "Warning: cannot write the state report %s\n", reportPath);
    }
    ReportSink report;
    if (reportFile)
        report = [reportFile](const std::string& line) {
            std::fwrite(line.data(), 1, line.size(), reportFile);
            std::fflush(reportFile);  // whole lines, as they come
        };
    runMainLoop(report);
    if (reportFile) std::fclose(reportFile);
    finishSdlLoop();  // screenshots still being written

    releaseAtlas(atlas);
    StateManager::destroyInstance();  // the current state goes with it; a running world saves
    StateManager::setScreens(nullptr);
    StateManager::setSetupHook(nullptr);
    freeSounds();
    shutdownPlatform();
    return 0;
}
