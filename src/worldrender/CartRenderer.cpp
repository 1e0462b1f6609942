#include "worldrender/CartRenderer.h"

#include "render/Mesh.h"  // brings in GLEW before GL
#include "render/VertexWriter.h"

#include "gameplay/RailManager.h"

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

}  // namespace

CartRenderer::CartRenderer(GlContext& gl, const RailManager& rails) : rails_(rails) {
    float buf[kCartFloats];
    buildCartVertices(buf);
    model_.reset(new Mesh(gl, fullFormat, true));
    model_->storage->setData(buf, kCartFloats);
}

CartRenderer::~CartRenderer() = default;

void CartRenderer::buildCartVertices(float out[378]) {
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

void CartRenderer::draw() const {
    if (!rails_.cartPlaced) return;
    const Vec3& p = rails_.cartPosition;
    glPushMatrix();
    glTranslatef(p.x + 0.5f, p.y, p.z + 0.5f);
    glRotatef(rails_.cartYaw, 0.0f, 1.0f, 0.0f);
    glDisable(GL_CULL_FACE);  // the trough is seen from inside and out
    model_->draw();
    glEnable(GL_CULL_FACE);
    glPopMatrix();
}

}  // namespace tov
