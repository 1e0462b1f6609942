/*
 * Builds the game's screens on request and passes its own settings, window or world session into
 * them. A networked player who is not the host gets a waiting state instead of a new landscape
 * scene.
 */
#include "app/GameScreens.h"

#include "app/SceneWindow.h"
#include "menu/MenuState.h"
#include "scene/JoinState.h"

namespace tov {

GameScreens::GameScreens(Settings& settings, GlContext& gl) : settings_(settings), gl_(gl), session_(settings, gl, gameScenePlatform()) {}

std::unique_ptr<State> GameScreens::menu(StateManager* manager, bool cameFromGame) {
    return std::make_unique<MenuState>(manager, cameFromGame, settings_, gl_);
}

std::unique_ptr<State> GameScreens::newWorld(StateManager* manager, int seed, int terrainSource, bool networked,
                                             bool host) {
    // A joining player's world comes from the host: its screen waits for it first.
    if (networked && !host) return std::make_unique<JoinState>(manager, session_);
    return std::make_unique<LandscapeScene>(seed, manager, terrainSource, networked, host, session_);
}

std::unique_ptr<State> GameScreens::storedWorld(StateManager* manager, const char* worldName, bool networked,
                                                bool host) {
    // There is no joining branch here: networked and host go to the scene as they came, whatever
    // their combination.
    return std::make_unique<LandscapeScene>(worldName, manager, networked, host, session_);
}

}  // namespace tov
