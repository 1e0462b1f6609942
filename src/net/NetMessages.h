#pragma once
// The LAN wire formats: the 512-byte discovery datagrams and the 65-byte game messages, with
// the checks every received value passes before the game uses it.
#include <array>
#include <cstdint>
#include <string>

#include "world/TerrainEntity.h"

namespace tov {

constexpr int kDiscoveryPort = 14242;      // host listens for requests (UDP, all addresses)
constexpr int kDiscoveryReplyPort = 14243;  // joining player receives the reply (UDP)
constexpr int kHostPort = 1100;             // host: game messages (UDP) and the world (TCP)
constexpr int kJoinPort = 1101;             // joining player: game messages (UDP)

constexpr int kDiscoverySize = 512;
constexpr int kMessageSize = 65;
constexpr int kPayloadSize = 64;

enum MessageType : uint8_t {
    blockMessage = 0,
    entityAddMessage = 1,
    entityRemoveMessage = 2,
    positionMessage = 3,
    quitMessage = 4,
};

using DiscoveryDatagram = std::array<uint8_t, kDiscoverySize>;
using Message = std::array<uint8_t, kMessageSize>;

// Discovery request and reply (512 bytes, both directions):
//   0..      the sender's own IPv4 address, dotted-decimal text
//   len      0 (terminator)
//   len+1..  zeros up to byte 511
DiscoveryDatagram packDiscovery(const char* address);

// The address text of a received discovery datagram of `length` bytes: true only when a zero
// terminator comes within the received bytes and the text is a dotted-decimal IPv4 unicast
// address (not 0.0.0.0, not the broadcast address, not multicast).
bool readDiscovery(const uint8_t* data, int length, std::string& address);

// Payload packers, one per message type; each returns the whole 65-byte message.
Message packBlockMessage(int32_t x, int32_t y, int32_t z, uint8_t id);
Message packEntityAddMessage(const TerrainEntity& entity);
Message packEntityRemoveMessage(int32_t x, int32_t y, int32_t z);
Message packPositionMessage(float x, float y, float z, float yaw, bool host);
Message packQuitMessage();

// Readers of a received payload (the 64 bytes after the type). Each returns false, and the
// message is dropped, when a value is unusable: a cell outside the world, an entity kind
// outside 0..9 or a face outside 0..5, a position or yaw that is not finite.
struct BlockChange {
    int32_t x, y, z;
    uint8_t id;
};
bool readBlockMessage(const uint8_t* payload, BlockChange& out);
bool readEntityAddMessage(const uint8_t* payload, TerrainEntity& out);
bool readEntityRemoveMessage(const uint8_t* payload, int32_t& x, int32_t& y, int32_t& z);
bool readPositionMessage(const uint8_t* payload, float position[3], float& yaw);

}  // namespace tov
