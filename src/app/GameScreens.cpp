#include "app/GameScreens.h"

#include "menu/MenuState.h"
#include "scene/LandscapeScene.h"

namespace tov {
namespace {

class GameScreens : public ScreenFactory {
public:
    std::unique_ptr<State> menu(StateManager* manager, bool cameFromGame) override {
        return std::make_unique<MenuState>(manager, cameFromGame);
    }
    std::unique_ptr<State> newWorld(StateManager* manager, int seed, int terrainSource, bool networked,
                                    bool host) override {
        return std::make_unique<LandscapeScene>(seed, manager, terrainSource, networked, host, session_);
    }
    std::unique_ptr<State> storedWorld(StateManager* manager, const char* worldName, bool networked,
                                       bool host) override {
        return std::make_unique<LandscapeScene>(worldName, manager, networked, host, session_);
    }

private:
    WorldSession session_;  // lives as long as the program, like the factory
};

}  // namespace

ScreenFactory& gameScreens() {
    static GameScreens screens;
    return screens;
}

}  // namespace tov
