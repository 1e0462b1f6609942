// Which discovery texts are addresses, and which received message values the game refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "net/NetMessages.h"
#include "world/EntityRecord.h"

using namespace tov;

// The output string starts as a sentinel in each case, so the test checks both the verdict and
// that a refused datagram leaves the caller's address untouched.
TEST(DiscoveryText, OnlyATerminatedIPv4UnicastAddressIsTaken) {
    struct Case {
        std::string bytes;  // received bytes (the datagram is this long)
        bool taken;
        const char* address;
    };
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
        // Cut to 20 characters so that the 512-byte cases don't flood a failure message.
        SCOPED_TRACE(c.bytes.substr(0, 20));
        std::string address = "unchanged";
        const bool taken = readDiscovery(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                         static_cast<int>(c.bytes.size()), address);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(address, c.taken ? c.address : "unchanged");
    }
}

// The only zero sits at index 512, the first byte past the limit, so it doesn't count as a
// terminator although the datagram contains it.
TEST(DiscoveryText, LongerDatagramsAreReadOnlyTo512Bytes) {
    std::string bytes(512, '1');
    bytes += std::string("\0", 1);
    std::string address;
    EXPECT_FALSE(readDiscovery(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), address));
}

TEST(ReceivedValues, CellsOutsideTheWorldAndUnknownKindsOrFacesAreRefused) {
    struct Case {
        TerrainEntity e;
        bool valid;
    };
    // The accepted rows are the two extreme corners: x and z run 0 to 255, y 0 to 63, kind 0 to 9,
    // face 0 to 5. Nearly every refused row breaks a single limit by one, so a failure points at
    // the check concerned.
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
        // Readers take the payload, so they are handed the address of byte 1, past the type byte.
        EXPECT_EQ(readEntityAddMessage(&m[1], got), c.valid);
        EXPECT_EQ(validEntity(c.e), c.valid);
        BlockChange b;
        const Message bm = packBlockMessage(c.e.x, c.e.y, c.e.z, 3);
        // Block and removal messages carry no kind or face, so their verdict depends on the cell
        // alone: {0, 0, 0, 10, 1} is refused as an entity, but its cell (0, 0, 0) is accepted by
        // the other two readers.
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
    // Each row spoils a different one of the four floats and leaves zeros elsewhere. A reader that
    // stored values as it went would put 0 over position[0] in the second row before meeting -inf,
    // and the check after the loop would see it.
    const float bad[][4] = {{nan, 0, 0, 0}, {0, -inf, 0, 0}, {0, 0, inf, 0}, {0, 0, 0, nan}};
    for (const auto& b : bad) {
        const Message m = packPositionMessage(b[0], b[1], b[2], b[3], true);
        EXPECT_FALSE(readPositionMessage(&m[1], position, yaw));
    }
    EXPECT_EQ(position[0], 1.0f);
    EXPECT_EQ(yaw, 0.5f);
    const Message m = packPositionMessage(-4.0f, 70.0f, 300.0f, -7.0f, false);
    EXPECT_TRUE(readPositionMessage(&m[1], position, yaw));
    EXPECT_EQ(position[2], 300.0f) << "a finite position outside the world is still a position";
    EXPECT_EQ(yaw, -7.0f);
}

namespace {

// 65 bytes written out from the layout: the type, then the payload bytes given, then zeros.
Message bytesOf(std::initializer_list<int> head) {
    // Value initialisation supplies the trailing zeros. The index is not checked, so the list must
    // not be longer than a message.
    Message m{};
    size_t i = 0;
    for (int b : head) m[i++] = static_cast<uint8_t>(b);
    return m;
}

std::string hex(const uint8_t* bytes, size_t n) {
    std::string out;
    // Room for two hex digits, the space and the terminating zero. Comparing text makes a mismatch
    // print as readable bytes.
    char two[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x ", bytes[i]);
        out += two;
    }
    return out;
}

}  // namespace

