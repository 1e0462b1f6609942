#pragma once
// The rail network (entity kind 5) and the one cart. Rail cells are the blocks rails lie on;
// adjacent rails at the same height join into straight pieces and corners. The cart follows
// straight rails, takes corners on its own and stops at the end of the line.
#include <memory>
#include <set>

#include "render/math/Vec3.h"
#include "world/BlockPos.h"

namespace tov {

class Mesh;
class Terrain;

// Tile (row, column) of the atlas.
struct RailTile {
    int row = 0;
    int column = 0;
};

class RailManager {
public:
    // Shapes: 0 straight along x, 1 straight along z, corners 2 (-x,+z), 3 (-x,-z),
    // 4 (+x,+z), 5 (+x,-z).
    enum Shape { AlongX = 0, AlongZ = 1, CornerWS = 2, CornerWN = 3, CornerES = 4, CornerEN = 5 };

    // Rail cells from the terrain's rail entities; cart not placed; dirX = dirZ = 1.
    explicit RailManager(Terrain* terrain);
    virtual ~RailManager();

    RailManager(const RailManager&) = delete;
    RailManager& operator=(const RailManager&) = delete;

    bool hasRail(int x, int y, int z) const;
    void addRail(int x, int y, int z);
    // False when there is no rail there. Removing the rail under the cart, or the last rail,
    // removes the cart.
    bool removeRail(int x, int y, int z);
    int railShape(int x, int y, int z) const;
    // Tile of the rail's top face.
    RailTile railTile(int x, int y, int z) const;

    // (x, y, z) is the cell above the clicked rail. Turns the model onto rails along z.
    void placeCart(int x, int y, int z);
    // The cart is placed and within 1.0 of the point.
    bool cartNear(const Vec3& point) const;
    // Moves the cart by dt ms at cartSpeed, applies friction, returns cartPosition.
    Vec3 advanceCart(float dt);
    void drawCart();

    // The cart's 42 vertices (378 floats: position, texcoord, colour).
    static void buildCartVertices(float out[378]);

    // --- cart state (movement reads cartPosition and cartPlaced and changes cartSpeed) ---
    Vec3 cartPosition;  // x, z of the cart cell's corner; y = the cart cell's floor + 0.2
    float cartYaw = 0.0f;  // degrees about (0, 1, 0)
    bool cartPlaced = false;
    float dirX = 1.0f;  // travel signs for positive speed
    float dirZ = 1.0f;
    float cartSpeed = 0.0f;
    int axis = 0;  // 0 travelling along x, 1 along z (set by the last straight piece)
    Vec3 lastPosition;
    bool turning = false;
    Vec3 turnTarget;
    float turnDirX = 0.0f;
    float turnDirZ = 0.0f;
    BlockPos turnCell;  // the corner being passed while turning
    std::unique_ptr<Mesh> cartModel;  // built once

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

    void step(float sign, float distance);
    bool isCrossing(int x, int y, int z) const;
    // Ends a turn: the cart stands beside the corner and runs along the other axis.
    void finishTurn();

    std::set<BlockPos, CellOrder> cells_;
};

}  // namespace tov
