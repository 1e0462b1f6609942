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
        world.setBlock({0, 0, 0}, 11);
        world.setBlock({255, 63, 255}, 12);
        world.setBlock({17, 33, 49}, 13);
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

// A player that connects and takes not one byte cannot hold the host: its frames go on, and
// 10 s after the last byte moved the host ends the game with a message.
TEST_F(LanTest, HostGivesUpOnAPlayerWhoTakesNothingWhileItsFramesGoOn) {
    NetManager net(&terrain, true, &camera);
    lan::ScriptedJoiner joiner;
    joiner.readNothing = true;
    testing::internal::CaptureStdout();
    joiner.start();
    long longest = 0;
    int frames = 0;
    std::chrono::steady_clock::time_point held;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!net.ended() && std::chrono::steady_clock::now() < deadline) {
        if (!joiner.holding) held = std::chrono::steady_clock::now();
        const auto t0 = std::chrono::steady_clock::now();
        net.update();
        longest = std::max<long>(longest, static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - t0)
                                              .count()));
        frames += joiner.holding ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    const auto waited = std::chrono::steady_clock::now() - held;
    const std::string printed = testing::internal::GetCapturedStdout();
    joiner.release = true;
    joiner.finish();

    EXPECT_TRUE(net.ended());
    EXPECT_FALSE(net.clientServed());
    EXPECT_TRUE(net.update()) << "the scene goes back to the menu";
    EXPECT_EQ(printed,
              "Exception: Failed to send blocked!\nTimeout: the other player took no byte of the world for 10 seconds\n");
    EXPECT_GE(waited, std::chrono::milliseconds(10000)) << "not before 10 s without progress";
    EXPECT_LT(longest, 500) << "no frame waited on the player";
    EXPECT_GT(frames, 100) << "the host's frames ran while the player held the connection";
}

// While a slow player takes the world, the host plays on: the image is the world as it stood
// when the player asked, and what the host changes meanwhile follows in the exchange.
TEST_F(LanTest, HostPlaysOnWhileASlowPlayerTakesTheWorld) {
    Terrain world(0, 0);
    world.setBlock({4, 4, 4}, 9);
    NetManager net(&world, true, &camera);
    lan::ScriptedJoiner joiner;
    joiner.clockStepPerRead = 1;  // 4 KiB a read: about a thousand reads
    joiner.start();
    Bytes asked;
    bool changed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!net.clientServed() && !net.ended() && std::chrono::steady_clock::now() < deadline) {
        net.update();
        if (!changed && !net.clientServed() && joiner.received > 0) {
            // The player is taking the world: the host changes it as its block actions do.
            asked = lan::worldImage(world.cells(), 0, {});
            world.setBlock({5, 5, 5}, 3);
            net.queueBlockChange(5, 5, 5, 3);
            changed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    joiner.finish();
    ASSERT_TRUE(changed) << "the transfer was still running in a later frame";
    ASSERT_TRUE(net.clientServed());
    EXPECT_TRUE(joiner.world == asked) << "the world as it stood when the player asked";
    lan::advance(66);
    net.update();
    lan::advance(66);
    net.update();
    bool blockSent = false;
    for (const Bytes& m : lan::receiveAll(joiner.data, 500))
        blockSent |= m[0] == 0 && lan::getI32(m, 1) == 5 && lan::getI32(m, 5) == 5 && lan::getI32(m, 9) == 5 && m[13] == 3;
    EXPECT_TRUE(blockSent) << "the change made during the transfer follows it";
}
