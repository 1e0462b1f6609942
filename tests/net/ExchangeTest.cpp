// The message exchange after the transfer: pacing, the one change per exchange in its priority
// with de-duplication, what each received message does, the checks on received values, and the
// quit message.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "NetTestSupport.h"
#include "net/NetManager.h"

using lan::Bytes;
using tov::BlockPos;
using tov::NetManager;
using tov::Terrain;
using Poco::Net::DatagramSocket;
using Poco::Net::SocketAddress;

namespace {

// Byte 0 is the message type, then come three 32-bit coordinates at offsets 1, 5 and 9, and the
// block id as a single byte at 13.
Bytes blockMsg(int32_t x, int32_t y, int32_t z, uint8_t id) {
    Bytes m = lan::message(0);
    lan::putI32(m, 1, x);
    lan::putI32(m, 5, y);
    lan::putI32(m, 9, z);
    m[13] = id;
    return m;
}

// Same cell layout as a block message, but kind and face are full 32-bit values at 13 and 17, so
// tests can send negative ones.
Bytes entityAddMsg(int32_t x, int32_t y, int32_t z, int32_t kind, int32_t face) {
    Bytes m = lan::message(1);
    lan::putI32(m, 1, x);
    lan::putI32(m, 5, y);
    lan::putI32(m, 9, z);
    lan::putI32(m, 13, kind);
    lan::putI32(m, 17, face);
    return m;
}

Bytes entityRemoveMsg(int32_t x, int32_t y, int32_t z) {
    Bytes m = lan::message(2);
    lan::putI32(m, 1, x);
    lan::putI32(m, 5, y);
    lan::putI32(m, 9, z);
    return m;
}

// The last byte tells the sender's side: 1 from the host, 0 from the joining player.
Bytes positionMsg(float x, float y, float z, float yaw, uint8_t host) {
    Bytes m = lan::message(3);
    lan::putF32(m, 1, x);
    lan::putF32(m, 5, y);
    lan::putF32(m, 9, z);
    lan::putF32(m, 13, yaw);
    m[17] = host;
    return m;
}

// Keeps the cell of each announced change in order, so a test can count announcements as well as
// check the resulting terrain.
struct Recorder : tov::Observer<tov::TerrainChange> {
    std::vector<BlockPos> seen;
    void update(const tov::TerrainChange* change) override { seen.push_back(change->cell); }
};

// A host that has served a scripted player; the player's game socket stays for the exchange.
class ServedHostTest : public LanTest {
protected:
    // Runs the host's updates until the scripted player has been served. The 20 second limit is
    // real time, so a stuck transfer fails the assertion below instead of hanging.
    void SetUp() override {
        LanTest::SetUp();
        net = std::make_unique<NetManager>(&terrain, true, &camera);
        joiner.start();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!net->clientServed() && !net->ended() && std::chrono::steady_clock::now() < deadline) {
            net->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        joiner.finish();
        ASSERT_TRUE(net->clientServed());
        lan::receiveAll(joiner.data, 300);  // the serving frame's position message
    }

    // Sends from the player's own game socket; the source port matters, because the host ignores
    // other senders.
    void send(const Bytes& m) { joiner.data.sendTo(m.data(), static_cast<int>(m.size()), hostGame()); }
    static SocketAddress hostGame() { return SocketAddress(lan::ownAddress(), 1100); }

    lan::ScriptedJoiner joiner;
    // Declared after joiner so that it is destroyed first: the manager's quit message goes out
    // while the player's socket is still open.
    std::unique_ptr<NetManager> net;
};

}  // namespace

