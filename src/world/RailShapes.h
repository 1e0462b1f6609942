#pragma once
// The rail network's topology: the cells rails lie on (entity kind 5) and the piece each rail
// shows. Adjacent rails at the same height join into straight pieces and corners; diagonal
// neighbours do not count.
#include <set>

#include "world/BlockPos.h"

namespace tov {

class Terrain;

// Tile (row, column) of the atlas.
struct RailTile {
    int row = 0;
    int column = 0;
};

class RailNetwork {
public:
    // Shapes: 0 straight along x, 1 straight along z, corners 2 (-x,+z), 3 (-x,-z),
    // 4 (+x,+z), 5 (+x,-z).
    enum Shape { AlongX = 0, AlongZ = 1, CornerWS = 2, CornerWN = 3, CornerES = 4, CornerEN = 5 };

    // Rail cells from the terrain's rail entities (none when terrain is null).
    explicit RailNetwork(const Terrain* terrain);
    virtual ~RailNetwork() = default;

    bool hasRail(BlockPos p) const;
    void addRail(BlockPos p);
    int railShape(BlockPos p) const;
    // Tile of the rail's top face.
    RailTile railTile(BlockPos p) const;

protected:
    // False when there was no rail there.
    bool eraseRail(BlockPos p);
    bool noRails() const { return cells_.empty(); }

private:
    struct CellOrder {
        // Cell-index order (x, then height, then z) without folding cells outside the world
        // onto cells inside it.
        bool operator()(const BlockPos& a, const BlockPos& b) const {
            if (a.x != b.x) return a.x < b.x;
            if (a.y != b.y) return a.y < b.y;
            return a.z < b.z;
        }
    };

    std::set<BlockPos, CellOrder> cells_;
};

}  // namespace tov
