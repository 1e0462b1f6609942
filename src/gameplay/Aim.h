#pragma once
// What the player aims at, worked out in one place and without a window: the cells the view
// ray may meet (the pick candidates, collected around the eye out to a radius that follows the
// view distance, and kept until the view or the world changes), the ray through the aiming
// point of the window, the cell that ray enters first and the side it enters through, and how
// far off that cell is (the reach an animal strike must beat). The renderer only draws the box
// of the cell it is given.
#include <vector>

#include "core/Vec3.h"
#include "render/math/Camera.h"
#include "world/BlockPos.h"

namespace tov {

class Terrain;

// Half the side of the cube of cells around the eye that the pick looks at, by the player's
// view distance (0 veryLow .. 4 veryHigh): 4, 6, then 8.
int pickRadiusFor(int viewDistance);
constexpr int kDefaultPickRadius = 8;

// Appends the cells the view ray may meet: the non-empty cells of the pick cube around the eye
// that lie in a cone about the view direction, or close to the ray from the eye along it; in
// the order x, then height, then z.
void collectPickCandidates(const Terrain& terrain, const Vec3& eye, const Vec3& viewDirection,
                           std::vector<BlockPos>& out, int pickRadius = kDefaultPickRadius);

// The cells the ray pick tests, and the view they were collected for.
struct PickCandidates {
    Vec3 eye;
    Vec3 forward;
    std::vector<BlockPos> cells;
    bool dirty = true;
};

// Rebuilds the list when it is empty, when eye or forward differ (exact comparison) from the
// stored ones, or when dirty is set; returns whether it did.
bool refreshCandidates(PickCandidates& candidates, const Terrain& terrain, const Vec3& eye, const Vec3& forward,
                       int pickRadius = kDefaultPickRadius);

// The pick itself. The target is the candidate cell whose whole cube the ray meets first:
// entered through a visible side, or holding the ray's origin. face is the side the ray enters
// through (at an edge or corner, the first visible one of the sides it touches, in the order
// x, z, y); hit is the entry point moved into the cell's pick box (0 .. 0.99), so that it
// truncates to the cell. False when nothing is met.
bool pickAmong(const Terrain& terrain, const Ray& ray, const std::vector<BlockPos>& candidates, BlockPos& cell,
               int& face, Vec3& hit);

// Appends the triangles of the visible faces of cell (x, y, z), box 0 .. 0.99, in the face
// order 2, 3, 0, 1, 4, 5, two triangles (18 floats) per face: the plain form of the pick box.
void pickTriangles(const Terrain& terrain, int x, int y, int z, std::vector<float>& out);

// Which side of its cell a hit point lies on (face number), read from its fractional parts
// with the x test first. The pick does not use it: near an edge it names a side the ray
// never met; the pick names the side the ray enters through.
int faceOfHit(const Vec3& p);

class Aim {
public:
    // Aims through window point (windowX, windowY) of the camera (the scene gives the window
    // centre); the candidates reach out to pickRadiusFor(viewDistance).
    Aim(const Terrain& terrain, const Camera& camera, int windowX, int windowY, int viewDistance = 4);

    // Once a frame: the candidates, rebuilt when the view changed or after worldChanged, then
    // the pick along ray().
    void update();
    // The pick along a given ray among given candidates.
    void pickAlong(const Ray& ray, const std::vector<BlockPos>& candidates);
    // A block action changed the world: the candidates are rebuilt at the next update.
    void worldChanged() { candidates_.dirty = true; }

    // The target cell of the last pick, or null. When nothing was hit, face and hitPoint keep
    // their last values.
    const BlockPos* target() const { return hasTarget_ ? &target_ : nullptr; }
    int face() const { return face_; }
    Vec3 hitPoint() const { return hitPoint_; }
    // Distance from the eye to the point where ray() enters the target cell, or the largest
    // float when nothing is aimed at.
    float targetDistance() const;
    // The ray through the aiming point as the camera stands now: the one each pick follows,
    // and the one an animal strike follows.
    Ray ray() const { return camera_.screenRay(windowX_, windowY_); }

    const PickCandidates& candidates() const { return candidates_; }
    int pickRadius() const { return pickRadius_; }

private:
    const Terrain& terrain_;
    const Camera& camera_;
    int windowX_, windowY_;
    int pickRadius_;
    PickCandidates candidates_;
    bool hasTarget_ = false;
    BlockPos target_;
    int face_ = 0;
    Vec3 hitPoint_;
};

}  // namespace tov
