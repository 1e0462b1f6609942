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

RailManager::RailManager(Terrain* terrain) : RailNetwork(terrain) {
    float buf[kCartFloats];
    buildCartVertices(buf);
    cartModel.reset(new Mesh(fullFormat, true));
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
    const float distance = dt * 0.005f * std::fabs(cartSpeed);
    step(sign, distance);
    cartSpeed *= 0.97f;  // friction per frame
    return cartPosition;
}

void RailManager::step(float sign, float distance) {
    Vec3& p = cartPosition;
    const BlockPos c{truncToInt(p.x), truncToInt(p.y - 0.3f), truncToInt(p.z)};
    if (!hasRail(c.x, c.y, c.z)) {
        if (turning) {
            // The corner cell has been left: continue beside it in the new direction.
            p = turnTarget;
            turning = false;
            dirX = turnDirX;
            dirZ = turnDirZ;
            cartYaw += 90.0f;
        } else {
            p = lastPosition;  // the end of the line: stay on the last rail
        }
        return;
    }
    const int s = railShape(c.x, c.y, c.z);
    lastPosition = p;
    const float move = sign * 0.1f * distance;
    if (s == AlongX || s == AlongZ || turning) {
        if (s == AlongX) axis = 0;
        if (s == AlongZ) axis = 1;
        // On a corner that is being passed the cart keeps rolling along its old axis.
        if (axis == 0) {
            p.x += dirX * move;
        } else {
            p.z += dirZ * move;
        }
        // A straight piece with no rail ahead is the end of the line: the cart stops on it
        // rather than rolling off and being put back every other frame.
        if (!turning && !hasRail(truncToInt(p.x), truncToInt(p.y - 0.3f), truncToInt(p.z))) p = lastPosition;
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
