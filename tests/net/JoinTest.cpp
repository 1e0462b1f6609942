// The joining side: discovery by broadcast, the 2000 ms wait, the world transfer and its checks.
#include <gtest/gtest.h>

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>

#include "NetTestSupport.h"
#include "net/Discovery.h"
#include "net/NetManager.h"

using lan::Bytes;
using lan::Record;
using tov::NetManager;
using tov::Terrain;

namespace {

// Checks the joining side of NetManager, whose constructor does the whole join: it broadcasts a
// request, waits for a usable reply, connects and reads cells, a count and entity records into the
// terrain. Each test with a scripted host sets up its replies and world image, starts it,
// constructs the NetManager and calls finish() before reading what the host saw. The host's
// callbacks advance game time, so limits of 2 and 20 seconds pass without a real wait. Results are
// read from the terrain, the state flags and the captured standard output.
Bytes emptyCells() { return Bytes(Terrain::kCellCount, 0); }

// The source the kernel gives a connection to `address` when the program leaves it open.
std::string kernelChosenSource(const std::string& address) {
    // Port 0 lets the system pick a free port. The client is never bound, so the kernel chooses
    // its source address. Connecting before accepting works in one thread because the listener's
    // backlog completes the connection.
    Poco::Net::ServerSocket listener(Poco::Net::SocketAddress(address, 0), 4);
    Poco::Net::StreamSocket client;
    client.connect(listener.address(), Poco::Timespan(5, 0));
    Poco::Net::SocketAddress from;
    listener.acceptConnection(from);
    return from.host().toString();
}

}  // namespace

TEST_F(LanTest, JoiningPlayerAsksByBroadcastAndTakesTheWorldTheHostSends) {
    ASSERT_NE(kernelChosenSource(lan::ownAddress()), lan::ownAddress())
        << "the namespace has a second address that the kernel prefers as the source";
    lan::ScriptedHost host;
    Bytes cells = emptyCells();
    cells[Terrain::index(0, 0, 0)] = 1;
    cells[Terrain::index(0, 1, 0)] = 2;
    cells[Terrain::index(1, 0, 0)] = 3;
    cells[Terrain::index(10, 40, 20)] = 1;
    cells[Terrain::kCellCount - 1] = 9;
    const std::vector<Record> records = {
        {5, 41, 20, 1, 5}, {5, 41, 20, 2, 5} /* same cell and face: refused */, {6, 10, 6, 2, 0},
        {7, 10, 7, 10, 0} /* no such kind */};
    host.world = lan::worldImage(cells, 4, records);
    // Replies that are no address are passed over; the valid one comes 1999 ms into the wait.
    host.replies = {Bytes(512, 'x'), lan::discovery("300.1.2.3"), lan::discovery(lan::ownAddress())};
    host.beforeReplies = [] { lan::advance(1999); };
    host.start();
    NetManager net(&terrain, false, &camera);
    EXPECT_TRUE(net.joining()) << "the constructor leaves the join to the worker";
    EXPECT_LT(lan::finishJoin(net), 500) << "no frame waits for the host";
    host.finish();

    EXPECT_EQ(host.request, lan::discovery(lan::ownAddress())) << "512 bytes: own address, terminator, zeros";
    EXPECT_TRUE(host.connected);
    EXPECT_EQ(host.connectedFrom, lan::ownAddress()) << "the connection leaves from the address the request named";
    EXPECT_FALSE(net.ended());
    EXPECT_FALSE(net.hostNotFound());
    EXPECT_TRUE(terrain.cells() == cells) << "the cells arrive byte for byte in index order";
    ASSERT_EQ(terrain.entities().size(), 2u);
    EXPECT_TRUE(sameEntity(terrain.entities()[0], records[0]));
    EXPECT_TRUE(sameEntity(terrain.entities()[1], records[2]));
    // The terrain's lookup structures were rebuilt for the received cells.
    EXPECT_TRUE(terrain.isShadedByScan(10, 39, 20));
    EXPECT_EQ(terrain.isShaded(10, 39, 20), terrain.isShadedByScan(10, 39, 20));
    EXPECT_EQ(terrain.isShaded(10, 41, 20), terrain.isShadedByScan(10, 41, 20));
}

