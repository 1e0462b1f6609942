#pragma once
// One side of a LAN game: finds or serves the other player, transfers the world once over TCP,
// then exchanges block changes, entity changes and eye positions in small UDP datagrams.
#include <cstdint>
#include <memory>
#include <vector>

#include "world/TerrainEntity.h"

namespace tov {

class Terrain;
class Camera;
class NetConnection;  // the sockets, streams and worker of one game (NetManager.cpp)

class NetManager {
public:
    // Joining side (isHost false): finds the host, receives the world into `terrain` and only
    // then returns. Hosting side: binds its sockets and waits for a player inside update().
    NetManager(Terrain* terrain, bool isHost, Camera* camera);
    virtual ~NetManager();  // sends the quit message when due, pauses 1000 ms, closes the sockets

    // Once per frame; true when the LAN game is over.
    bool update();

    // Called by the block actions right after changing the local terrain.
    void queueBlockChange(int x, int y, int z, uint8_t id);
    void queueEntityAdded(const TerrainEntity& entity);
    void queueEntityRemoved(int x, int y, int z);

    bool isHost() const { return isHost_; }
    bool ended() const { return ended_; }
    bool hostNotFound() const { return hostNotFound_; }
    bool clientServed() const { return clientServed_; }
    const float* remotePosition() const { return remotePosition_; }
    float remoteYaw() const { return remoteYaw_; }

private:
    bool isHost_ = false;
    bool ended_ = false;
    bool clientServed_ = false;
    bool hostNotFound_ = false;
    float remotePosition_[3] = {0, 0, 0};
    float remoteYaw_ = 0;
    Terrain* terrain_ = nullptr;
    Camera* camera_ = nullptr;
    std::unique_ptr<NetConnection> connection_;
};

}  // namespace tov
