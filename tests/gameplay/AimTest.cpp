// The aimed-at block without a GL context, through the chain a frame runs: the candidates of
// the view (refreshCandidates), the window-centre ray of the camera, the pick among the
// candidates' faces. Eyes off the middle of their cell, views all round and down to the feet;
// the candidate cube by view distance, when candidates are rebuilt, the side named from each
// direction, and the distance an animal strike must beat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gameplay/Aim.h"
#include "gameplay/AnimalManager.h"
#include "render/math/Camera.h"
#include "render/math/Picking.h"
#include "world/Face.h"
#include "world/Terrain.h"

namespace tov {
namespace {

constexpr float kDegree = 3.1415927f / 180.0f;

// An 800 x 480 window, pick radius 8.
class Pick : public ::testing::Test {};

// A camera turned the way the mouse turns it: about the world's up, then about its right.
std::unique_ptr<Camera> aimedCamera(const Vec3& eye, float yawDegrees, float pitchDownDegrees) {
    auto cam = std::make_unique<Camera>(40.0f, eye, Vec3(0, 0, 1), Vec3(0, 1, 0), 800, 480);
    cam->rotate(Vec3(0, 1, 0), yawDegrees * kDegree);
    cam->rotate(cam->right, -pitchDownDegrees * kDegree);
    cam->updateView();
    return cam;
}

struct Target {
    bool found = false;
    BlockPos cell{0, 0, 0};
    int face = -1;
    Vec3 hit;
};

Target pickOnce(const Terrain& t, const Camera& cam) {
    PickCandidates candidates;
    refreshCandidates(candidates, t, cam.position, cam.forward);
    Target r;
    r.found = pickAmong(t, cam.screenRay(400, 240), candidates.cells, r.cell, r.face, r.hit);
    return r;
}

// The first non-empty cell the line from eye along d (unit) enters, by stepping from cell
// border to cell border in double precision. nearEdge is set when the entry point lies within
// 0.001 of an edge of the entered side, where neighbouring cells tie within float precision.
// With fromStart the cell holding the eye itself counts too (distance 0); path, when given,
// receives every cell the walk visits up to the one found.
bool firstCellEntered(const Terrain& t, const Vec3& eye, const Vec3& dir, BlockPos& cell, bool& nearEdge,
                      bool fromStart = false, std::vector<BlockPos>* path = nullptr) {
    const double o[3] = {eye.x, eye.y, eye.z};
    double d[3] = {dir.x, dir.y, dir.z};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    int c[3], step[3];
    double next[3], delta[3];
    for (int a = 0; a < 3; ++a) {
        d[a] /= len;
        c[a] = static_cast<int>(std::floor(o[a]));
        step[a] = d[a] > 0 ? 1 : -1;
        delta[a] = d[a] == 0 ? 1e30 : std::fabs(1.0 / d[a]);
        next[a] = d[a] == 0 ? 1e30 : ((d[a] > 0 ? c[a] + 1 : c[a]) - o[a]) / d[a];
    }
    if (path) path->assign(1, BlockPos{c[0], c[1], c[2]});
    if (fromStart && Terrain::inside(c[0], c[1], c[2]) && t.getBlock({c[0], c[1], c[2]}) != 0) {
        cell = BlockPos{c[0], c[1], c[2]};
        // Within 0.001 of a cell border the start cell itself is a matter of rounding.
        nearEdge = false;
        for (int b = 0; b < 3; ++b) nearEdge = nearEdge || std::fabs(o[b] - std::round(o[b])) < 0.001;
        return true;
    }
    for (int i = 0; i < 200; ++i) {
        const int a = next[0] <= next[1] && next[0] <= next[2] ? 0 : (next[1] <= next[2] ? 1 : 2);
        const double s = next[a];
        c[a] += step[a];
        next[a] += delta[a];
        if (path) path->push_back(BlockPos{c[0], c[1], c[2]});
        if (c[1] < 0 || c[1] > 63) return false;
        if (!Terrain::inside(c[0], c[1], c[2]) || t.getBlock({c[0], c[1], c[2]}) == 0) continue;
        cell = BlockPos{c[0], c[1], c[2]};
        nearEdge = false;
        for (int b = 0; b < 3; ++b) {
            if (b == a) continue;
            const double p = o[b] + d[b] * s;
            nearEdge = nearEdge || std::fabs(p - std::round(p)) < 0.001;
        }
        return true;
    }
    return false;
}

// A flat world (ground at heights 0 and 1) with a wall, a pillar and a floating block.
Terrain& builtWorld() {
    static Terrain* t = [] {
        auto* w = new Terrain(6, 0);
        for (int y = 2; y < 6; ++y) {
            for (int z = 127; z < 130; ++z) w->setBlock({126, y, z}, 3);
            w->setBlock({130, y, 128}, 3);
        }
        w->setBlock({129, 3, 126}, 3);
        return w;
    }();
    return *t;
}

TEST_F(Pick, FindsTheBlockTheViewEntersFirst) {
    // Views that lost their target or aimed at the wrong block: the ground cell in front of or
    // under the feet dropped by the pick's reach around the ray's line (it reached only the
    // middle of a cube's edges), a ray through the 0.01 seam between two pick boxes falling to
    // the bottom of the world, a block right beside the eye outside the candidates' cone.
    struct Case {
        const char* name;
        Vec3 eye;
        float yaw, pitch;
        BlockPos cell;
        int face;
    };
    const Case cases[] = {
        {"ground ahead, past the corner", {128.05f, 3.5f, 128.05f}, 30, 35, {129, 1, 129}, FaceTop},
        {"ground under the feet", {128.05f, 3.5f, 128.05f}, 40, 52.5f, {128, 1, 128}, FaceTop},
        {"ground under the feet, +x edge", {128.05f, 3.5f, 128.05f}, 45, 50, {128, 1, 128}, FaceTop},
        {"ground ahead, -x edge", {128.05f, 3.5f, 128.05f}, 0, 40, {128, 1, 129}, FaceTop},
        {"seam along z, looking down", {128.995f, 3.5f, 128.2f}, 0, 80, {128, 1, 128}, FaceTop},
        {"seam along x, looking down", {128.4f, 3.5f, 127.9951f}, 90, 80, {128, 1, 127}, FaceTop},
        {"wall beside the eye", {127.05f, 3.5f, 127.05f}, 235, 10, {126, 3, 127}, FacePosX},
        {"pillar side, eye close", {129.95f, 4.5f, 128.5f}, 25, 0, {130, 4, 128}, FaceNegX},
    };
    const Terrain& t = builtWorld();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Target r = pickOnce(t, *aimedCamera(c.eye, c.yaw, c.pitch));
        EXPECT_TRUE(r.found);
        if (!r.found) continue;
        EXPECT_EQ(r.cell, c.cell);
        EXPECT_EQ(r.face, c.face);
        // The hit lies in the target's own cell, where the highlight is drawn.
        EXPECT_EQ(BlockPos({static_cast<int>(r.hit.x), static_cast<int>(r.hit.y), static_cast<int>(r.hit.z)}), c.cell);
    }
}

TEST_F(Pick, TargetIsTheFirstCellTheViewEntersAllRound) {
    // Eyes at every part of a cell, beside the wall and the pillar and in the open, at standing
    // and jumping heights; yaw all round, pitch from level to nearly straight down.
    const Terrain& t = builtWorld();
    const float parts[] = {0.05f, 0.2f, 0.35f, 0.5f, 0.65f, 0.8f, 0.95f};
    for (int base = 0; base < 2; ++base)
        for (float fx : parts)
            for (float fz : parts)
                for (float h : {3.5f, 4.3f}) {
                    const Vec3 eye(127.0f + base + fx, h, 127.0f + base + fz);
                    if (!t.isPassableAt(eye.x, eye.y, eye.z)) continue;
                    for (int yaw = 0; yaw < 360; yaw += 15)
                        for (float pitch = 0; pitch < 89; pitch += 7.5f) {
                            const auto cam = aimedCamera(eye, yaw + 0.7f, pitch);
                            BlockPos truth;
                            bool nearEdge = false;
                            const bool enters = firstCellEntered(t, eye, cam->forward, truth, nearEdge);
                            if (!enters || nearEdge) continue;
                            const int ex = static_cast<int>(eye.x), ey = static_cast<int>(eye.y),
                                      ez = static_cast<int>(eye.z);
                            if (std::abs(truth.x - ex) > kDefaultPickRadius || std::abs(truth.y - ey) > kDefaultPickRadius ||
                                std::abs(truth.z - ez) > kDefaultPickRadius)
                                continue;  // out of reach
                            const Target r = pickOnce(t, *cam);
                            ASSERT_TRUE(r.found) << eye.x << " " << eye.y << " " << eye.z << " yaw " << yaw
                                                 << " pitch " << pitch;
                            ASSERT_EQ(r.cell, truth) << eye.x << " " << eye.y << " " << eye.z << " yaw " << yaw
                                                     << " pitch " << pitch;
                        }
                }
}

// The pick as the plain rule gives it: the 0 .. 0.99 pick boxes of the candidates whose centre
// lies within sqrt(0.5) of the ray's line, the nearest triangle hit, its point truncated.
bool plainPick(const Terrain& t, const Ray& ray, const std::vector<BlockPos>& candidates, BlockPos& cell) {
    std::vector<float> tris;
    for (const BlockPos& c : candidates) {
        const Vec3 e = Vec3(c.x + 0.5f, c.y + 0.5f, c.z + 0.5f) - ray.origin;
        const float h = dot(e, ray.direction);
        if (dot(e, e) - h * h <= 0.5f) pickTriangles(t, c.x, c.y, c.z, tris);
    }
    Vec3 hit;
    if (!nearestHit(tris, ray, hit)) return false;
    cell = BlockPos{static_cast<int>(hit.x), static_cast<int>(hit.y), static_cast<int>(hit.z)};
    return true;
}

TEST_F(Pick, NamesTheSideTheRayEntersThrough) {
    // The side is the one the ray comes in by, wherever on it the hit lies, even close to the
    // cell's x edges: a hit there read as a side face would make a click on the ground or on a
    // wall ahead of an eye on whole-number x put nothing anywhere. Rays that meet an edge
    // exactly take one of the sides they touch, always the same.
    Terrain t(6, 0);  // ground in rows 0 and 1
    for (int x = 120; x <= 136; ++x)
        for (int y = 2; y <= 5; ++y) t.setBlock({x, y, 131}, 3);  // a wall across z = 131
    t.setBlock({131, 2, 126}, 3);                                 // a block on the ground
    const float r = 0.70710677f;
    struct Case {
        const char* name;
        Vec3 origin, direction;
        BlockPos cell;
        int face;
    };
    const Case cases[] = {
        {"wall ahead, eye on whole numbers", {128, 4, 128}, {0, 0, 1}, {127, 3, 131}, FaceNegZ},
        {"wall ahead, just off an x edge", {128.02f, 4.5f, 128}, {0, 0, 1}, {128, 4, 131}, FaceNegZ},
        {"ground ahead, on an x edge", {128, 3, 128}, {0, -r, r}, {127, 1, 129}, FaceTop},
        {"ground ahead, near a z edge", {128.5f, 3, 128.03f}, {0, -r, r}, {128, 1, 129}, FaceTop},
        {"ground beside, near an x edge", {128.04f, 3, 128.5f}, {r, -r, 0}, {129, 1, 128}, FaceTop},
        // Through the edge between two ground cells: the one the ray goes into, by its top.
        {"ground edge exactly", {128.5f, 3, 129}, {0, -r, r}, {128, 1, 130}, FaceTop},
        // Onto the block's top edge exactly: the block's -x side and its top tie; x comes first.
        {"block edge exactly", {130, 4, 126.5f}, {r, -r, 0}, {131, 2, 126}, FaceNegX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ray ray{c.origin, normalize(c.direction)};
        std::vector<BlockPos> candidates;
        collectPickCandidates(t, c.origin, ray.direction, candidates);
        BlockPos cell;
        int face = -1;
        Vec3 hit;
        ASSERT_TRUE(pickAmong(t, ray, candidates, cell, face, hit));
        EXPECT_EQ(cell, c.cell);
        EXPECT_EQ(face, c.face);
        EXPECT_EQ(BlockPos({static_cast<int>(hit.x), static_cast<int>(hit.y), static_cast<int>(hit.z)}), c.cell);
        // The neighbour across that side is open: a block can go there.
        const BlockPos n = neighbour(cell, face);
        EXPECT_EQ(t.getBlock({n.x, n.y, n.z}), 0);
    }
}

TEST_F(Pick, FromAnEyeOnACellCornerTheTargetIsNeverLost) {
    // A stored world puts the eye on whole numbers, and the near end of the view ray (0.01
    // ahead) then often lies inside a block that touches the eye's corner. The target must be
    // that block or the first one the ray enters from its origin, and never farther than the
    // cell the plain pick of the 0 .. 0.99 boxes finds.
    const Terrain& t = builtWorld();
    int fromInside = 0;
    for (int x = 126; x <= 131; ++x)
        for (int z = 126; z <= 130; ++z)
            for (int y = 3; y <= 5; ++y) {
                const Vec3 eye(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
                if (!t.isPassableAt(eye.x, eye.y, eye.z)) continue;
                for (int yaw = 0; yaw < 360; yaw += 15)
                    for (int pitch = -40; pitch <= 85; pitch += 10) {
                        const auto cam = aimedCamera(eye, yaw + 0.3f, static_cast<float>(pitch));
                        const Ray ray = cam->screenRay(400, 240);
                        PickCandidates candidates;
                        refreshCandidates(candidates, t, cam->position, cam->forward);
                        BlockPos plain;
                        const bool plainFound = plainPick(t, ray, candidates.cells, plain);
                        BlockPos truth;
                        bool nearEdge = false;
                        std::vector<BlockPos> path;
                        const bool enters = firstCellEntered(t, ray.origin, ray.direction, truth, nearEdge, true, &path);
                        fromInside += enters && path.size() == 1;
                        const Target r = pickOnce(t, *cam);
                        const std::string view = "eye " + std::to_string(x) + " " + std::to_string(y) + " " +
                                                 std::to_string(z) + " yaw " + std::to_string(yaw) + " pitch " +
                                                 std::to_string(pitch);
                        if (plainFound) {
                            ASSERT_TRUE(r.found) << view;
                        }
                        if (!r.found) continue;
                        ASSERT_NE(t.getBlock({r.cell.x, r.cell.y, r.cell.z}), 0) << view;
                        if (!enters || nearEdge) continue;
                        const bool inReach = std::abs(truth.x - x) <= kDefaultPickRadius &&
                                             std::abs(truth.y - y) <= kDefaultPickRadius &&
                                             std::abs(truth.z - z) <= kDefaultPickRadius;
                        if (!inReach) continue;
                        ASSERT_EQ(r.cell, truth) << view;
                        if (plainFound) {  // the plain pick's cell lies on the walk at or after it
                            ASSERT_TRUE(std::find(path.begin(), path.end(), plain) == path.end() ||
                                        plain == truth)
                                << view;
                        }
                    }
            }
    EXPECT_GT(fromInside, 0) << "no view started inside a block";
}

// A camera of a 320 x 200 window.
struct View {
    const char* name;
    Vec3 eye, forward, up;
};

std::unique_ptr<Camera> cameraFor(const View& v) {
    return std::make_unique<Camera>(40.0f, v.eye, v.forward, v.up, 320, 200);
}

TEST(AimTest, PickFindsTheCellAndTheSideLookedAt) {
    Terrain t(0, 0);
    t.setBlock({10, 20, 30}, 2);
    t.setBlock({40, 20, 30}, 2);
    t.setBlock({41, 20, 30}, 2);  // hides the +x side of (40, 20, 30)
    struct Case {
        View view;
        BlockPos cell;
        int face;
    };
    const Case cases[] = {
        {{"from -x", {7.5f, 20.5f, 30.5f}, {1, 0, 0}, {0, 1, 0}}, {10, 20, 30}, FaceNegX},
        {{"from +x", {13.5f, 20.5f, 30.5f}, {-1, 0, 0}, {0, 1, 0}}, {10, 20, 30}, FacePosX},
        {{"from -z", {10.5f, 20.5f, 27.5f}, {0, 0, 1}, {0, 1, 0}}, {10, 20, 30}, FaceNegZ},
        {{"from +z", {10.5f, 20.5f, 33.5f}, {0, 0, -1}, {0, 1, 0}}, {10, 20, 30}, FacePosZ},
        {{"from above", {10.5f, 23.5f, 30.5f}, {0, -1, 0}, {0, 0, 1}}, {10, 20, 30}, FaceTop},
        {{"from below", {10.5f, 17.5f, 30.5f}, {0, 1, 0}, {0, 0, 1}}, {10, 20, 30}, FaceBottom},
        // Off-centre on the +z side, near the upper edge: still the +z face of that cell.
        {{"+z near the top", {10.3f, 20.9f, 33.5f}, {0, 0, -1}, {0, 1, 0}}, {10, 20, 30}, FacePosZ},
        // Two blocks side by side, seen from +x: the outer one, whose +x side is visible.
        {{"pair from +x", {44.5f, 20.5f, 30.5f}, {-1, 0, 0}, {0, 1, 0}}, {41, 20, 30}, FacePosX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view.name);
        auto cam = cameraFor(c.view);
        Aim aim(t, *cam, 160, 100);
        std::vector<BlockPos> candidates;
        collectPickCandidates(t, cam->position, cam->forward, candidates);
        aim.pickAlong(aim.ray(), candidates);
        ASSERT_NE(aim.target(), nullptr);
        EXPECT_EQ(*aim.target(), c.cell);
        EXPECT_EQ(aim.face(), c.face);

        // Looking away: no target; the hit point and face keep their last values.
        const Vec3 hit = aim.hitPoint();
        aim.pickAlong(aim.ray(), {});
        EXPECT_EQ(aim.target(), nullptr);
        EXPECT_EQ(aim.hitPoint(), hit);
        EXPECT_EQ(aim.face(), c.face);
    }
}

TEST(AimTest, PickTrianglesCoverVisibleFacesInPickOrder) {
    Terrain t(0, 0);
    t.setBlock({10, 20, 30}, 2);
    std::vector<float> tris;
    pickTriangles(t, 10, 20, 30, tris);
    ASSERT_EQ(tris.size(), 6u * 18u);
    // Faces 2, 3, 0, 1, 4, 5: the plane each pair of triangles lies in (box 0 .. 0.99).
    const int axis[6] = {0, 0, 2, 2, 1, 1};
    const float plane[6] = {10.0f, 10.99f, 30.99f, 30.0f, 20.0f, 20.99f};
    for (int f = 0; f < 6; ++f)
        for (int v = 0; v < 6; ++v) EXPECT_FLOAT_EQ(tris[18 * f + 3 * v + axis[f]], plane[f]) << f;
    t.setBlock({11, 20, 30}, 2);
    tris.clear();
    pickTriangles(t, 10, 20, 30, tris);
    ASSERT_EQ(tris.size(), 5u * 18u);  // the hidden +x face is not offered
    EXPECT_FLOAT_EQ(tris[18 + 2], 30.99f);
}

TEST(AimTest, FaceOfHitOrdersTheTests) {
    struct Case {
        Vec3 p;
        int face;
    };
    const Case cases[] = {
        {{0.05f, 0.95f, 0.5f}, FaceNegX}, {{10.95f, 20.5f, 30.05f}, FacePosX}, {{3.5f, 4.05f, 5.99f}, FaceBottom},
        {{3.5f, 4.99f, 5.05f}, FaceTop},  {{3.5f, 4.5f, 5.05f}, FaceNegZ},   {{3.5f, 4.5f, 5.99f}, FacePosZ},
        {{3.5f, 4.5f, 5.5f}, FacePosZ},
    };
    for (const Case& c : cases) EXPECT_EQ(faceOfHit(c.p), c.face) << c.p.x << "," << c.p.y << "," << c.p.z;
}

class PickCandidateCube : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(PickCandidateCube, CubeSizeFollowsViewDistanceAndCellsComeInAxisOrder) {
    const int viewDistance = std::get<0>(GetParam());
    const int radius = std::get<1>(GetParam());
    Terrain t(0, 0);
    EXPECT_EQ(pickRadiusFor(viewDistance), radius);

    {
        Terrain::CellWriter writer = t.writeCells();
        std::fill(writer.cells(), writer.cells() + Terrain::kCellCount, 1);
    }
    std::vector<BlockPos> out;
    const Vec3 eye(128.5f, 32.5f, 128.5f);
    collectPickCandidates(t, eye, Vec3(1, 0, 0), out, radius);
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(std::is_sorted(out.begin(), out.end(), [](const BlockPos& a, const BlockPos& b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    }));
    auto has = [&](int x, int y, int z) { return std::find(out.begin(), out.end(), BlockPos{x, y, z}) != out.end(); };
    int maxX = 0, minX = 1000, maxOff = 0;
    for (const BlockPos& p : out) {
        maxX = std::max(maxX, p.x);
        minX = std::min(minX, p.x);
        maxOff = std::max({maxOff, std::abs(p.y - 32), std::abs(p.z - 128)});
    }
    EXPECT_EQ(maxX, 128 + radius);
    EXPECT_EQ(maxOff, radius);  // the cone reaches the cube's side at full depth
    EXPECT_EQ(minX, 128);       // only the eye cell itself on its own plane
    EXPECT_TRUE(has(128, 32, 128));  // centre at the eye: angle 0
    EXPECT_TRUE(has(129, 32, 129));  // 45 degrees
    EXPECT_FALSE(has(129, 32, 130)); // 63 degrees, past the 58-degree cone
    EXPECT_FALSE(has(128, 32, 129)); // 90 degrees
    out.clear();

    // Clipped to the world at a corner; an eye at -0.5 sits in cell 0.
    collectPickCandidates(t, Vec3(-0.5f, 0.5f, 0.5f), Vec3(0, 0, 1), out, radius);
    ASSERT_FALSE(out.empty());
    for (const BlockPos& p : out) {
        EXPECT_TRUE(Terrain::inside(p.x, p.y, p.z));
        EXPECT_LE(p.z, radius);
        EXPECT_LE(p.x, radius);
    }
    EXPECT_TRUE(has(0, 0, radius));

    // Empty cells are never candidates.
    Terrain empty(0, 0);
    out.clear();
    collectPickCandidates(empty, eye, Vec3(1, 0, 0), out, radius);
    EXPECT_TRUE(out.empty());
}

INSTANTIATE_TEST_SUITE_P(ViewDistances, PickCandidateCube,
                         ::testing::Values(std::make_tuple(0, 4), std::make_tuple(1, 6), std::make_tuple(2, 8),
                                           std::make_tuple(4, 8), std::make_tuple(-3, 8)));

TEST(AimTest, CandidatesAreRebuiltOnlyWhenTheViewChangedOrAfterAnAction) {
    Terrain t(6, 0);  // ground in rows 0 and 1
    const Terrain* terrain = &t;
    const Vec3 eye(10.5f, 3.5f, 10.5f);
    PickCandidates c;
    const Vec3 forward(0, -0.6f, 0.8f);
    EXPECT_TRUE(refreshCandidates(c, *terrain, eye, forward));
    EXPECT_FALSE(c.cells.empty());
    EXPECT_FALSE(refreshCandidates(c, *terrain, eye, forward));
    EXPECT_TRUE(refreshCandidates(c, *terrain, eye + Vec3(0.001f, 0, 0), forward));
    EXPECT_TRUE(refreshCandidates(c, *terrain, c.eye, Vec3(0, -0.8f, 0.6f)));
    c.dirty = true;
    EXPECT_TRUE(refreshCandidates(c, *terrain, c.eye, c.forward));
    EXPECT_FALSE(c.dirty);
}

TEST(AimTest, FollowsTheWorldAfterAnActionAndItsDistanceBoundsAStrike) {
    Terrain t(0, 0);
    t.setBlock({10, 5, 20}, 3);  // a block ahead, another behind it
    t.setBlock({10, 5, 21}, 3);
    Camera cam(40.0f, Vec3(10.5f, 5.5f, 15.5f), Vec3(0, 0, 1), Vec3(0, 1, 0), 800, 480);
    cam.frustum().extractPlanes();
    Aim aim(t, cam, 400, 240);
    EXPECT_EQ(aim.target(), nullptr) << "nothing before the first update";
    EXPECT_EQ(aim.targetDistance(), std::numeric_limits<float>::max());

    aim.update();
    ASSERT_NE(aim.target(), nullptr);
    EXPECT_EQ(*aim.target(), BlockPos({10, 5, 20}));
    EXPECT_EQ(aim.face(), FaceNegZ);
    EXPECT_NEAR(aim.targetDistance(), 4.5f, 1e-3f) << "to where the ray enters the block";

    // The first block goes: after the action the aim finds the one behind it.
    t.setBlock({10, 5, 20}, 0);
    aim.worldChanged();
    aim.update();
    ASSERT_NE(aim.target(), nullptr);
    EXPECT_EQ(*aim.target(), BlockPos({10, 5, 21}));

    // An animal strike follows the aim's ray and must come nearer than its target.
    for (const auto& [z, struck] : {std::pair{18.5f, true}, std::pair{23.5f, false}}) {
        SCOPED_TRACE(z);
        AnimalManager animals(&cam, &t, false);
        Animal a;
        a.x = 10.5f;
        a.y = 5.75f;  // the hit box is centred 0.25 lower, on the ray
        a.z = z;
        animals.animals.push_back(a);
        animals.markVisibleInColumn(0, 1);
        ASSERT_TRUE(animals.animals[0].labelVisible);
        EXPECT_EQ(animals.strike(aim.ray(), aim.targetDistance()), struck);
        EXPECT_EQ(animals.animals[0].health, struck ? 75 : 100);
    }
}

// Seen from the +z side a block's corner (x, y, z) lies a whole cell behind the face the ray
// enters: an animal just behind that face, its box reaching into the block's cell, is nearer
// than the corner but hidden. The block shields it; the distance is where the ray enters.
TEST(AimTest, ABlockShieldsAnAnimalJustBehindTheAimedFace) {
    Terrain t(0, 0);
    t.setBlock({10, 5, 21}, 3);
    Camera cam(40.0f, Vec3(10.5f, 5.5f, 25.5f), Vec3(0, 0, -1), Vec3(0, 1, 0), 800, 480);
    cam.frustum().extractPlanes();
    Aim aim(t, cam, 400, 240);
    aim.update();
    ASSERT_NE(aim.target(), nullptr);
    ASSERT_EQ(aim.face(), FacePosZ);
    EXPECT_NEAR(aim.targetDistance(), 3.5f, 1e-3f);

    AnimalManager animals(&cam, &t, false);
    Animal a;
    a.x = 10.5f;
    a.y = 5.75f;
    a.z = 20.8f;  // its box reaches z = 21.175, inside the block's cell
    animals.animals.push_back(a);
    animals.markVisibleInColumn(0, 1);
    ASSERT_TRUE(animals.animals[0].labelVisible);
    EXPECT_FALSE(animals.strike(aim.ray(), aim.targetDistance()));
    EXPECT_EQ(animals.animals[0].health, 100);
}

}  // namespace
}  // namespace tov
