// Who may change the world through the game socket: the message handler acts on a whole message
// from the other player's address and port, and on nothing else.
#include <gtest/gtest.h>

#include <Poco/Net/SocketAddress.h>

#include "net/NetManager.h"
#include "net/NetMessages.h"
#include "world/Terrain.h"
#include "world/TerrainGenerator.h"

using namespace tov;
using Poco::Net::SocketAddress;

TEST(MessageHandler, OnlyAWholeMessageFromTheOtherPlayerIsActedOn) {
    const SocketAddress peer("10.0.0.2", kJoinPort);
    struct Case {
        const char* what;
        SocketAddress from;
        bool hasPeer;
        int length;
        bool quitMessage;
        bool acted;
    };
    const Case cases[] = {
        {"the other player", peer, true, kMessageSize, false, true},
        {"another address", SocketAddress("10.0.0.3", kJoinPort), true, kMessageSize, false, false},
        {"the other player's address, another port", SocketAddress("10.0.0.2", kJoinPort + 1), true, kMessageSize,
         false, false},
        {"a datagram one byte short", peer, true, kMessageSize - 1, false, false},
        {"before there is another player", peer, false, kMessageSize, false, false},
        {"the other player leaves", peer, true, kMessageSize, true, true},
        {"someone else says the other player left", SocketAddress("10.0.0.9", kJoinPort), true, kMessageSize, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Terrain terrain(kSourceEmpty, 0);
        const Message m = c.quitMessage ? packQuitMessage() : packBlockMessage(4, 5, 6, 33);
        float remote[3] = {0, 0, 0};
        float yaw = 0;
        bool quit = false;
        EXPECT_EQ(handleDatagram(m.data(), c.length, c.from, c.hasPeer ? &peer : nullptr, terrain, remote, yaw, quit),
                  c.acted);
        EXPECT_EQ(terrain.getBlock({4, 5, 6}), !c.quitMessage && c.acted ? 33 : 0);
        EXPECT_EQ(quit, c.quitMessage && c.acted);
    }
}

// The changes queued in a burst leave one an exchange: every block change first, then the added
// entities, then the removals, each in the order made; a copy of a change that leaves (the same
// cell and id, the same cell and face, the same cell) goes with it, another face of one cell
// does not.
TEST(ChangeQueues, OneChangeAnExchangeInPriorityAndCopiesLeaveTogether) {
    std::vector<BlockChange> blocks = {{1, 2, 3, 5}, {1, 2, 3, 0}, {1, 2, 3, 5}};
    std::vector<TerrainEntity> adds = {{4, 5, 6, 3, 2}, {4, 5, 6, 1, 2}, {4, 5, 6, 1, 3}};
    std::vector<BlockPos> removes = {{7, 8, 9}, {7, 8, 9}, {7, 8, 10}};
    const Message expected[] = {
        packBlockMessage(1, 2, 3, 5),       packBlockMessage(1, 2, 3, 0),        packEntityAddMessage({4, 5, 6, 3, 2}),
        packEntityAddMessage({4, 5, 6, 1, 3}), packEntityRemoveMessage(7, 8, 9), packEntityRemoveMessage(7, 8, 10),
    };
    for (const Message& e : expected) {
        Message sent{};
        ASSERT_TRUE(takeNextChange(blocks, adds, removes, sent));
        EXPECT_EQ(sent, e) << "type " << int(e[0]);
    }
    Message none{};
    EXPECT_FALSE(takeNextChange(blocks, adds, removes, none));
}
