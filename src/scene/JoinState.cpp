#include "scene/JoinState.h"

#include <GL/glew.h>

#include "core/Settings.h"
#include "net/NetManager.h"
#include "render/CameraGl.h"
#include "render/GlContext.h"
#include "render/SpriteCache.h"
#include "render/math/Camera.h"
#include "scene/LandscapeScene.h"
#include "world/Terrain.h"

namespace tov {

JoinState::JoinState(StateManager* stateManager, WorldSession& session)
    : stateManager_(stateManager),
      session_(session),
      terrain_(std::make_unique<Terrain>(0, 0, &session.detailSeed)),
      camera_(std::make_unique<OrthoCamera>(session.gl.width, session.gl.height)),
      text_(std::make_unique<FontSpriteCache>(session.gl, false)) {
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
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    loadCamera(*camera_);
    text_->clear();
    text_->drawText(0, 0, net_->receivingWorld() ? "Loading world" : "Connecting to server", 1.0f, true);
    text_->draw();
    glDisable(GL_BLEND);
}

void JoinState::report(StateReport& out) const {
    out.add("screen", "join");
    out.add("receiving", net_ && net_->receivingWorld());
}

}  // namespace tov
