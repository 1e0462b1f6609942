// The joining side: discovery by broadcast, the 2000 ms wait, the world transfer and its checks.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "NetTestSupport.h"
#include "net/NetManager.h"

using lan::Bytes;
using lan::Record;
using tov::NetManager;
using tov::Terrain;

namespace {

Bytes emptyCells() { return Bytes(Terrain::kCellCount, 0); }

}  // namespace

TEST_F(LanTest, JoiningPlayerAsksByBroadcastAndTakesTheWorldTheHostSends) {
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
    host.finish();

    EXPECT_EQ(host.request, lan::discovery(lan::ownAddress())) << "512 bytes: own address, terminator, zeros";
    EXPECT_TRUE(host.connected);
    EXPECT_FALSE(net.ended());
    EXPECT_FALSE(net.hostNotFound());
    EXPECT_TRUE(terrain.blocks == cells) << "the cells arrive byte for byte in index order";
    ASSERT_EQ(terrain.entities.size(), 2u);
    EXPECT_TRUE(sameEntity(terrain.entities[0], records[0]));
    EXPECT_TRUE(sameEntity(terrain.entities[1], records[2]));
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
    const Case cases[] = {
        {"negative count", -5, {good}, 0, 0},
        {"count larger than the records sent", 1000000, {good, {3, 4, 6, 2, 1}}, 0, 2},
        {"count beyond the int range of records", 0x7fffffff, {}, 0, 0},
        {"record cut in the middle", 2, {good, {9, 9, 9, 2, 1}}, Terrain::kCellCount + 4 + 30, 1},
        {"cells cut short", 1, {good}, 1000, 0},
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
        ASSERT_EQ(fresh.entities.size(), c.expectedEntities);
        if (c.expectedEntities) {
            EXPECT_TRUE(sameEntity(fresh.entities[0], good));
        }
        const size_t delivered = c.cut && c.cut < cells.size() ? c.cut : cells.size();
        EXPECT_TRUE(std::equal(cells.begin(), cells.begin() + delivered, fresh.blocks.begin()));
        EXPECT_TRUE(std::all_of(fresh.blocks.begin() + delivered, fresh.blocks.end(), [](uint8_t b) { return b == 0; }));
    }
}
