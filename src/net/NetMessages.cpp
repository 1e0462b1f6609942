#include "net/NetMessages.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ByteOrder.h"
#include "world/EntityRecord.h"
#include "world/Terrain.h"

namespace tov {

namespace {

Message emptyMessage(MessageType type) {
    Message m{};
    m[0] = type;
    return m;
}

}  // namespace

DiscoveryDatagram packDiscovery(const char* address) {
    DiscoveryDatagram d{};
    const size_t n = std::min(std::strlen(address), static_cast<size_t>(kDiscoverySize - 1));
    std::memcpy(d.data(), address, n);
    return d;
}

bool readDiscovery(const uint8_t* data, int length, std::string& address) {
    if (length <= 0) return false;
    const int limit = std::min(length, kDiscoverySize);
    const void* end = std::memchr(data, 0, static_cast<size_t>(limit));
    if (!end) return false;
    const std::string text(reinterpret_cast<const char*>(data), static_cast<const uint8_t*>(end) - data);
    in_addr parsed;
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
    const uint32_t host = ntohl(parsed.s_addr);
    if (host == 0 || host == 0xFFFFFFFFu || (host >> 28) == 0xE) return false;
    address = text;
    return true;
}

// Game message (65 bytes): byte 0 the type, bytes 1..64 the payload, little-endian, unused
// bytes zero. Block message, type 0:
//   payload 0: x (int32)   4: y (int32)   8: z (int32)   12: block id (1 byte)
Message packBlockMessage(int32_t x, int32_t y, int32_t z, uint8_t id) {
    Message m = emptyMessage(blockMessage);
    putInt32(&m[1], x);
    putInt32(&m[5], y);
    putInt32(&m[9], z);
    m[13] = id;
    return m;
}

// Entity-add message, type 1:
//   payload 0: the record, five int32 x, y, z, kind, face (20 bytes)
Message packEntityAddMessage(const TerrainEntity& entity) {
    Message m = emptyMessage(entityAddMessage);
    putEntity(&m[1], entity);
    return m;
}

// Entity-remove message, type 2 (every record in that cell goes):
//   payload 0: x (int32)   4: y (int32)   8: z (int32)
Message packEntityRemoveMessage(int32_t x, int32_t y, int32_t z) {
    Message m = emptyMessage(entityRemoveMessage);
    putInt32(&m[1], x);
    putInt32(&m[5], y);
    putInt32(&m[9], z);
    return m;
}

// Position message, type 3, the sender's eye:
//   payload 0: x (float)   4: y (float)   8: z (float)   12: yaw (float, radians)
//           16: 1 when the sender hosts the game, else 0 (1 byte)
Message packPositionMessage(float x, float y, float z, float yaw, bool host) {
    Message m = emptyMessage(positionMessage);
    putFloat32(&m[1], x);
    putFloat32(&m[5], y);
    putFloat32(&m[9], z);
    putFloat32(&m[13], yaw);
    m[17] = host ? 1 : 0;
    return m;
}

// Quit message, type 4: the sender leaves the game; the payload is all zeros.
Message packQuitMessage() { return emptyMessage(quitMessage); }

bool readBlockMessage(const uint8_t* payload, BlockChange& out) {
    out.x = getInt32(payload);
    out.y = getInt32(payload + 4);
    out.z = getInt32(payload + 8);
    out.id = payload[12];
    return Terrain::inside(out.x, out.y, out.z);
}

bool readEntityAddMessage(const uint8_t* payload, TerrainEntity& out) {
    out = getEntity(payload);
    return validEntity(out);
}

bool readEntityRemoveMessage(const uint8_t* payload, int32_t& x, int32_t& y, int32_t& z) {
    x = getInt32(payload);
    y = getInt32(payload + 4);
    z = getInt32(payload + 8);
    return Terrain::inside(x, y, z);
}

bool readPositionMessage(const uint8_t* payload, float position[3], float& yaw) {
    const float x = getFloat32(payload), y = getFloat32(payload + 4), z = getFloat32(payload + 8);
    const float w = getFloat32(payload + 12);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(w)) return false;
    position[0] = x;
    position[1] = y;
    position[2] = z;
    yaw = w;
    return true;
}

}  // namespace tov