TEST_F(LanTest, JoiningPlayerWithoutAnswerGivesUpAfterTwoSecondsOfTicks) {
    struct Case {
        const char* name;
        std::vector<Bytes> replies;
    };
    const Case cases[] = {
        {"nobody answers", {}},
        {"only unusable answers",
         {Bytes(512, '7'), lan::discovery("10.77.0"), lan::discovery("255.255.255.255"), lan::discovery("0.0.0.0"),
          lan::discovery("host.lan")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain fresh(0, 0);
        lan::ScriptedHost host;
        host.replies = c.replies;
        host.world = lan::worldImage(emptyCells(), 0, {});
        // Two seconds of game time pass after the replies arrived.
        host.afterReplies = [] { lan::advance(2000); };
        host.acceptWaitMs = 500;
        host.start();
        const auto started = std::chrono::steady_clock::now();
        NetManager net(&fresh, false, &camera);
        lan::finishJoin(net);
        host.finish();
        EXPECT_TRUE(net.hostNotFound());
        EXPECT_TRUE(net.ended());
        EXPECT_TRUE(net.update());
        EXPECT_FALSE(host.connected) << "no connection without a host";
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
            << "the wait follows the game's ticks, not the wall clock";
    }
}

// The joining player keeps a world only when all of it arrived; records that are not valid
// are passed over one by one.
TEST_F(LanTest, WorldTransferTakesAWholeWorldAndReportsAnyOtherEnd) {
    const Record good{3, 4, 5, 2, 1};
    const int32_t cells = static_cast<int32_t>(Terrain::kCellCount);
    // What a connection closed after `got` of `of` bytes of the world prints.
    const auto closedAfter = [](long got, long of) {
        return "Exception: Receive terrain failed!\nThe host closed the connection after " + std::to_string(got) +
               " of " + std::to_string(of) + " bytes of the world\n";
    };
    struct Case {
        const char* name;
        int32_t count;
        std::vector<Record> records;
        size_t cut;           // bytes of the image the host sends before closing (0: all)
        std::string message;  // printed; empty: the world is whole
    };
    const Case cases[] = {
        {"records outside the world or with bad kind or face",
         7,
         {{256, 4, 5, 2, 1}, {3, -1, 5, 2, 1}, {3, 64, 5, 2, 1}, {3, 4, 5, -1, 1}, {3, 4, 5, 10, 1},
          {3, 4, 5, 2, 6}, good},
         0,
         ""},
        {"negative count", -5, {good}, 0,
         "Exception: Receive terrain failed!\nThe host claims -5 entity records; a world holds at most 65536\n"},
        {"fewer records than the count", 3, {good, {3, 4, 6, 2, 1}}, 0, closedAfter(cells + 44, cells + 64)},
        {"record cut in the middle", 2, {good, {9, 9, 9, 2, 1}}, Terrain::kCellCount + 4 + 30,
         closedAfter(cells + 34, cells + 44)},
        {"no count", 0, {}, Terrain::kCellCount + 2, closedAfter(cells + 2, cells + 4)},
        {"cells cut short", 1, {good}, 1000, closedAfter(1000, cells + 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain fresh(0, 0);
        Bytes image = emptyCells();
        for (size_t k = 0; k < image.size(); k += 4099) image[k] = static_cast<uint8_t>(1 + k % 7);
        lan::ScriptedHost host;
        host.replies = {lan::discovery(lan::ownAddress())};
        host.world = lan::worldImage(image, c.count, c.records);
        if (c.cut) host.world.resize(c.cut);
        host.start();
        const auto started = std::chrono::steady_clock::now();
        testing::internal::CaptureStdout();
        NetManager net(&fresh, false, &camera);
        lan::finishJoin(net);
        const std::string printed = testing::internal::GetCapturedStdout();
        host.finish();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5))
            << "a closed connection ends the transfer at once";
        EXPECT_FALSE(net.hostNotFound());
        EXPECT_EQ(printed, c.message);
        EXPECT_EQ(net.ended(), !c.message.empty()) << "only a whole world goes on to a game";
        if (!c.message.empty()) continue;
        ASSERT_EQ(fresh.entities().size(), 1u);
        EXPECT_TRUE(sameEntity(fresh.entities()[0], good));
        EXPECT_TRUE(fresh.cells() == image);
        // The lookup columns follow the cells that arrived.
        int disagree = 0;
        for (int x = 0; x < 3; ++x)
            for (int z = 0; z < 256; ++z)
                for (int y = 0; y < 64; ++y) disagree += fresh.isShaded(x, y, z) != fresh.isShadedByScan(x, y, z);
        EXPECT_EQ(disagree, 0);
    }
}

// A bad host cannot hold the joining player: a count no world can hold is refused as soon as it
// arrives, and a host that goes silent is given up 10 s after its last byte; each time with a
// message and the game over, while the frames go on.
TEST_F(LanTest, WorldTransferEndsABadHostWithAMessage) {
    struct Case {
        const char* name;
        int32_t count;
        size_t sent;  // bytes of the image sent before the host goes silent (keeping the connection)
        const char* message;
        long atLeastMs, belowMs;
    };
    const Case cases[] = {
        {"claims 2^31-1 records", 0x7fffffff, Terrain::kCellCount + 4,
         "Exception: Receive terrain failed!\nThe host claims 2147483647 entity records; a world holds at most 65536\n",
         0, 5000},
        {"goes silent inside the cells", 0, 1000000,
         "Exception: Failed to receive blocked!\nTimeout: no byte of the world arrived for 10 seconds\n", 9900,
         60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain fresh(0, 0);
        lan::ScriptedHost host;
        host.replies = {lan::discovery(lan::ownAddress())};
        std::atomic<bool> release{false};
        std::chrono::steady_clock::time_point lastByte;
        host.serve = [&](Poco::Net::StreamSocket& connection) {
            Bytes head = lan::worldImage(emptyCells(), c.count, {});
            head.resize(c.sent);
            size_t at = 0;
            while (at < head.size()) at += connection.sendBytes(head.data() + at, static_cast<int>(head.size() - at));
            lastByte = std::chrono::steady_clock::now();
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        host.start();
        testing::internal::CaptureStdout();
        NetManager net(&fresh, false, &camera);
        const long longestFrame = lan::finishJoin(net);
        const auto ended = std::chrono::steady_clock::now();
        const std::string printed = testing::internal::GetCapturedStdout();
        release = true;
        host.finish();

        EXPECT_TRUE(net.ended());
        EXPECT_FALSE(net.hostNotFound());
        EXPECT_EQ(printed, c.message);
        const long waited = std::chrono::duration_cast<std::chrono::milliseconds>(ended - lastByte).count();
        EXPECT_GE(waited, c.atLeastMs);
        EXPECT_LT(waited, c.belowMs);
        EXPECT_LT(longestFrame, 500) << "the frames went on meanwhile";
        EXPECT_TRUE(net.update()) << "the scene goes back to the menu";
    }
}

TEST_F(LanTest, JoiningPlayerWhoseGamePortIsTakenHasNoWorld) {
    // Must stay open while the NetManager is constructed, since the port is taken only as long as
    // this socket lives. No scripted host is needed, because setup fails before an answer could
    // matter.
    Poco::Net::DatagramSocket holder(Poco::Net::SocketAddress(lan::ownAddress(), 1101));  // another program
    testing::internal::CaptureStdout();
    NetManager net(&terrain, false, &camera);
    const std::string printed = testing::internal::GetCapturedStdout();
    // A result of 0 from rfind() with start 0 means that the output begins with this line. What
    // follows is left open and is only shown if the check fails.
    EXPECT_EQ(printed.rfind("Exception: Network setup failed!\n", 0), 0u) << printed;
    EXPECT_TRUE(net.setupFailed()) << "the scene stores no world for this join";
    EXPECT_TRUE(net.ended());
    EXPECT_FALSE(net.hostNotFound());
    EXPECT_TRUE(net.update());
}

// The joining player listens before its request leaves: a host that answers at once is heard,
// every time.
TEST_F(LanTest, DiscoveryHearsAHostThatAnswersAtOnce) {
    Poco::Net::DatagramSocket hostSide(Poco::Net::SocketAddress(Poco::Net::IPAddress(), 14242));
    const Bytes reply = lan::discovery(lan::ownAddress());
    std::atomic<bool> stop{false};
    std::thread host([&] {
        while (!stop) {
            if (!hostSide.poll(Poco::Timespan(0, 20000), Poco::Net::Socket::SELECT_READ)) continue;
            uint8_t request[512];
            Poco::Net::SocketAddress from;
            const int n = hostSide.receiveFrom(request, sizeof request, from);
            if (n != 512) continue;
            const std::string asked(reinterpret_cast<const char*>(request), strnlen(reinterpret_cast<const char*>(request), 512));
            hostSide.sendTo(reply.data(), 512, Poco::Net::SocketAddress(asked, 14243));
        }
    });
    // Nobody drives the clock: a lost reply would show as two seconds of standing ticks, so
    // the wait is on the real clock here.
    lan::removeDrivenClock();
    const std::atomic<bool> cancelled{false};
    int found = 0;
    for (int i = 0; i < 100; ++i) {
        Poco::Net::DatagramSocket joinSide(Poco::Net::SocketAddress(Poco::Net::IPAddress(), 14243));
        std::string hostAddress;
        if (tov::findHost(joinSide, lan::ownAddress(), 2000, cancelled, hostAddress) && hostAddress == lan::ownAddress())
            ++found;
    }
    stop = true;
    host.join();
    EXPECT_EQ(found, 100);
}

// Leaving while the world arrives (Escape, closing the window) ends the join at once.
TEST_F(LanTest, LeavingDuringTheTransferEndsItAtOnce) {
    lan::ScriptedHost host;
    host.replies = {lan::discovery(lan::ownAddress())};
    std::atomic<bool> release{false};
    host.serve = [&](Poco::Net::StreamSocket& connection) {
        const Bytes part(100000, 1);
        connection.sendBytes(part.data(), static_cast<int>(part.size()));
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    host.start();
    Terrain fresh(0, 0);
    auto net = std::make_unique<NetManager>(&fresh, false, &camera);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!net->receivingWorld() && std::chrono::steady_clock::now() < deadline) {
        net->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(net->joining());
    ASSERT_TRUE(net->receivingWorld());
    testing::internal::CaptureStdout();
    const auto leaving = std::chrono::steady_clock::now();
    net.reset();
    const auto took = std::chrono::steady_clock::now() - leaving;
    const std::string printed = testing::internal::GetCapturedStdout();
    release = true;
    host.finish();
    EXPECT_LT(took, std::chrono::milliseconds(2500)) << "the worker stops; the usual pause of a second follows";
    EXPECT_EQ(printed, "") << "a join the player left says nothing";
}
