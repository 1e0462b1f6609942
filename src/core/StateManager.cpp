#include "core/State.h"

#include <utility>

#include "core/Fatal.h"

namespace tov {

StateManager* StateManager::instance_ = nullptr;

namespace {
std::function<void()> setupHook;
ScreenFactory* screenFactory = nullptr;
}

void StateManager::setSetupHook(std::function<void()> hook) { setupHook = std::move(hook); }

void StateManager::setScreens(ScreenFactory* screens) { screenFactory = screens; }

ScreenFactory& StateManager::screens() {
    if (!screenFactory) fatalError("no screen factory installed");
    return *screenFactory;
}

StateManager* StateManager::instance() {
    if (!instance_) instance_ = new StateManager();
    return instance_;
}

void StateManager::destroyInstance() {
    delete instance_;
    instance_ = nullptr;
}

StateManager::StateManager() {
    if (setupHook) setupHook();
}

StateManager::~StateManager() {
    // The current state goes first: a running world saves itself in its destructor.
    current_.reset();
}

void StateManager::setState(std::unique_ptr<State> next) {
    // The old state is destroyed before the new one becomes current, so two worlds, menus or
    // their GL objects never live side by side.
    current_.reset();
    current_ = std::move(next);
}

}  // namespace tov
