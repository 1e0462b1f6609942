#pragma once
// See-through cells closed in on all six sides by opaque cubes. Cubes that meet only along
// edges and corners leave no gap, so such a cell is seen into from nowhere but itself: the
// mesher leaves out the faces turned toward it (unless the eye is in it), and a block change
// beside one must rebuild the faces around it as well.
#include "world/BlockPos.h"

namespace tov {

class Terrain;

// Whether `cell` lies in the world, is see-through and has an opaque cube on every side.
bool isClosedIn(const Terrain& terrain, const BlockPos& cell);

// Whether `cell` is closed in hangs on its neighbour `side` alone: `cell` is
// see-through and its five other neighbours are opaque cubes.
bool closedInBut(const Terrain& terrain, const BlockPos& cell, const BlockPos& side);

}  // namespace tov