// Ten queue calls shrink to six messages, sent one per exchange: block changes first, then entity
// adds, then removals. Queue order counts only within one kind.
TEST_F(ServedHostTest, EachExchangeSendsThePositionAndAtMostOneChangeInPriority) {
    camera.position = tov::Vec3(10.5f, 20.25f, -3.0f);
    camera.yaw = 1.25f;
    for (int i = 0; i < 3; ++i) net->queueBlockChange(1, 2, 3, 7);  // one message
    net->queueBlockChange(1, 2, 3, 0);                               // removed again: a second
    net->queueEntityAdded({4, 5, 6, 1, 2});
    net->queueEntityAdded({4, 5, 6, 3, 2});  // same cell and face: leaves with the first
    net->queueEntityAdded({4, 5, 6, 1, 3});  // another face
    net->queueEntityRemoved(4, 5, 6);
    net->queueEntityRemoved(4, 5, 6);
    net->queueBlockChange(9, 9, 9, 5);  // queued last, still before every entity change

    // One millisecond short of the 66 that must pass between exchanges; the advance(1) further
    // down completes them.
    lan::advance(65);
    EXPECT_FALSE(net->update());
    EXPECT_TRUE(lan::receiveAll(joiner.data, 300).empty()) << "65 ms after the last exchange: nothing";

    const Bytes expectedChanges[] = {blockMsg(1, 2, 3, 7),          blockMsg(1, 2, 3, 0), blockMsg(9, 9, 9, 5),
                                     entityAddMsg(4, 5, 6, 1, 2), entityAddMsg(4, 5, 6, 1, 3),
                                     entityRemoveMsg(4, 5, 6)};
    const Bytes position = positionMsg(10.5f, 20.25f, -3.0f, 1.25f, 1);
    lan::advance(1);
    for (const Bytes& change : expectedChanges) {
        EXPECT_FALSE(net->update());
        std::vector<SocketAddress> from;
        const auto sent = lan::receiveAll(joiner.data, 500, &from);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0], position);
        EXPECT_EQ(sent[1], change);
        EXPECT_EQ(from[0], hostGame()) << "messages leave from the host's game port";
        // The return value alone would not reveal an extra exchange. Its messages would turn up in
        // the next receiveAll and break the count of two.
        EXPECT_FALSE(net->update()) << "no second exchange within 66 ms";
        lan::advance(66);
    }
    EXPECT_FALSE(net->update());
    const auto last = lan::receiveAll(joiner.data, 300);
    ASSERT_EQ(last.size(), 1u) << "queues drained: the position alone";
    EXPECT_EQ(last[0], position);
}

