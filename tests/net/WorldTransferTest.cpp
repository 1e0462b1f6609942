// The world transfer over one end of a local socket pair (no network and no root needed): the
// bytes the host sends against the layout written out by hand, and what the joining side takes
// of a stream, up to the entity bound and one past it.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StreamSocketImpl.h>

#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "net/WorldTransfer.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "world/TerrainGenerator.h"
#include "world/TerrainEntity.h"

using namespace tov;

namespace {

std::vector<uint8_t> le(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> out;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return out;
}

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

struct Transfer {
    std::vector<std::string> reports;
    WorldTransfer::Report report() {
        return [this](const char* context, const std::string& message) {
            reports.push_back(std::string(context) + " " + message);
        };
    }
};

// Everything the host writes for `terrain`, as the other end of the pair receives it.
std::vector<uint8_t> sentBytes(const Terrain& terrain, Transfer& t) {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    std::vector<uint8_t> got;
    std::thread peer([&got, end = ends[1]] {
        std::vector<uint8_t> piece(1 << 16);
        for (;;) {
            const ssize_t n = recv(end, piece.data(), piece.size(), 0);
            if (n <= 0) break;
            got.insert(got.end(), piece.begin(), piece.begin() + n);
        }
    });
    {
        Poco::Net::StreamSocket socket(new Poco::Net::StreamSocketImpl(ends[0]));  // owns the end
        WorldTransfer transfer(socket, t.report());
        transfer.send(packWorldImage(terrain));
    }
    peer.join();
    close(ends[1]);
    return got;
}

// The joining side receiving `stream`, which the host then closes.
void receive(const std::vector<uint8_t>& stream, Terrain& terrain, Transfer& t) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    std::thread host([&stream, end = ends[1]] {
        size_t sent = 0;
        while (sent < stream.size()) {
            const ssize_t n = send(end, stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        shutdown(end, SHUT_WR);
    });
    {
        Poco::Net::StreamSocket socket(new Poco::Net::StreamSocketImpl(ends[0]));
        WorldTransfer transfer(socket, t.report());
        transfer.receive(terrain);
    }
    host.join();
    close(ends[1]);
}

// A different record for each i: cells walk through the world, faces 0..5.
TerrainEntity nth(int i) { return TerrainEntity{i % 256, (i / 256) % 64, i / (256 * 64 * 6) % 256, kKindCube, (i / (256 * 64)) % 6}; }

}  // namespace

TEST(WorldTransferBytes, TheHostSendsTheCellsThenTheCountThenTheRecords) {
    Terrain world(kSourceFlat, 0);
    world.setBlock({1, 0, 0}, 7);    // byte 16384
    world.setBlock({0, 1, 0}, 9);    // byte 256
    world.setBlock({0, 0, 1}, 11);   // byte 1
    world.setBlock({255, 63, 255}, 200);
    Transfer t;
    std::vector<uint8_t> expected = world.cells();
    append(expected, {0, 0, 0, 0});
    EXPECT_EQ(sentBytes(world, t), expected) << "an empty list: 4,194,308 bytes";

    world.addEntity(TerrainEntity{1, 2, 3, kKindRail, 5});
    world.addEntity(TerrainEntity{255, 63, 254, kKindDoorOpenB, 0});
    expected.resize(Terrain::kCellCount);
    append(expected, {2, 0, 0, 0,                                                                          //
                      1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0,                          //
                      0xFF, 0, 0, 0, 0x3F, 0, 0, 0, 0xFE, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0});
    const std::vector<uint8_t> sent = sentBytes(world, t);
    ASSERT_EQ(sent.size(), expected.size());
    EXPECT_EQ(sent[1], 11);
    EXPECT_EQ(sent[256], 9);
    EXPECT_EQ(sent[16384], 7);
    EXPECT_TRUE(std::equal(sent.begin() + Terrain::kCellCount, sent.end(), expected.begin() + Terrain::kCellCount));
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(t.reports.empty());
}

// The count and the records written out by hand, and the cells, land where the layout says;
// the entity bound is kept at exactly kMaxEntities records; a count past it is refused at once,
// and a count past the records sent is a world cut short; both are said.
TEST(WorldTransferBytes, TheJoiningSideTakesTheLayoutUpToTheEntityBound) {
    std::vector<uint8_t> image(Terrain::kCellCount, 0);
    image[16384 * 3 + 256 * 2 + 1] = 44;  // cell (3, 2, 1)
    struct Case {
        const char* what;
        int32_t count;
        int records;  // records that follow the count
        size_t kept;
        const char* said;  // part of the one report, nullptr: none
    };
    const Case cases[] = {
        {"no records", 0, 1, 0, nullptr},
        {"one record", 1, 1, 1, nullptr},
        {"a count past the records", 5, 2, 2, "closed the connection after 4194348 of 4194408 bytes"},
        {"exactly the bound", kMaxEntities, kMaxEntities, static_cast<size_t>(kMaxEntities), nullptr},
        {"one past the bound", kMaxEntities + 1, kMaxEntities + 1, 0, "a world holds at most 65536"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> stream = image;
        append(stream, le({c.count}));
        append(stream, {7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0});  // (7, 8, 9) light, face 3
        for (int i = 1; i < c.records; ++i) {
            const TerrainEntity e = nth(i + 100000);
            append(stream, le({e.x, e.y, e.z, e.kind, e.face}));
        }
        Terrain joined(kSourceEmpty, 0);
        Transfer t;
        receive(stream, joined, t);
        EXPECT_EQ(joined.getBlock({3, 2, 1}), 44);
        EXPECT_EQ(joined.cells(), image);
        ASSERT_EQ(joined.entities().size(), c.kept);
        if (c.kept > 0) {
            const TerrainEntity& first = joined.entities()[0];
            EXPECT_EQ(first.x, 7);
            EXPECT_EQ(first.y, 8);
            EXPECT_EQ(first.z, 9);
            EXPECT_EQ(first.kind, kKindLight);
            EXPECT_EQ(first.face, 3);
        }
        EXPECT_EQ(t.reports.size(), c.said ? 1u : 0u);
        if (c.said && !t.reports.empty()) {
            EXPECT_NE(t.reports[0].find(c.said), std::string::npos) << t.reports[0];
        }
    }
}
