#pragma once
// The rail network (entity kind 5, its shapes in world/RailShapes.h) and the one cart. The cart
// follows straight rails, takes corners on its own and stops at the end of the line. Drawing
// it is worldrender's CartRenderer.
#include "core/Observable.h"
#include "core/Vec3.h"
#include "world/PlayerRecords.h"
#include "world/RailShapes.h"
#include "world/TerrainChange.h"

namespace tov {

class Terrain;

// The rail cells follow the terrain's rail records, whoever adds or removes them (the player,
// the other player of a LAN game, a block removal that takes its rail along): the manager
// observes the terrain from construction to destruction.
class RailManager : public RailNetwork, public Observer<TerrainChange> {
public:
    // Rail cells from the terrain's rail entities; cart not placed; dirX = dirZ = 1.
    explicit RailManager(Terrain* terrain);
    ~RailManager() override;

    // Terrain notification: a rail record added joins the network; the last rail record of a
    // cell removed takes the rail away as removeRail does (and the cart with it, when it
    // stood there).
    void update(const TerrainChange* change) override;

    RailManager(const RailManager&) = delete;
    RailManager& operator=(const RailManager&) = delete;

    // False when there is no rail there. Removing the rail under the cart, or the last rail,
    // removes the cart.
    bool removeRail(const BlockPos& cell);

    // `cell` is the cell above the clicked rail. Turns the model onto rails along z.
    void placeCart(const BlockPos& cell);
    // The cart is placed and within 1.0 of the point.
    bool cartNear(const Vec3& point) const;
    // Moves the cart by dt ms at cartSpeed, applies friction (3 % per 12 ms), returns
    // cartPosition.
    Vec3 advanceCart(float dt);
    // The cart as a world keeps it (placed or not, position, direction), and back: a restored
    // cart stands still, not turning.
    CartRecord cartRecord() const;
    void restoreCart(const CartRecord& record);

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

private:
    Terrain* terrain_;  // observed, not owned
    void step(float sign, float distance);
    bool isCrossing(int x, int y, int z) const;
    // Ends a turn: the cart stands beside the corner and runs along the other axis.
    void finishTurn();

};

}  // namespace tov
