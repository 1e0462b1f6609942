// Animal behaviour on small hand-built terrains with a driven clock: gravity, wandering,
// turning, walls and edges, mutual avoidance, spawning, striking, toppling and labels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include "core/Clock.h"
#include "render/GlContext.h"
#include "gameplay/AnimalManager.h"
#include "render/math/Camera.h"
#include "world/Terrain.h"
#include "worldrender/AnimalRenderer.h"

namespace tov {
namespace {

// Gives every test a fresh empty world, a camera looking along +z and a clock that moves when a
// test sets it. Tests put animals straight into the manager's list, call update with a frame
// length in milliseconds and read the list back. Frame length and clock are separate inputs:
// falling, walking and toppling follow the former, the wandering delay the latter.
class AnimalManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testclock::install(20000);
    }

    // Lays one layer of blocks with both ends included. Row 5 has its top at height 6, so an
    // animal at rest on it has y = 6.5.
    void floor(int row, int x0, int x1, int z0, int z1) {
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z) terrain.setBlock({x, row, z}, 5);
    }

    // A calm animal standing at the position: no wandering due, facing `heading`.
    Animal& place(float x, float y, float z, float heading, int kind = 0) {
        // Stamping the turn time with the current clock keeps wandering off until more than 10000
        // ms have passed. The returned reference points into the list, so use it before animals
        // are added or removed.
        Animal a;
        a.x = x;
        a.y = y;
        a.z = z;
        a.heading = a.targetHeading = heading;
        a.lastTurnTime = testclock::now();
        a.kind = kind;
        std::strcpy(a.name, kind == 0 ? "Hamlet" : "Laika");
        animals.animals.push_back(a);
        return animals.animals.back();
    }

    GlContext gl{true, 800, 480};  // the models stay in memory
    Terrain terrain{0, 0};
    // The eye is at height 6.25 because an animal's hit box is centred 0.25 below its y: one
    // standing at 6.5 straight ahead lies on the centre ray.
    Camera camera{40.0f, Vec3(10.5f, 6.25f, 5.5f), Vec3(0, 0, 1), Vec3(0, 1, 0)};
    // Holds pointers to the camera and the terrain, so both are declared before it; members are
    // built in declaration order and destroyed in reverse.
    AnimalManager animals{&camera, &terrain, false};
    AnimalRenderer view{gl, animals};  // the name labels
};

TEST_F(AnimalManagerTest, FallsAtMostJustUnderOneBlockAFrameAndLandsOnTheBlock) {
    floor(5, 0, 15, 0, 15);
    place(3.5f, 20.5f, 3.5f, 0.0f);
    // Remembers that a fall began, so a frame without falling ends the loop after the fall and not
    // before it.
    bool fell = false;
    for (int frame = 0; frame < 40; ++frame) {
        const float y = animals.animals[0].y;
        animals.update(2000.0f);  // a long frame: the cap matters from the second frame on
        const Animal& now = animals.animals[0];
        if (now.animalFalling) {
            fell = true;
            // A drop of less than one block a frame cannot step over a floor one block thick. The
            // 1e-4 allows for float rounding at heights near 20.
            EXPECT_GE(now.y, y - 0.9999f - 1e-4f);
            if (frame > 0) {
                EXPECT_NEAR(y - now.y, 0.9999f, 1e-4f);
            }
        } else if (fell) {
            break;
        }
    }
    const Animal& landed = animals.animals[0];
    EXPECT_TRUE(fell);
    EXPECT_EQ(landed.animalFalling, 0);
    EXPECT_FLOAT_EQ(landed.y, 6.5f);  // cube bottom (y - 0.5) on the block top at 6
    EXPECT_LT(landed.fallSpeed, -1.0f) << "landing keeps the fall speed";
}

