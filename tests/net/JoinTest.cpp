// The joining side: discovery by broadcast, the 2000 ms wait, the world transfer and its checks.
#include <gtest/gtest.h>

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "NetTestSupport.h"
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

// Record number i of an endless stream: all distinct and valid.
Bytes streamedRecord(int32_t i) {
    // Counts through x, then y, then z: number 16385 gives cell (1, 0, 1). Cells repeat only after
    // 256 * 64 * 256 = 4194304 numbers, which is also where the streaming test ends, so no record
    // is refused as a duplicate and the count can reach the bound.
    Bytes r(20, 0);
    lan::putI32(r, 0, i % 256);
    lan::putI32(r, 4, (i / 256) % 64);
    lan::putI32(r, 8, (i / 16384) % 256);
    lan::putI32(r, 12, 2);
    lan::putI32(r, 16, 5);
    return r;
}

}  // namespace

TEST_F(LanTest, JoiningPlayerAsksByBroadcastAndTakesTheWorldTheHostSends) {
    // If the kernel picked the player's own address by itself, the later check of connectedFrom
    // would pass even without the player binding its socket. The test proves something only when
    // the two differ.
    ASSERT_NE(kernelChosenSource(lan::ownAddress()), lan::ownAddress())
        << "the namespace has a second address that the kernel prefers as the source";
    lan::ScriptedHost host;
    Bytes cells = emptyCells();
    // Neighbours in y and x get different ids, so cells stored in a wrong index order would not
    // compare equal. The very last cell shows that the transfer reaches the end.
    cells[Terrain::index(0, 0, 0)] = 1;
    cells[Terrain::index(0, 1, 0)] = 2;
    cells[Terrain::index(1, 0, 0)] = 3;
    cells[Terrain::index(10, 40, 20)] = 1;
    cells[Terrain::kCellCount - 1] = 9;
    // The count of 4 is what is sent, not what is kept: a refused record is skipped and reading
    // goes on, so records 0 and 2 remain.
    const std::vector<Record> records = {
        {5, 41, 20, 1, 5}, {5, 41, 20, 2, 5} /* same cell and face: refused */, {6, 10, 6, 2, 0},
        {7, 10, 7, 10, 0} /* no such kind */};
    host.world = lan::worldImage(cells, 4, records);
    // Replies that are no address are passed over; the valid one comes 1999 ms into the wait.
    host.replies = {Bytes(512, 'x'), lan::discovery("300.1.2.3"), lan::discovery(lan::ownAddress())};
    host.beforeReplies = [] { lan::advance(1999); };
    host.start();
    NetManager net(&terrain, false, &camera);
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
    // isShadedByScan() serves as the reference for the lookup behind isShaded(). The block at y =
    // 40 shades the cell below it, and the two must agree above it as well.
    EXPECT_EQ(terrain.isShaded(10, 39, 20), terrain.isShadedByScan(10, 39, 20));
    EXPECT_EQ(terrain.isShaded(10, 41, 20), terrain.isShadedByScan(10, 41, 20));
}

TEST_F(LanTest, JoiningPlayerWithoutAnswerGivesUpAfterTwoSecondsOfTicks) {
    struct Case {
        const char* name;
        std::vector<Bytes> replies;
    };
    // The second case mixes text that is no address (no terminator, three parts, a host name) with
    // well-formed addresses that cannot be a single host: the broadcast address and 0.0.0.0. None
    // of them may end the wait early.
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
        // The time measured below includes host.finish(), so the host's own wait has to stay well
        // under the two seconds allowed.
        host.acceptWaitMs = 500;
        host.start();
        const auto started = std::chrono::steady_clock::now();
        NetManager net(&fresh, false, &camera);
        host.finish();
        EXPECT_TRUE(net.hostNotFound());
        EXPECT_TRUE(net.ended());
        EXPECT_TRUE(net.update());
        EXPECT_FALSE(host.connected) << "no connection without a host";
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
            << "the wait follows the game's ticks, not the wall clock";
    }
}