// One exchange gets valid, out-of-range, malformed and foreign datagrams mixed together. The
// player sends 19 of them, below the 32 an exchange acts on, so a single update must get through
// them all.
TEST_F(ServedHostTest, ReceivedMessagesChangeTheWorldAndBadOnesAreDropped) {
    Recorder recorder;
    terrain.attach(&recorder);
    DatagramSocket stranger(SocketAddress("127.0.0.1", 0));
    DatagramSocket otherPort(SocketAddress(lan::ownAddress(), 1102));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    send(blockMsg(3, 4, 5, 7));
    send(blockMsg(3, 4, 5, 7));  // same cell and id: no change, still announced
    // Each of these three leaves the world along one axis: x at 256, y at -1, z at 256.
    send(blockMsg(256, 0, 0, 1));
    send(blockMsg(0, -1, 0, 1));
    send(blockMsg(0, 0, 256, 1));
    send(entityAddMsg(6, 6, 6, 2, 1));
    send(entityAddMsg(6, 6, 6, 3, 1));  // same cell and face: refused by the terrain
    // These five break one field each: kind 10, kind -1, face 6, x -1 and y 64. They aim at cells
    // other than the accepted entity's, so the duplicate rule cannot be what refuses them.
    send(entityAddMsg(6, 6, 7, 10, 1));
    send(entityAddMsg(6, 6, 7, -1, 1));
    send(entityAddMsg(6, 6, 7, 2, 6));
    send(entityAddMsg(-1, 6, 7, 2, 1));
    send(entityAddMsg(6, 64, 7, 2, 1));
    send(lan::message(9));
    send(positionMsg(1.5f, 2.5f, 3.5f, 0.75f, 0));
    // A bad number in any one field drops the whole message. The finite fields differ from those
    // of the valid message above, so a partial update would show in the remote position or yaw.
    send(positionMsg(nan, 2.0f, 2.0f, 0.0f, 0));
    send(positionMsg(2.0f, inf, 2.0f, 0.0f, 0));
    send(positionMsg(2.0f, 2.0f, 2.0f, nan, 0));
    Bytes shortMessage = blockMsg(8, 8, 8, 3);
    // 14 bytes still hold every field of a block message, so it is the length that gets it
    // refused.
    shortMessage.resize(14);
    send(shortMessage);
    const Bytes strange = blockMsg(7, 7, 7, 9);
    stranger.sendTo(strange.data(), 65, hostGame());
    otherPort.sendTo(strange.data(), 65, hostGame());
    send(blockMsg(3, 4, 6, 2));  // after all of that the exchange still reads on
    // Real time for the datagrams to reach the host's socket; lan::advance only moves the clock
    // that paces the exchanges.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    lan::advance(66);
    EXPECT_FALSE(net->update());
    EXPECT_EQ(terrain.getBlock({3, 4, 5}), 7);
    EXPECT_EQ(terrain.getBlock({3, 4, 6}), 2);
    EXPECT_EQ(terrain.getBlock({7, 7, 7}), 0) << "only the other player's game port is heard";
    EXPECT_EQ(terrain.getBlock({8, 8, 8}), 0);
    ASSERT_EQ(terrain.entities().size(), 1u);
    EXPECT_EQ(terrain.entities()[0].kind, 2);
    EXPECT_EQ(terrain.entities()[0].z, 6);
    // Announcements: two block writes at (3,4,5), one entity, one block at (3,4,6).
    ASSERT_EQ(recorder.seen.size(), 4u);
    EXPECT_EQ(recorder.seen[1].x, 3);
    EXPECT_EQ(recorder.seen[1].z, 5);
    EXPECT_EQ(recorder.seen[2].x, 6);
    EXPECT_FLOAT_EQ(net->remotePosition()[0], 1.5f);
    EXPECT_FLOAT_EQ(net->remotePosition()[1], 2.5f);
    EXPECT_FLOAT_EQ(net->remotePosition()[2], 3.5f);
    EXPECT_FLOAT_EQ(net->remoteYaw(), 0.75f);
    lan::receiveAll(joiner.data, 300);

    // Removal takes every record of the cell; a quit ends the game at once, unanswered.
    send(entityAddMsg(6, 6, 6, 4, 3));
    // z 300 is outside the world, so nothing is removed: the first entity and the one just added
    // on another face make two.
    send(entityRemoveMsg(6, 6, 300));
    lan::advance(66);
    net->update();
    ASSERT_EQ(terrain.entities().size(), 2u);
    // Takes the position message of this exchange off the socket, so the check after the quit sees
    // only what came later.
    lan::receiveAll(joiner.data, 300);
    send(entityRemoveMsg(6, 6, 6));
    send(lan::message(4));
    send(blockMsg(1, 1, 1, 1));  // after the quit: never read
    lan::advance(66);
    // The removal sent ahead of the quit is still applied; reading stops at the quit itself, and
    // update reports the end by returning true.
    EXPECT_TRUE(net->update());
    EXPECT_TRUE(net->ended());
    EXPECT_TRUE(terrain.entities().empty());
    EXPECT_EQ(terrain.getBlock({1, 1, 1}), 0);
    EXPECT_TRUE(lan::receiveAll(joiner.data, 300).empty()) << "nothing is sent after the quit";

    const auto started = std::chrono::steady_clock::now();
    // Destruction pauses for a second even when the game has already ended, but then sends
    // nothing.
    net.reset();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
    EXPECT_TRUE(lan::receiveAll(joiner.data, 300).empty()) << "an ended game sends no quit message";
}

// Destroying a running manager is what leaves the game: one quit message and no final position.
TEST_F(ServedHostTest, LeavingSendsTheQuitMessageThenPausesASecond) {
    const auto started = std::chrono::steady_clock::now();
    net.reset();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
    const auto sent = lan::receiveAll(joiner.data, 500);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], lan::message(4));
}

// The same exchange seen from the joining side, against a scripted host that serves a world of
// empty cells without entities.
TEST_F(LanTest, JoiningPlayerExchangesWithTheHostsGamePortOnly) {
    lan::ScriptedHost host;
    host.replies = {lan::discovery(lan::ownAddress())};
    host.world = lan::worldImage(Bytes(Terrain::kCellCount, 0), 0, {});
    host.start();
    auto net = std::make_unique<NetManager>(&terrain, false, &camera);
    lan::finishJoin(*net);
    host.finish();
    ASSERT_FALSE(net->ended());
    EXPECT_FLOAT_EQ(net->remotePosition()[0], 0.0f) << "the other figure starts at the origin";

    camera.position = tov::Vec3(100.0f, 30.0f, 50.0f);
    camera.yaw = -0.5f;
    const SocketAddress joinerGame(lan::ownAddress(), 1101);
    const Bytes hostPosition = positionMsg(4.0f, 5.0f, 6.0f, 2.0f, 1);
    host.data.sendTo(hostPosition.data(), 65, joinerGame);
    // Same address as the host but another port. Its message is sent after the genuine one, so if
    // it were heard, the remote x would end at 99 instead of 4.
    DatagramSocket impostor(SocketAddress(lan::ownAddress(), 1102));
    const Bytes fake = positionMsg(99.0f, 99.0f, 99.0f, 0.0f, 1);
    impostor.sendTo(fake.data(), 65, joinerGame);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // No clock step is needed here: the first exchange after the join is already due.
    EXPECT_FALSE(net->update());
    std::vector<SocketAddress> from;
    const auto sent = lan::receiveAll(host.data, 500, &from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], positionMsg(100.0f, 30.0f, 50.0f, -0.5f, 0));
    EXPECT_EQ(from[0], joinerGame);
    EXPECT_FLOAT_EQ(net->remotePosition()[0], 4.0f);
    EXPECT_FLOAT_EQ(net->remoteYaw(), 2.0f);

    net->queueBlockChange(5, 6, 7, 8);  // the joining side queues from the start
    lan::advance(66);
    net->update();
    const auto next = lan::receiveAll(host.data, 500);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[1], blockMsg(5, 6, 7, 8));

    net.reset();
    const auto quit = lan::receiveAll(host.data, 500);
    ASSERT_EQ(quit.size(), 1u);
    EXPECT_EQ(quit[0], lan::message(4));
}

