#pragma once
// What the rules want shown when they change the world: the pieces of a cleared cell flying
// apart, and the held item's dip on a placement or swing on a removal. Block actions and
// explosives tell it; whoever draws the world shows it (the running world hands them its
// drawing's implementation; a test may hand none). Sounds go out through core's sound hook.
#include "world/BlockPos.h"

namespace tov {

class WorldEffects {
public:
    virtual ~WorldEffects() = default;
    // The cell was cleared: a cloud of pieces in the tile of palette item `item`, falling until
    // they pass row groundRow.
    virtual void cellCleared(const BlockPos& cell, int item, int groundRow) = 0;
    // The player placed something / struck a block.
    virtual void placed() = 0;
    virtual void struck() = 0;
};

}  // namespace tov