// Each message against the bytes its layout gives, written out by hand (so a fault that moves
// the writer and the reader together still shows): byte 0 the type, the payload from byte 1,
// integers and floats little-endian, the rest zero.
TEST(MessageBytes, EveryMessageIsTheBytesOfItsLayout) {
    // Four different bytes in x make a wrong byte order visible. The value lies far outside the
    // world, which packing accepts: ranges are checked on reading.
    TerrainEntity door{0x01020304, 62, 255, 9, 5};
    struct Case {
        const char* what;
        Message packed;
        Message expected;
    };
    // Coordinates take four bytes each, at 1, 5 and 9. A block id is the single byte 13, while an
    // entity's kind and face are four bytes each, at 13 and 17. So 300 (0x012C) becomes 2C 01 00
    // 00, and -2 becomes FE FF FF FF.
    const Case cases[] = {
        {"block", packBlockMessage(0x01020304, 62, 300, 0xAB),
         bytesOf({0, 0x04, 0x03, 0x02, 0x01, 62, 0, 0, 0, 0x2C, 0x01, 0, 0, 0xAB})},
        {"block, negative cell", packBlockMessage(-2, 0, 7, 255), bytesOf({0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 7, 0, 0, 0, 0xFF})},
        {"entity add", packEntityAddMessage(door),
         bytesOf({1, 0x04, 0x03, 0x02, 0x01, 62, 0, 0, 0, 0xFF, 0, 0, 0, 9, 0, 0, 0, 5, 0, 0, 0})},
        {"entity remove", packEntityRemoveMessage(255, 63, 0x10000),
         bytesOf({2, 0xFF, 0, 0, 0, 63, 0, 0, 0, 0, 0, 1, 0})},
        // 1.5 = 0x3FC00000, -2 = 0xC0000000, 0.25 = 0x3E800000, 3 = 0x40400000
        {"position of the host", packPositionMessage(1.5f, -2.0f, 0.25f, 3.0f, true),
         bytesOf({3, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0x80, 0x3E, 0, 0, 0x40, 0x40, 1})},
        {"position of the joining player", packPositionMessage(0, 0, 0, 0, false), bytesOf({3})},
        {"quit", packQuitMessage(), bytesOf({4})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(c.packed.data(), kMessageSize), hex(c.expected.data(), kMessageSize)) << c.what;
}

// And each reader takes its values from those offsets of hand-written bytes.
TEST(MessageBytes, ReadersTakeTheValuesAtTheirOffsets) {
    // The 0x99 after the id must be ignored: a reader taking more than one byte there would not
    // return 0x2F.
    const Message block = bytesOf({0, 0x05, 0, 0, 0, 0x3F, 0, 0, 0, 0x00, 0x01, 0, 0, 0x2F, 0x99});
    BlockChange b{};
    ASSERT_FALSE(readBlockMessage(&block[1], b));  // z = 256 lies outside the world
    // A refused block message still fills in the change, unlike a refused position, so the return
    // value must be tested before the result is used.
    EXPECT_EQ(b.z, 256);
    const Message inside = bytesOf({0, 0x05, 0, 0, 0, 0x3F, 0, 0, 0, 0xFF, 0, 0, 0, 0x2F, 0x99});
    ASSERT_TRUE(readBlockMessage(&inside[1], b));
    EXPECT_EQ(b.x, 5);
    EXPECT_EQ(b.y, 63);
    EXPECT_EQ(b.z, 255);
    EXPECT_EQ(b.id, 0x2F);

    // 200 is above 127, so a reader that treated the byte as signed would return -56.
    const Message add = bytesOf({1, 200, 0, 0, 0, 10, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0});
    TerrainEntity e{};
    ASSERT_TRUE(readEntityAddMessage(&add[1], e));
    EXPECT_EQ(e.x, 200);
    EXPECT_EQ(e.y, 10);
    EXPECT_EQ(e.z, 3);
    EXPECT_EQ(e.kind, 7);
    EXPECT_EQ(e.face, 2);

    const Message remove = bytesOf({2, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
    int32_t x = 0, y = 0, z = 0;
    ASSERT_TRUE(readEntityRemoveMessage(&remove[1], x, y, z));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(z, 3);

    // The last byte is the host flag, which this reader does not hand back. The four floats are
    // exact in binary, so they can be compared with plain equality.
    const Message position = bytesOf({3, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0x80, 0x3E, 0, 0, 0x40, 0x40, 1});
    float p[3] = {0, 0, 0};
    float yaw = 0;
    ASSERT_TRUE(readPositionMessage(&position[1], p, yaw));
    EXPECT_EQ(p[0], 1.5f);
    EXPECT_EQ(p[1], -2.0f);
    EXPECT_EQ(p[2], 0.25f);
    EXPECT_EQ(yaw, 3.0f);
}

TEST(MessageBytes, DiscoveryIsTheAddressTextAndZerosTo512Bytes) {
    const DiscoveryDatagram d = packDiscovery("10.0.0.7");
    const std::string text = "10.0.0.7";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data()), text.size()), text);
    // ASSERT stops at the first byte that isn't zero, where EXPECT could report hundreds of them.
    for (size_t i = text.size(); i < d.size(); ++i) ASSERT_EQ(d[i], 0) << i;
}
