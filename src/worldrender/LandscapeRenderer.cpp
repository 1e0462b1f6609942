#include "worldrender/LandscapeRenderer.h"

#include <cmath>

#include "core/Settings.h"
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

// The triangles of the visible faces of cell (x, y, z) in a box 0 .. extent; faces, when
// given, receives the face number of each triangle.
void appendFaces(const Terrain& terrain, int x, int y, int z, float extent, std::vector<float>& out,
                 std::vector<int>* faces = nullptr) {
    uint8_t flags[6];
    terrain.faceVisibility(x, y, z, flags);
    for (int f : kPickFaceOrder) {
        if (!faceVisible(flags, f)) continue;
        for (int k : kQuadCorners) {
            const float* c = unitCube[f][k];
            out.push_back(c[0] * extent + x);
            out.push_back(c[1] * extent + y);
            out.push_back(c[2] * extent + z);
        }
        if (faces) faces->insert(faces->end(), 2, f);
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

LandscapeRenderer::LandscapeRenderer(Camera* camera, Terrain* terrain, const RailNetwork* rails)
    : terrain_(terrain), camera_(camera) {
    chunkRenderer_ = std::make_unique<ChunkMeshRenderer>(terrain, rails, camera);
    selectionBox_ = std::make_unique<BlockMesh>(0.25f);
    explosions_ = std::make_unique<BlockExplAnimManager>(terrain);
    setFog(1.0f);
}

LandscapeRenderer::~LandscapeRenderer() {
    explosions_.reset();
    chunkRenderer_.reset();
    selection_.reset();
    selectionBox_.reset();
}

void LandscapeRenderer::update(const BlockPos* p) { chunkRenderer_->blockChanged(p); }

void LandscapeRenderer::pick(int windowX, int windowY, const std::vector<BlockPos>& candidates) {
    pickRay(camera_->screenRay(windowX, windowY), candidates);
}

void LandscapeRenderer::pickRay(const Ray& ray, const std::vector<BlockPos>& candidates) {
    selection_.reset();
    BlockPos cell;
    int face = 0;
    Vec3 hit;
    if (pickAmong(*terrain_, ray, candidates, pickScratch_, cell, face, hit)) {
        hitPoint_ = hit;
        selectedFace_ = face;
        selection_ = cell;
    }
}

bool LandscapeRenderer::pickAmong(const Terrain& terrain, const Ray& ray, const std::vector<BlockPos>& candidates,
                                  PickScratch& scratch, BlockPos& cell, int& face, Vec3& hit) {
    // Which cell: the nearest visible face of the whole cubes near the ray's line. The pick
    // boxes alone leave a 0.01 seam between neighbours, and a ray through it would fall past
    // the ground to whatever lies below.
    std::vector<float>& tris = scratch.triangles;
    tris.clear();
    scratch.owners.clear();
    for (const BlockPos& c : candidates) {
        const Vec3 centre(c.x + 0.5f, c.y + 0.5f, c.z + 0.5f);
        const Vec3 e = centre - ray.origin;
        const float h = dot(e, ray.direction);
        if (dot(e, e) - h * h > kPickReachSquared) continue;
        appendFaces(terrain, c.x, c.y, c.z, 1.0f, tris);
        scratch.owners.resize(tris.size() / 9, c);
    }
    Vec3 entry;
    int triangle = -1;
    if (!nearestHit(tris, ray, entry, &triangle)) return false;
    cell = scratch.owners[triangle];

    // Where on it: the hit on the cell's pick box, so that the point truncates to the cell and
    // its fractional parts say which side is aimed at. A ray that came in through the seam
    // meets the box only from inside, on a far side (or not at all): then the point where it
    // entered the cell, moved into the box, stands for the hit.
    tris.clear();
    scratch.faces.clear();
    appendFaces(terrain, cell.x, cell.y, cell.z, kPickExtent, tris, &scratch.faces);
    const Vec3& o = ray.origin;
    const bool eyeInCell = static_cast<int>(std::floor(o.x)) == cell.x && static_cast<int>(std::floor(o.y)) == cell.y &&
                           static_cast<int>(std::floor(o.z)) == cell.z;
    bool onBox = nearestHit(tris, ray, hit, &triangle);
    if (onBox && !eyeInCell) {
        const int* n = faceNormal[scratch.faces[triangle]];
        onBox = ray.direction.x * n[0] + ray.direction.y * n[1] + ray.direction.z * n[2] < 0.0f;  // entering
    }
    if (!onBox) hit = Vec3(clampInto(entry.x, cell.x), clampInto(entry.y, cell.y), clampInto(entry.z, cell.z));
    face = faceOfHit(hit);
    return true;
}

void LandscapeRenderer::pickTriangles(int x, int y, int z, std::vector<float>& out) const {
    appendFaces(*terrain_, x, y, z, kPickExtent, out);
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
    const int* n = faceNormal[selectedFace_];
    glTranslatef(0.01f * n[0], 0.01f * n[1], 0.01f * n[2]);
    selectionBox_->storage->drawTriangles(6 * selectedFace_, 6);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glPopMatrix();
}

void LandscapeRenderer::setFog(float b) {
    const GLfloat colour[4] = {kFogR * b, kFogG * b, kFogB * b, 1.0f};
    const FogRange range = fogRangeFor(settings.viewDistance);
    glFogfv(GL_FOG_COLOR, colour);
    glFogf(GL_FOG_START, range.start);
    glFogf(GL_FOG_END, range.end);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glHint(GL_FOG_HINT, GL_FASTEST);
    glEnable(GL_FOG);
}

bool LandscapeRenderer::updateSky() {
    if (!advanceDaylight()) return false;
    const float d = daylight;
    glClearColor(kSkyR * d, kSkyG * d, kSkyB * d, 1.0f);
    setFog(d);
    return true;
}

}  // namespace tov
