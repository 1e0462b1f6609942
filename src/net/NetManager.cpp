#include "net/NetManager.h"

#include <Poco/Exception.h>
#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketImpl.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Thread.h>
#include <Poco/Timespan.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "core/Clock.h"
#include "net/JoinRunner.h"
#include "net/LocalAddress.h"
#include "net/NetMessages.h"
#include "net/ServeRunner.h"
#include "net/WorldTransfer.h"
#include "render/math/Camera.h"
#include "world/Terrain.h"

namespace tov {

using Poco::Net::DatagramSocket;
using Poco::Net::IPAddress;
using Poco::Net::ServerSocket;
using Poco::Net::Socket;
using Poco::Net::SocketAddress;
using Poco::Net::StreamSocket;
using Poco::Timespan;

namespace {

const Timespan kNoWait(0);
// A well-behaved peer sends two messages per exchange. A flood is met with two bounds per
// exchange: the datagrams read at all, and the other player's messages acted on (the rest wait
// in the socket, whose buffer drops what does not fit), so a frame's network work stays small.
constexpr int kMaxReadsPerExchange = 1024;
constexpr int kMaxMessagesPerExchange = 32;

}  // namespace

class NetConnection {
public:
    std::string ownAddress;
    SocketAddress peerAddress;  // where game messages go, and the only source taken from
    bool hasPeer = false;
    std::unique_ptr<ServerSocket> serverSocket;
    std::unique_ptr<DatagramSocket> dataSocket;
    std::unique_ptr<DatagramSocket> discoverySocket;
    // The connection's one worker and what it runs (a join or the host's serving); the
    // runner's results are read only after the thread was joined.
    Poco::Thread worker;
    std::unique_ptr<JoinRunner> join;
    std::unique_ptr<ServeRunner> serve;

    void closeDiscovery() {
        if (!discoverySocket) return;
        discoverySocket->close();
        discoverySocket.reset();
    }

    // A worker still running is stopped and joined before anything it uses goes.
    void stopWorker() {
        if (!join && !serve) return;
        if (join) join->cancel();
        if (serve) serve->cancel();
        worker.join();
        join.reset();
        serve.reset();
    }

