#include "gameplay/RailManager.h"

#include <cmath>

#include "world/BlockCatalogue.h"
#include "world/Terrain.h"

namespace tov {

namespace {


}  // namespace

RailManager::RailManager(Terrain* terrain) : RailNetwork(terrain), terrain_(terrain) {
    if (terrain_) terrain_->attach(this);
}

RailManager::~RailManager() {
    if (terrain_) terrain_->detach(this);
}

void RailManager::update(const TerrainChange* change) {
    if (!change->entity || change->kind != kKindRail) return;
    const BlockPos& c = change->cell;
    if (!change->removed) {
        addRail({c.x, c.y, c.z});
        return;
    }
    // The record being removed is still in the terrain's list: the cell keeps its rail while
    // another rail record lies there too.
    if (terrain_->findEntities({c.x, c.y, c.z}, kKindRail).size() <= 1) removeRail(c);
}

bool RailManager::removeRail(const BlockPos& cell) {
    const int x = cell.x, y = cell.y, z = cell.z;
    if (!eraseRail({x, y, z})) return false;
    const bool cartOnIt = cellCoordinate(cartPosition.x) == x && cellCoordinate(cartPosition.y) == y + 1 &&
                          cellCoordinate(cartPosition.z) == z;
    if (noRails() || cartOnIt) cartPlaced = false;
    return true;
}

void RailManager::placeCart(const BlockPos& cell) {
    const int x = cell.x, y = cell.y, z = cell.z;
    cartPosition = Vec3(static_cast<float>(x), static_cast<float>(y) + 0.2f, static_cast<float>(z));
    cartPlaced = true;
    // The model's long side lies along x: turn it onto rails along z.
    const int railY = cellCoordinate(cartPosition.y - 0.3f);
    cartYaw = railShape({x, railY, z}) == AlongZ ? 90.0f : 0.0f;
}

bool RailManager::cartNear(const Vec3& point) const {
    return cartPlaced && length(point - cartPosition) <= 1.0f;
}

CartRecord RailManager::cartRecord() const {
    CartRecord r;
    r.placed = cartPlaced;
    r.x = cartPosition.x;
    r.y = cartPosition.y;
    r.z = cartPosition.z;
    r.yaw = cartYaw;
    r.dirX = dirX;
    r.dirZ = dirZ;
    r.axis = axis;
    return r;
}

void RailManager::restoreCart(const CartRecord& record) {
    cartPlaced = record.placed;
    cartPosition = Vec3(record.x, record.y, record.z);
    lastPosition = cartPosition;
    cartYaw = record.yaw;
    dirX = record.dirX;
    dirZ = record.dirZ;
    axis = record.axis;
    cartSpeed = 0.0f;
    turning = false;
}

Vec3 RailManager::advanceCart(float dt) {
    const float sign = cartSpeed > 0.0f ? 1.0f : -1.0f;
    float distance = dt * 0.005f * std::fabs(cartSpeed);
    // A step moves the cart a tenth of its distance in cells. The long frames of a slow machine
    // can carry it more than a cell: one such step from the cell before a corner lands beyond the
    // corner's cell, where there is no rail, so it counted as the end of the line and the cart
    // stood still at full speed, frame after frame. Such a frame moves in pieces of under a cell;
    // frames of a normal rate are one step as before.
    constexpr float kLongestStep = 9.0f;  // 0.9 of a cell
    while (distance > kLongestStep) {
        step(sign, kLongestStep);
        distance -= kLongestStep;
    }
    step(sign, distance);
    // Friction takes 3 % every 12 ms of frame time (a frame of the main loop's own rate loses
    // exactly 3 %), so the cart's top speed and how far it coasts do not grow with frame time.
    cartSpeed *= std::pow(0.97f, dt / 12.0f);
    return cartPosition;
}

bool RailManager::isCrossing(int x, int y, int z) const {
    return hasRail({x - 1, y, z}) && hasRail({x + 1, y, z}) && hasRail({x, y, z - 1}) && hasRail({x, y, z + 1});
}

void RailManager::finishTurn() {
    cartPosition = turnTarget;
    turning = false;
    dirX = turnDirX;
    dirZ = turnDirZ;
    axis = 1 - axis;  // a corner joins an x line to a z line
    cartYaw += 90.0f;
}

void RailManager::step(float sign, float distance) {
    Vec3& p = cartPosition;
    const BlockPos c{cellCoordinate(p.x), cellCoordinate(p.y - 0.3f), cellCoordinate(p.z)};
    if (!hasRail({c.x, c.y, c.z})) {
        if (turning) {
            finishTurn();  // the corner cell has been left: continue beside it
        } else {
            p = lastPosition;  // the end of the line: stay on the last rail
        }
        return;
    }
    // A turn belongs to its corner cell: a cart that was driven back out of the corner the way
    // it came is on ordinary rails again, with the end-of-line stop and the corners behind it.
    if (turning && !(c == turnCell)) turning = false;
    const int s = railShape({c.x, c.y, c.z});
    lastPosition = p;
    const float move = sign * 0.1f * distance;
    if (s == AlongX || s == AlongZ) {
        // At a four-way crossing the cart keeps the line it runs on. Where it does change lines
        // (coming off the stem of a T), it moves onto the centre line of the new one.
        const int along = s == AlongX ? 0 : 1;
        if (along != axis && !isCrossing(c.x, c.y, c.z)) {
            if (along == 0) {
                p.z = std::trunc(p.z);
            } else {
                p.x = std::trunc(p.x);
            }
            axis = along;
        }
        if (axis == 0) {
            p.x += dirX * move;
        } else {
            p.z += dirZ * move;
        }
        // With no rail ahead this is the end of the line: the cart stops on the last rail
        // rather than rolling off and being put back every other frame.
        if (!hasRail({cellCoordinate(p.x), cellCoordinate(p.y - 0.3f), cellCoordinate(p.z)})) p = lastPosition;
        return;
    }
    if (turning) {
        // Passing the corner: keep rolling along the old axis; on leaving the corner cell the
        // cart goes on beside it in the same step, so it never stands off the rails.
        if (axis == 0) {
            p.x += dirX * move;
        } else {
            p.z += dirZ * move;
        }
        if (!hasRail({cellCoordinate(p.x), cellCoordinate(p.y - 0.3f), cellCoordinate(p.z)})) finishTurn();
        return;
    }

    turnTarget.y = p.y;
    const float cellX = std::trunc(p.x), cellZ = std::trunc(p.z);
    if (axis == 0) {
        // Arriving along x: leave along z, toward +z for the corners that join +z.
        const bool toPlusZ = s == CornerWS || s == CornerES;
        turnTarget.x = cellX;
        turnTarget.z = p.z + (toPlusZ ? 1.0f : -1.0f);
        turnDirZ = toPlusZ ? 1.0f : -1.0f;
    } else {
        // Arriving along z: leave along x, toward +x for the corners that join +x.
        const bool toPlusX = s == CornerES || s == CornerEN;
        turnTarget.x = p.x + (toPlusX ? 1.0f : -1.0f);
        turnTarget.z = cellZ;
        turnDirX = toPlusX ? 1.0f : -1.0f;
    }
    turning = true;
    turnCell = c;
    turnDirX *= sign;
    turnDirZ *= sign;
}

}  // namespace tov
