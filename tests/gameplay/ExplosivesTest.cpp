// Fuse, spacing, chains and the blast's random pattern, on small hand-built terrains with a
// driven clock. Expected patterns come from replaying rand() with the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>

#include "core/Clock.h"
#include "render/GlContext.h"
#include "core/Sound.h"
#include "gameplay/Explosives.h"
#include "world/Terrain.h"
#include "worldrender/BlockExplAnim.h"
#include "worldrender/Daylight.h"
#include "worldrender/EffectsOnScreen.h"

namespace tov {
namespace {

std::vector<SoundId> played;
void recordSound(SoundId id) { played.push_back(id); }

// Counts block-change notifications (not entity ones) per cell.
class BlockChangeCounter : public Observer<TerrainChange> {
public:
    void update(const TerrainChange* change) override {
        const BlockPos& p = change->cell;
        if (!change->entity) ++heard[std::make_tuple(p.x, p.y, p.z)];
    }
    int count(int x, int y, int z) const {
        auto it = heard.find(std::make_tuple(x, y, z));
        return it == heard.end() ? 0 : it->second;
    }
    std::map<std::tuple<int, int, int>, int> heard;
};

class ExplosivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        testclock::install(10000);
        played.clear();
        setSoundPlayer(recordSound);
    }
    void TearDown() override { setSoundPlayer(nullptr); }

    GlContext gl{true, 800, 480};  // clouds build without a GL context
    Terrain terrain{0, 0};
};

TEST_F(ExplosivesTest, IgnitePrimesExplosivesOfTheCubeAroundTheCellOnce) {
    terrain.setBlock({0, 0, 0}, 47);   // corner of the world, inside the cube of (0, 1, 0)
    terrain.setBlock({1, 2, 1}, 47);   // far corner of that cube
    terrain.setBlock({0, 1, 0}, 47);   // the centre counts too
    terrain.setBlock({1, 1, 0}, 5);    // not an explosive
    terrain.setBlock({2, 1, 0}, 47);   // outside the cube
    ExplosiveList list(nullptr, &terrain);
    list.ignite({0, 1, 0});
    testclock::advance(100);
    list.ignite({0, 1, 0});  // already primed: no duplicates, timers kept

    ASSERT_EQ(list.primed().size(), 3u);
    // i outermost, then j, then k.
    EXPECT_EQ(std::make_tuple(list.primed()[0].x, list.primed()[0].y, list.primed()[0].z), std::make_tuple(0, 0, 0));
    EXPECT_EQ(std::make_tuple(list.primed()[1].x, list.primed()[1].y, list.primed()[1].z), std::make_tuple(0, 1, 0));
    EXPECT_EQ(std::make_tuple(list.primed()[2].x, list.primed()[2].y, list.primed()[2].z), std::make_tuple(1, 2, 1));
    for (const PrimedExplosive& p : list.primed()) EXPECT_EQ(p.primedAt, 10000u);
}

TEST_F(ExplosivesTest, FuseSpacingAndOneDetonationPerUpdate) {
    // Two explosives far enough apart that neither blast reaches the other.
    terrain.setBlock({20, 10, 20}, 47);
    terrain.setBlock({40, 10, 20}, 47);
    ExplosiveList list(nullptr, &terrain);
    list.ignite({20, 10, 20});
    list.ignite({40, 10, 20});

    testclock::set(11000);  // exactly 1000 ms: still waiting
    list.update();
    EXPECT_EQ(terrain.getBlock({20, 10, 20}), 47);
    EXPECT_TRUE(played.empty());

    testclock::set(11001);
    list.update();
    EXPECT_EQ(terrain.getBlock({20, 10, 20}), 0);
    EXPECT_EQ(terrain.getBlock({40, 10, 20}), 47) << "one detonation per update";
    EXPECT_EQ(list.lastExplosionAt, 11001u);
    EXPECT_EQ(played, std::vector<SoundId>{SoundDig});
    ASSERT_EQ(list.primed().size(), 1u);

    testclock::set(11501);  // exactly 500 ms after the last detonation
    list.update();
    EXPECT_EQ(terrain.getBlock({40, 10, 20}), 47);

    // The player digs the second one out meanwhile: it still goes off.
    terrain.setBlock({40, 10, 20}, 0);
    testclock::set(11502);
    list.update();
    EXPECT_TRUE(list.primed().empty());
    EXPECT_EQ(list.lastExplosionAt, 11502u);
    EXPECT_EQ(played.size(), 2u);
}