    // The transfer's sockets go first, then the UDP sockets.
    ~NetConnection() {
        stopWorker();
        serverSocket.reset();
        try {
            if (dataSocket) dataSocket->close();
            closeDiscovery();
        } catch (const Poco::Exception&) {
        }
    }
};

void NetManager::reportError(const char* context, const char* message) {
    std::printf("Exception: %s\n%s\n", context, message);
    std::fflush(stdout);
    ended_ = true;
}

void NetManager::printReports(const std::vector<std::pair<std::string, std::string>>& reports) {
    for (const auto& r : reports) reportError(r.first.c_str(), r.second.c_str());
}

NetManager::NetManager(Terrain* terrain, bool isHost, Camera* camera)
    : isHost_(isHost), terrain_(terrain), camera_(camera), connection_(std::make_unique<NetConnection>()) {
    NetConnection& c = *connection_;
    char own[64];
    getLocalAddress(own, sizeof own);
    c.ownAddress = own;
    try {
        c.dataSocket = std::make_unique<DatagramSocket>(SocketAddress(c.ownAddress, isHost ? kHostPort : kJoinPort));
        // The joining player sends its request and hears the reply on this one socket.
        c.discoverySocket = std::make_unique<DatagramSocket>(
            SocketAddress(IPAddress(), isHost ? kDiscoveryPort : kDiscoveryReplyPort));
    } catch (const Poco::Exception& e) {
        // No usable address or a port already taken (another copy of the game): no LAN game,
        // and a joining player has no world to keep.
        reportError("Network setup failed!", e.displayText().c_str());
        setupFailed_ = true;
        return;
    }
    if (isHost) return;
    c.join = std::make_unique<JoinRunner>(*terrain_, *c.discoverySocket, c.ownAddress);
    c.worker.start(*c.join);
    joining_ = true;
}

bool NetManager::receivingWorld() const { return connection_->join && connection_->join->receiving(); }

void NetManager::finishJoin() {
    NetConnection& c = *connection_;
    if (!c.worker.tryJoin(0)) return;
    joining_ = false;
    const std::unique_ptr<JoinRunner> join = std::move(c.join);
    c.closeDiscovery();
    printReports(join->reports);
    switch (join->outcome) {
        case JoinRunner::Outcome::Joined:
            c.peerAddress = SocketAddress(join->hostAddress, kHostPort);
            c.hasPeer = true;
            break;
        case JoinRunner::Outcome::HostNotFound:
            hostNotFound_ = true;
            ended_ = true;
            break;
        case JoinRunner::Outcome::Failed:
            ended_ = true;
            break;
    }
}

bool NetManager::update() {
    if (joining_) {
        finishJoin();
        return ended_;  // the first exchange comes with the next frame
    }
    if (ended_) return true;
    if (isHost_ && !clientServed_) {
        if (serving_)
            finishServe();
        else
            startServing();
        if (ended_) return true;
        if (!clientServed_) return false;  // the message exchange waits for the player
    }
    return exchange();
}

// A usable request: the reply, then the connection and the world are the worker's.
void NetManager::startServing() {
    NetConnection& c = *connection_;
    if (!c.discoverySocket) return;
    try {
        if (!c.discoverySocket->poll(kNoWait, Socket::SELECT_READ)) return;
        DiscoveryDatagram request{};
        SocketAddress from;
        const int n = c.discoverySocket->receiveFrom(request.data(), kDiscoverySize, from);
        std::string playerAddress;
        if (!readDiscovery(request.data(), n, playerAddress)) return;  // dropped; keep waiting
        const IPAddress player(playerAddress);
        c.peerAddress = SocketAddress(player, kJoinPort);
        c.hasPeer = true;

        // Listen before replying, so that a quick player never finds the port closed.
        c.serverSocket = std::make_unique<ServerSocket>(SocketAddress(IPAddress(), kHostPort), 64);
        const DiscoveryDatagram reply = packDiscovery(c.ownAddress.c_str());
        c.discoverySocket->sendTo(reply.data(), kDiscoverySize, SocketAddress(player, kDiscoveryReplyPort));
        c.closeDiscovery();  // no further player can find this host

        // The world as it stands now travels; what changes from here on is queued for after it.
        c.serve = std::make_unique<ServeRunner>(c.serverSocket.get(), player, packWorldImage(*terrain_), kAcceptWait);
        c.worker.start(*c.serve);
        serving_ = true;
    } catch (const Poco::Exception& e) {
        reportError("Server terrain send failed!", e.displayText().c_str());
    } catch (const std::exception& e) {
        reportError("Server terrain send failed!", e.what());
    }
}

void NetManager::finishServe() {
    NetConnection& c = *connection_;
    if (!c.worker.tryJoin(0)) return;
    serving_ = false;
    const std::unique_ptr<ServeRunner> serve = std::move(c.serve);
    c.serverSocket.reset();
    printReports(serve->reports);
    switch (serve->outcome) {
        case ServeRunner::Outcome::Served:
            clientServed_ = true;
            break;
        case ServeRunner::Outcome::NoConnection:  // a host that waited in vain says nothing
        case ServeRunner::Outcome::Failed:
            ended_ = true;
            break;
    }
}

bool NetManager::exchange() {
    if (ticks() - lastTick_ < kExchangeInterval) return false;
    if (!isHost_ || clientServed_) {
        receiveAll();
        if (ended_) return true;  // the other side left: nothing more is sent
        sendTick();
    }
    lastTick_ = ticks();
    return ended_;
}

void NetManager::receiveAll() {
    NetConnection& c = *connection_;
    if (!c.dataSocket) return;
    int handled = 0;
    for (int i = 0; i < kMaxReadsPerExchange && handled < kMaxMessagesPerExchange && !ended_; ++i) {
        Message message{};
        SocketAddress from;
        int n = 0;
        try {
            if (!c.dataSocket->poll(kNoWait, Socket::SELECT_READ)) return;
            n = c.dataSocket->receiveFrom(message.data(), kMessageSize, from);
        } catch (const Poco::Exception& e) {
            reportError("unblocked recv fail: ", e.displayText().c_str());
            return;
        }
        bool quit = false;
        if (!handleDatagram(message.data(), n, from, c.hasPeer ? &c.peerAddress : nullptr, *terrain_, remotePosition_,
                            remoteYaw_, quit))
            continue;
        ++handled;
        if (message[0] == positionMessage) remoteKnown_ = true;
        if (message[0] == blockMessage || message[0] == entityAddMessage || message[0] == entityRemoveMessage)
            ++receivedChanges_;
        if (quit) ended_ = true;
    }
}

bool applyGameMessage(const uint8_t* message, Terrain& terrain, float remotePosition[3], float& remoteYaw) {
    const uint8_t* payload = message + 1;
    switch (message[0]) {
        case blockMessage: {
            BlockChange b;
            if (readBlockMessage(payload, b)) terrain.setBlock({b.x, b.y, b.z}, b.id);
            break;
        }
        case entityAddMessage: {
            TerrainEntity e;
            // A world holds at most kMaxEntities records; a flood of adds stops there.
            if (terrain.entityCount() < static_cast<size_t>(kMaxEntities) && readEntityAddMessage(payload, e))
                terrain.addEntity(e);
            break;
        }
        case entityRemoveMessage: {
            int32_t x, y, z;
            if (readEntityRemoveMessage(payload, x, y, z)) terrain.removeEntities({x, y, z}, kAnyEntity);
            break;
        }
        case positionMessage:
            readPositionMessage(payload, remotePosition, remoteYaw);
            break;
        case quitMessage:
            return true;
        default:
            break;  // unknown types are read and ignored
    }
    return false;
}

bool handleDatagram(const uint8_t* data, int length, const SocketAddress& from, const SocketAddress* peer,
                    Terrain& terrain, float remotePosition[3], float& remoteYaw, bool& quit) {
    if (!peer || !(from == *peer)) return false;  // only the other player speaks here
    if (length < kMessageSize) return false;
    quit = applyGameMessage(data, terrain, remotePosition, remoteYaw);
    return true;
}

void NetManager::sendTick() {
    float x = 0, y = 0, z = 0, yaw = 0;
    if (camera_) {
        x = camera_->position.x;
        y = camera_->position.y;
        z = camera_->position.z;
        yaw = camera_->yaw;
    }
    sendMessage(packPositionMessage(x, y, z, yaw, isHost_).data());

    Message change;
    if (takeNextChange(blockQueue_, entityAddQueue_, entityRemoveQueue_, change)) sendMessage(change.data());
}

bool takeNextChange(std::vector<BlockChange>& blocks, std::vector<TerrainEntity>& adds, std::vector<BlockPos>& removes,
                    Message& out) {
    // Blocks first, then added entities, then removals; every queued copy of the change that
    // leaves goes with it.
    if (!blocks.empty()) {
        const BlockChange b = blocks.front();
        out = packBlockMessage(b.x, b.y, b.z, b.id);
        blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                    [&](const BlockChange& q) {
                                        return q.x == b.x && q.y == b.y && q.z == b.z && q.id == b.id;
                                    }),
                     blocks.end());
        return true;
    }
    if (!adds.empty()) {
        const TerrainEntity e = adds.front();
        out = packEntityAddMessage(e);
        adds.erase(std::remove_if(adds.begin(), adds.end(),
                                  [&](const TerrainEntity& q) {
                                      return q.x == e.x && q.y == e.y && q.z == e.z && q.face == e.face;
                                  }),
                   adds.end());
        return true;
    }
    if (!removes.empty()) {
        const BlockPos r = removes.front();
        out = packEntityRemoveMessage(r.x, r.y, r.z);
        removes.erase(std::remove(removes.begin(), removes.end(), r), removes.end());
        return true;
    }
    return false;
}