TEST_F(LanTest, WorldTransferTakesOnlyWholeValidRecordsThatArrive) {
    const Record good{3, 4, 5, 2, 1};
    struct Case {
        const char* name;
        int32_t count;
        std::vector<Record> records;
        size_t cut;  // bytes of the image the host sends before closing (0: all)
        size_t expectedEntities;
    };
    // A count is not trusted as a size: 1000000 with two records sent yields two entities, and a
    // negative count yields none even though a record follows. The cut in the middle of a record
    // leaves 30 bytes after the count, one whole record of 20 and 10 bytes that are dropped. In
    // the last case six records have one bad field each, and only the good one stays.
    const Case cases[] = {
        {"negative count", -5, {good}, 0, 0},
        {"count larger than the records sent", 1000000, {good, {3, 4, 6, 2, 1}}, 0, 2},
        {"count beyond the int range of records", 0x7fffffff, {}, 0, 0},
        {"record cut in the middle", 2, {good, {9, 9, 9, 2, 1}}, Terrain::kCellCount + 4 + 30, 1},
        {"cells cut short", 1, {good}, 1000, 0},
        {"cells cut inside a slab", 1, {good}, Terrain::index(1, 20, 0), 0},
        {"records outside the world or with bad kind or face",
         7,
         {{256, 4, 5, 2, 1}, {3, -1, 5, 2, 1}, {3, 64, 5, 2, 1}, {3, 4, 5, -1, 1}, {3, 4, 5, 10, 1},
          {3, 4, 5, 2, 6}, good},
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain fresh(0, 0);
        Bytes cells = emptyCells();
        // The ids run from 1 to 7 and are never 0, so a cell that arrived can be told from one
        // left untouched. The first ones are 1 at index 0, 5 at 4099 and 2 at 8198.
        for (size_t i = 0; i < cells.size(); i += 4099) cells[i] = static_cast<uint8_t>(1 + i % 7);
        lan::ScriptedHost host;
        host.replies = {lan::discovery(lan::ownAddress())};
        host.world = lan::worldImage(cells, c.count, c.records);
        if (c.cut) host.world.resize(c.cut);
        host.start();
        const auto started = std::chrono::steady_clock::now();
        NetManager net(&fresh, false, &camera);
        host.finish();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5))
            << "a closed connection ends the transfer at once";
        EXPECT_FALSE(net.hostNotFound());
        EXPECT_FALSE(net.ended()) << "a short transfer leaves the rest as it was; the game goes on";
        ASSERT_EQ(fresh.entities().size(), c.expectedEntities);
        if (c.expectedEntities) {
            EXPECT_TRUE(sameEntity(fresh.entities()[0], good));
        }
        // A cut beyond the cells, as in the record case, still delivers all of them. Only a cut
        // inside them shortens the part that must match, and everything after it must have stayed
        // 0.
        const size_t delivered = c.cut && c.cut < cells.size() ? c.cut : cells.size();
        EXPECT_TRUE(std::equal(cells.begin(), cells.begin() + delivered, fresh.cells().begin()));
        EXPECT_TRUE(std::all_of(fresh.cells().begin() + delivered, fresh.cells().end(), [](uint8_t b) { return b == 0; }));
        // The lookup columns follow every cell that arrived, also in a slab cut short.
        int disagree = 0;
        // The first three x values take in (1, 20, 0), the cell where one case cuts the transfer,
        // without scanning the whole world.
        for (int x = 0; x < 3; ++x)
            for (int z = 0; z < 256; ++z)
                for (int y = 0; y < 64; ++y) disagree += fresh.isShaded(x, y, z) != fresh.isShadedByScan(x, y, z);
        EXPECT_EQ(disagree, 0);
    }
}

// A bad host cannot hold the joining player: records stop at the bound of a world, and the
// whole transfer ends at its time limit, each time with a message and the game over.
TEST_F(LanTest, WorldTransferEndsABadHostWithAMessage) {
    struct Case {
        const char* name;
        int32_t count;
        uint32_t clockStepPerRecord;  // driven ms that pass with each record the host sends
        const char* message;
        size_t expectedEntities;  // 0: fewer than the bound, at least one
    };
    // The first host is stopped by the number of records, after 65536 have been stored; its huge
    // count alone does not end the join beforehand. The second stays far below that bound, and the
    // time limit stops it.
    const Case cases[] = {
        {"claims 2^31-1 records and streams them", 0x7fffffff, 0,
         "Exception: Receive terrain failed!\nThe host claims 2147483647 entity records; a world holds at most 65536\n",
         static_cast<size_t>(tov::kMaxEntities)},
        {"trickles its records one a second", 1000, 1000,
         "Exception: Failed to receive blocked!\nTimeout: the world transfer took longer than 20 seconds\n", 0},
    };
    const int32_t kStreamEnd = 64 * tov::kMaxEntities;  // 80 MB of records
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lan::setNow(1000);
        Terrain fresh(0, 0);
        lan::ScriptedHost host;
        host.replies = {lan::discovery(lan::ownAddress())};
        // Written by the serving callback while the test thread is inside the NetManager
        // constructor, hence atomic. The callback holds references to locals, so host.finish()
        // must run before they go out of scope.
        std::atomic<int32_t> sent{0};
        host.serve = [&](Poco::Net::StreamSocket& connection) {
            Bytes head = lan::worldImage(emptyCells(), c.count, {});
            connection.sendBytes(head.data(), static_cast<int>(head.size()));
            // Goes on until the player hangs up (the send then fails), or far past what any
            // socket buffer holds.
            const int32_t batch = c.clockStepPerRecord ? 1 : 1024;
            for (int32_t i = 0; i < kStreamEnd; i += batch) {
                Bytes records;
                for (int32_t k = i; k < i + batch; ++k) {
                    const Bytes r = streamedRecord(k);
                    records.insert(records.end(), r.begin(), r.end());
                }
                connection.sendBytes(records.data(), static_cast<int>(records.size()));
                // Updated only after the send has returned. When the player hangs up, sendBytes()
                // throws and the value stays below kStreamEnd.
                sent = i + batch;
                if (c.clockStepPerRecord) {
                    lan::advance(c.clockStepPerRecord);
                    // The real pause lets the player read this record before game time moves on;
                    // without it the clock could pass the limit before a single record was stored.
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            }
        };
        host.start();
        testing::internal::CaptureStdout();
        NetManager net(&fresh, false, &camera);
        const std::string printed = testing::internal::GetCapturedStdout();
        host.finish();

        EXPECT_TRUE(net.ended());
        EXPECT_FALSE(net.hostNotFound());
        EXPECT_EQ(printed, c.message);
        EXPECT_LT(sent.load(), kStreamEnd) << "the player hung up while the host still streamed";
        if (c.expectedEntities) {
            EXPECT_EQ(fresh.entities().size(), c.expectedEntities);
        } else {
            // About 20 records fit into the limit at one a second, but the exact number depends on
            // how the two threads interleave, so only a range is checked.
            EXPECT_GE(fresh.entities().size(), 1u);
            EXPECT_LT(fresh.entities().size(), 1000u);
        }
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
