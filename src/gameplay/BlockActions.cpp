#include "gameplay/BlockActions.h"

#include <cstdlib>

#include "core/Sound.h"
#include "gameplay/AnimalManager.h"
#include "gameplay/Explosives.h"
#include "gameplay/RailManager.h"
#include "gameplay/WorldEffects.h"
#include "render/math/Camera.h"
#include "world/BlockCatalogue.h"
#include "world/EntityKinds.h"
#include "world/Terrain.h"

namespace tov {

namespace {

// The tile the cloud of an entity cell, a door or a post shows.
constexpr int kEntityCloudItem = 6;

}  // namespace

BlockActions::BlockActions(Terrain* terrain_, Camera* camera_, uint8_t* selectedItem_)
    : terrain(terrain_), camera(camera_), selectedItem(selectedItem_) {}

void BlockActions::addCloud(const BlockPos& cell, int item, int groundRow) {
    if (effects) effects->cellCleared(cell, item, groundRow);
}

void BlockActions::placeFeedback() {
    if (effects) effects->placed();
    playSound(SoundPut);
}

void BlockActions::announceBlock(const BlockPos& cell) {
    if (lan && Terrain::inside(cell.x, cell.y, cell.z)) lan->blockChanged(cell, terrain->getBlock({cell.x, cell.y, cell.z}));
}

void BlockActions::announceEntityRemoved(const BlockPos& cell) {
    if (lan) lan->entityRemoved(cell);
}

void BlockActions::useTarget(const BlockPos* target, int face, bool removeMode) {
    if (!target) return;
    if (removeMode) {
        if (Terrain::inside(target->x, target->y, target->z)) removeBlock(*target, face);
    } else if (isFace(face)) {
        const BlockPos n = neighbour(*target, face);
        if (Terrain::inside(n.x, n.y, n.z)) placeItem(*target, n, face);
    }
}

namespace {

TerrainEntity record(const BlockPos& cell, int kind, int face) {
    TerrainEntity e;
    e.x = cell.x;
    e.y = cell.y;
    e.z = cell.z;
    e.kind = kind;
    e.face = face;
    return e;
}

}  // namespace

bool BlockActions::bodyAllows(int item, const BlockPos& cell, bool& lift) const {
    lift = false;
    const Vec3 eye = camera->position;
    const int ex = cellCoordinate(eye.x), ey = cellCoordinate(eye.y), ez = cellCoordinate(eye.z);
    const int x = cell.x, y = cell.y, z = cell.z;
    const bool bodyItem = item < kItemFirstEntity || stopsBody(itemEntityKind(item)) || item == kItemPost;
    if (!bodyItem || ex != x || ez != z) return true;
    if (y == ey - 1) {
        if (!terrain->isPassable({ex, cellCoordinate(eye.y + 1.0f), ez})) return false;
        lift = true;
    } else if (y == ey) {
        return false;
    }
    return true;
}

void BlockActions::liftEye() {
    const Vec3 eye = camera->position;
    camera->setPosition(Vec3(eye.x, eye.y + 1.0f, eye.z));
}

void BlockActions::toggleDoor(const BlockPos& target, int face) {
    Terrain& t = *terrain;
    // The door's record sits at its lower cell, which is the clicked cell or the one below it.
    const std::vector<TerrainEntity> a = t.findEntities({target.x, target.y, target.z}, kAnyEntity);
    const std::vector<TerrainEntity> b = t.findEntities({target.x, target.y - 1, target.z}, kAnyEntity);
    const TerrainEntity* doorA = nullptr;
    const TerrainEntity* doorB = nullptr;
    for (const TerrainEntity& e : a)
        if (!doorA && isDoorKind(e.kind)) doorA = &e;
    for (const TerrainEntity& e : b)
        if (!doorB && isDoorKind(e.kind)) doorB = &e;
    if (!doorA && !doorB) return;  // a door cell without its door: nothing to toggle
    const int kind = toggledDoorKind(doorB ? doorB->kind : doorA->kind);
    const BlockPos cell = doorA ? target : BlockPos{target.x, target.y - 1, target.z};
    t.removeEntities({cell.x, cell.y, cell.z}, kAnyEntity);
    announceEntityRemoved(cell);
    const TerrainEntity e = record(cell, kind, face);
    if (t.addEntity(e) && lan) lan->entityAdded(e);
}

bool BlockActions::placeEntity(const BlockPos& target, int item, const BlockPos& into, int face, bool lift) {
    const int x = into.x, y = into.y, z = into.z;
    Terrain& t = *terrain;
    const bool newDoor = item == kItemDoor;
    int kind = item - kItemFirstEntity;
    if (newDoor) {
        // Its orientation follows the axis along which the player stands further off.
        const Vec3 eye = camera->position;
        kind = std::abs(cellCoordinate(eye.x) - x) <= std::abs(cellCoordinate(eye.z) - z) ? kKindDoorClosedB : kKindDoorClosed;
    }
    if (!mayPlaceAgainst(kind, face)) return false;

    const bool neighbour = fillsNeighbour(kind, face);
    const BlockPos cell = neighbour ? into : target;
    // Nothing changes before the terrain takes the record (it refuses a second record on the
    // same face and any past the bound of a world): the rail network hears of a rail from the
    // terrain, and the eye rises over the player's feet only for an entity that is there.
    const TerrainEntity e = record(cell, kind, face);
    if (!t.addEntity(e)) return false;
    if (lift) liftEye();
    if (lan) lan->entityAdded(e);

    if (newDoor) {
        t.setBlock({x, y, z}, kBlockDoorCell);
        announceBlock(into);
        t.setBlock({x, y + 1, z}, kBlockDoorCell);
        announceBlock(BlockPos{x, y + 1, z});
    } else if (neighbour) {
        t.setBlock({x, y, z}, kBlockEntityCell);
        announceBlock(into);
    }
    return true;
}

void BlockActions::placeItem(const BlockPos& target, const BlockPos& into, int face) {
    const int x = into.x, y = into.y, z = into.z;
    Terrain& t = *terrain;
    const bool doorCell = Terrain::inside(target.x, target.y, target.z) &&
                          t.getBlock({target.x, target.y, target.z}) == kBlockDoorCell;
    if (!Terrain::inside(x, y, z) || t.getBlock({x, y, z}) != kBlockEmpty) return;
    bool lift = false;
    if (!bodyAllows(*selectedItem, into, lift)) return;
    const int chosen = *selectedItem;
    const bool entityItem = chosen >= kItemFirstEntity && chosen <= kItemDoor;
    if (lift && (doorCell || !entityItem)) liftEye();

    // A click on a door toggles it whatever is held, and the door becomes the held item; the
    // toggle changes no block and gives no feedback.
    if (doorCell) {
        *selectedItem = static_cast<uint8_t>(kItemDoor);
        toggleDoor(target, face);
        return;
    }
    if (entityItem) {
        if (!placeEntity(target, chosen, into, face, lift)) return;
    } else if (chosen == kItemIgniter) {
        if (!lan) {
            addCloud(into, kItemIgniter, t.groundHeight({x, y, z}));
            if (explosives) explosives->ignite(into);
        }
    } else if (chosen == kItemSpawner) {
        if (!lan && animals) animals->spawnAt(x + 0.5f, y + 0.5f, z + 0.5f);
    } else if (chosen == kItemCart) {
        if (rails && rails->hasRail({target.x, target.y, target.z})) {
            rails->placeCart(into);
            placeFeedback();
        }
        return;
    } else {
        t.setBlock({x, y, z}, static_cast<uint8_t>(chosen + 1));
        announceBlock(into);
    }
    placeFeedback();
}

void BlockActions::removeBlock(const BlockPos& target, int face) {
    Terrain& t = *terrain;
    const int tx = target.x, ty = target.y, tz = target.z;
    if (!Terrain::inside(tx, ty, tz) || t.getBlock({tx, ty, tz}) == kBlockEmpty) return;
    if (effects) effects->struck();

    if (ty == 0) {  // the bottom row stays; a rail lying on it can go
        if (rails && rails->removeRail(target)) {
            t.removeEntities({tx, ty, tz}, kAnyEntity);
            playSound(SoundDig);
        }
        return;
    }

    const uint8_t b = t.getBlock({tx, ty, tz});
    int id = b - 1;
    const int ground = t.groundHeight({tx, ty, tz});
    bool wholeCell = false;

    if (b == kBlockDoorCell) {
        const int otherY = (Terrain::inside(tx, ty - 1, tz) && t.getBlock({tx, ty - 1, tz}) == kBlockDoorCell) ? ty - 1
                                                                                                        : ty + 1;
        const BlockPos other{tx, otherY, tz};
        t.removeEntities({tx, otherY, tz}, kAnyEntity);
        addCloud(other, kEntityCloudItem, ground);
        t.setBlock({tx, otherY, tz}, kBlockEmpty);
        announceEntityRemoved(other);
        announceBlock(other);
        wholeCell = true;
        id = kEntityCloudItem;
    } else if (b == kBlockEntityCell || b == kBlockPost) {
        wholeCell = true;
        id = kEntityCloudItem;
    }

    if (wholeCell || lan) {
        t.removeEntities({tx, ty, tz}, kAnyEntity);
        if (rails) rails->removeRail(target);
        addCloud(target, id, ground);
        t.setBlock({tx, ty, tz}, kBlockEmpty);
        announceBlock(target);
        announceEntityRemoved(target);
    } else if (t.removeEntities({tx, ty, tz}, face)) {
        // Single player: a block carrying entities loses the one on the clicked face first.
        if (face == FaceTop && rails) rails->removeRail(target);
        addCloud(target, kEntityCloudItem, ground);
    } else {
        addCloud(target, id, ground);
        t.setBlock({tx, ty, tz}, kBlockEmpty);
    }
    playSound(SoundDig);
}

}  // namespace tov
