// Which discovery texts are addresses, and which received message values the game refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "net/NetMessages.h"
#include "world/EntityRecord.h"

using namespace tov;

// Each row is handed to readDiscovery() with its exact length. A text is taken only if it is a
// dotted IPv4 address ended by a zero within the datagram; hex parts, leading zeros, spaces,
// names, IPv6, and the any, broadcast and multicast addresses are refused.
TEST(DiscoveryText, OnlyATerminatedIPv4UnicastAddressIsTaken) {
    struct Case {
        std::string bytes;  // received bytes (the datagram is this long)
        bool taken;
        const char* address;
    };
    // The explicit lengths keep the zeros inside the literals, where a plain conversion would stop
    // at the first one. The first row is 10 + 502 = 512 bytes, a full request; the second shows
    // that bytes after the terminator are ignored.
    const Case cases[] = {
        {std::string("10.77.0.1\0", 10) + std::string(502, '\0'), true, "10.77.0.1"},
        {std::string("192.168.1.20\0garbage after", 26), true, "192.168.1.20"},
        {std::string(512, '1'), false, ""},                    // no terminator in 512 bytes
        {std::string("10.0.0.1"), false, ""},                  // datagram ends before a terminator
        {std::string("\0", 1), false, ""},                     // empty text
        {std::string("10.0.0.256\0", 11), false, ""},
        {std::string("10.0.0\0", 7), false, ""},
        {std::string("0x0a.0.0.1\0", 11), false, ""},
        {std::string("010.0.0.1\0", 10), false, ""},
        {std::string(" 10.0.0.1\0", 10), false, ""},
        {std::string("fe80::1\0", 8), false, ""},
        {std::string("0.0.0.0\0", 8), false, ""},
        {std::string("255.255.255.255\0", 16), false, ""},
        {std::string("239.1.2.3\0", 10), false, ""},
        {std::string("lanhost\0", 8), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 20));
        // A marker that shows a refused text leaves the output string untouched.
        std::string address = "unchanged";
        const bool taken = readDiscovery(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                         static_cast<int>(c.bytes.size()), address);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(address, c.taken ? c.address : "unchanged");
    }
}

TEST(DiscoveryText, LongerDatagramsAreReadOnlyTo512Bytes) {
    // The only zero sits at index 512, one past the part that is read, so the text counts as
    // unterminated although the datagram does contain a terminator.
    std::string bytes(512, '1');
    bytes += std::string("\0", 1);
    std::string address;
    EXPECT_FALSE(readDiscovery(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), address));
}

// Sends each entity through pack and read, then reuses its cell for the block and removal
// messages, so the three readers are held to the same world limits.
TEST(ReceivedValues, CellsOutsideTheWorldAndUnknownKindsOrFacesAreRefused) {
    struct Case {
        TerrainEntity e;
        bool valid;
    };
    // The first two rows are the lowest and highest accepted values: x and z run to 255, y to 63,
    // kind to 9 and face to 5. The others break a limit, mostly by one step on a single value.
    const Case cases[] = {
        {{0, 0, 0, 0, 0}, true},   {{255, 63, 255, 9, 5}, true}, {{-1, 0, 0, 1, 1}, false},
        {{256, 0, 0, 1, 1}, false}, {{0, 64, 0, 1, 1}, false},   {{0, 0, 256, 1, 1}, false},
        {{0, 0, 0, 10, 1}, false}, {{0, 0, 0, -1, 1}, false},   {{0, 0, 0, 1, 6}, false},
        {{0, 0, 0, 1, -1}, false}, {{0, 0, 0, 23, 23}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.e.x << "," << c.e.y << "," << c.e.z << " kind " << c.e.kind
                                        << " face " << c.e.face);
        const Message m = packEntityAddMessage(c.e);
        TerrainEntity got;
        // Byte 0 of a message is its type, so the readers are given the payload from byte 1. The
        // reader and validEntity() must agree on every row.
        EXPECT_EQ(readEntityAddMessage(&m[1], got), c.valid);
        EXPECT_EQ(validEntity(c.e), c.valid);
        BlockChange b;
        const Message bm = packBlockMessage(c.e.x, c.e.y, c.e.z, 3);
        // Block and removal messages carry no kind or face, so only the cell decides. The row {0,
        // 0, 0, 10, 1} is refused as an entity, yet its cell is inside and both other messages are
        // accepted.
        const bool cellInside = c.e.x >= 0 && c.e.x < 256 && c.e.y >= 0 && c.e.y < 64 && c.e.z >= 0 && c.e.z < 256;
        EXPECT_EQ(readBlockMessage(&bm[1], b), cellInside);
        int32_t x, y, z;
        const Message rm = packEntityRemoveMessage(c.e.x, c.e.y, c.e.z);
        EXPECT_EQ(readEntityRemoveMessage(&rm[1], x, y, z), cellInside);
    }
}

TEST(ReceivedValues, APositionThatIsNotFiniteLeavesTheLastOneStanding) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    float position[3] = {1, 2, 3};
    float yaw = 0.5f;
    // One bad value per row, in x, y, z and yaw in turn, so a check that skipped a component would
    // let its row through.
    const float bad[][4] = {{nan, 0, 0, 0}, {0, -inf, 0, 0}, {0, 0, inf, 0}, {0, 0, 0, nan}};
    for (const auto& b : bad) {
        const Message m = packPositionMessage(b[0], b[1], b[2], b[3], true);
        EXPECT_FALSE(readPositionMessage(&m[1], position, yaw));
    }
    // Checked after all four refusals: a reader that stored values before finding the bad one
    // would have changed these.
    EXPECT_EQ(position[0], 1.0f);
    EXPECT_EQ(yaw, 0.5f);
    const Message m = packPositionMessage(-4.0f, 70.0f, 300.0f, -7.0f, false);
    EXPECT_TRUE(readPositionMessage(&m[1], position, yaw));
    EXPECT_EQ(position[2], 300.0f) << "a finite position outside the world is still a position";
    // The yaw comes back as sent, not wrapped into one turn, although -7 is more than a full turn.
    EXPECT_EQ(yaw, -7.0f);
}
