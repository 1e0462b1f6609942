// The terrain sources: exact cells and whole-world checks, the value noise, the landscape's
// layering, water rule and trees.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "world/Terrain.h"
#include "world/TerrainGenerator.h"
#include "world/ReferenceLandscape.h"
#include "world/WorldTestSupport.h"

namespace tov {
namespace {

std::vector<int> histogram(const Terrain& t) {
    std::vector<int> h(256, 0);
    for (uint8_t c : t.cells()) ++h[c];
    return h;
}

TEST(TerrainSources, FlatIsTwoFullLayersOfGrass) {
    Terrain t(kSourceFlat, 0);
    const auto h = histogram(t);
    EXPECT_EQ(h[1], 131072);
    EXPECT_EQ(h[0], Terrain::kCellCount - 131072);
    for (int x = 0; x < 256; x += 51)
        for (int z = 0; z < 256; z += 17) {
            EXPECT_EQ(t.getBlock({x, 0, z}), 1);
            EXPECT_EQ(t.getBlock({x, 1, z}), 1);
            EXPECT_EQ(t.getBlock({x, 2, z}), 0);
        }
    EXPECT_TRUE(t.isShaded(5, 0, 5));
    EXPECT_FALSE(t.isShaded(5, 1, 5));  // the index was built after generation
}

TEST(TerrainSources, PyramidIsAHollowSteppedShellOnGround13) {
    Terrain t(kSourcePyramid, 0);
    EXPECT_EQ(t.getBlock({160, 31, 160}), 13);
    EXPECT_EQ(t.getBlock({160, 30, 160}), 0);
    EXPECT_EQ(t.getBlock({128, 0, 128}), 13);
    EXPECT_EQ(t.getBlock({130, 2, 140}), 13);
    EXPECT_EQ(t.getBlock({159, 31, 159}), 13);
    EXPECT_EQ(t.getBlock({192, 2, 160}), 0);
    const auto h = histogram(t);
    // The ground plus one shell cell above the ground for each of the 60 x 60 inner columns.
    EXPECT_EQ(h[13], 131072 + 60 * 60);
    EXPECT_EQ(h[0] + h[13], Terrain::kCellCount);
    for (int x = 0; x < 256; ++x)
        for (int z = 0; z < 256; ++z) {
            int above = 0;
            for (int y = 2; y < 64; ++y) above += t.getBlock({x, y, z}) != 0;
            const bool inner = x >= 130 && x <= 189 && z >= 130 && z <= 189;
            ASSERT_EQ(above, inner ? 1 : 0) << x << "," << z;
        }
}

TEST(TerrainSources, SphereIsABandedShellOnAFloor) {
    Terrain t(kSourceSphere, 0);
    EXPECT_EQ(t.getBlock({128, 0, 0}), 1);
    EXPECT_EQ(t.getBlock({128, 32, 97}), 16);
    EXPECT_EQ(t.getBlock({128, 32, 128}), 0);
    EXPECT_EQ(t.getBlock({128, 32, 98}), 0);
    EXPECT_EQ(t.getBlock({128, 32, 159}), 16);
    EXPECT_EQ(t.getBlock({128, 1, 128}), 1);  // d = 31: the shell touches the floor
    EXPECT_EQ(t.getBlock({128, 2, 128}), 0);  // d = 30
    std::set<int> ids;
    for (int x = 0; x < 256; ++x)
        for (int z = 0; z < 256; ++z) {
            ASSERT_EQ(t.getBlock({x, 0, z}), 1);
            for (int y = 1; y < 64; ++y) {
                const int b = t.getBlock({x, y, z});
                if (b == 0) continue;
                ids.insert(b);
                const float dx = x - 128.0f, dy = y - 32.0f, dz = z - 128.0f;
                const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
                ASSERT_TRUE(d > 30.0f && d < 32.0f) << x << "," << y << "," << z;
            }
        }
    EXPECT_EQ(ids, (std::set<int>{1, 2, 5, 6, 7, 10, 12, 13, 16, 17, 18, 19, 33, 34, 35}));
}

TEST(TerrainSources, RandomColumnsReachHeights31To35) {
    Terrain t(kSourceRandom, 0);
    std::set<int> tops;
    for (int x = 0; x < 256; ++x)
        for (int z = 0; z < 256; ++z) {
            int y = 0;
            while (y < 64 && t.getBlock({x, y, z}) != 0) {
                ASSERT_LE(t.getBlock({x, y, z}), 64);
                ++y;
            }
            tops.insert(y - 1);
            for (; y < 64; ++y) ASSERT_EQ(t.getBlock({x, y, z}), 0);
        }
    EXPECT_EQ(tops, (std::set<int>{31, 32, 33, 34, 35}));
}

TEST(TerrainSources, UnknownSourceIsFatal) {
    for (int source : {1, 7, -1}) {
        EXPECT_EXIT(
            {
                std::fflush(stdout);
                dup2(2, 1);  // the message goes to standard output
                Terrain t(source, 0);
            },
            ::testing::ExitedWithCode(1), "Error: Unknown terrain source!");
    }
}

TEST(ValueNoise, LatticeAndIntegerPoints) {
    EXPECT_FLOAT_EQ(lattice(0, 0, 0), static_cast<float>(1.0 - 1376312589.0 / 1073741824.0));
    EXPECT_NEAR(lattice(0, 0, 0), -0.2818f, 1e-4f);
    for (int seed : {0, 17, -5, 123456789})
        for (int i = -3; i < 40; i += 7)
            for (int k = -2; k < 40; k += 5) {
                EXPECT_EQ(valueNoise(seed, float(i), float(k)), lattice(seed, i, k));
                const float n = valueNoise(seed, i + 0.37f, k + 0.81f);
                EXPECT_GE(n, -1.0f);
                EXPECT_LE(n, 1.0f);
            }
    // The remainder of the seed keeps its sign: seeds 90303 apart give one lattice.
    EXPECT_EQ(lattice(5, 3, 4), lattice(5 + 90303, 3, 4));
    EXPECT_NE(lattice(5, 3, 4), lattice(-5, 3, 4));
    // Halfway between lattice points the cosine weights are one half.
    const float mid = valueNoise(9, 2.5f, 7.0f);
    EXPECT_NEAR(mid, (lattice(9, 2, 7) + lattice(9, 3, 7)) / 2, 1e-6f);
}

TEST(Layering, WaterTurnsToSandAfter320CellsAndHighCellsFollowTheirRatio) {
    Terrain t(kSourceEmpty, 0);
    std::srand(42);
    t.generatorCounter = 318;
    EXPECT_EQ(layerId(t, 0, 1), 11);
    EXPECT_EQ(layerId(t, 1, 1), 11);
    EXPECT_EQ(t.generatorCounter, 320);
    EXPECT_EQ(layerId(t, 0, 1), 13);
    EXPECT_EQ(t.generatorCounter, 321);
    EXPECT_NE(layerId(t, 0, 2), 11);  // a column of height 2 holds no water
    EXPECT_EQ(t.generatorCounter, 321);

    // Cells whose ratio y / h is past every band.
    struct Case { int y, h, id; };
    for (const Case& c : {Case{20, 20, 1}, Case{10, 10, 1}, Case{31, 31, 7}, Case{31, 32, 7}, Case{29, 31, 7}, Case{28, 30, 2}})
        for (int draw = 0; draw < 20; ++draw) EXPECT_EQ(layerId(t, c.y, c.h), c.id) << c.y << "/" << c.h;
    for (int draw = 0; draw < 200; ++draw) {
        EXPECT_TRUE((std::set<int>{20, 26}).count(layerId(t, 5, 20)));
        EXPECT_TRUE((std::set<int>{13, 36}).count(layerId(t, 3, 5)));
        EXPECT_TRUE((std::set<int>{34, 20, 26, 21, 2}).count(layerId(t, 12, 30)));
    }
}

TEST(Layering, TreesStayAwayFromTheEdgeAndLowColumns) {
    // Every rand() outcome is tried by planting many times; the guard cases never write.
    Terrain t(kSourceEmpty, 0);
    std::srand(7);
    for (int i = 0; i < 40; ++i) {
        plantTree(t, 0, 10, 100);
        plantTree(t, 255, 10, 100);
        plantTree(t, 100, 10, 0);
        plantTree(t, 100, 10, 255);
        plantTree(t, 100, 24, 100);
    }
    EXPECT_EQ(histogram(t)[0], Terrain::kCellCount);
    for (int i = 0; i < 40; ++i) plantTree(t, 1, 23, 1);  // allowed; leaves past the edge are dropped
    const auto h = histogram(t);
    EXPECT_GT(h[10], 0);
    EXPECT_GT(h[6], 0);
    EXPECT_EQ(h[0] + h[6] + h[10], Terrain::kCellCount);
    for (int y = 24; y < 64; ++y)
        if (t.getBlock({1, y, 1})) {
            EXPECT_LE(y, 31);
        }
    // A planted tree shades what lies under it at once: its cells are indexed as it grows.
    EXPECT_TRUE(t.isShaded(1, 23, 1));
    int stale = 0;
    for (int x = 0; x < 5; ++x)
        for (int z = 0; z < 5; ++z)
            for (int y = 0; y < Terrain::kSizeY; ++y) stale += t.isShaded(x, y, z) != t.isShadedByScan(x, y, z);
    EXPECT_EQ(stale, 0);
}

// A tree on a small fixture (an empty world, ground at h = 10): nothing at all, or a trunk of
// 4 to 7 cells of id 10 from h + 1 up, whose leaf layer lies one below the trunk's top (the ring
// of 20 cells two around the trunk), nothing above the cap one over the trunk. Every length
// turns up over the seeds tried.
TEST(Layering, TreesHaveTrunksOfFourToSevenUnderTheirLeaves) {
    Terrain t(kSourceEmpty, 0);
    const int x = 100, h = 10, z = 100;
    std::set<int> trunks;
    int bare = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        {
            Terrain::CellWriter w = t.writeCells();
            std::fill(w.cells(), w.cells() + Terrain::kCellCount, 0);
        }
        std::srand(seed);
        plantTree(t, x, h, z);
        int trunk = 0;
        while (t.getBlock({x, h + 1 + trunk, z}) == 10) ++trunk;
        if (trunk == 0) {
            ++bare;
            EXPECT_EQ(histogram(t)[0], Terrain::kCellCount);
            continue;
        }
        trunks.insert(trunk);
        ASSERT_GE(trunk, 4);
        ASSERT_LE(trunk, 7);
        EXPECT_EQ(t.getBlock({x, h, z}), 0) << "the trunk starts above the ground";
        const int leaves = h + trunk - 1;
        for (int i = -2; i <= 2; ++i)
            for (int j = -2; j <= 2; ++j) {
                const bool corner = std::abs(i) == 2 && std::abs(j) == 2;
                if (i == 0 && j == 0) continue;
                EXPECT_EQ(t.getBlock({x + i, leaves, z + j}), corner ? 0 : 6) << i << "," << j;
                if (std::abs(i) == 2 || std::abs(j) == 2) {
                    EXPECT_EQ(t.getBlock({x + i, leaves - 1, z + j}), 0) << i << "," << j;
                    EXPECT_EQ(t.getBlock({x + i, leaves + 1, z + j}), 0) << i << "," << j;
                }
            }
        const int cap = h + trunk + 1;
        const int capped = t.getBlock({x, cap, z});
        EXPECT_TRUE(capped == 0 || capped == 6);
        for (int y = cap + 1; y < Terrain::kSizeY; ++y)
            for (int i = -2; i <= 2; ++i)
                for (int j = -2; j <= 2; ++j) ASSERT_EQ(t.getBlock({x + i, y, z + j}), 0) << i << "," << y << "," << j;
    }
    EXPECT_EQ(trunks, (std::set<int>{4, 5, 6, 7}));
    EXPECT_GT(bare, 0);
}

class Landscape : public ::testing::Test {
protected:
    // The detail layer's seed is drawn by the first landscape of a run: each test's run starts
    // with the same one, and the landscapes under test come after it, as in a running game.
    void SetUp() override { Terrain first(kSourceLandscape, 1, &run); }
    DetailSeed run;
};

TEST_F(Landscape, OneSeedOneWorld) {
    Terrain a(kSourceLandscape, 1234, &run), b(kSourceLandscape, 1234, &run), c(kSourceLandscape, 1235, &run);
    EXPECT_EQ(a.cells(), b.cells());
    EXPECT_EQ(a.generatorCounter, b.generatorCounter);
    EXPECT_NE(a.cells(), c.cells());
    EXPECT_EQ(a.seed, 1234);
    // The first landscape of a run draws the detail seed, which moves every later draw.
    DetailSeed fresh;
    Terrain first(kSourceLandscape, 1234, &fresh);
    ASSERT_TRUE(fresh.drawn);
    const int drawn = fresh.value;
    Terrain again(kSourceLandscape, 1234, &fresh);
    EXPECT_EQ(fresh.value, drawn) << "later landscapes of the run keep the seed";
    EXPECT_NE(first.cells(), again.cells());
}

TEST_F(Landscape, HeightsLayersWaterAndTrees) {
    const std::set<int> allowed{1, 2, 6, 7, 10, 11, 13, 20, 21, 26, 34, 36};
    int seedsWithTrees = 0;
    for (int seed : {1, 2, 3, 99, 2024}) {
        SCOPED_TRACE(seed);
        Terrain t(kSourceLandscape, seed, &run);
        const auto h = histogram(t);
        for (int id = 1; id < 256; ++id)
            if (h[id]) {
                EXPECT_TRUE(allowed.count(id)) << "id " << id;
            }
        // Water cells are counted; after the 320th they are sand.
        EXPECT_EQ(h[11], std::min(t.generatorCounter, 320));
        seedsWithTrees += h[10] > 0;
        for (int x = 0; x < 256; ++x)
            for (int z = 0; z < 256; ++z) {
                ASSERT_NE(t.getBlock({x, 0, z}), 0);  // every column is at least 1 high
                ASSERT_NE(t.getBlock({x, 1, z}), 0);
                for (int y = 32; y < 64; ++y) ASSERT_EQ(t.getBlock({x, y, z}), 0);
                const bool edge = x == 0 || x == 255 || z == 0 || z == 255;
                for (int y = 0; y < 32; ++y) {
                    const int b = t.getBlock({x, y, z});
                    if (edge) {
                        ASSERT_TRUE(b != 6 && b != 10) << x << "," << y << "," << z;
                    }
                    if (b == 10) {  // trunks grow on every tenth column, from ground at most 23 high
                        ASSERT_TRUE(x % 10 == 0 && z % 10 == 0) << x << "," << z;
                        if (t.getBlock({x, y - 1, z}) != 10) {
                            ASSERT_LE(y - 1, 23);
                        }
                    }
                }
            }
    }
    EXPECT_GT(seedsWithTrees, 0);
}

// The generator against the rules written out on their own (ReferenceLandscape.h), cell for
// cell, on seeds whose worlds use every rule: heights capped at 32 and raised to 1, surface
// dips, water past its 320th cell, trees of every trunk length.
TEST_F(Landscape, AgreesWithItsRulesWrittenOutOnTheirOwn) {
    int dips = 0, capped = 0, raised = 0, water = 0;
    std::set<int> trunks;
    for (int seed : {77, 2, 99, 2024, -31337, 2147483647, 555, 1, 3}) {
        SCOPED_TRACE(seed);
        Terrain t(kSourceLandscape, seed, &run);
        const reference::LandscapeWorld w = reference::landscape(seed, run.value);
        EXPECT_EQ(t.generatorCounter, w.waterCells);
        size_t first = 0;
        while (first < w.cells.size() && t.cells()[first] == w.cells[first]) ++first;
        EXPECT_EQ(first, w.cells.size()) << "first differing cell (" << first / 16384 << ", " << first / 256 % 64
                                         << ", " << first % 256 << "): " << int(t.cells()[first]) << ", the rules give "
                                         << int(w.cells[first]);
        dips += w.dips;
        capped += w.cappedColumns;
        raised += w.raisedColumns;
        water += w.waterCells > 320;
        trunks.insert(w.trunks.begin(), w.trunks.end());
    }
    EXPECT_GT(dips, 0);
    EXPECT_GT(capped, 0);
    EXPECT_GT(raised, 0);
    EXPECT_GT(water, 0);
    EXPECT_EQ(trunks, (std::set<int>{4, 5, 6, 7}));
}

// The pins below were taken from a generator that agreed, cell for cell, with the rules
// written out on their own (the test above) on its seeds and on every seed from -100 to 299.
TEST_F(Landscape, DrawOrderFingerprint) {
    // Pins the whole rand() order of the landscape for one seed (on this C library): any
    // change to the draws, the noise or the layering changes this world.
    Terrain t(kSourceLandscape, 77, &run);
    EXPECT_EQ(test::fingerprint(t.cells()), 0xe4f24cc93c7be9ddull);
    EXPECT_EQ(t.generatorCounter, 198);
}

TEST_F(Landscape, WorldsOfManySeedsStayAsTheyWere) {
    // Whole worlds pinned for seeds with all sorts of ground: deep water turning to sand past
    // the 320th cell, high plateaus of id 7, trees, negative and large seeds.
    struct Pin {
        int seed;
        uint64_t fingerprint;
        int water;
    };
    for (const Pin& p : {Pin{2, 0x8c54591e4ba49443ull, 2244}, Pin{99, 0xbb97bfdcd2917ca7ull, 15270},
                         Pin{2024, 0x064e4379bad964d6ull, 1786}, Pin{-31337, 0xea1622ab83ab8612ull, 222},
                         Pin{2147483647, 0xe1c5c8acf11afd6cull, 5244}, Pin{555, 0x00514134c182c514ull, 1334}}) {
        Terrain t(kSourceLandscape, p.seed, &run);
        EXPECT_EQ(test::fingerprint(t.cells()), p.fingerprint) << p.seed;
        EXPECT_EQ(t.generatorCounter, p.water) << p.seed;
    }
}

}  // namespace
}  // namespace tov
