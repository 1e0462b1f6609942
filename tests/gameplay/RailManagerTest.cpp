// Rail shapes, removal and the cart: placing, its removal rules, and runs along a straight
// line, around a loop through every corner in both directions, and to the end of the line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "gameplay/RailManager.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"

namespace tov {
namespace {

class RailManagerTest : public ::testing::Test {
protected:
    Terrain terrain{0, 0};
};

TEST_F(RailManagerTest, ShapesFollowTheFirstMatchingNeighbourRule) {
    struct Case {
        const char* neighbours;  // any of W E N S, d = the four diagonals, u = W one row up
        int shape;
        int row;
    } cases[] = {
        {"", 0, 3},     {"W", 0, 3},    {"E", 0, 3},    {"N", 1, 2},     {"S", 1, 2},
        {"WE", 0, 3},   {"NS", 1, 2},   {"WN", 3, 5},   {"EN", 5, 4},    {"SW", 2, 6},
        {"SE", 4, 7},   {"WENS", 0, 3}, {"WNS", 1, 2},  {"WEN", 0, 3},   {"ENS", 1, 2},
        {"WES", 0, 3},  {"d", 0, 3},    {"WNd", 3, 5},  {"u", 0, 3},     {"Nd", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.neighbours);
        RailManager rails(&terrain);
        const int x = 20, y = 10, z = 20;
        rails.addRail({x, y, z});
        for (const char* p = c.neighbours; *p; ++p) {
            switch (*p) {
                case 'W': rails.addRail({x - 1, y, z}); break;
                case 'E': rails.addRail({x + 1, y, z}); break;
                case 'N': rails.addRail({x, y, z - 1}); break;
                case 'S': rails.addRail({x, y, z + 1}); break;
                case 'u': rails.addRail({x - 1, y + 1, z}); break;
                case 'd':
                    for (int dx : {-1, 1})
                        for (int dz : {-1, 1}) rails.addRail({x + dx, y, z + dz});
                    break;
            }
        }
        EXPECT_EQ(rails.railShape({x, y, z}), c.shape);
        EXPECT_EQ(rails.railTile({x, y, z}).row, c.row);
        EXPECT_EQ(rails.railTile({x, y, z}).column, 10);
    }
}

TEST_F(RailManagerTest, NeighboursAtTheWorldEdgeDoNotAliasOtherCells) {
    RailManager rails(&terrain);
    rails.addRail({5, 10, 0});
    rails.addRail({5, 9, 255});  // would sit at the index of (5, 10, -1)
    EXPECT_FALSE(rails.hasRail({5, 10, -1}));
    EXPECT_EQ(rails.railShape({5, 10, 0}), 0);
}

TEST_F(RailManagerTest, StartsFromTheTerrainsRailEntities) {
    terrain.addEntity(TerrainEntity{3, 4, 5, 5, 5});
    terrain.addEntity(TerrainEntity{6, 4, 5, 0, 2});  // a ladder is not a rail
    RailManager rails(&terrain);
    EXPECT_TRUE(rails.hasRail({3, 4, 5}));
    EXPECT_FALSE(rails.hasRail({6, 4, 5}));
    EXPECT_FALSE(rails.cartPlaced);
    EXPECT_EQ(rails.dirX, 1.0f);
    EXPECT_EQ(rails.dirZ, 1.0f);
}

// The network follows the terrain's rail records whoever adds or removes them (the player, the
// other side of a LAN game, a block removal): a record added joins, a removed one leaves and
// takes the cart when it stood there; other kinds do not count, and a cell keeps its rail while
// a second rail record lies there. A manager that has ended hears nothing more.
TEST_F(RailManagerTest, RailsFollowTheTerrainsRailRecords) {
    RailManager rails(&terrain);
    for (int x = 5; x <= 7; ++x) ASSERT_TRUE(terrain.addEntity(TerrainEntity{x, 10, 5, kKindRail, FaceTop}));
    ASSERT_TRUE(terrain.addEntity(TerrainEntity{8, 10, 5, kKindLadder, FaceNegX}));
    EXPECT_TRUE(rails.hasRail({5, 10, 5}) && rails.hasRail({6, 10, 5}) && rails.hasRail({7, 10, 5}));
    EXPECT_FALSE(rails.hasRail({8, 10, 5}));
    EXPECT_EQ(rails.railShape({6, 10, 5}), RailNetwork::AlongX);

    rails.placeCart({6, 11, 5});
    ASSERT_TRUE(terrain.removeEntities({5, 10, 5}, kAnyEntity));
    EXPECT_FALSE(rails.hasRail({5, 10, 5}));
    EXPECT_TRUE(rails.cartPlaced) << "another rail: the cart stays";
    ASSERT_TRUE(terrain.removeEntities({6, 10, 5}, FaceTop));
    EXPECT_FALSE(rails.hasRail({6, 10, 5}));
    EXPECT_FALSE(rails.cartPlaced) << "the rail under the cart takes it away";

    ASSERT_TRUE(terrain.addEntity(TerrainEntity{7, 10, 5, kKindRail, FaceNegZ}));  // a second record
    ASSERT_TRUE(terrain.removeEntities({7, 10, 5}, FaceNegZ));
    EXPECT_TRUE(rails.hasRail({7, 10, 5}));
    ASSERT_TRUE(terrain.removeEntities({8, 10, 5}, kAnyEntity));
    EXPECT_TRUE(rails.hasRail({7, 10, 5}));
    {
        RailManager ended(&terrain);
    }
    ASSERT_TRUE(terrain.addEntity(TerrainEntity{9, 10, 5, kKindRail, FaceTop}));
    EXPECT_TRUE(rails.hasRail({9, 10, 5}));
}

TEST_F(RailManagerTest, RemovingRailsAndTheCart) {
    RailManager rails(&terrain);
    for (int x = 5; x <= 7; ++x) rails.addRail({x, 10, 5});
    EXPECT_FALSE(rails.removeRail({9, 10, 5}));

    rails.placeCart({6, 11, 5});
    EXPECT_TRUE(rails.cartPlaced);
    EXPECT_TRUE(rails.removeRail({5, 10, 5}));
    EXPECT_TRUE(rails.cartPlaced) << "another rail: the cart stays";
    EXPECT_TRUE(rails.removeRail({6, 10, 5}));
    EXPECT_FALSE(rails.cartPlaced) << "the rail under the cart takes it away";
    EXPECT_FALSE(rails.hasRail({6, 10, 5}));

    rails.placeCart({7, 11, 5});
    rails.cartPosition = Vec3(30, 11.2f, 30);  // wherever it stands, the last rail takes it
    EXPECT_TRUE(rails.removeRail({7, 10, 5}));
    EXPECT_FALSE(rails.cartPlaced);
}

TEST_F(RailManagerTest, PlaceCartTurnsTheModelOntoRailsAlongZ) {
    RailManager rails(&terrain);
    for (int z = 5; z <= 7; ++z) rails.addRail({3, 10, z});
    for (int x = 5; x <= 7; ++x) rails.addRail({x, 10, 20});
    rails.cartSpeed = 0.5f;
    rails.placeCart({3, 11, 6});
    EXPECT_EQ(rails.cartYaw, 90.0f);
    EXPECT_EQ(rails.cartPosition, Vec3(3, 11.2f, 6));
    EXPECT_EQ(rails.cartSpeed, 0.5f) << "placing keeps the speed";
    rails.placeCart({6, 11, 20});
    EXPECT_EQ(rails.cartYaw, 0.0f);

    EXPECT_TRUE(rails.cartNear(Vec3(6.5f, 11.2f, 20.8f)));
    EXPECT_FALSE(rails.cartNear(Vec3(6.5f, 11.2f, 21.2f)));
}

// Drives the cart with the throttle held (speed reset each frame) and records the rail cells
// it stands on, whether it ever stood off the rails, and whether it ever left the centre line
// of its rail (the cart's x or z is always a cell corner: the one across its travel).
struct Ride {
    std::vector<std::tuple<int, int>> cells;  // distinct consecutive (x, z) rail cells
    bool offRail = false;
    bool offCentre = false;
};

Ride drive(RailManager& rails, float speed, int frames) {
    Ride ride;
    for (int f = 0; f < frames; ++f) {
        rails.cartSpeed = speed;
        const Vec3 p = rails.advanceCart(50.0f);
        const int x = static_cast<int>(std::trunc(p.x)), y = static_cast<int>(std::trunc(p.y - 0.3f)),
                  z = static_cast<int>(std::trunc(p.z));
        if (p.x != std::trunc(p.x) && p.z != std::trunc(p.z)) ride.offCentre = true;
        if (!rails.hasRail({x, y, z})) {
            ride.offRail = true;
            continue;
        }
        const auto cell = std::make_tuple(x, z);
        if (ride.cells.empty() || ride.cells.back() != cell) ride.cells.push_back(cell);
    }
    return ride;
}

using Cells = std::vector<std::tuple<int, int>>;

void layRails(RailManager& rails, const Cells& cells) {
    for (const auto& [x, z] : cells) rails.addRail({x, 10, z});
}

// The border of the square x 5..9, z 5..9: corners (5,5) shape 4, (9,5) 2, (9,9) 3, (5,9) 5.
Cells squareLoop() {
    Cells cells;
    for (int i = 5; i <= 9; ++i) {
        cells.push_back({i, 5});
        cells.push_back({i, 9});
        if (i != 5 && i != 9) {
            cells.push_back({5, i});
            cells.push_back({9, i});
        }
    }
    return cells;
}

TEST_F(RailManagerTest, CartRunsAlongAStraightLineAndStopsOnTheLastRail) {
    RailManager rails(&terrain);
    for (int x = 5; x <= 9; ++x) rails.addRail({x, 10, 5});
    rails.placeCart({6, 11, 5});
    Ride ride = drive(rails, 3.0f, 200);  // 0.075 a frame: far more than the line
    EXPECT_FALSE(ride.offRail);
    using C = std::tuple<int, int>;
    EXPECT_EQ(ride.cells, (std::vector<C>{C{6, 5}, C{7, 5}, C{8, 5}, C{9, 5}}));
    EXPECT_EQ(static_cast<int>(rails.cartPosition.x), 9);
    EXPECT_FLOAT_EQ(rails.cartPosition.z, 5.0f);
    EXPECT_FLOAT_EQ(rails.cartPosition.y, 11.2f);

    ride = drive(rails, -3.0f, 200);
    EXPECT_FALSE(ride.offRail);
    EXPECT_EQ(ride.cells, (std::vector<C>{C{9, 5}, C{8, 5}, C{7, 5}, C{6, 5}, C{5, 5}}));

}

// Friction takes 3 % per 12 ms of frame time: the same time cut into frames of any length
// slows the cart alike, and frames up to a tenth of a second let it coast about equally far
// (at 3 % a frame, 100 ms frames coasted more than twice as far).
TEST_F(RailManagerTest, FrictionFollowsTheFrameTimeNotTheFrameCount) {
    const std::vector<float> cases[] = {std::vector<float>(100, 12.0f), std::vector<float>(12, 100.0f),
                                        std::vector<float>(1200, 1.0f), {600.0f, 12.0f, 588.0f}};
    const float expected = 3.0f * std::pow(0.97f, 100.0f);  // 1200 ms
    float coasted[4];
    for (int i = 0; i < 4; ++i) {
        RailManager rails(&terrain);
        for (int x = 0; x < 256; ++x) rails.addRail({x, 10, 5});
        rails.placeCart({6, 11, 5});
        rails.cartSpeed = 3.0f;
        for (float dt : cases[i]) rails.advanceCart(dt);
        EXPECT_NEAR(rails.cartSpeed, expected, expected * 1e-3f) << i;
        coasted[i] = rails.cartPosition.x - 6.0f;
    }
    for (int i = 1; i < 3; ++i) EXPECT_NEAR(coasted[i], coasted[0], 0.1f) << i;
    // At the loop's own 12 ms a frame nothing changed: 3 % a frame.
    RailManager rails(&terrain);
    rails.cartSpeed = 1.0f;
    rails.advanceCart(12.0f);
    EXPECT_FLOAT_EQ(rails.cartSpeed, 0.97f);
}

TEST_F(RailManagerTest, CartGoesRoundALoopThroughEveryCornerInBothDirections) {
    RailManager rails(&terrain);
    layRails(rails, squareLoop());
    ASSERT_EQ(rails.railShape({5, 10, 5}), 4);
    ASSERT_EQ(rails.railShape({9, 10, 5}), 2);
    ASSERT_EQ(rails.railShape({9, 10, 9}), 3);
    ASSERT_EQ(rails.railShape({5, 10, 9}), 5);

    using C = std::tuple<int, int>;
    auto lapFrom = [](std::vector<C> path, size_t n) {
        // The first n cells of the periodic path.
        std::vector<C> out;
        for (size_t i = 0; i < n; ++i) out.push_back(path[i % path.size()]);
        return out;
    };
    // Counter-clockwise seen from above with +x east and +z south: along +x, +z, -x, -z.
    std::vector<C> forward;
    for (int x = 6; x <= 9; ++x) forward.push_back(C{x, 5});
    for (int z = 6; z <= 9; ++z) forward.push_back(C{9, z});
    for (int x = 8; x >= 5; --x) forward.push_back(C{x, 9});
    for (int z = 8; z >= 5; --z) forward.push_back(C{5, z});

    rails.placeCart({6, 11, 5});
    Ride ride = drive(rails, 3.0f, 1200);
    EXPECT_FALSE(ride.offRail);
    ASSERT_GE(ride.cells.size(), 33u) << "more than two laps";
    EXPECT_EQ(std::vector<C>(ride.cells.begin(), ride.cells.begin() + 33), lapFrom(forward, 33));
    const float yawAfter = rails.cartYaw;
    EXPECT_EQ(std::fmod(yawAfter, 90.0f), 0.0f);
    EXPECT_GE(yawAfter, 2 * 360.0f);

    // Backwards from the start: along -x first, then +z, +x, -z.
    RailManager back(&terrain);
    layRails(back, squareLoop());
    back.placeCart({6, 11, 5});
    ride = drive(back, -3.0f, 1200);
    EXPECT_FALSE(ride.offRail);
    // (6.0 - a step) already lies in cell 5.
    std::vector<C> backward;
    backward.push_back(C{5, 5});
    for (int z = 6; z <= 9; ++z) backward.push_back(C{5, z});
    for (int x = 6; x <= 9; ++x) backward.push_back(C{x, 9});
    for (int z = 8; z >= 5; --z) backward.push_back(C{9, z});
    for (int x = 8; x >= 6; --x) backward.push_back(C{x, 5});
    backward.push_back(C{5, 5});
    ASSERT_GE(ride.cells.size(), backward.size());
    EXPECT_EQ(std::vector<C>(ride.cells.begin(), ride.cells.begin() + backward.size()), backward);
}

TEST_F(RailManagerTest, CartKeepsToTheRailsAndTheirCentreLinesAtCrossingsJunctionsAndBends) {
    // Plus: an x line and a z line crossing at (7, 7). T: an x line with a stem from -z
    // meeting it at (7, 7). Zigzag: corners side by side, (6, 5) 2, (6, 6) 5, (7, 6) 2.
    Cells plus, tee;
    for (int i = 5; i <= 9; ++i) {
        plus.push_back({i, 7});
        if (i != 7) plus.push_back({7, i});
        tee.push_back({i, 7});
    }
    for (int z = 4; z <= 6; ++z) tee.push_back({7, z});
    const Cells zigzag = {{5, 5}, {6, 5}, {6, 6}, {7, 6}, {7, 7}, {7, 8}};
    struct Case {
        const char* name;
        const Cells* rails;
        std::tuple<int, int> start;
        float speed;
        Cells path;
    } cases[] = {
        {"along z through the crossing", &plus, {7, 5}, 3.0f, {{7, 5}, {7, 6}, {7, 7}, {7, 8}, {7, 9}}},
        // Backwards, the first step from the cell corner z = 9 already lies in cell 8.
        {"back along z through the crossing", &plus, {7, 9}, -3.0f, {{7, 8}, {7, 7}, {7, 6}, {7, 5}}},
        {"along x through the crossing", &plus, {5, 7}, 3.0f, {{5, 7}, {6, 7}, {7, 7}, {8, 7}, {9, 7}}},
        {"off the stem of a T", &tee, {7, 4}, 3.0f, {{7, 4}, {7, 5}, {7, 6}, {7, 7}, {8, 7}, {9, 7}}},
        {"round a zigzag", &zigzag, {5, 5}, 3.0f, {{5, 5}, {6, 5}, {6, 6}, {7, 6}, {7, 7}, {7, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RailManager rails(&terrain);
        layRails(rails, *c.rails);
        rails.placeCart({std::get<0>(c.start), 11, std::get<1>(c.start)});
        const Ride ride = drive(rails, c.speed, 400);
        EXPECT_FALSE(ride.offRail);
        EXPECT_FALSE(ride.offCentre);
        EXPECT_EQ(ride.cells, c.path);
        EXPECT_FALSE(rails.turning);
    }
}

TEST_F(RailManagerTest, ReversingInsideACornerAndDrivingBackStopsAtTheEndOfTheLine) {
    // An L: the x line 5..9 at z 5 turns at (9, 5) (shape 2) into the z line 6..9 at x 9.
    Cells ell;
    for (int i = 5; i <= 9; ++i) ell.push_back({i, 5});
    for (int z = 6; z <= 9; ++z) ell.push_back({9, z});
    for (const float back : {-3.0f, -0.5f}) {
        SCOPED_TRACE(back);
        RailManager rails(&terrain);
        layRails(rails, ell);
        ASSERT_EQ(rails.railShape({9, 10, 5}), 2);
        rails.placeCart({6, 11, 5});
        int frames = 0;
        while (!rails.turning && frames++ < 400) drive(rails, 3.0f, 1);
        drive(rails, 3.0f, 5);  // on into the corner, a third of the way across
        ASSERT_TRUE(rails.turning);
        ASSERT_EQ(static_cast<int>(rails.cartPosition.x), 9) << "inside the corner cell";

        Ride ride = drive(rails, back, 1500);
        EXPECT_FALSE(ride.offRail);
        EXPECT_FALSE(ride.offCentre);
        EXPECT_EQ(ride.cells, (Cells{{9, 5}, {8, 5}, {7, 5}, {6, 5}, {5, 5}}));
        EXPECT_EQ(static_cast<int>(rails.cartPosition.x), 5);
        EXPECT_FLOAT_EQ(rails.cartPosition.z, 5.0f);
        EXPECT_FLOAT_EQ(rails.cartPosition.y, 11.2f);

        // Forward again: round the corner this time and on to the end of the z line.
        ride = drive(rails, 3.0f, 600);
        EXPECT_FALSE(ride.offRail);
        EXPECT_FALSE(ride.offCentre);
        EXPECT_EQ(ride.cells, (Cells{{5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}, {9, 6}, {9, 7}, {9, 8}, {9, 9}}));
        EXPECT_FLOAT_EQ(rails.cartPosition.x, 9.0f);
        EXPECT_EQ(static_cast<int>(rails.cartPosition.z), 9);
        EXPECT_EQ(rails.cartYaw, 90.0f);
    }
}

TEST_F(RailManagerTest, LongFramesOfASlowMachineStillTakeEveryCorner) {
    // Pushed hard at 6 frames a second the cart moves about two cells a frame. Taken in one
    // step, the frame before a corner landed beyond it and was treated as the end of the line:
    // the cart stood still at full speed.
    RailManager rails(&terrain);
    layRails(rails, squareLoop());
    rails.placeCart({6, 11, 5});
    bool offRail = false, offCentre = false;
    for (int f = 0; f < 200; ++f) {
        rails.cartSpeed = 30.0f;
        const Vec3 p = rails.advanceCart(150.0f);
        offRail |= !rails.hasRail({static_cast<int>(p.x), static_cast<int>(p.y - 0.3f), static_cast<int>(p.z)});
        offCentre |= p.x != std::trunc(p.x) && p.z != std::trunc(p.z);
    }
    EXPECT_FALSE(offRail);
    EXPECT_FALSE(offCentre);
    EXPECT_GE(rails.cartYaw, 4 * 360.0f) << "a corner every few frames: at least four laps";
}

}  // namespace
}  // namespace tov
