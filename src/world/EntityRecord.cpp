/*
 * Converts entities to and from their stored bytes one field at a time, so the struct's memory
 * layout never reaches a file.
 */
#include "world/EntityRecord.h"

#include "core/ByteOrder.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"

namespace tov {

void putEntity(uint8_t* at, const TerrainEntity& e) {
    putInt32(at, e.x);
    putInt32(at + 4, e.y);
    putInt32(at + 8, e.z);
    putInt32(at + 12, e.kind);
    putInt32(at + 16, e.face);
}

// Takes the numbers unchecked: a record from outside has to pass validEntity before use.
TerrainEntity getEntity(const uint8_t* at) {
    TerrainEntity e;
    e.x = getInt32(at);
    e.y = getInt32(at + 4);
    e.z = getInt32(at + 8);
    e.kind = getInt32(at + 12);
    e.face = getInt32(at + 16);
    return e;
}

std::vector<uint8_t> packEntities(const std::vector<TerrainEntity>& list) {
    std::vector<uint8_t> records(list.size() * kEntityRecordSize);
    // Record i starts at byte 20 * i, so the third fills bytes 40 to 59.
    for (size_t i = 0; i < list.size(); ++i) putEntity(&records[i * kEntityRecordSize], list[i]);
    return records;
}

bool validEntity(const TerrainEntity& e) {
    return Terrain::inside(e.x, e.y, e.z) && e.kind >= 0 && e.kind < kKindCount && isFace(e.face);
}

}  // namespace tov
