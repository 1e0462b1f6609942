/*
 * Keeps rails as a set of cells and works out each shape on demand from the four neighbours, so a
 * changed rail needs no update of those beside it.
 */
#include "world/RailShapes.h"

#include "world/Terrain.h"

namespace tov {

namespace {

// Tile (row, column) of each shape's top face.
constexpr RailTile kShapeTiles[6] = {{3, 10}, {2, 10}, {6, 10}, {5, 10}, {7, 10}, {4, 10}};

}  // namespace

RailNetwork::RailNetwork(const Terrain* terrain) {
    if (terrain) {
        for (const TerrainEntity& e : terrain->railEntities()) cells_.insert(BlockPos{e.x, e.y, e.z});
    }
}

bool RailNetwork::hasRail(int x, int y, int z) const { return cells_.count(BlockPos{x, y, z}) != 0; }

void RailNetwork::addRail(int x, int y, int z) { cells_.insert(BlockPos{x, y, z}); }

bool RailNetwork::eraseRail(int x, int y, int z) { return cells_.erase(BlockPos{x, y, z}) != 0; }

int RailNetwork::railShape(int x, int y, int z) const {
    const bool w = hasRail(x - 1, y, z);
    const bool e = hasRail(x + 1, y, z);
    const bool n = hasRail(x, y, z - 1);
    const bool s = hasRail(x, y, z + 1);
    // First match wins.
    if (w && e) return AlongX;
    // Straight runs come before corners: rails at w, n and s give AlongZ, not CornerWN.
    if (n && s) return AlongZ;
    if (w && n) return CornerWN;
    if (e && n) return CornerEN;
    if (s && w) return CornerWS;
    if (s && e) return CornerES;
    // At most one neighbour is left here, since every pair has returned above.
    if (w != e) return AlongX;
    if (n != s) return AlongZ;
    return AlongX;
}

// The table order must follow the Shape values: CornerWN is 3 and gives row 5, column 10.
RailTile RailNetwork::railTile(int x, int y, int z) const { return kShapeTiles[railShape(x, y, z)]; }

}  // namespace tov
