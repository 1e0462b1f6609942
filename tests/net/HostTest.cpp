// The hosting side: waiting alone, answering a request, the accept on the worker with its
// 4000 ms limit, and the world image it sends.
#include <gtest/gtest.h>

#include <Poco/Net/NetException.h>
#include <Poco/Net/StreamSocket.h>

#include <chrono>
#include <thread>

#include "NetTestSupport.h"
#include "net/NetManager.h"

using lan::Bytes;
using lan::Record;
using tov::NetManager;
using tov::Terrain;

namespace {

// Runs the host's frames until it has served the player or ended.
void runFrames(NetManager& net, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!net.clientServed() && !net.ended() && std::chrono::steady_clock::now() < deadline) {
        net.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

}  // namespace

TEST_F(LanTest, HostServesItsWorldToThePlayerWhoAsked) {
    struct Case {
        const char* name;
        std::vector<Record> entities;
        bool askFromLoopback;  // the request comes from 127.0.0.1 but names the player's address
        std::vector<Bytes> badRequests;
        bool strayConnectionFirst;
    };
    const Case cases[] = {
        {"empty entity list, broadcast request", {}, false, {}, false},
        {"two entities, request from another address", {{1, 2, 3, 2, 0}, {4, 5, 6, 5, 1}}, true, {}, false},
        {"unusable requests, then a connection from an address that did not ask",
         {{7, 8, 9, 1, 5}},
         false,
         {Bytes(512, 'x'), Bytes(100, '1'), lan::discovery("1.2.3.400"), lan::discovery("224.0.0.1"),
          lan::discovery("")},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain world(0, 0);
        world.setBlock(0, 0, 0, 11);
        world.setBlock(255, 63, 255, 12);
        world.setBlock(17, 33, 49, 13);
        for (const Record& r : c.entities) world.addEntity({r.x, r.y, r.z, r.kind, r.face});
        lan::setNow(1000);
        NetManager net(&world, true, &camera);

        // Alone, the host waits: no exchange, and changes are left to the world image.
        net.queueBlockChange(1, 1, 1, 5);
        net.queueEntityAdded({2, 2, 2, 1, 5});
        net.queueEntityRemoved(3, 3, 3);
        for (int i = 0; i < 3; ++i) {
            lan::advance(100);
            EXPECT_FALSE(net.update());
        }
        EXPECT_FALSE(net.clientServed());

        lan::ScriptedJoiner joiner;
        joiner.askFromLoopback = c.askFromLoopback;
        joiner.badRequests = c.badRequests;
        joiner.strayConnectionFirst = c.strayConnectionFirst;
        joiner.start();
        runFrames(net, 20);
        joiner.finish();

        EXPECT_TRUE(net.clientServed());
        EXPECT_FALSE(net.ended());
        EXPECT_FALSE(joiner.repliedEarly) << "an unusable request gets no reply";
        EXPECT_EQ(joiner.reply, lan::discovery(lan::ownAddress()));
        if (c.strayConnectionFirst) {
            EXPECT_TRUE(joiner.strayClosed) << "a connection from elsewhere is closed";
        }
        const Bytes expected = lan::worldImage(world.cells(), static_cast<int32_t>(c.entities.size()), c.entities);
        EXPECT_EQ(joiner.world.size(), 4194308u + 20 * c.entities.size());
        EXPECT_TRUE(joiner.world == expected) << "cells, count, records, nothing more";

        // The serving frame ran the first exchange: a position message and no change, for
        // nothing was queued while the host was alone.
        lan::advance(66);
        net.update();
        const auto sent = lan::receiveAll(joiner.data, 500);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0][0], 3);
        EXPECT_EQ(sent[1][0], 3);

        // A second player finds nobody: the host no longer listens for requests.
        Poco::Net::DatagramSocket asker(Poco::Net::SocketAddress("127.0.0.1", 0));
        const Bytes request = lan::discovery(lan::ownAddress());
        asker.sendTo(request.data(), 512, Poco::Net::SocketAddress("127.0.0.1", 14242));
        lan::advance(66);
        net.update();
        EXPECT_TRUE(lan::receiveAll(joiner.replySocket, 300).empty());
    }
}

TEST_F(LanTest, HostWithoutConnectionEndsAfterFourSecondsAndStopsListening) {
    NetManager net(&terrain, true, &camera);
    lan::ScriptedJoiner joiner;
    joiner.connect = false;
    testing::internal::CaptureStdout();
    const auto started = std::chrono::steady_clock::now();
    joiner.start();
    runFrames(net, 20);
    const auto waited = std::chrono::steady_clock::now() - started;
    joiner.finish();
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(joiner.reply, lan::discovery(lan::ownAddress()));
    EXPECT_TRUE(net.ended());
    EXPECT_FALSE(net.clientServed());
    EXPECT_TRUE(net.update());
    EXPECT_GE(waited, std::chrono::milliseconds(3900));
    EXPECT_EQ(printed, "") << "a host that waited in vain prints nothing";

    Poco::Net::StreamSocket late;
    EXPECT_THROW(late.connect(Poco::Net::SocketAddress(lan::ownAddress(), 1100), Poco::Timespan(2, 0)),
                 Poco::Net::ConnectionRefusedException)
        << "the listening socket is closed";
}

// A player that takes the world too slowly cannot hold the host past the transfer's time limit.
TEST_F(LanTest, HostEndsATransferThatOutlastsItsTimeLimit) {
    NetManager net(&terrain, true, &camera);
    lan::ScriptedJoiner joiner;
    joiner.clockStepPerRead = 100;  // 4 KiB per 100 ms of game time: the world would take 100 s
    testing::internal::CaptureStdout();
    joiner.start();
    runFrames(net, 60);
    const std::string printed = testing::internal::GetCapturedStdout();
    joiner.finish();

    EXPECT_TRUE(net.ended());
    EXPECT_TRUE(net.update()) << "the scene goes back to the menu";
    EXPECT_EQ(printed, "Exception: Failed to send blocked!\nTimeout: the world transfer took longer than 20 seconds\n");
    EXPECT_LT(joiner.world.size(), 4194308u) << "the host stopped before the whole image";
}
