#pragma once
// The game's screens: the menu and the landscape scene, made for states that hand over to them.
// The entry point makes the one factory of a run and installs it in the StateManager.
#include <memory>

#include "core/State.h"
#include "scene/LandscapeScene.h"

namespace tov {

class GlContext;
struct Settings;

class GameScreens : public ScreenFactory {
public:
    // Every screen gets the run's settings and window; both must outlive the factory.
    GameScreens(Settings& settings, GlContext& gl);

    std::unique_ptr<State> menu(StateManager* manager, bool cameFromGame) override;
    std::unique_ptr<State> newWorld(StateManager* manager, int seed, int terrainSource, bool networked,
                                    bool host) override;
    std::unique_ptr<State> storedWorld(StateManager* manager, const char* worldName, bool networked,
                                       bool host) override;

private:
    Settings& settings_;
    GlContext& gl_;
    WorldSession session_;  // lives as long as the factory: the whole run
};

}  // namespace tov
