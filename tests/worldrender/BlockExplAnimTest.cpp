// The explosion cloud: its points (drawn from rand() in a fixed order), its tile, its
// brightness in light and shade, and its parabola down to the ground row. GL-free: the mesh
// storage is a vertex array and the manager is stepped with advance().
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/Clock.h"
#include "render/GlContext.h"
#include "render/Mesh.h"
#include "world/Terrain.h"
#include "worldrender/Animation.h"
#include "worldrender/BlockExplAnim.h"
#include "worldrender/Daylight.h"

namespace tov {
namespace {

const float* pointsOf(const BlockExplAnim& a) {
    return static_cast<const VertexArray&>(*a.points->storage).data();
}

class BlockExplAnimTest : public ::testing::Test {
protected:
    void SetUp() override { testclock::install(5000); }

    GlContext gl{true, 800, 480};  // the clouds stay in memory
    Terrain terrain{0, 0};
    Sky sky{0.8f};  // the clouds' light
};

TEST_F(BlockExplAnimTest, PointsComeFromThreeDrawsEachInsideTheItemsTile) {
    BlockExplAnimManager clouds(gl, &terrain, &sky);
    std::srand(42);
    clouds.add(3, 10, 4, 13, 9);  // item 13: column 5, row 1
    ASSERT_EQ(clouds.animations().size(), 1u);
    const BlockExplAnim& a = *clouds.animations()[0];
    EXPECT_TRUE(a.active);
    EXPECT_EQ(a.startTime, 5000u);
    EXPECT_EQ(a.duration, 0);
    ASSERT_EQ(a.points->storage->vertexCount, 100);

    std::srand(42);
    const float* v = pointsOf(a);
    for (int i = 0; i < 100; ++i, v += 9) {
        const float fx = static_cast<float>(std::rand() % 98 + 1) * 0.01f;
        const float fy = static_cast<float>(std::rand() % 98 + 1) * 0.01f;
        const float fz = static_cast<float>(std::rand() % 98 + 1) * 0.01f;
        ASSERT_FLOAT_EQ(v[0], fx - 0.5f) << i;
        ASSERT_FLOAT_EQ(v[1], fy - 0.5f) << i;
        ASSERT_FLOAT_EQ(v[2], fz - 0.5f) << i;
        ASSERT_FLOAT_EQ(v[3], (5 + fx) * 0.0625f) << i;
        ASSERT_FLOAT_EQ(v[4], (1 + fz) * 0.0625f) << i;
        ASSERT_FLOAT_EQ(v[5], 0.8f);  // unshaded: the daylight itself
        ASSERT_FLOAT_EQ(v[8], 1.0f);
    }
}

TEST_F(BlockExplAnimTest, CloudInTheShadeHasHalfBrightness) {
    terrain.setBlock({3, 30, 4}, 5);  // anything solid above the cell
    BlockExplAnimManager clouds(gl, &terrain, &sky);
    clouds.add(3, 10, 4, 0, 9);
    const float* v = pointsOf(*clouds.animations()[0]);
    EXPECT_FLOAT_EQ(v[5], 0.4f);
    EXPECT_FLOAT_EQ(v[6], 0.4f);
    EXPECT_FLOAT_EQ(v[7], 0.4f);
}

TEST_F(BlockExplAnimTest, CloudFallsAlongTheParabolaAndVanishesBelowTheGroundRow) {
    BlockExplAnimManager clouds(gl, &terrain, &sky);
    clouds.add(3, 10, 4, 0, 9);   // on top of a column: ground one row below
    clouds.add(3, 10, 8, 0, 0);   // above a deep drop
    clouds.advance();
    EXPECT_FLOAT_EQ(clouds.animations()[0]->offset, 0.25f);  // starts 0.25 above the centre

    testclock::set(5000 + 250);
    clouds.advance();
    const float p = 250 * 0.006f;
    EXPECT_FLOAT_EQ(clouds.animations()[0]->progress, p);
    EXPECT_FLOAT_EQ(clouds.animations()[0]->offset, 0.25f - p * p * 0.2f);

    // Centre at 10.75 - 0.2 (0.006 t)^2: still above row 9 at 493 ms, below it at 494 ms.
    testclock::set(5000 + 493);
    clouds.advance();
    EXPECT_EQ(clouds.animations().size(), 2u);
    testclock::set(5000 + 494);
    clouds.advance();
    ASSERT_EQ(clouds.animations().size(), 1u);
    EXPECT_EQ(clouds.animations()[0]->cellZ, 8);

    // The deep one passes row 0 after about 1222 ms.
    testclock::set(5000 + 1220);
    clouds.advance();
    EXPECT_EQ(clouds.animations().size(), 1u);
    testclock::set(5000 + 1224);
    clouds.advance();
    EXPECT_TRUE(clouds.animations().empty());
}

TEST(AnimationTest, TimedAnimationEndsAfterItsDurationAndStopResetsIt) {
    testclock::install(100);
    Animation dip(250);
    EXPECT_FALSE(dip.active);
    EXPECT_EQ(dip.startTime, 100u);
    testclock::set(1000);
    dip.start();
    testclock::set(1250);
    EXPECT_FALSE(dip.over());
    EXPECT_FLOAT_EQ(dip.advance(), 1.5f);
    testclock::set(1251);
    EXPECT_TRUE(dip.over());
    dip.stop();
    EXPECT_FALSE(dip.active);
    EXPECT_EQ(dip.startTime, 1251u);
    EXPECT_EQ(dip.progress, 0.0f);

    Animation endless(0);
    endless.start();
    testclock::advance(1000000);
    EXPECT_FALSE(endless.over());
}

}  // namespace
}  // namespace tov
