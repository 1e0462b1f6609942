// Placeholder until the LAN game lands: a networked game ends at once.
#include "net/NetManager.h"

namespace tov {

class NetConnection {};

NetManager::NetManager(Terrain* terrain, bool isHost, Camera* camera)
    : isHost_(isHost), ended_(true), terrain_(terrain), camera_(camera) {}
NetManager::~NetManager() = default;
bool NetManager::update() { return ended_; }
void NetManager::queueBlockChange(int, int, int, uint8_t) {}
void NetManager::queueEntityAdded(const TerrainEntity&) {}
void NetManager::queueEntityRemoved(int, int, int) {}

}  // namespace tov