// A row of explosives two cells apart: each blast primes the next unless its draw spares it.
TEST_F(ExplosivesTest, ChainRunsThroughTheRowUnlessTheDrawSparesTheNext) {
    // In a blast centred on (cx, cy, cz) the cell (cx + 2, cy, cz) is visited as the 269th
    // cell (index 268 once the centre is skipped).
    const int kNextCellDraw = 5 * 49 + 3 * 7 + 3 - 1;
    bool sawFullChain = false, sawBrokenChain = false;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        Terrain t(0, 0);
        for (int x = 10; x <= 16; x += 2) t.setBlock({x, 10, 10}, 47);
        // Replay: how far should the chain get?
        std::srand(seed);
        int expectedLast = 10;
        for (int x = 12; x <= 16; x += 2) {
            int draw = 0;
            for (int n = 0; n < 342; ++n) {
                const int r = std::rand();
                if (n == kNextCellDraw) draw = r;
            }
            if (draw % 4 == 0) break;
            expectedLast = x;
        }

        std::srand(seed);
        testclock::set(10000);
        ExplosiveList list(nullptr, &t);
        list.ignite({10, 10, 10});
        std::vector<int> detonated;
        std::vector<uint32_t> times;
        for (uint32_t now = 10000; now < 20000; now += 16) {
            testclock::set(now);
            const uint32_t before = list.lastExplosionAt;
            list.update();
            if (list.lastExplosionAt != before) {
                times.push_back(now);
                for (int x = 10; x <= 16; x += 2) {
                    if (t.getBlock({x, 10, 10}) == 0 &&
                        std::find(detonated.begin(), detonated.end(), x) == detonated.end())
                        detonated.push_back(x);
                }
            }
        }
        std::vector<int> expected;
        for (int x = 10; x <= expectedLast; x += 2) expected.push_back(x);
        EXPECT_EQ(detonated, expected) << "seed " << seed;
        for (size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i] - times[i - 1], 500u);
        for (int x = expectedLast + 2; x <= 16; x += 2) EXPECT_EQ(t.getBlock({x, 10, 10}), 47);
        (expectedLast == 16 ? sawFullChain : sawBrokenChain) = true;
    }
    EXPECT_TRUE(sawFullChain && sawBrokenChain) << "the seeds should show both outcomes";
}

TEST_F(ExplosivesTest, BlastPatternMatchesTheDrawsAndEveryClearedCellIsAnnouncedTwice) {
    // A 7 x 7 x 7 cube of block 5 around (10, 3, 10), reaching down to the bottom row, with some
    // air, one explosive and a decoration on every cell of row 4.
    const int cx = 10, cy = 3, cz = 10;
    for (int i = cx - 3; i <= cx + 3; ++i)
        for (int j = cy - 3; j <= cy + 3; ++j)
            for (int k = cz - 3; k <= cz + 3; ++k) terrain.setBlock({i, j, k}, 5);
    terrain.setBlock({cx + 1, cy + 1, cz - 2}, 0);
    terrain.setBlock({cx - 3, cy + 3, cz + 3}, 0);
    terrain.setBlock({cx + 2, cy + 2, cz + 2}, 47);
    terrain.setBlock({cx, cy, cz}, 47);
    for (int i = cx - 3; i <= cx + 3; ++i)
        for (int k = cz - 3; k <= cz + 3; ++k) terrain.addEntity(TerrainEntity{i, 4, k, 2, 5});
    const std::vector<uint8_t> before = terrain.cells();

    Sky sky;
    BlockExplAnimManager clouds(gl, &terrain, &sky);
    EffectsOnScreen effects(&clouds, nullptr);
    ExplosiveList list(&effects, &terrain);
    list.ignite({cx, cy, cz});  // primes the centre only (the other explosive is two cells away)
    ASSERT_EQ(list.primed().size(), 1u);

    BlockChangeCounter counter;
    terrain.attach(&counter);
    const unsigned seed = 777;
    std::srand(seed);
    testclock::advance(1001);
    list.update();

    // Replay: 300 draws for the centre's cloud, then per cell one draw, plus 300 for the cloud
    // of each destroyed cell.
    std::srand(seed);
    for (int n = 0; n < 300; ++n) std::rand();
    int destroyed = 0;
    bool explosivePrimed = false;
    for (int i = cx - 3; i <= cx + 3; ++i) {
        for (int j = cy - 3; j <= cy + 3; ++j) {
            for (int k = cz - 3; k <= cz + 3; ++k) {
                if (i == cx && j == cy && k == cz) continue;
                const bool hit = std::rand() % 4 != 0;
                const uint8_t b = before[Terrain::index(i, j, k)];
                const bool clears = hit && b != 0 && j != 0 && b != 47;
                if (b == 47) explosivePrimed = hit;
                if (clears) {
                    for (int n = 0; n < 300; ++n) std::rand();
                    ++destroyed;
                }
                SCOPED_TRACE(::testing::Message() << i << "," << j << "," << k);
                EXPECT_EQ(terrain.getBlock({i, j, k}), clears ? 0 : b);
                EXPECT_EQ(counter.count(i, j, k), clears ? 2 : 0);
                if (j == 4) {
                    EXPECT_EQ(terrain.findEntities({i, j, k}, kAnyEntity).empty(), clears);
                }
            }
        }
    }
    EXPECT_GT(destroyed, 0);
    EXPECT_EQ(terrain.getBlock({cx, cy, cz}), 0);
    EXPECT_EQ(counter.count(cx, cy, cz), 2);
    ASSERT_EQ(clouds.animations().size(), static_cast<size_t>(destroyed + 1));
    EXPECT_EQ(clouds.animations()[0]->groundRow, cy - 4);  // the detonated cell's own cloud
    EXPECT_EQ(clouds.animations()[1]->groundRow, cy - 4);
    EXPECT_EQ(terrain.pendingCount(), 0u);
    EXPECT_EQ(list.primed().size(), explosivePrimed ? 1u : 0u);
}

}  // namespace
}  // namespace tov
