#include "scene/JoinState.h"

#include "core/Settings.h"
#include "net/NetManager.h"
#include "scene/LandscapeScene.h"
#include "world/Terrain.h"
#include "worldrender/WaitScreen.h"

namespace tov {

JoinState::JoinState(StateManager* stateManager, WorldSession& session)
    : stateManager_(stateManager),
      session_(session),
      terrain_(std::make_unique<Terrain>(0, 0, &session.detailSeed)),
      screen_(std::make_unique<WaitScreen>(session.gl)) {
    net_ = std::make_unique<NetManager>(terrain_.get(), false, nullptr);
}

// The manager goes first: it stops the worker before the terrain it writes into is freed.
JoinState::~JoinState() { net_.reset(); }

void JoinState::updateAndDraw(unsigned) {
    if (net_->update()) {
        // No host, a failed set-up or transfer, or a world cut short: nothing to keep.
        StateManager* manager = stateManager_;
        manager->setState(StateManager::screens().menu(manager, true));
        return;  // this state is gone
    }
    if (!net_->joining()) {
        // The whole world arrived: it plays as a new world in the first free slot.
        StateManager* manager = stateManager_;
        manager->setState(std::make_unique<LandscapeScene>(std::move(terrain_), std::move(net_), manager, session_));
        return;
    }
    screen_->draw(net_->receivingWorld() ? "Loading world" : "Connecting to server");
}

void JoinState::report(StateReport& out) const {
    out.add("screen", "join");
    out.add("receiving", net_ && net_->receivingWorld());
}

}  // namespace tov
