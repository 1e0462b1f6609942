/*
 * Keeps a set of rail cells and works out each piece on request from the four neighbours at the
 * same height. No shape is stored, so adding or erasing a rail changes what its neighbours report.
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

bool RailNetwork::hasRail(BlockPos p) const { return cells_.count(p) != 0; }

void RailNetwork::addRail(BlockPos p) { cells_.insert(p); }

bool RailNetwork::eraseRail(BlockPos p) { return cells_.erase(p) != 0; }

int RailNetwork::railShape(BlockPos p) const {
    const bool w = hasRail({p.x - 1, p.y, p.z});
    const bool e = hasRail({p.x + 1, p.y, p.z});
    const bool n = hasRail({p.x, p.y, p.z - 1});
    const bool s = hasRail({p.x, p.y, p.z + 1});
    // First match wins.
    if (w && e) return AlongX;
    if (n && s) return AlongZ;
    if (w && n) return CornerWN;
    if (e && n) return CornerEN;
    if (s && w) return CornerWS;
    if (s && e) return CornerES;
    // At most one neighbour is left here: it sets the direction, and a rail with none lies along
    // x.
    if (w != e) return AlongX;
    if (n != s) return AlongZ;
    return AlongX;
}

RailTile RailNetwork::railTile(BlockPos p) const { return kShapeTiles[railShape(p)]; }

}  // namespace tov
