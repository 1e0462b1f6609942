#pragma once
// A joining player's screen until the world has arrived: the connection's worker finds the
// host and receives the world while this state redraws what is happening ("Connecting to
// server", then "Loading world") every frame, so the window stays alive and Escape or closing
// it ends the game at once. A whole world becomes the landscape scene (a new slot); anything
// else (no host, a failure, a world cut short) goes back to the menu and stores nothing.
#include <memory>

#include "core/State.h"

namespace tov {

class NetManager;
class Terrain;
class WaitScreen;
struct WorldSession;

class JoinState : public State {
public:
    JoinState(StateManager* stateManager, WorldSession& session);
    // A join still running is ended; the part of a world that arrived is dropped.
    ~JoinState() override;

    JoinState(const JoinState&) = delete;
    JoinState& operator=(const JoinState&) = delete;

    void handleKeys(const InputSnapshot&, unsigned, unsigned) override {}
    void handlePointer(int, int, int, const PointerButtons&, unsigned) override {}
    void updateAndDraw(unsigned dt) override;
    void report(StateReport& out) const override;

private:
    StateManager* stateManager_;
    WorldSession& session_;
    std::unique_ptr<Terrain> terrain_;   // the worker's until the join has ended
    std::unique_ptr<NetManager> net_;
    std::unique_ptr<WaitScreen> screen_;
};

}  // namespace tov
