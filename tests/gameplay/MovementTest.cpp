#include "gameplay/Movement.h"

#include <cmath>
#include <vector>

#include "support/SmallWorlds.h"
#include "gameplay/RailManager.h"
#include "world/BlockCatalogue.h"

namespace tov {
namespace {

using testing::countSound;
using testing::fill;
using testing::playedSounds;

class MovementTest : public testing::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        rails = std::make_unique<RailManager>(terrain.get());
        movement = std::make_unique<Movement>(camera.get(), terrain.get(), rails.get());
    }

    // Runs 1 ms frames until the player stands still (or the limit is reached).
    void settle(int limitMs = 5000) {
        for (int i = 0; i < limitMs && (movement->falling || i == 0); ++i) movement->update(1, false);
    }

    void addLadder(int x, int y, int z, int face) {
        ASSERT_TRUE(terrain->addEntity(TerrainEntity{x, y, z, kKindLadder, face}));
    }

    std::unique_ptr<RailManager> rails;
    std::unique_ptr<Movement> movement;
};

TEST_F(MovementTest, FallsOntoTheFloorAndRestsAboutOneAndAHalfAboveIt) {
    eye().y = 8.0f;
    settle();
    EXPECT_FALSE(movement->falling);
    EXPECT_GE(eye().y, 3.5f);
    EXPECT_LT(eye().y, 3.6f);
    EXPECT_EQ(countSound(SoundFall), 1);
    // Standing still does not start another fall.
    for (int i = 0; i < 100; ++i) movement->update(16, false);
    EXPECT_FALSE(movement->falling);
    EXPECT_EQ(countSound(SoundFall), 1);
}

TEST_F(MovementTest, WhereAFallOrAJumpEndsDoesNotDependOnTheFrameTimes) {
    // A loaded world puts the eye on whole numbers and its first frame lasts as long as the
    // loading did; every way of cutting the same time into frames must leave the eye at the
    // same point, after a fall and after a jump.
    const std::vector<std::vector<unsigned>> frameTimes = {
        {1}, {16}, {33}, {2000, 16}, {7, 50, 3, 16}, {250, 1, 1, 90},
    };
    Vec3 fallRest, jumpRest;
    for (size_t i = 0; i < frameTimes.size(); ++i) {
        SCOPED_TRACE(i);
        eye() = Vec3(10.0f, 8.0f, 10.0f);
        movement->falling = movement->rising = false;
        const std::vector<unsigned>& pattern = frameTimes[i];
        auto runUntilStill = [&] {
            for (int n = 0; n < 3000 && (n == 0 || movement->falling || movement->rising); ++n)
                movement->update(pattern[n % pattern.size()], false);
            EXPECT_FALSE(movement->falling || movement->rising);
        };
        runUntilStill();
        movement->jump(false);
        const Vec3 afterFall = eye();
        runUntilStill();
        if (i == 0) {
            fallRest = afterFall;
            jumpRest = eye();
            EXPECT_GE(fallRest.y, 3.5f);
            EXPECT_LT(fallRest.y, 3.6f);
        }
        EXPECT_EQ(afterFall, fallRest);
        EXPECT_EQ(eye(), jumpRest);
    }
}

TEST_F(MovementTest, WalkingIntoAWallAtAnAngleSlidesAlongIt) {
    settle();
    fill(*terrain, 12, 2, 0, 12, 3, 31, 5);  // a wall at x = 12
    eye().x = 11.8f;
    const Vec3 before = eye();
    movement->walk(normalize(Vec3(1, 0, 1)), +1, false, 15 * 16);
    EXPECT_FLOAT_EQ(eye().x, before.x);  // the blocked axis is rolled back
    EXPECT_NEAR(eye().z - before.z, 0.06f / std::sqrt(2.0f), 1e-4f);  // the free one keeps its motion
    EXPECT_FLOAT_EQ(eye().y, before.y);
}

