#pragma once
// An entity as it is stored in a world's entity file and sent with a world to a joining
// player: 20 bytes, five int32 little-endian at +0 x, +4 y, +8 z, +12 kind, +16 face.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/TerrainEntity.h"

namespace tov {

constexpr size_t kEntityRecordSize = 20;

void putEntity(uint8_t* at, const TerrainEntity& e);
TerrainEntity getEntity(const uint8_t* at);

// The records of a whole entity list, one after another in list order.
std::vector<uint8_t> packEntities(const std::vector<TerrainEntity>& list);

// Whether a record from outside (a file, a peer) can be used by the rest of the game: its cell
// inside the world, a known kind and a real face (renderers and rails index tables by both).
bool validEntity(const TerrainEntity& e);

}  // namespace tov
