#pragma once
// One side of a LAN game: finds or serves the other player, transfers the world once over TCP,
// then exchanges block changes, entity changes and eye positions in small UDP datagrams.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/NetMessages.h"
#include "world/BlockPos.h"
#include "world/TerrainEntity.h"

namespace Poco::Net {
class SocketAddress;
}

namespace tov {

class Terrain;
class Camera;
class NetConnection;  // the sockets, streams and worker of one game (NetManager.cpp)

// What one received 65-byte game message does: block and entity changes go to the terrain, a
// position to (remotePosition, remoteYaw); unusable values are dropped, and entity adds stop at
// kMaxEntities. True for the quit message.
bool applyGameMessage(const uint8_t* message, Terrain& terrain, float remotePosition[3], float& remoteYaw);

// One datagram of `length` bytes from `from` on the game socket: acted on as above only when it
// is a whole message from the other player's address and port (`peer`, null while there is no
// other player); anything else is dropped. Returns whether it was acted on; `quit` is set for
// the quit message.
bool handleDatagram(const uint8_t* data, int length, const Poco::Net::SocketAddress& from,
                    const Poco::Net::SocketAddress* peer, Terrain& terrain, float remotePosition[3], float& remoteYaw,
                    bool& quit);

// The one change an exchange sends, if any, taken off its queue: the first block change, else
// the first added entity, else the first removal. Every queued copy of it leaves with it: the
// same cell and id, the same cell and face, the same cell.
bool takeNextChange(std::vector<BlockChange>& blocks, std::vector<TerrainEntity>& adds, std::vector<BlockPos>& removes,
                    Message& out);

class NetManager {
public:
    // Joining side (isHost false): starts finding the host and receiving the world into
    // `terrain` on the connection's worker; joining() stays true until update() has seen it
    // end. The terrain must be left alone until then. Hosting side: binds its sockets and
    // waits for a player inside update().
    NetManager(Terrain* terrain, bool isHost, Camera* camera);
    // Ends a join or a transfer still running, sends the quit message when due, pauses
    // 1000 ms, closes the sockets.
    virtual ~NetManager();

    NetManager(const NetManager&) = delete;
    NetManager& operator=(const NetManager&) = delete;

    // Once per frame; true when the LAN game is over. Never waits on the other side: a host
    // hands a player who asks to the worker, which waits for the connection and sends the
    // world while the frames go on, and later frames collect the outcome; so does a join.
    bool update();

    // The eye whose position is sent (a joining player's scene is made after the join).
    void setCamera(Camera* camera) { camera_ = camera; }

    // Called by the block actions right after changing the local terrain. A host without a
    // player queues nothing: the world image will carry the change.
    void queueBlockChange(int x, int y, int z, uint8_t id);
    void queueEntityAdded(const TerrainEntity& entity);
    void queueEntityRemoved(int x, int y, int z);

    bool isHost() const { return isHost_; }
    bool ended() const { return ended_; }
    bool hostNotFound() const { return hostNotFound_; }
    // The sockets could not be bound ("Network setup failed!"): nothing was ever exchanged.
    bool setupFailed() const { return setupFailed_; }
    bool clientServed() const { return clientServed_; }
    // Host: the worker waits for the player's connection or sends it the world.
    bool serving() const { return serving_; }
    // Joining side: the worker is still finding the host or receiving the world.
    bool joining() const { return joining_; }
    // Joining side: the world has begun to arrive.
    bool receivingWorld() const;
    const float* remotePosition() const { return remotePosition_; }
    float remoteYaw() const { return remoteYaw_; }
    // Whether a position of the other player has arrived (remotePosition is its last one).
    bool remoteKnown() const { return remoteKnown_; }
    // Changes queued for the other side (one leaves per exchange), and the block and entity
    // changes received from it.
    size_t pendingBlockChanges() const { return blockQueue_.size(); }
    size_t pendingEntityAdds() const { return entityAddQueue_.size(); }
    size_t pendingEntityRemovals() const { return entityRemoveQueue_.size(); }
    uint32_t receivedChanges() const { return receivedChanges_; }

    // Minimum time between two message exchanges, in ms; the wait for the connection after
    // the reply.
    static constexpr uint32_t kExchangeInterval = 66;
    static constexpr long kAcceptWait = 4000;

private:
    void finishJoin();
    void startServing();  // host: on a usable request
    void finishServe();
    bool exchange();
    void receiveAll();
    void sendTick();
    void sendMessage(const uint8_t* message);
    void printReports(const std::vector<std::pair<std::string, std::string>>& reports);
    void reportError(const char* context, const char* message);

    bool isHost_ = false;
    bool ended_ = false;
    Terrain* terrain_ = nullptr;
    std::vector<BlockChange> blockQueue_;
    std::vector<TerrainEntity> entityAddQueue_;
    std::vector<BlockPos> entityRemoveQueue_;
    uint32_t lastTick_ = 0;
    Camera* camera_ = nullptr;
    float remotePosition_[3] = {0, 0, 0};
    float remoteYaw_ = 0;
    bool remoteKnown_ = false;
    uint32_t receivedChanges_ = 0;
    std::unique_ptr<NetConnection> connection_;
    bool clientServed_ = false;
    bool serving_ = false;  // host: the worker has the player; changes are queued from now on
    bool joining_ = false;
    bool hostNotFound_ = false;
    bool setupFailed_ = false;
};

}  // namespace tov
