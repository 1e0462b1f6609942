#include "worldrender/LandscapeRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/VertexStorage.h"  // GLEW before GL
#include "render/math/Camera.h"
#include "render/math/Picking.h"
#include "world/Terrain.h"
#include "worldrender/BlockExplAnim.h"
#include "worldrender/BlockMesh.h"
#include "worldrender/ChunkMeshRenderer.h"
#include "worldrender/Daylight.h"

namespace tov {

namespace {

// The unit cube with every 1 replaced by 0.99: a hit on a cell's upper faces still truncates
// to the cell itself.
constexpr float kPickExtent = 0.99f;

// Faces in the order the pick tries them.
constexpr int kPickFaceOrder[6] = {FaceNegX, FacePosX, FacePosZ, FaceNegZ, FaceBottom, FaceTop};

// A candidate counts when its centre lies within sqrt(0.76) of the ray's line: every line
// that meets a unit cube passes within sqrt(0.75) of its centre (the corners), so no cell
// the ray enters is left out. (sqrt(0.5) reaches only the middle of the edges and dropped
// cells the ray crosses near a corner: the ground right in front of the player.)
constexpr float kPickReachSquared = 0.76f;

// The triangles of the visible faces of cell (x, y, z) in a box 0 .. extent.
void appendFaces(const Terrain& terrain, int x, int y, int z, float extent, std::vector<float>& out) {
    uint8_t flags[kFaceCount];
    terrain.faceVisibility(x, y, z, flags);
    for (int f : kPickFaceOrder) {
        if (!flags[f]) continue;
        for (int k : kQuadCorners) {
            const float* c = unitCube[f][k];
            out.push_back(c[0] * extent + x);
            out.push_back(c[1] * extent + y);
            out.push_back(c[2] * extent + z);
        }
    }
}

float clampInto(float v, int cell) {
    const float lo = static_cast<float>(cell), hi = static_cast<float>(cell) + kPickExtent;
    return v < lo ? lo : (v > hi ? hi : v);
}

constexpr float kFogR = 0.6289f, kFogG = 0.6953f, kFogB = 0.8633f;
constexpr float kSkyR = 0.6289f, kSkyG = 0.6953f, kSkyB = 0.9f;

}  // namespace

FogRange fogRangeFor(int viewDistance) {
    switch (viewDistance) {
        case 0: return {15.0f, 20.0f};
        case 1: return {20.0f, 40.0f};
        case 2: return {30.0f, 50.0f};
        case 3: return {40.0f, 60.0f};
        default: return {90.0f, 100.0f};
    }
}

LandscapeRenderer::LandscapeRenderer(GlContext& gl, Camera* camera, Terrain* terrain, const RailNetwork* rails,
                                     Sky* sky, bool performanceMode)
    : terrain_(terrain), camera_(camera) {
    chunkRenderer_ =
        std::make_unique<ChunkMeshRenderer>(gl, terrain, rails, camera, sky, sky->viewDistance, performanceMode);
    selectionBox_ = std::make_unique<BlockMesh>(gl, *sky, 0.25f);
    explosions_ = std::make_unique<BlockExplAnimManager>(gl, terrain, sky);
    setFog(1.0f, sky->viewDistance);
}

LandscapeRenderer::~LandscapeRenderer() {
    explosions_.reset();
    chunkRenderer_.reset();
    selection_.reset();
    selectionBox_.reset();
}

void LandscapeRenderer::update(const TerrainChange* change) { chunkRenderer_->blockChanged(*change); }

void LandscapeRenderer::pick(int windowX, int windowY, const std::vector<BlockPos>& candidates) {
    pickRay(camera_->screenRay(windowX, windowY), candidates);
}

void LandscapeRenderer::pickRay(const Ray& ray, const std::vector<BlockPos>& candidates) {
    selection_.reset();
    BlockPos cell;
    int face = 0;
    Vec3 hit;
    if (pickAmong(*terrain_, ray, candidates, cell, face, hit)) {
        hitPoint_ = hit;
        selectedFace_ = face;
        selection_ = cell;
    }
}

bool LandscapeRenderer::pickAmong(const Terrain& terrain, const Ray& ray, const std::vector<BlockPos>& candidates,
                                  BlockPos& cell, int& face, Vec3& hit) {
    // Each candidate's whole cube against the ray, slab by slab in double precision: where the
    // ray's line enters the cube, through which side, and where it leaves. The target is the
    // cube met first along the ray; a ray that starts inside a solid cube (the near plane lies
    // a little ahead of the eye, and an eye on a cell corner can put it into a block) meets
    // that one at once. Whole cubes leave no seam between neighbours for a ray to slip through.
    const double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const double d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    // Entry sides by axis, for a ray going toward + and toward -.
    constexpr int kEnterUp[3] = {FaceNegX, FaceBottom, FaceNegZ};
    constexpr int kEnterDown[3] = {FacePosX, FaceTop, FacePosZ};
    // Where the ray meets an edge or a corner exactly, the sides it touches are tried in the
    // pick's face order: x, then z, then y.
    constexpr int kAxisOrder[3] = {0, 2, 1};

    bool found = false;
    double bestT = 0.0;
    for (const BlockPos& c : candidates) {
        const Vec3 centre(c.x + 0.5f, c.y + 0.5f, c.z + 0.5f);
        const Vec3 e = centre - ray.origin;
        const float h = dot(e, ray.direction);
        if (dot(e, e) - h * h > kPickReachSquared) continue;

        const int lo[3] = {c.x, c.y, c.z};
        double enter = -std::numeric_limits<double>::infinity();
        double leave = std::numeric_limits<double>::infinity();
        double near[3];
        bool miss = false;
        for (int a = 0; a < 3 && !miss; ++a) {
            if (d[a] == 0.0) {
                near[a] = -std::numeric_limits<double>::infinity();
                miss = o[a] < lo[a] || o[a] > lo[a] + 1.0;
                continue;
            }
            double t0 = (lo[a] - o[a]) / d[a], t1 = (lo[a] + 1.0 - o[a]) / d[a];
            if (t0 > t1) std::swap(t0, t1);
            near[a] = t0;
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
        }
        if (miss || leave < 0.0 || enter > leave) continue;

        // The side it enters through: of the sides tied for the entry, the first visible one.
        // A ray that enters only through hidden sides came out of the solid neighbour there,
        // which is the target instead; one that starts inside the cube takes its entry side
        // even when that is hidden.
        uint8_t flags[kFaceCount];
        terrain.faceVisibility(c.x, c.y, c.z, flags);
        int side = -1, firstTied = -1;
        for (int a : kAxisOrder) {
            if (near[a] != enter) continue;
            const int f = d[a] > 0.0 ? kEnterUp[a] : kEnterDown[a];
            if (firstTied < 0) firstTied = f;
            if (flags[f]) {
                side = f;
                break;
            }
        }
        const bool startsInside = enter < 0.0;
        if (side < 0 && startsInside) side = firstTied;
        if (side < 0) continue;

        // A cube the ray only touches, at an edge or at its origin on the cube's surface, is
        // not entered: the ray goes on into the cell beside it.
        const double t = startsInside ? 0.0 : enter;
        if (leave <= t) continue;
        // Nearest first; of two at the same distance the earlier candidate stays.
        if (found && t >= bestT) continue;
        found = true;
        bestT = t;
        cell = c;
        face = side;
    }
    if (!found) return false;

    // The hit point on the cell's pick box (0 .. 0.99), so that it truncates to the cell.
    hit = Vec3(clampInto(static_cast<float>(o[0] + d[0] * bestT), cell.x),
               clampInto(static_cast<float>(o[1] + d[1] * bestT), cell.y),
               clampInto(static_cast<float>(o[2] + d[2] * bestT), cell.z));
    return true;
}

void LandscapeRenderer::pickTriangles(int x, int y, int z, std::vector<float>& out) const {
    pickTriangles(*terrain_, x, y, z, out);
}

void LandscapeRenderer::pickTriangles(const Terrain& terrain, int x, int y, int z, std::vector<float>& out) {
    appendFaces(terrain, x, y, z, kPickExtent, out);
}

int LandscapeRenderer::faceOfHit(const Vec3& p) {
    const float fx = p.x - static_cast<float>(static_cast<int>(p.x));
    const float fy = p.y - static_cast<float>(static_cast<int>(p.y));
    const float fz = p.z - static_cast<float>(static_cast<int>(p.z));
    if (fx < 0.1f) return FaceNegX;
    if (fx >= 0.9f) return FacePosX;
    if (fy < 0.1f) return FaceBottom;
    if (fy >= 0.9f) return FaceTop;
    if (fz < 0.1f) return FaceNegZ;
    return FacePosZ;
}

void LandscapeRenderer::drawWorld() { chunkRenderer_->draw(); }

bool LandscapeRenderer::drawChunks() { return chunkRenderer_->drawChunks(); }

void LandscapeRenderer::drawEntities() { chunkRenderer_->drawEntities(); }

void LandscapeRenderer::drawExplosions() { explosions_->draw(); }

void LandscapeRenderer::drawSelection() {
    if (!selection_) return;
    glPushMatrix();
    glTranslatef(static_cast<float>(static_cast<int>(hitPoint_.x)), static_cast<float>(static_cast<int>(hitPoint_.y)),
                 static_cast<float>(static_cast<int>(hitPoint_.z)));
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    const FaceNormal& n = faceNormal(selectedFace_);
    glTranslatef(0.01f * n.x, 0.01f * n.y, 0.01f * n.z);
    selectionBox_->storage->drawTriangles(6 * selectedFace_, 6);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glPopMatrix();
}

void LandscapeRenderer::setFog(float b, int viewDistance) {
    const GLfloat colour[4] = {kFogR * b, kFogG * b, kFogB * b, 1.0f};
    const FogRange range = fogRangeFor(viewDistance);
    glFogfv(GL_FOG_COLOR, colour);
    glFogf(GL_FOG_START, range.start);
    glFogf(GL_FOG_END, range.end);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glHint(GL_FOG_HINT, GL_FASTEST);
    glEnable(GL_FOG);
}

bool LandscapeRenderer::updateSky(Sky& sky) {
    if (!advanceDaylight(sky)) return false;
    const float d = sky.daylight;
    glClearColor(kSkyR * d, kSkyG * d, kSkyB * d, 1.0f);
    setFog(d, sky.viewDistance);
    return true;
}

}  // namespace tov
