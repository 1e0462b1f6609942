// The aimed-at block without a GL context, through the chain a frame runs: the candidates of
// the view (refreshCandidates), the window-centre ray of the camera, the pick among the
// candidates' faces. Eyes off the middle of their cell, views all round and down to the feet.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/Settings.h"
#include "gameplay/BlockActions.h"
#include "render/math/Camera.h"
#include "world/Terrain.h"
#include "worldrender/BlockMesh.h"
#include "worldrender/LandscapeRenderer.h"

namespace tov {
namespace {

constexpr float kDegree = 3.1415927f / 180.0f;

class Pick : public ::testing::Test {
protected:
    void SetUp() override {
        settings = Settings();  // 800 x 480, pick radius 8
    }
};

// A camera turned the way the mouse turns it: about the world's up, then about its right.
std::unique_ptr<Camera> aimedCamera(const Vec3& eye, float yawDegrees, float pitchDownDegrees) {
    auto cam = std::make_unique<Camera>(40.0f, eye, Vec3(0, 0, 1), Vec3(0, 1, 0));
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
    LandscapeRenderer::PickScratch scratch;
    Target r;
    r.found = LandscapeRenderer::pickAmong(t, cam.screenRay(settings.screenWidth / 2, settings.screenHeight / 2),
                                           candidates.cells, scratch, r.cell, r.face, r.hit);
    return r;
}

// The first non-empty cell the line from eye along d (unit) enters, by stepping from cell
// border to cell border in double precision. nearEdge is set when the entry point lies within
// 0.001 of an edge of the entered side, where neighbouring cells tie within float precision.
bool firstCellEntered(const Terrain& t, const Vec3& eye, const Vec3& dir, BlockPos& cell, bool& nearEdge) {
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
    for (int i = 0; i < 200; ++i) {
        const int a = next[0] <= next[1] && next[0] <= next[2] ? 0 : (next[1] <= next[2] ? 1 : 2);
        const double s = next[a];
        c[a] += step[a];
        next[a] += delta[a];
        if (c[1] < 0 || c[1] > 63) return false;
        if (!Terrain::inside(c[0], c[1], c[2]) || t.getBlock(c[0], c[1], c[2]) == 0) continue;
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
            for (int z = 127; z < 130; ++z) w->setBlock(126, y, z, 3);
            w->setBlock(130, y, 128, 3);
        }
        w->setBlock(129, 3, 126, 3);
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
        {"ground under the feet, +x edge", {128.05f, 3.5f, 128.05f}, 45, 50, {128, 1, 128}, FacePosX},
        {"ground ahead, -x edge", {128.05f, 3.5f, 128.05f}, 0, 40, {128, 1, 129}, FaceNegX},
        {"seam along z, looking down", {128.995f, 3.5f, 128.2f}, 0, 80, {128, 1, 128}, FacePosX},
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
                            if (std::abs(truth.x - ex) > t.pickRadius || std::abs(truth.y - ey) > t.pickRadius ||
                                std::abs(truth.z - ez) > t.pickRadius)
                                continue;  // out of reach
                            const Target r = pickOnce(t, *cam);
                            ASSERT_TRUE(r.found) << eye.x << " " << eye.y << " " << eye.z << " yaw " << yaw
                                                 << " pitch " << pitch;
                            ASSERT_EQ(r.cell, truth) << eye.x << " " << eye.y << " " << eye.z << " yaw " << yaw
                                                     << " pitch " << pitch;
                        }
                }
}

}  // namespace
}  // namespace tov
