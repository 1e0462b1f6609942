#pragma once
#include "world/BlockPos.h"

namespace tov {

// What the terrain's observers hear of each change: the cell, and whether it was one of the
// cell's entity records (added, or about to be removed: the record is still in the list while
// observers hear of it) rather than the cell's block. A light added or removed is heard twice,
// as an entity change and then as a block change, since it also changes the brightness around it.
struct TerrainChange {
    BlockPos cell;
    bool entity = false;
    // For an entity change: the record's kind, and whether it is being removed (else added).
    int kind = -1;
    bool removed = false;
};

}  // namespace tov
