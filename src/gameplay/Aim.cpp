#include "gameplay/Aim.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/math/Picking.h"
#include "world/BlockCatalogue.h"
#include "world/Face.h"
#include "world/Terrain.h"
#include "world/UnitCube.h"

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

float clampInto(float v, int cell) {
    const float lo = static_cast<float>(cell), hi = static_cast<float>(cell) + kPickExtent;
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

int pickRadiusFor(int viewDistance) {
    if (viewDistance == 0) return 4;
    if (viewDistance == 1) return 6;
    return kDefaultPickRadius;
}

// The cells the view ray may meet: the non-empty cells of the pick cube whose centre lies
// within 0.69813174 + 0.31415927 radians of the view direction, and, close to the eye where a
// cube is wide against that cone, also those whose centre lies within sqrt(0.8) of the ray
// from the eye along the view (every cube the ray enters has its centre within sqrt(0.75)).
// Without the second test a player standing near a wall, or looking down past a corner of the
// cell under the feet, could aim at a block that was never a candidate.
void collectPickCandidates(const Terrain& terrain, const Vec3& eye, const Vec3& viewDirection,
                           std::vector<BlockPos>& out, int pickRadius) {
    const float limit = 0.69813174f + 0.31415927f;
    const float nearRaySquared = 0.8f;
    const float directionLength = length(viewDirection);
    const Vec3 along = directionLength > 0.0f ? viewDirection * (1.0f / directionLength) : viewDirection;
    auto nearRay = [&](const Vec3& e) {
        const float h = dot(e, along);
        const float ee = dot(e, e);
        return (h > 0.0f ? ee - h * h : ee) <= nearRaySquared;
    };
    const BlockPos e0 = cellOf(eye);
    const int ex = e0.x, ey = e0.y, ez = e0.z;
    const int x0 = std::max(ex - pickRadius, 0), x1 = std::min(ex + pickRadius, Terrain::kSizeX - 1);
    const int y0 = std::max(ey - pickRadius, 0), y1 = std::min(ey + pickRadius, Terrain::kSizeY - 1);
    const int z0 = std::max(ez - pickRadius, 0), z1 = std::min(ez + pickRadius, Terrain::kSizeZ - 1);
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            for (int z = z0; z <= z1; ++z) {
                if (terrain.getBlock({x, y, z}) == kBlockEmpty) continue;
                const Vec3 e = Vec3(x + 0.5f, y + 0.5f, z + 0.5f) - eye;
                if (angleBetween(viewDirection, e) <= limit || nearRay(e)) out.push_back(BlockPos{x, y, z});
            }
}

bool refreshCandidates(PickCandidates& candidates, const Terrain& terrain, const Vec3& eye, const Vec3& forward,
                       int pickRadius) {
    if (!candidates.cells.empty() && eye == candidates.eye && forward == candidates.forward && !candidates.dirty)
        return false;
    candidates.eye = eye;
    candidates.forward = forward;
    candidates.cells.clear();
    collectPickCandidates(terrain, eye, forward, candidates.cells, pickRadius);
    candidates.dirty = false;
    return true;
}

bool pickAmong(const Terrain& terrain, const Ray& ray, const std::vector<BlockPos>& candidates, BlockPos& cell,
               int& face, Vec3& hit) {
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
        terrain.faceVisibility({c.x, c.y, c.z}, flags);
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

void pickTriangles(const Terrain& terrain, int x, int y, int z, std::vector<float>& out) {
    uint8_t flags[kFaceCount];
    terrain.faceVisibility({x, y, z}, flags);
    for (int f : kPickFaceOrder) {
        if (!flags[f]) continue;
        for (int k : kQuadCorners) {
            const float* c = unitCube[f][k];
            out.push_back(c[0] * kPickExtent + x);
            out.push_back(c[1] * kPickExtent + y);
            out.push_back(c[2] * kPickExtent + z);
        }
    }
}

int faceOfHit(const Vec3& p) {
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

Aim::Aim(const Terrain& terrain, const Camera& camera, int windowX, int windowY, int viewDistance)
    : terrain_(terrain),
      camera_(camera),
      windowX_(windowX),
      windowY_(windowY),
      pickRadius_(pickRadiusFor(viewDistance)) {
    candidates_.eye = camera.position;
    candidates_.forward = camera.forward;
}

void Aim::update() {
    refreshCandidates(candidates_, terrain_, camera_.position, camera_.forward, pickRadius_);
    pickAlong(ray(), candidates_.cells);
}

void Aim::pickAlong(const Ray& ray, const std::vector<BlockPos>& candidates) {
    hasTarget_ = false;
    BlockPos cell;
    int face = 0;
    Vec3 hit;
    if (pickAmong(terrain_, ray, candidates, cell, face, hit)) {
        hitPoint_ = hit;
        face_ = face;
        target_ = cell;
        hasTarget_ = true;
    }
}

float Aim::targetDistance() const {
    if (!hasTarget_) return std::numeric_limits<float>::max();
    // To the point where the ray enters the target cell, not to the cell's corner, which can
    // lie a whole cell behind the aimed face: an animal just behind that face stays hidden.
    const Vec3 lo(static_cast<float>(target_.x), static_cast<float>(target_.y), static_cast<float>(target_.z));
    Vec3 entry = hitPoint_;  // the pick's own point, should the ray only graze the cell
    rayEntersBox(ray(), lo, lo + Vec3(1.0f, 1.0f, 1.0f), entry);
    return length(entry - camera_.position);
}

}  // namespace tov