void NetManager::sendMessage(const uint8_t* message) {
    NetConnection& c = *connection_;
    if (!c.dataSocket || !c.hasPeer) return;
    try {
        c.dataSocket->sendTo(message, kMessageSize, c.peerAddress);
    } catch (const Poco::Exception& e) {
        reportError("unblocked send fail: ", e.displayText().c_str());
    }
}

void NetManager::queueBlockChange(int x, int y, int z, uint8_t id) {
    if (isHost_ && !clientServed_ && !serving_) return;
    blockQueue_.push_back({x, y, z, id});
}

void NetManager::queueEntityAdded(const TerrainEntity& entity) {
    if (isHost_ && !clientServed_ && !serving_) return;
    entityAddQueue_.push_back(entity);
}

void NetManager::queueEntityRemoved(int x, int y, int z) {
    if (isHost_ && !clientServed_ && !serving_) return;
    entityRemoveQueue_.push_back({x, y, z});
}

NetManager::~NetManager() {
    if (joining_ || serving_) {
        connection_->stopWorker();  // a join or a transfer cut short: nobody to tell
        ended_ = true;
    }
    if (!ended_ && (clientServed_ || !isHost_)) sendMessage(packQuitMessage().data());
    Poco::Thread::sleep(1000);
    connection_.reset();
}

}  // namespace tov