// A wall one cell high, at the height of the feet or of the head alone, across x or across z,
// met walking toward either end of the axis at an angle: the axis that meets it is rolled back,
// the other keeps its motion, whichever of the player's two cells the wall stands in.
TEST_F(MovementTest, AWallAtTheFeetAloneOrTheHeadAloneStopsTheAxisThatMeetsIt) {
    settle();
    const float restY = eye().y;  // eye cell 3, feet cell 2
    struct Case {
        const char* what;
        bool acrossX;  // the wall stands across x (stops x) or across z (stops z)
        int height;
        int sign;
    };
    const Case cases[] = {
        {"across x at the feet, walking to +x", true, 2, +1}, {"across x at the head, walking to +x", true, 3, +1},
        {"across x at the feet, walking to -x", true, 2, -1}, {"across x at the head, walking to -x", true, 3, -1},
        {"across z at the feet, walking to +z", false, 2, +1}, {"across z at the head, walking to +z", false, 3, +1},
        {"across z at the feet, walking to -z", false, 2, -1}, {"across z at the head, walking to -z", false, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill(*terrain, 0, 2, 0, 31, 3, 31, 0);
        // The wall's face lies 0.2 ahead: at 12 walking up the axis, at 9 walking down it.
        const int wall = c.sign > 0 ? 12 : 8;
        const float start = c.sign > 0 ? 11.8f : 9.2f;
        if (c.acrossX)
            fill(*terrain, wall, c.height, 0, wall, c.height, 31, 5);
        else
            fill(*terrain, 0, c.height, wall, 31, c.height, wall, 5);
        eye() = c.acrossX ? Vec3(start, restY, 15.5f) : Vec3(15.5f, restY, start);
        const Vec3 before = eye();
        const float s = static_cast<float>(c.sign);
        movement->walk(normalize(Vec3(s, 0, s)), +1, false, 15 * 16);
        const float blocked = c.acrossX ? eye().x - before.x : eye().z - before.z;
        const float free = c.acrossX ? eye().z - before.z : eye().x - before.x;
        EXPECT_EQ(blocked, 0.0f);
        EXPECT_NEAR(free, s * 0.06f / std::sqrt(2.0f), 1e-4f);
        EXPECT_EQ(eye().y, before.y);
    }
}

// A frame of a slow machine carries the player further than the 0.3 a step looks ahead: the
// wall must stop it all the same, at every distance the wall's face can have.
TEST_F(MovementTest, LongFramesDoNotWalkIntoAWall) {
    settle();
    fill(*terrain, 12, 2, 0, 12, 3, 31, 5);  // a wall at x = 12
    for (float start : {11.0f, 11.3f, 11.5f, 11.69f}) {
        for (unsigned dt : {100u, 250u, 600u, 2000u}) {
            eye().x = start;
            movement->walk(Vec3(1, 0, 0), +1, false, 15 * dt);
            EXPECT_LT(eye().x, 12.0f) << "from " << start << " in " << dt << " ms";
        }
    }
    // At a normal rate a step is one step, as before.
    eye().x = 5.0f;
    movement->walk(Vec3(1, 0, 0), +1, false, 15 * 50);
    EXPECT_NEAR(eye().x, 5.1875f, 1e-4f);
}

TEST_F(MovementTest, WalkingSpeedAndSneakingQuarterStep) {
    settle();
    const float z0 = eye().z;
    movement->walk(camera->forward, +1, false, 15 * 100);  // 100 ms: 0.375 units
    EXPECT_NEAR(eye().z - z0, 0.375f, 1e-4f);
    const float z1 = eye().z;
    movement->walk(camera->forward, -1, true, 15 * 100);  // sneaking: a quarter of that
    EXPECT_NEAR(z1 - eye().z, 0.09375f, 1e-4f);
}

TEST_F(MovementTest, WalkingWithAViewStraightDownKeepsThePositionFinite) {
    settle();
    const Vec3 before = eye();
    movement->walk(Vec3(0, -1, 0), +1, false, 15 * 16);
    EXPECT_TRUE(std::isfinite(eye().x) && std::isfinite(eye().y) && std::isfinite(eye().z));
    EXPECT_EQ(eye(), before);
}

TEST_F(MovementTest, SneakingAtALedgeHoldsThePlayerUntilShiftIsReleased) {
    settle();
    eye().x = 40.5f;  // over air: the floor ends at x = 31
    movement->update(16, true);
    EXPECT_FALSE(movement->falling);
    const float y = eye().y;
    movement->update(16, true);
    EXPECT_FLOAT_EQ(eye().y, y);
    movement->update(16, false);
    EXPECT_TRUE(movement->falling);
}

TEST_F(MovementTest, AJumpRisesOnePointSixUnitsInEightHundredMilliseconds) {
    settle();
    const float y0 = eye().y;
    movement->jump(false);
    EXPECT_TRUE(movement->rising);
    EXPECT_EQ(countSound(SoundJump), 1);
    int ms = 0;
    float peak = y0;
    while (movement->rising && ms < 2000) {
        movement->update(1, false);
        peak = std::max(peak, eye().y);
        ++ms;
    }
    EXPECT_NEAR(ms, 800, 2);
    EXPECT_NEAR(peak - y0, 1.6f, 0.01f);
    EXPECT_TRUE(movement->falling);  // the fall takes over
    settle();
    EXPECT_NEAR(eye().y, y0, 0.1f);
}

TEST_F(MovementTest, AJumpUnderALowCeilingEndsItsRiseAtOnce) {
    settle();
    fill(*terrain, 10, 4, 10, 10, 4, 10, 5);  // just above the head cell
    const float y0 = eye().y;
    movement->jump(false);
    movement->update(1, false);  // a longer frame would also run the fall that follows
    EXPECT_FALSE(movement->rising);
    EXPECT_FLOAT_EQ(eye().y, y0);
    EXPECT_TRUE(movement->falling);
}

// The jump rule: allowed when forced, or when h < 3 (h measured down to the first solid cell
// at or below the eye row, rows 1 and up) or the eye is below 0.5 — but never during a rise.
TEST_F(MovementTest, JumpWindow) {
    struct Case {
        const char* what;
        float eyeY;
        bool rising;
        bool force;
        bool jumps;
    };
    const Case cases[] = {
        {"standing", 3.5f, false, false, true},
        {"falling with h = 2.9", 3.9f, false, false, true},
        {"falling with h = 3.2", 4.2f, false, false, false},
        {"falling high up", 20.0f, false, false, false},
        {"during the rise", 3.9f, true, false, false},
        {"forced during the rise", 3.9f, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eye().y = c.eyeY;
        movement->rising = c.rising;
        movement->falling = true;
        movement->riseSpeed = 0.0f;
        playedSounds().clear();
        movement->jump(c.force);
        EXPECT_EQ(countSound(SoundJump), c.jumps ? 1 : 0);
        EXPECT_EQ(movement->riseSpeed == 0.08f, c.jumps);
    }
    // Over a hole down to row 0 the scan finds nothing: h is the eye height, and below 0.5 a
    // jump is always allowed.
    terrain->setBlock({10, 1, 10}, 0);
    movement->rising = false;
    eye().y = 0.4f;
    playedSounds().clear();
    movement->jump(false);
    EXPECT_EQ(countSound(SoundJump), 1);
}

TEST_F(MovementTest, FlyingIgnoresGravityFollowsThePitchAndIsClamped) {
    settle();
    movement->flying = true;
    eye().y = 30.0f;
    for (int i = 0; i < 10; ++i) movement->update(16, false);
    EXPECT_FLOAT_EQ(eye().y, 30.0f);
    camera->rotate(camera->right, 0.5f);  // look up
    const float y = eye().y;
    movement->walk(camera->forward, +1, false, 15 * 100);
    EXPECT_GT(eye().y, y);

    eye() = Vec3(300.0f, 100.0f, -5.0f);
    movement->update(16, false);
    EXPECT_EQ(eye(), Vec3(255.0f, 69.0f, 1.0f));
    eye() = Vec3(0.5f, 0.2f, 256.0f);
    movement->update(16, false);
    EXPECT_EQ(eye(), Vec3(1.0f, 1.0f, 255.0f));
}

TEST_F(MovementTest, FlyingRisesAndSinksAtFlyingSpeedUntilABlockStopsIt) {
    // Floor at height 1 (top at 2); a ceiling block at (10, 12, 10).
    terrain->setBlock({10, 12, 10}, 1);
    eye() = Vec3(10.5f, 6.0f, 10.5f);
    movement->flyVertical(+1, 15 * 100);  // on foot: nothing
    EXPECT_FLOAT_EQ(eye().y, 6.0f);
    movement->flying = true;
    movement->flyVertical(+1, 15 * 100);  // 100 ms: 0.375 units, as a flight along the view
    EXPECT_NEAR(eye().y, 6.375f, 1e-4f);
    movement->flyVertical(-1, 15 * 100);
    EXPECT_NEAR(eye().y, 6.0f, 1e-4f);
    // Up into the ceiling: the head stops half a unit below it; one long frame or many short
    // ones end in the same place.
    for (int i = 0; i < 200; ++i) movement->flyVertical(+1, 15 * 16);
    EXPECT_LT(eye().y + 0.5f, 12.0f);
    EXPECT_GT(eye().y, 11.0f);
    const float underCeiling = eye().y;
    eye().y = 6.0f;
    movement->flyVertical(+1, 15 * 2000);
    EXPECT_NEAR(eye().y, underCeiling, 0.2f);
    // Down onto the floor: the feet (1.5 below the eye) stay above it.
    for (int i = 0; i < 400; ++i) movement->flyVertical(-1, 15 * 16);
    EXPECT_GE(eye().y - 1.5f, 2.0f - 0.2f);
    EXPECT_LT(eye().y, 4.0f);
    // In the cart nothing moves.
    movement->inCart = true;
    const float y = eye().y;
    movement->flyVertical(+1, 15 * 100);
    EXPECT_FLOAT_EQ(eye().y, y);
}

TEST_F(MovementTest, MousePitchStopsAtStraightUpAndDown) {
    for (int i = 0; i < 200; ++i) movement->look(0, -40, 16);  // far more than a quarter turn up
    EXPECT_GE(camera->up.y, 0.0f);
    EXPECT_GT(camera->forward.y, 0.9f);
    for (int i = 0; i < 400; ++i) movement->look(0, 40, 16);
    EXPECT_GE(camera->up.y, 0.0f);
    EXPECT_LT(camera->forward.y, -0.9f);
    // Horizontal motion turns about the world axis and adds up in yaw.
    const float yaw = camera->yaw;
    movement->look(100, 0, 10);
    EXPECT_FLOAT_EQ(camera->yaw - yaw, -0.3f);
}

// The same mouse motion turns as far on any frame: 0.003 rad a pixel, the turn of a 12 ms frame,
// whether the frame lasted a millisecond, 12, or two seconds (a frame's motion grows with its
// time already).
TEST_F(MovementTest, TheMouseTurnFollowsTheMotionNotTheFrameTime) {
    for (unsigned dt : {1u, 12u, 20u, 100u, 2000u}) {
        Camera fresh(40.0f, eye(), Vec3(0, 0, 1), Vec3(0, 1, 0));
        Movement m(&fresh, terrain.get(), rails.get());
        m.look(10, 0, dt);
        EXPECT_FLOAT_EQ(fresh.yaw, -0.03f) << dt;
        const float before = fresh.forward.y;
        m.look(0, 10, dt);
        EXPECT_NEAR(std::asin(fresh.forward.y) - std::asin(before), -0.03f, 1e-4f) << dt;
    }
}

// The player's mouse settings: the sensitivity scales yaw and pitch, inverting flips only the
// pitch. Each case turns a fresh camera by the same motion.
TEST_F(MovementTest, MouseSensitivityScalesTheLookAndInvertFlipsThePitch) {
    struct Case {
        float sensitivity;
        bool invert;
        float yawTurn;  // radians for 100 pixels right
        bool looksUp;   // after moving the mouse down
    };
    const Case cases[] = {{1.0f, false, -0.3f, false}, {2.0f, false, -0.6f, false},
                          {0.5f, true, -0.15f, true}, {1.0f, true, -0.3f, true}};
    for (const Case& c : cases) {
        Camera fresh(40.0f, eye(), Vec3(0, 0, 1), Vec3(0, 1, 0));
        Movement m(&fresh, terrain.get(), rails.get());
        m.mouseSensitivity = c.sensitivity;
        m.mouseInvert = c.invert;
        m.look(100, 0, 10);
        EXPECT_FLOAT_EQ(fresh.yaw, c.yawTurn) << c.sensitivity << " " << c.invert;
        const float before = fresh.forward.y;
        m.look(0, 20, 10);
        EXPECT_EQ(fresh.forward.y > before, c.looksUp) << c.sensitivity << " " << c.invert;
        // Pitch scales too: twice the sensitivity, twice the angle (small angles).
        const float pitch = std::asin(fresh.forward.y) - std::asin(before);
        EXPECT_NEAR(std::fabs(pitch), 0.06f * c.sensitivity, 1e-3f) << c.sensitivity;
    }
}

// A ladder hanging on the -x faces of a wall of blocks at x = 12, rows 2..4 (the wall reaches
// up to row 6); the player walks toward +x into it.
class LadderTest : public MovementTest {
protected:
    void SetUp() override {
        MovementTest::SetUp();
        fill(*terrain, 12, 2, 8, 12, 6, 12, 5);
        for (int y = 2; y <= 4; ++y) addLadder(12, y, 10, 2);
        camera->rotate(Vec3(0, 1, 0), 1.5707964f);  // face +x
        settle();
        eye().x = 11.8f;
        movement->walk(camera->forward, +1, false, 15 * 16);
    }
};

TEST_F(LadderTest, WalkingIntoTheLadderFromItsSideGrabsIt) {
    EXPECT_TRUE(movement->onLadder);
    EXPECT_EQ(movement->ladderFace, 2);
    EXPECT_EQ(movement->ladderDx, 1);
    EXPECT_EQ(movement->ladderDz, 0);
    // Gravity is suspended on the ladder.
    const float y = eye().y;
    movement->update(100, false);
    EXPECT_FLOAT_EQ(eye().y, y);
}

TEST_F(LadderTest, ALadderOnAnotherSideIsNotGrabbed) {
    movement->onLadder = false;
    terrain->removeEntities({12, 2, 10}, kAnyEntity);
    addLadder(12, 2, 10, 3);  // on the far (+x) side of the wall
    movement->walk(camera->forward, +1, false, 15 * 16);
    EXPECT_FALSE(movement->onLadder);
}

TEST_F(MovementTest, ALadderIsGrabbedOnlyFromTheCellInFrontOfItsFace) {
    // A pillar at x = z = 20 with the ladder on one face; the player walks into the pillar from
    // each side and holds on only in front of the ladder, climbing toward the pillar.
    struct Case {
        int face;
        float x, z;  // where the eye starts
        Vec3 toward;  // the way into the pillar
        int dx, dz;   // expected climbing direction, or 0, 0 when not grabbed
    };
    const Case cases[] = {
        {0, 20.5f, 21.2f, {0, 0, -1}, 0, -1}, {1, 20.5f, 19.8f, {0, 0, 1}, 0, 1},
        {2, 19.8f, 20.5f, {1, 0, 0}, 1, 0},   {3, 21.2f, 20.5f, {-1, 0, 0}, -1, 0},
        {3, 19.8f, 20.5f, {1, 0, 0}, 0, 0},   {0, 20.5f, 19.8f, {0, 0, 1}, 0, 0},
        {5, 20.5f, 21.2f, {0, 0, -1}, 0, 0},
    };
    fill(*terrain, 20, 2, 20, 20, 6, 20, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "face " << c.face << " from " << c.x << ", " << c.z);
        terrain->removeEntities({20, 2, 20}, kAnyEntity);
        addLadder(20, 2, 20, c.face);
        movement->onLadder = false;
        eye() = Vec3(c.x, 5.0f, c.z);
        settle();
        movement->walk(c.toward, +1, false, 15 * 16);
        const bool grabbed = c.dx != 0 || c.dz != 0;
        ASSERT_EQ(movement->onLadder, grabbed);
        if (!grabbed) continue;
        EXPECT_EQ(movement->ladderFace, c.face);
        EXPECT_EQ(movement->ladderDx, c.dx);
        EXPECT_EQ(movement->ladderDz, c.dz);
    }
}

TEST_F(LadderTest, ClimbingUpPastTheTopHopsOff) {
    const float y0 = eye().y;
    movement->moveForward(15 * 100, false);  // 0.15 units up
    EXPECT_NEAR(eye().y - y0, 0.15f, 1e-4f);
    EXPECT_TRUE(movement->onLadder);
    int steps = 0;
    while (movement->onLadder && steps < 1000) {
        movement->moveForward(15 * 16, false);
        ++steps;
    }
    EXPECT_FALSE(movement->onLadder);
    // The eye row above the last ladder cell (row 4) has no ladder: a forced jump.
    EXPECT_GE(eye().y, 5.0f);
    EXPECT_LT(eye().y, 5.1f);
    EXPECT_TRUE(movement->rising);
    EXPECT_EQ(countSound(SoundJump), 1);
}

TEST_F(LadderTest, ASolidBlockAboveTheEyeStopsTheClimb) {
    eye().y = 3.8f;
    terrain->setBlock({11, 4, 10}, 5);  // the cell at eye + 0.25
    const Vec3 before = eye();
    movement->moveForward(15 * 16, false);
    EXPECT_EQ(eye(), before);
    EXPECT_TRUE(movement->onLadder);
}

TEST_F(LadderTest, ClimbingDownAtTheBottomStepsOffTheLadder) {
    movement->moveBackward(15 * 16, false);  // the floor is 1.5 below: leave
    EXPECT_FALSE(movement->onLadder);
    EXPECT_FLOAT_EQ(eye().x, 11.0f - 0.25f);
    EXPECT_FLOAT_EQ(eye().z, 10.0f);
}

TEST_F(LadderTest, JumpingOffTheLadderStepsBackAQuarter) {
    const float x = eye().x;
    movement->jump(false);
    EXPECT_FALSE(movement->onLadder);
    EXPECT_FLOAT_EQ(eye().x, x - 0.25f);
    EXPECT_TRUE(movement->rising);
}

TEST_F(MovementTest, TheCartIsBoardedNearItDrivenAndLeftToTheFirstFreeNeighbour) {
    // A straight rail along x on the floor, the cart on it.
    for (int x = 4; x <= 8; ++x) {
        TerrainEntity e;
        e.x = x;
        e.y = 1;
        e.z = 5;
        e.kind = kKindRail;
        e.face = 5;
        terrain->addEntity(e);
        rails->addRail({x, 1, 5});
    }
    rails->placeCart({6, 2, 5});
    camera->rotate(Vec3(0, 1, 0), 0.7f);
    eye() = Vec3(6.5f, 3.0f, 5.5f);  // foot point within 1.0 of the cart
    movement->update(16, false);
    ASSERT_TRUE(movement->inCart);
    EXPECT_FLOAT_EQ(camera->yaw, 0.0f);  // the view turns back to the start direction
    EXPECT_EQ(eye(), rails->cartPosition + Vec3(0.5f, 1.5f, 0.5f));

    // W pushes the cart; the seat follows it.
    movement->moveForward(15 * 16, false);
    EXPECT_GT(rails->cartSpeed, 0.0f);
    const Vec3 cart0 = rails->cartPosition;
    movement->update(16, false);
    EXPECT_NE(rails->cartPosition, cart0);
    EXPECT_EQ(eye(), rails->cartPosition + Vec3(0.5f, 1.5f, 0.5f));

    // Leaving: neighbours in the order x -1, 0, +1 (outer), z -1, 0, +1 (inner); walls take
    // the first two.
    rails->cartSpeed = 0.0f;
    const Vec3 seat = eye();
    const int sx = static_cast<int>(seat.x), sy = static_cast<int>(seat.y), sz = static_cast<int>(seat.z);
    terrain->setBlock({sx - 1, sy, sz - 1}, 5);
    terrain->setBlock({sx - 1, sy, sz}, 5);
    movement->jump(false);
    EXPECT_FALSE(movement->inCart);
    EXPECT_EQ(eye(), seat + Vec3(-1.0f, 0.0f, 1.0f));
    EXPECT_EQ(countSound(SoundJump), 0);  // leaving the cart is not a jump
}

TEST_F(MovementTest, LeavingTheCartLandsOutOfBoardingReachEvenAfterAJump) {
    TerrainEntity e;
    e.x = 6;
    e.y = 1;
    e.z = 5;
    e.kind = kKindRail;
    e.face = 5;
    terrain->addEntity(e);
    rails->addRail({6, 1, 5});
    rails->placeCart({6, 2, 5});
    movement->boardCart(rails->cartPosition);
    // Neighbours (-1, -1) and (-1, 0) are free, but their feet would be 0.87 from the cart:
    // the first spot out of reach is (-1, +1).
    movement->jump(false);
    ASSERT_FALSE(movement->inCart);
    EXPECT_EQ(eye(), rails->cartPosition + Vec3(-0.5f, 1.5f, 1.5f));
    // A held Space key jumps on the next frames; landing again does not board the cart.
    movement->jump(false);
    for (int i = 0; i < 200; ++i) movement->update(16, false);
    EXPECT_FALSE(movement->inCart);
    // Walking back to the cart boards it.
    eye() = Vec3(6.5f, 3.5f, 5.5f);
    movement->update(16, false);
    EXPECT_TRUE(movement->inCart);
}

}  // namespace
}  // namespace tov