TEST_F(ServedHostTest, EntityAddsStopAtTheBoundOfAWorld) {
    // A world a few records short of the bound.
    const int32_t have = tov::kMaxEntities - 3;
    // Gives each record a cell of its own, so none is refused as a duplicate. For example, i =
    // 16684 lands in (44, 1, 1): 16684 % 256 = 44, 65 % 64 = 1 and 16684 / 16384 = 1.
    for (int32_t i = 0; i < have; ++i) terrain.addEntity({i % 256, (i / 256) % 64, i / 16384, 2, 5});
    ASSERT_EQ(terrain.entities().size(), static_cast<size_t>(have));
    // Only three places are left, so x 0, 1 and 2 get in and the other seven adds are refused.
    for (int32_t i = 0; i < 10; ++i) send(entityAddMsg(i, 63, 200, 1, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    lan::advance(66);
    EXPECT_FALSE(net->update());
    ASSERT_EQ(terrain.entities().size(), static_cast<size_t>(tov::kMaxEntities));
    EXPECT_EQ(terrain.entities().back().x, 2) << "the first adds fill the world, the rest are refused";

    // The bound is on what the world holds: after a removal there is room for one more.
    send(entityRemoveMsg(0, 63, 200));
    // The bound is checked as each message is applied: the removal just before frees one place, x
    // 7 takes it and x 8 is refused within the same exchange.
    send(entityAddMsg(7, 62, 200, 1, 0));
    send(entityAddMsg(8, 62, 200, 1, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    lan::advance(66);
    EXPECT_FALSE(net->update());
    ASSERT_EQ(terrain.entities().size(), static_cast<size_t>(tov::kMaxEntities));
    EXPECT_EQ(terrain.entities().back().x, 7);
    EXPECT_EQ(terrain.entities().back().y, 62);
}

// A flood costs each exchange a bounded amount of work: at most 32 of the other player's
// messages are acted on (strangers' datagrams do not count), the rest wait for later exchanges.
TEST_F(ServedHostTest, EachExchangeActsOnABoundedShareOfAFlood) {
    DatagramSocket stranger(SocketAddress("127.0.0.1", 0));
    // The senders alternate, stranger first. If strangers' datagrams counted towards the 32, only
    // 16 of the player's blocks would be placed.
    for (int i = 0; i < 40; ++i) {
        const Bytes noise = blockMsg(i, 10, 10, 4);
        stranger.sendTo(noise.data(), 65, hostGame());
        send(blockMsg(i, 20, 20, 3));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Counts afresh on each call how many of the player's 40 blocks are in the terrain.
    const auto applied = [&] {
        int n = 0;
        for (int i = 0; i < 40; ++i) n += terrain.getBlock({i, 20, 20}) == 3;
        return n;
    };
    lan::advance(66);
    EXPECT_FALSE(net->update());
    EXPECT_EQ(applied(), 32);
    EXPECT_EQ(terrain.getBlock({31, 20, 20}), 3) << "the first 32, in the order sent";
    // The 8 messages left over stayed in the socket; they are acted on without being sent again.
    lan::advance(66);
    EXPECT_FALSE(net->update());
    EXPECT_EQ(applied(), 40) << "the rest follow in the next exchange, in order";
    EXPECT_EQ(terrain.getBlock({5, 10, 10}), 0) << "strangers are never heard";
}
