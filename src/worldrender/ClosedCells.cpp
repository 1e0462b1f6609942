/*
 * Tests whether opaque cubes surround a see-through cell, with one neighbour optionally left out.
 */
#include "worldrender/ClosedCells.h"

#include "world/BlockCatalogue.h"
#include "world/Face.h"
#include "world/Terrain.h"

namespace tov {
namespace {

// Outside the world nothing counts as opaque, so isClosedIn is false for a cell on the border.
bool opaqueCell(const Terrain& t, const BlockPos& p) { return Terrain::inside(p.x, p.y, p.z) && isOpaque(t.getBlock(p)); }

}  // namespace

bool closedInBut(const Terrain& terrain, const BlockPos& cell, const BlockPos& side) {
    if (!Terrain::inside(cell.x, cell.y, cell.z) || isOpaque(terrain.getBlock(cell))) return false;
    for (int f = 0; f < kFaceCount; ++f) {
        const BlockPos n = neighbour(cell, f);
        // Skipping side gives the same answer before and after that block changes.
        if (n != side && !opaqueCell(terrain, n)) return false;
    }
    return true;
}

bool isClosedIn(const Terrain& terrain, const BlockPos& cell) {
    return closedInBut(terrain, cell, cell);  // no neighbour is the cell itself
}

}  // namespace tov
