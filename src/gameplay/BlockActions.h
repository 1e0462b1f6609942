#pragma once
// The player's two actions on the aimed-at cell: remove it (left button) or put the selected
// palette item against the aimed-at face (right button), with every placing and removing rule,
// their feedback and sounds, and the announcements a LAN game needs.
#include <cstdint>
#include <vector>

#include "core/Vec3.h"
#include "world/BlockPos.h"
#include "world/TerrainEntity.h"

namespace tov {

class AnimalManager;
class Camera;
class ExplosiveList;
class RailManager;
class Terrain;
class WorldEffects;

// What a LAN game must hear of every change the block actions make (the scene forwards these
// to its NetManager). Present only in a LAN game.
class LanChanges {
public:
    virtual ~LanChanges() = default;
    virtual void blockChanged(const BlockPos& cell, uint8_t id) = 0;
    virtual void entityAdded(const TerrainEntity& entity) = 0;
    virtual void entityRemoved(const BlockPos& cell) = 0;
};

class BlockActions {
public:
    // selectedItem is the scene's palette item (a door toggle changes it to the door item).
    BlockActions(Terrain* terrain, Camera* camera, uint8_t* selectedItem);

    // No target (null): nothing. Place mode puts the item into the neighbour cell across
    // `face`, remove mode removes at the target; cells outside the world are refused.
    void useTarget(const BlockPos* target, int face, bool removeMode);
    // `into` is the neighbour cell of the target across `face`.
    void placeItem(const BlockPos& target, const BlockPos& into, int face);
    void removeBlock(const BlockPos& target, int face);

    // Collaborators; any of them may be null where a test or a world has none.
    Terrain* terrain;
    Camera* camera;
    uint8_t* selectedItem;
    RailManager* rails = nullptr;
    ExplosiveList* explosives = nullptr;
    AnimalManager* animals = nullptr;
    WorldEffects* effects = nullptr;  // clouds of cleared cells, the held item's dip and swing
    LanChanges* lan = nullptr;  // set only in a LAN game

private:
    // False when the item may not go into `cell` because the player stands there: never into
    // the head; into the feet only with room above the head, and then lift is set: the player
    // must be lifted onto it.
    bool bodyAllows(int item, const BlockPos& cell, bool& lift) const;
    // The eye rises by exactly 1.0, so that what was placed at the feet goes under the player.
    void liftEye();
    // Opens or closes the door whose cell was clicked.
    void toggleDoor(const BlockPos& target, int face);
    // Puts an entity item (64..70) against `face`, lifting the eye (when lift is set) once the
    // terrain took the entity; false, with nothing changed, when its face rule or the terrain
    // refuses it.
    bool placeEntity(const BlockPos& target, int item, const BlockPos& into, int face, bool lift);
    void addCloud(const BlockPos& cell, int item, int groundRow);
    void placeFeedback();
    void announceBlock(const BlockPos& cell);
    void announceEntityRemoved(const BlockPos& cell);
};

}  // namespace tov
