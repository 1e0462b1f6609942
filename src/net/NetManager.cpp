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
#include "net/AcceptRunner.h"
#include "net/LocalAddress.h"
#include "net/NetMessages.h"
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

const Timespan kSocketTimeout(10, 0);  // every send and receive of the world transfer
const Timespan kNoWait(0);
const Timespan kPollStep(0, 5000);  // 5 ms between looks at the discovery socket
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
    std::unique_ptr<StreamSocket> streamSocket;
    std::unique_ptr<ServerSocket> serverSocket;
    std::unique_ptr<DatagramSocket> dataSocket;
    std::unique_ptr<DatagramSocket> discoverySocket;

    void closeDiscovery() {
        if (!discoverySocket) return;
        discoverySocket->close();
        discoverySocket.reset();
    }

    // The transfer's sockets go first, then the UDP sockets.
    ~NetConnection() {
        streamSocket.reset();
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

NetManager::NetManager(Terrain* terrain, bool isHost, Camera* camera)
    : isHost_(isHost), terrain_(terrain), camera_(camera), connection_(std::make_unique<NetConnection>()) {
    NetConnection& c = *connection_;
    char own[64];
    getLocalAddress(own, sizeof own);
    c.ownAddress = own;
    try {
        c.dataSocket = std::make_unique<DatagramSocket>(SocketAddress(c.ownAddress, isHost ? kHostPort : kJoinPort));
        c.discoverySocket = std::make_unique<DatagramSocket>(
            SocketAddress(IPAddress(), isHost ? kDiscoveryPort : kDiscoveryReplyPort));
    } catch (const Poco::Exception& e) {
        // No usable address or a port already taken (another copy of the game): no LAN game,
        // and a joining player has no world to keep.
        reportError("Network setup failed!", e.displayText().c_str());
        setupFailed_ = true;
        return;
    }
    if (!isHost) joinGame();
}

void NetManager::joinGame() {
    if (!findHost()) return;
    NetConnection& c = *connection_;
    try {
        const SocketAddress hostTcp(c.peerAddress.host(), kHostPort);
        // The host takes the connection only from the address named in the request, so it
        // leaves from that address, whichever the kernel would pick on a machine with several.
        c.streamSocket = std::make_unique<StreamSocket>(SocketAddress::IPv4);
        c.streamSocket->impl()->bind(SocketAddress(c.ownAddress, 0));
        const uint32_t start = ticks();
        c.streamSocket->connect(hostTcp, kSocketTimeout);
        c.streamSocket->setSendTimeout(kSocketTimeout);
        c.streamSocket->setReceiveTimeout(kSocketTimeout);
        receiveWorld(start);
        c.streamSocket.reset();
    } catch (const Poco::Exception& e) {
        reportError("Receive terrain failed!", e.displayText().c_str());
    } catch (const std::exception& e) {
        reportError("Receive terrain failed!", e.what());
    }
}

// Broadcasts the request and waits up to kDiscoveryWait for the first valid reply.
bool NetManager::findHost() {
    NetConnection& c = *connection_;
    bool found = false;
    try {
        const DiscoveryDatagram request = packDiscovery(c.ownAddress.c_str());
        c.discoverySocket->setBroadcast(true);
        c.discoverySocket->sendTo(request.data(), kDiscoverySize, SocketAddress("255.255.255.255", kDiscoveryPort));
        c.discoverySocket->setBroadcast(false);
        c.closeDiscovery();
        c.discoverySocket = std::make_unique<DatagramSocket>(SocketAddress(c.ownAddress, kDiscoveryReplyPort));

        const uint32_t start = ticks();
        while (ticks() - start < kDiscoveryWait) {
            if (!c.discoverySocket->poll(kPollStep, Socket::SELECT_READ)) continue;
            DiscoveryDatagram reply{};
            SocketAddress from;
            const int n = c.discoverySocket->receiveFrom(reply.data(), kDiscoverySize, from);
            std::string hostAddress;
            if (!readDiscovery(reply.data(), n, hostAddress)) continue;  // not a reply: keep waiting
            c.peerAddress = SocketAddress(hostAddress, kHostPort);
            c.hasPeer = true;
            found = true;
            break;
        }
        c.closeDiscovery();
    } catch (const Poco::Exception& e) {
        reportError("Server discovery failed!", e.displayText().c_str());
        return false;
    }
    if (!found) {
        hostNotFound_ = true;
        ended_ = true;
    }
    return found;
}

bool NetManager::update() {
    if (ended_) return true;
    if (isHost_ && !clientServed_) {
        if (!serveJoiningPlayer()) return ended_;
        if (ended_) return true;
    }
    return exchange();
}

// Returns false while no valid request has arrived; otherwise serves the player (or ends the
// game trying) and returns true.
bool NetManager::serveJoiningPlayer() {
    NetConnection& c = *connection_;
    if (!c.discoverySocket) return false;
    try {
        if (!c.discoverySocket->poll(kNoWait, Socket::SELECT_READ)) return false;
        DiscoveryDatagram request{};
        SocketAddress from;
        const int n = c.discoverySocket->receiveFrom(request.data(), kDiscoverySize, from);
        std::string playerAddress;
        if (!readDiscovery(request.data(), n, playerAddress)) return false;  // dropped; keep waiting
        const IPAddress player(playerAddress);
        c.peerAddress = SocketAddress(player, kJoinPort);
        c.hasPeer = true;

        // Listen before replying, so that a quick player never finds the port closed.
        c.serverSocket = std::make_unique<ServerSocket>(SocketAddress(IPAddress(), kHostPort), 64);
        const DiscoveryDatagram reply = packDiscovery(c.ownAddress.c_str());
        c.discoverySocket->sendTo(reply.data(), kDiscoverySize, SocketAddress(player, kDiscoveryReplyPort));

        AcceptRunner runner(c.serverSocket.get(), player);
        Poco::Thread worker;
        worker.start(runner);
        if (!worker.tryJoin(kAcceptWait)) {
            runner.abandon();
            worker.join();  // the runner and the socket it waits on outlive the worker
            c.serverSocket.reset();
            ended_ = true;
            return true;
        }
        if (!runner.accepted) {
            c.serverSocket.reset();
            reportError("Server terrain send failed!", runner.error.c_str());
            return true;
        }
        const uint32_t start = ticks();
        c.streamSocket = std::move(runner.accepted);
        c.streamSocket->setSendTimeout(kSocketTimeout);
        c.streamSocket->setReceiveTimeout(kSocketTimeout);
        c.closeDiscovery();  // no further player can find this host
        sendWorld(start);
        c.streamSocket.reset();
        c.serverSocket.reset();
        clientServed_ = true;
    } catch (const Poco::Exception& e) {
        reportError("Server terrain send failed!", e.displayText().c_str());
    } catch (const std::exception& e) {
        reportError("Server terrain send failed!", e.what());
    }
    return true;
}

// The world image and its limits are WorldTransfer's; every failure ends the game here.
void NetManager::sendWorld(uint32_t start) {
    WorldTransfer transfer(*connection_->streamSocket, start, WorldTransfer::kTimeLimit,
                           [this](const char* context, const std::string& message) {
                               reportError(context, message.c_str());
                           });
    transfer.send(*terrain_);
}

void NetManager::receiveWorld(uint32_t start) {
    WorldTransfer transfer(*connection_->streamSocket, start, WorldTransfer::kTimeLimit,
                           [this](const char* context, const std::string& message) {
                               reportError(context, message.c_str());
                           });
    transfer.receive(*terrain_);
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
            if (readBlockMessage(payload, b)) terrain.setBlock(b.x, b.y, b.z, b.id);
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
            if (readEntityRemoveMessage(payload, x, y, z)) terrain.removeEntities(x, y, z, kAnyEntity);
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

    // At most one change per exchange: blocks first, then added entities, then removals.
    // Every queued copy of the change that leaves goes with it.
    if (!blockQueue_.empty()) {
        const BlockChange b = blockQueue_.front();
        sendMessage(packBlockMessage(b.x, b.y, b.z, b.id).data());
        blockQueue_.erase(std::remove_if(blockQueue_.begin(), blockQueue_.end(),
                                         [&](const BlockChange& q) {
                                             return q.x == b.x && q.y == b.y && q.z == b.z && q.id == b.id;
                                         }),
                          blockQueue_.end());
    } else if (!entityAddQueue_.empty()) {
        const TerrainEntity e = entityAddQueue_.front();
        sendMessage(packEntityAddMessage(e).data());
        entityAddQueue_.erase(std::remove_if(entityAddQueue_.begin(), entityAddQueue_.end(),
                                             [&](const TerrainEntity& q) {
                                                 return q.x == e.x && q.y == e.y && q.z == e.z && q.face == e.face;
                                             }),
                              entityAddQueue_.end());
    } else if (!entityRemoveQueue_.empty()) {
        const BlockPos r = entityRemoveQueue_.front();
        sendMessage(packEntityRemoveMessage(r.x, r.y, r.z).data());
        entityRemoveQueue_.erase(std::remove(entityRemoveQueue_.begin(), entityRemoveQueue_.end(), r),
                                 entityRemoveQueue_.end());
    }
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
    if (isHost_ && !clientServed_) return;
    blockQueue_.push_back({x, y, z, id});
}

void NetManager::queueEntityAdded(const TerrainEntity& entity) {
    if (isHost_ && !clientServed_) return;
    entityAddQueue_.push_back(entity);
}

void NetManager::queueEntityRemoved(int x, int y, int z) {
    if (isHost_ && !clientServed_) return;
    entityRemoveQueue_.push_back({x, y, z});
}

NetManager::~NetManager() {
    if (!ended_ && (clientServed_ || !isHost_)) sendMessage(packQuitMessage().data());
    Poco::Thread::sleep(1000);
    connection_.reset();
}

}  // namespace tov