TEST_F(AnimalManagerTest, WalksAndTurnsBackAtWallsAndEdges) {
    struct Case {
        const char* what;
        bool ledge;  // the floor ends at x = 10
        bool wall;   // a block at (11, 6, 5)
        bool walks;
    } cases[] = {
        {"open floor", false, false, true},
        {"edge", true, false, false},
        {"wall", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Terrain t(0, 0);
        // The step of 100 ms * 0.00025 = 0.025 takes x from 10.99 to 11.015, into the next cell.
        // Ending the floor at 10 therefore leaves nothing under the new position, and the wall
        // block fills it.
        for (int x = 0; x <= (c.ledge ? 10 : 20); ++x)
            for (int z = 0; z <= 10; ++z) t.setBlock({x, 5, z}, 5);
        if (c.wall) t.setBlock({11, 6, 5}, 5);
        AnimalManager m(&camera, &t, false);
        Animal a;
        a.x = 10.99f;
        a.y = 6.5f;
        a.z = 5.5f;
        a.heading = a.targetHeading = 90.0f;  // walking toward +x
        // With the clock at 5000 only 4999 ms have passed since this stamp, so wandering cannot
        // change the heading and any new target comes from the obstacle.
        a.lastTurnTime = 1;
        m.animals.push_back(a);
        testclock::set(5000);
        m.update(100.0f);
        const Animal& after = m.animals[0];
        if (c.walks) {
            EXPECT_FLOAT_EQ(after.x, 10.99f + 100 * 0.00025f);
            EXPECT_NEAR(after.z, 5.5f, 1e-5f);
            EXPECT_EQ(after.targetHeading, 90.0f);
            EXPECT_EQ(after.lastTurnTime, 1u);
        } else {
            EXPECT_EQ(after.x, 10.99f);
            EXPECT_EQ(after.z, 5.5f);
            // A blocked animal stays where it was and aims for the opposite direction, 90 + 180;
            // the turn is stamped with the current time.
            EXPECT_EQ(after.targetHeading, 270.0f);
            EXPECT_EQ(after.lastTurnTime, 5000u);
        }
    }
}

TEST_F(AnimalManagerTest, TurnsTwoDegreesAStepAndWandersAfterTenSeconds) {
    // The floor reaches far past the animal, so no edge turns it while the headings are checked.
    floor(5, 0, 40, 0, 40);
    Animal& a = place(20.5f, 6.5f, 20.5f, 10.0f);
    a.targetHeading = 15.0f;
    animals.update(16.0f);
    EXPECT_EQ(animals.animals[0].heading, 12.0f);
    animals.update(16.0f);
    EXPECT_EQ(animals.animals[0].heading, 14.0f);
    animals.update(16.0f);
    EXPECT_EQ(animals.animals[0].heading, 14.0f) << "15 - 14 is not beyond 1";
    animals.animals[0].targetHeading = 4.0f;
    animals.update(16.0f);
    EXPECT_EQ(animals.animals[0].heading, 12.0f);

    // Heading and target are made equal so that a changed target can come from wandering alone.
    animals.animals[0].heading = 16.0f;
    animals.animals[0].targetHeading = 16.0f;
    animals.animals[0].lastTurnTime = 20000;
    testclock::set(30000);  // exactly 10 s: not yet
    animals.update(16.0f);
    EXPECT_EQ(animals.animals[0].targetHeading, 16.0f);
    testclock::set(30001);
    // Seeding twice with the same value replays the sequence: the test takes the first draw, then
    // update must take the same one. An extra draw before it in update would break the match.
    std::srand(9);
    const int expected = std::rand() % 365;
    std::srand(9);
    animals.update(16.0f);
    EXPECT_EQ(animals.animals[0].targetHeading, static_cast<float>(expected));
    EXPECT_EQ(animals.animals[0].lastTurnTime, 30001u);
}

TEST_F(AnimalManagerTest, CloseAnimalsTurnAwayTheLaterPairDeciding) {
    floor(5, 0, 20, 0, 20);
    place(5.5f, 6.5f, 5.5f, 0.0f);
    place(6.5f, 6.5f, 5.5f, 0.0f);
    place(15.5f, 6.5f, 15.5f, 0.0f);  // far from both: untouched
    // One second after placing, too early for wandering, yet different from the placing time, so a
    // stamp of 21000 proves that avoidance set it.
    testclock::set(21000);
    animals.update(16.0f);
    // Pair (0, 1) sets +90 / -90; animal 1 then turns by -2, and pair (1, 0) sets it again.
    EXPECT_EQ(animals.animals[0].targetHeading, -90.0f);
    EXPECT_EQ(animals.animals[1].heading, -2.0f);
    // The second pair works from the heading already turned: -2 + 90 = 88.
    EXPECT_EQ(animals.animals[1].targetHeading, 88.0f);
    EXPECT_EQ(animals.animals[0].lastTurnTime, 21000u);
    EXPECT_EQ(animals.animals[1].lastTurnTime, 21000u);
    EXPECT_EQ(animals.animals[2].targetHeading, 0.0f);
}

TEST_F(AnimalManagerTest, SpawnAtDrawsKindHeadingAndNameAndStopsAtSixtyFour) {
    std::srand(3);
    // The draws must stay in the order kind, heading, name, since the kind decides whether the
    // name is drawn from five or six.
    const int kind = std::rand() % 2;
    const int heading = std::rand() % 360;
    const char* name = kind == 0 ? kAnimalNames0[std::rand() % 5] : kAnimalNames1[std::rand() % 6];
    std::srand(3);
    animals.spawnAt(4.5f, 7.5f, 9.5f);
    ASSERT_EQ(animals.animals.size(), 1u);
    const Animal& a = animals.animals[0];
    EXPECT_EQ(a.kind, kind);
    EXPECT_EQ(a.heading, static_cast<float>(heading));
    EXPECT_EQ(a.targetHeading, a.heading);
    EXPECT_STREQ(a.name, name);
    EXPECT_EQ(a.health, 100);
    EXPECT_EQ(std::make_tuple(a.x, a.y, a.z), std::make_tuple(4.5f, 7.5f, 9.5f));

    for (int i = 0; i < 100; ++i) animals.spawnAt(4.5f, 7.5f, 9.5f);
    // 101 calls in total; those past the limit add nothing.
    EXPECT_EQ(animals.animals.size(), 64u);
}

TEST_F(AnimalManagerTest, SpawnAroundPlacesSixteenAboveTheGround) {
    floor(5, 0, 255, 0, 255);
    camera.position = Vec3(128.5f, 10.0f, 128.5f);
    std::srand(11);
    // Offsets run from -16 to 15, x drawn before z.
    const int dx = std::rand() % 32 - 16, dz = std::rand() % 32 - 16;
    std::srand(11);
    animals.spawnAround();
    ASSERT_EQ(animals.animals.size(), 16u);
    EXPECT_EQ(animals.animals[0].x, 128.5f + dx);
    EXPECT_EQ(animals.animals[0].z, 128.5f + dz);
    for (size_t i = 0; i < 16; ++i) {
        // One unit above the block top at 6, half a unit higher than a standing animal.
        EXPECT_EQ(animals.animals[i].y, 7.0f);
        if (i < 8) {
            EXPECT_LE(std::fabs(animals.animals[i].x - 128.5f), 16.0f);
        }
    }
}

TEST_F(AnimalManagerTest, SpawnAroundEndsInAWorldWithoutRoomAndObeysAnimalsOff) {
    camera.position = Vec3(128.5f, 70.0f, 128.5f);
    {
        // The inner scope ends the writer before spawning reads the terrain.
        Terrain::CellWriter writer = terrain.writeCells();
        std::fill(writer.cells(), writer.cells() + Terrain::kCellCount, 5);
    }
    // No cell is free, so the search for a place has to give up instead of looping on.
    animals.spawnAround();
    EXPECT_TRUE(animals.animals.empty());

    Terrain open(0, 0);
    AnimalManager other(&camera, &open, true);
    other.spawnAround();
    EXPECT_TRUE(other.animals.empty());
}

TEST_F(AnimalManagerTest, FourBlowsToppleAnAnimalAndItVanishesAfterNinetyDegrees) {
    floor(5, 0, 20, 0, 20);
    place(10.5f, 6.5f, 8.5f, 0.0f);  // straight ahead of the eye, 3 units away
    camera.frustum().extractPlanes();
    const int cx = 400, cy = 240;

    EXPECT_FALSE(animals.strike(camera.screenRay(cx, cy), 100.0f)) << "not drawn yet: no label, no hit";
    // Column (0, 0) holds the animal at x 10.5, z 8.5. The frustum planes were taken from the
    // camera beforehand, as the visibility test needs them.
    animals.markVisibleInColumn(0, 0);
    ASSERT_EQ(animals.animals[0].labelVisible, 1);

    // The animal's centre is 3 units away, so a limit of 2 rules it out while 100 lets it through.
    EXPECT_FALSE(animals.strike(camera.screenRay(cx, cy), 2.0f)) << "a block nearer than the animal shields it";
    EXPECT_FALSE(animals.strike(camera.screenRay(100, 100), 100.0f)) << "a miss";
    EXPECT_EQ(animals.animals[0].health, 100);

    ASSERT_TRUE(animals.strike(camera.screenRay(cx, cy), 100.0f));
    const std::vector<AnimalLabel> labels = view.labels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "Hamlet 75");
    EXPECT_NEAR(labels[0].x, 400.0f, 0.5f);
    EXPECT_GT(labels[0].y, 240.0f);  // the position is above the eye

    // A blow takes 25, so these go from 75 through 50 and 25 to 0, where the animal starts dying
    // and loses its label.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(animals.strike(camera.screenRay(cx, cy), 100.0f));
    EXPECT_EQ(animals.animals[0].health, 0);
    EXPECT_EQ(animals.animals[0].dying, 1);
    EXPECT_TRUE(view.labels().empty());

    // After seven updates the angle is 87.5; the eighth passes 90 but leaves the animal in the
    // list, and the ninth removes it.
    for (int i = 0; i < 8; ++i) animals.update(100.0f);  // 8 x 12.5 degrees = 100
    ASSERT_EQ(animals.animals.size(), 1u);
    EXPECT_FLOAT_EQ(animals.animals[0].fallOverAngle, 100.0f);
    animals.update(100.0f);
    EXPECT_TRUE(animals.animals.empty());
    EXPECT_FALSE(animals.strike(camera.screenRay(cx, cy), 100.0f));
}

TEST_F(AnimalManagerTest, LabelsOnlyForAnimalsInViewAndWithinTenUnits) {
    // No floor is needed, as update is never called here and nothing falls.
    place(10.5f, 6.5f, 14.0f, 0.0f);   // 8.5 ahead: labelled
    place(10.5f, 6.5f, 17.0f, 0.0f);   // 11.5 ahead: drawn, no label
    // Within ten units and in the marked column, so it is the view direction that denies it a
    // label.
    place(10.5f, 6.5f, 2.0f, 0.0f);    // behind the eye
    place(26.5f, 6.5f, 8.0f, 0.0f);    // another chunk column
    camera.frustum().extractPlanes();
    animals.markVisibleInColumn(0, 0);
    EXPECT_EQ(animals.animals[0].labelVisible, 1);
    EXPECT_EQ(animals.animals[1].labelVisible, 0);
    EXPECT_EQ(animals.animals[2].labelVisible, 0);
    EXPECT_EQ(animals.animals[3].labelVisible, 0);
    EXPECT_EQ(view.labels().size(), 1u);
}

}  // namespace
}  // namespace tov
