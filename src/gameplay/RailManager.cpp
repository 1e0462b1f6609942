#include "gameplay/RailManager.h"

#include "render/Mesh.h"  // brings in GLEW before GL
#include "render/VertexWriter.h"

#include <cmath>

#include "world/Terrain.h"

namespace tov {

namespace {

// The cart: an open trough with a 1 x 1 floor at height 0, upright sides at z = +-0.5 and ends
// sloping out to x = +-1 at the rim height 0.8. Corners before the (-0.5, 0, -0.5) shift.
constexpr float kCartCorners[12][3] = {
    {-0.5f, 0.8f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.8f, 1.0f}, {1.0f, 0.8f, 1.0f},
    {1.0f, 0.0f, 1.0f},  {1.5f, 0.8f, 1.0f}, {-0.5f, 0.8f, 0.0f}, {0.0f, 0.0f, 0.0f},
    {0.0f, 0.8f, 0.0f},  {1.0f, 0.8f, 0.0f}, {1.0f, 0.0f, 0.0f},  {1.5f, 0.8f, 0.0f},
};

// Fourteen triangles: corner number and texture (s, t) within the cart's tile.
struct CartVertex {
    int corner, s, t;
};
constexpr CartVertex kCartTriangles[14][3] = {
    {{0, 0, 0}, {1, 1, 1}, {2, 1, 0}},   {{1, 0, 1}, {3, 1, 0}, {2, 0, 0}},
    {{1, 0, 1}, {4, 1, 1}, {3, 1, 0}},   {{4, 0, 1}, {5, 1, 0}, {3, 0, 0}},
    {{8, 1, 0}, {7, 1, 1}, {6, 0, 0}},   {{8, 0, 0}, {9, 1, 0}, {7, 0, 1}},
    {{9, 1, 0}, {10, 1, 1}, {7, 0, 1}},  {{10, 0, 1}, {9, 0, 0}, {11, 1, 0}},
    {{6, 0, 0}, {7, 0, 1}, {1, 1, 1}},   {{6, 0, 0}, {1, 1, 1}, {0, 1, 0}},
    {{5, 0, 0}, {4, 0, 1}, {10, 1, 1}},  {{10, 1, 1}, {11, 1, 0}, {5, 0, 0}},
    {{7, 0, 0}, {1, 1, 0}, {4, 1, 1}},   {{4, 1, 1}, {10, 0, 1}, {7, 0, 0}},
};
constexpr int kCartFloats = 14 * 3 * 9;
constexpr int kCartTileRow = 5;
constexpr int kCartTileColumn = 7;

int truncToInt(float v) { return static_cast<int>(std::trunc(v)); }

}  // namespace

RailManager::RailManager(GlContext& gl, Terrain* terrain) : RailNetwork(terrain) {
    float buf[kCartFloats];
    buildCartVertices(buf);
    cartModel.reset(new Mesh(gl, fullFormat, true));
    cartModel->storage->setData(buf, kCartFloats);
}

RailManager::~RailManager() = default;

void RailManager::buildCartVertices(float out[378]) {
    const TileRect tile = tileRect(kCartTileRow, kCartTileColumn);
    float* p = out;
    for (const auto& tri : kCartTriangles) {
        for (const CartVertex& v : tri) {
            const float* c = kCartCorners[v.corner];
            p = putVertex(p, c[0] - 0.5f, c[1], c[2] - 0.5f, v.s ? tile.right : tile.left, v.t ? tile.bottom : tile.top,
                          1.0f, 1.0f);
        }
    }
}

bool RailManager::removeRail(int x, int y, int z) {
    if (!eraseRail(x, y, z)) return false;
    const bool cartOnIt = truncToInt(cartPosition.x) == x && truncToInt(cartPosition.y) == y + 1 &&
                          truncToInt(cartPosition.z) == z;
    if (noRails() || cartOnIt) cartPlaced = false;
    return true;
}

void RailManager::placeCart(int x, int y, int z) {
    cartPosition = Vec3(static_cast<float>(x), static_cast<float>(y) + 0.2f, static_cast<float>(z));
    cartPlaced = true;
    // The model's long side lies along x: turn it onto rails along z.
    const int railY = truncToInt(cartPosition.y - 0.3f);
    cartYaw = railShape(x, railY, z) == AlongZ ? 90.0f : 0.0f;
}

bool RailManager::cartNear(const Vec3& point) const {
    return cartPlaced && length(point - cartPosition) <= 1.0f;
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
    cartSpeed *= 0.97f;  // friction per frame
    return cartPosition;
}

bool RailManager::isCrossing(int x, int y, int z) const {
    return hasRail(x - 1, y, z) && hasRail(x + 1, y, z) && hasRail(x, y, z - 1) && hasRail(x, y, z + 1);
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
    const BlockPos c{truncToInt(p.x), truncToInt(p.y - 0.3f), truncToInt(p.z)};
    if (!hasRail(c.x, c.y, c.z)) {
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
    const int s = railShape(c.x, c.y, c.z);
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
        if (!hasRail(truncToInt(p.x), truncToInt(p.y - 0.3f), truncToInt(p.z))) p = lastPosition;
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
        if (!hasRail(truncToInt(p.x), truncToInt(p.y - 0.3f), truncToInt(p.z))) finishTurn();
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

void RailManager::drawCart() {
    if (!cartPlaced) return;
    glPushMatrix();
    glTranslatef(cartPosition.x + 0.5f, cartPosition.y, cartPosition.z + 0.5f);
    glRotatef(cartYaw, 0.0f, 1.0f, 0.0f);
    glDisable(GL_CULL_FACE);  // the trough is seen from inside and out
    cartModel->draw();
    glEnable(GL_CULL_FACE);
    glPopMatrix();
}

}  // namespace tov
