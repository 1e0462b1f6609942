#pragma once
#include <cstdint>

namespace tov {

// A small placed object standing in a cell: ladder, light, decoration, rail or door.
// Written to files and datagrams as five little-endian int32 in this order.
struct TerrainEntity {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t kind = 0;  // 0..9, see BlockCatalogue.h
    int32_t face = 0;  // clicked face at placement, 0..5 (0 +z, 1 -z, 2 -x, 3 +x, 4 bottom, 5 top)
};

static_assert(sizeof(TerrainEntity) == 20, "entity records are 20 bytes on disk and on the wire");

// Passed as kind to findEntities or as face to removeEntities: matches every record.
constexpr int32_t kAnyEntity = 23;

// The most entity records one world holds; files, the world transfer and peers are cut there.
inline constexpr int kMaxEntities = 65536;

}  // namespace tov
