// The chunk renderer's bookkeeping with a driven clock: load rings and budgets, unloading,
// the change queue, performance mode, relighting; and the day/night cycle it relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/Clock.h"
#include "render/GlContext.h"
#include "render/math/Camera.h"
#include "world/BlockCatalogue.h"
#include "world/Face.h"
#include "world/Terrain.h"
#include "world/TerrainGenerator.h"
#include "worldrender/ChunkMesh.h"
#include "worldrender/ChunkMeshRenderer.h"
#include "worldrender/Daylight.h"
#include "worldrender/EntityBatch.h"
#include "worldrender/MeshProbe.h"

namespace tov {
namespace {

constexpr uint32_t kStart = 1000;

Vec3 centreOfChunk(int cx, int cz, float y = 40.0f) { return Vec3(cx * 16 + 8.5f, y, cz * 16 + 8.5f); }

class Chunks : public ::testing::Test {
protected:
    void SetUp() override { testclock::install(kStart); }
    void TearDown() override { setTickSource(nullptr); }

    std::unique_ptr<Camera> makeCamera(const Vec3& at) {
        return std::make_unique<Camera>(40.0f, at, Vec3(0, 0, 1), Vec3(0, 1, 0));
    }

    std::unique_ptr<ChunkMeshRenderer> makeRenderer(Terrain& t, Camera& c) {
        auto r = std::make_unique<ChunkMeshRenderer>(gl, &t, nullptr, &c, &sky, viewDistance, performanceMode);
        r->skyUpdate = &advanceDaylight;  // the GL-free half of the sky
        return r;
    }

    GlContext gl{true, 800, 480};  // meshes stay in memory
    Sky sky;                       // the renderers' sky, fresh for every test
    // The player's settings the next renderer is made with.
    int viewDistance = 4;
    bool performanceMode = false;

    // Frames every `step` ms until `until`; returns the loads and unloads in the order they
    // happened, with their times.
    struct Event {
        bool created;
        ChunkCoord c;
        uint32_t at;
    };
    std::vector<Event> run(ChunkMeshRenderer& r, uint32_t until, uint32_t step = 16) {
        std::vector<Event> events;
        while (testclock::now() + step <= until) {
            testclock::advance(step);
            bool before[kChunkCount];
            for (int i = 0; i < kChunkCount; ++i) before[i] = r.isLoaded(i / 16, i % 16);
            r.prepareFrame();
            for (int i = 0; i < kChunkCount; ++i)
                if (before[i] != r.isLoaded(i / 16, i % 16))
                    events.push_back({!before[i], {i / 16, i % 16}, testclock::now()});
        }
        return events;
    }

    static std::set<std::pair<int, int>> loadedSet(const ChunkMeshRenderer& r) {
        std::set<std::pair<int, int>> s;
        for (int cx = 0; cx < 16; ++cx)
            for (int cz = 0; cz < 16; ++cz)
                if (r.isLoaded(cx, cz)) s.insert({cx, cz});
        return s;
    }
};

TEST_F(Chunks, RingsFillTheViewRadiusNearestFirst) {
    for (int vd = 0; vd <= 4; ++vd) {
        SCOPED_TRACE(vd);
        viewDistance = vd;
        testclock::set(kStart);
        Terrain t(0, 0);
        auto cam = makeCamera(centreOfChunk(8, 8));
        auto r = makeRenderer(t, *cam);
        const int radius = viewRadiusFor(vd);
        EXPECT_EQ(r->radius(), radius);
        // The eye's chunk exists at once.
        EXPECT_EQ(loadedSet(*r), (std::set<std::pair<int, int>>{{8, 8}}));

        auto events = run(*r, kStart + 4900);  // the first 5 s: one chunk a frame
        std::set<std::pair<int, int>> expected;
        for (int cx = 8 - radius; cx <= 8 + radius; ++cx)
            for (int cz = 8 - radius; cz <= 8 + radius; ++cz)
                if (ChunkMeshRenderer::inGrid(cx, cz)) expected.insert({cx, cz});
        EXPECT_EQ(loadedSet(*r), expected);
        // Nearest ring first, one per frame.
        int lastRing = 1;
        for (size_t i = 0; i < events.size(); ++i) {
            ASSERT_TRUE(events[i].created);
            const int ring = std::max(std::abs(events[i].c.cx - 8), std::abs(events[i].c.cz - 8));
            EXPECT_GE(ring, lastRing);
            lastRing = ring;
            if (i) { EXPECT_EQ(events[i].at - events[i - 1].at, 16u); }
        }
        if (vd == 0) {  // ring order: column cx-1, column cx+1, then the rows between
            std::vector<std::pair<int, int>> order;
            for (const Event& e : events) order.push_back({e.c.cx, e.c.cz});
            EXPECT_EQ(order, (std::vector<std::pair<int, int>>{
                                 {7, 7}, {7, 8}, {7, 9}, {9, 7}, {9, 8}, {9, 9}, {8, 7}, {8, 9}}));
        }
    }
}

TEST_F(Chunks, MovingOneChunkLoadsThenUnloadsOnePerLoadPeriod) {
    viewDistance = 0;  // radius 1, 800 ms a period
    Terrain t(0, 0);
    auto cam = makeCamera(centreOfChunk(8, 8));
    auto r = makeRenderer(t, *cam);
    run(*r, kStart + 6000);
    ASSERT_EQ(r->loadedCount(), 9);
    ASSERT_TRUE(r->pendingLoads().empty());

    cam->setPosition(centreOfChunk(9, 8));
    auto coords = [](const std::deque<ChunkCoord>& q) {
        std::vector<std::pair<int, int>> v;
        for (const ChunkCoord& c : q) v.push_back({c.cx, c.cz});
        return v;
    };
    EXPECT_EQ(coords(r->pendingLoads()), (std::vector<std::pair<int, int>>{{10, 7}, {10, 8}, {10, 9}}));
    EXPECT_EQ(coords(r->pendingUnloads()), (std::vector<std::pair<int, int>>{{7, 7}, {7, 8}, {7, 9}}));

    auto events = run(*r, kStart + 12000);
    ASSERT_EQ(events.size(), 6u);
    const std::pair<int, int> order[6] = {{10, 7}, {10, 8}, {10, 9}, {7, 7}, {7, 8}, {7, 9}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(events[i].created, i < 3) << i;
        EXPECT_EQ(std::make_pair(events[i].c.cx, events[i].c.cz), order[i]) << i;
        // The first load falls in the period that was running; each later one waits for the
        // start of the next period.
        if (i >= 1) { EXPECT_GT(events[i].at, events[i - 1].at); }
        if (i >= 2) {
            EXPECT_GE(events[i].at - events[i - 1].at, 800u) << i;
            EXPECT_LT(events[i].at - events[i - 1].at, 800u + 16u) << i;
        }
    }
    // The eye's own chunk is made at once; stale queue entries (for chunks that meanwhile left
    // or re-entered the radius) are dropped when they come up.
    cam->setPosition(centreOfChunk(11, 8));
    EXPECT_TRUE(r->isLoaded(11, 8));
    cam->setPosition(centreOfChunk(9, 8));
    auto later = run(*r, kStart + 20000);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_FALSE(later[0].created);
    EXPECT_EQ(later[0].c, (ChunkCoord{11, 8}));
    EXPECT_EQ(r->loadedCount(), 9);
}

TEST_F(Chunks, ChangesQueueTheirChunkAndTheNeighbourAcrossAnEdge) {
    Terrain t(0, 0);
    auto cam = makeCamera(centreOfChunk(8, 8));
    auto r = makeRenderer(t, *cam);
    struct Case {
        BlockPos p;
        std::vector<ChunkChange> queued;
    };
    const Case cases[] = {
        {{31, 20, 40}, {{1, 2, 0, 20}, {2, 2, 0, -1}}},
        {{32, 20, 40}, {{2, 2, 0, 20}, {1, 2, 0, -1}}},
        {{40, 7, 47}, {{2, 2, 0, 7}, {2, 3, 0, -1}}},
        {{16, 7, 16}, {{1, 1, 0, 7}, {0, 1, 0, -1}, {1, 0, 0, -1}}},
        {{0, 5, 0}, {{0, 0, 0, 5}}},
        {{255, 5, 240}, {{15, 15, 0, 5}, {15, 14, 0, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << "," << c.p.z);
        r->prepareFrame();  // empties the queue
        r->blockChanged(TerrainChange{c.p, false});
        r->blockChanged(TerrainChange{c.p, false});  // the same change again adds nothing
        EXPECT_EQ(r->pendingChanges(), c.queued);
    }
    r->prepareFrame();
    const BlockPos p{40, 7, 40};
    r->blockChanged(TerrainChange{p, false});
    r->blockChanged(TerrainChange{p, true});  // an entity change at the same cell is a different entry
    EXPECT_EQ(r->pendingChanges(), (std::vector<ChunkChange>{{2, 2, 0, 7}, {2, 2, 1, 7}}));
}

// A change beside a closed-in cell shows or hides the faces around that cell, one cell further
// than the change's own reach: digging next to it rebuilds the chunk across its far side. The
// eye stepping into a closed-in cell has the faces toward it meshed again.
TEST_F(Chunks, ClosedInCellsFollowChangesBesideThemAndTheEye) {
    performanceMode = true;
    Terrain t(0, 0);
    auto pocket = [&](const BlockPos& cell) {
        for (int f = 0; f < kFaceCount; ++f) t.setBlock(neighbour(cell, f), 3);
    };
    pocket({31, 20, 40});  // the last x of chunk 1; one of its walls, (32, 20, 40), is chunk 2's
    pocket({40, 50, 40});
    auto cam = makeCamera(centreOfChunk(2, 2));
    auto r = makeRenderer(t, *cam);
    ChunkMesh& m = *r->chunk(2, 2);
    ASSERT_TRUE(m.isBuilt(1) && m.isBuilt(3));
    EXPECT_EQ(m.section(1)->storage->vertexCount, 5 * 4);  // (32, 20, 40) without its face toward the pocket
    EXPECT_EQ(m.section(3)->storage->vertexCount, 6 * 5 * 4);

    const BlockPos dug{30, 20, 40};  // chunk 1, two cells from chunk 2
    t.setBlock(dug, 0);
    r->blockChanged(TerrainChange{dug, false});
    EXPECT_EQ(r->pendingChanges(), (std::vector<ChunkChange>{{1, 2, 0, 20}, {2, 2, 0, -1}}));
    r->prepareFrame();
    EXPECT_EQ(m.section(1)->storage->vertexCount, 6 * 4);

    // The same change where no cell is closed in reaches no further than before.
    t.setBlock(dug, 3);
    r->prepareFrame();
    t.setBlock({31, 21, 40}, 0);
    r->prepareFrame();  // the pocket is open now
    t.setBlock(dug, 0);
    r->blockChanged(TerrainChange{dug, false});
    EXPECT_EQ(r->pendingChanges(), (std::vector<ChunkChange>{{1, 2, 0, 20}}));

    cam->setPosition(Vec3(40.5f, 50.5f, 40.5f));
    r->prepareFrame();
    EXPECT_EQ(m.section(3)->storage->vertexCount, 6 * 6 * 4);
}

TEST_F(Chunks, ChangesTakeEffectInTheFrameTheyArrive) {
    viewDistance = 0;
    Terrain t(0, 0);
    auto cam = makeCamera(centreOfChunk(3, 3, 30.0f));
    auto r = makeRenderer(t, *cam);
    ASSERT_TRUE(r->isLoaded(3, 3));
    ASSERT_FALSE(r->isLoaded(0, 0));

    const BlockPos far{5, 5, 5}, low{50, 5, 50}, high{50, 40, 50};
    t.setBlock({far.x, far.y, far.z}, 2);
    t.setBlock({low.x, low.y, low.z}, 2);
    t.setBlock({high.x, high.y, high.z}, 2);
    r->blockChanged(TerrainChange{far, false});  // an unloaded chunk: skipped, holds up nothing
    r->blockChanged(TerrainChange{low, false});
    r->blockChanged(TerrainChange{high, false});
    r->prepareFrame();
    EXPECT_TRUE(r->pendingChanges().empty());
    ChunkMesh* m = r->chunk(3, 3);
    ASSERT_TRUE(m->hasSection(0));
    ASSERT_TRUE(m->hasSection(2));
    EXPECT_EQ(m->section(0)->storage->vertexCount, 24);  // a lone cube: six quads of four vertices
    EXPECT_EQ(m->section(2)->storage->vertexCount, 24);
    EXPECT_FALSE(m->hasSection(1));
    EXPECT_FALSE(m->hasSection(3));

    // Entity changes rebuild the batch alone.
    EXPECT_TRUE(r->batch(3, 3)->empty);
    t.addEntity(TerrainEntity{50, 6, 50, kKindLadder, 0});
    r->blockChanged(TerrainChange{low, true});
    r->prepareFrame();
    EXPECT_FALSE(r->batch(3, 3)->empty);
    EXPECT_EQ(m->section(0)->storage->vertexCount, 24);
}

TEST_F(Chunks, PerformanceModeMakesTheWholeWorldAndIgnoresTheCamera) {
    performanceMode = true;
    viewDistance = 0;
    Terrain t(0, 0);
    fillFlat(t, 1);
    auto cam = makeCamera(centreOfChunk(8, 8));
    auto r = makeRenderer(t, *cam);
    EXPECT_EQ(r->loadedCount(), 256);
    // Every section exists; those of the chunks beside the eye's are meshed at once, the others
    // with quads (the ground's) wait until they are first drawn.
    for (int cx = 0; cx < 16; ++cx)
        for (int cz = 0; cz < 16; ++cz)
            for (int s = 0; s < 4; ++s) {
                const bool near = std::abs(cx - 8) <= 1 && std::abs(cz - 8) <= 1;
                ASSERT_TRUE(r->chunk(cx, cz)->hasSection(s));
                ASSERT_EQ(r->chunk(cx, cz)->isPending(s), !near && s == 0) << cx << "," << cz << " section " << s;
            }
    // The flat world's top is meshed: 256 top faces per chunk.
    EXPECT_GE(r->chunk(7, 9)->section(0)->storage->vertexCount, 256 * 4);
    EXPECT_EQ(r->chunk(5, 5)->section(0)->storage->vertexCount, 0);
    cam->setPosition(centreOfChunk(1, 1));
    EXPECT_TRUE(r->pendingLoads().empty());
    EXPECT_TRUE(r->pendingUnloads().empty());
    run(*r, kStart + 8000, 50);
    EXPECT_EQ(r->loadedCount(), 256);
}

TEST_F(Chunks, DaylightStepRelightsEveryLoadedChunkInItsOwnFrame) {
    // No chunk may be drawn beside one lit for another daylight: the frame of the step relights
    // every built section and entity batch of the loaded world, in both memory modes.
    for (const bool performance : {false, true}) {
        SCOPED_TRACE(performance ? "performance mode" : "conservative mode");
        testclock::set(kStart);
        performanceMode = performance;
        viewDistance = 0;
        Terrain t(0, 0);
        fillFlat(t, 1);
        t.addEntity({7 * 16 + 3, 10, 7 * 16 + 3, kKindLadder, 0});
        t.addEntity({9 * 16 + 3, 10, 9 * 16 + 3, kKindLadder, 0});
        sky.daylight = 0.3f;  // a new renderer starts the cycle at full daylight
        auto cam = makeCamera(centreOfChunk(8, 8));
        auto r = makeRenderer(t, *cam);
        EXPECT_EQ(sky.daylight, 1.0f);
        run(*r, kStart + 500);
        ASSERT_EQ(r->loadedCount(), performance ? 256 : 9);
        // Conservative mode builds a section where a block changes.
        for (int cx = 7; cx <= 9; ++cx)
            for (int cz = 7; cz <= 9; ++cz) {
                const BlockPos p{cx * 16 + 5, 20 + cx - cz, cz * 16 + 5};
                t.setBlock({p.x, p.y, p.z}, 2);
                r->blockChanged(TerrainChange{p, false});
            }
        r->prepareFrame();

        testclock::set(kStart + 95000);
        ASSERT_TRUE(r->prepareFrame());
        const float night = sky.daylight;
        ASSERT_LT(night, 0.91f);
        int relit = 0;
        std::vector<float> expected;
        for (int cx = 0; cx < 16; ++cx)
            for (int cz = 0; cz < 16; ++cz) {
                const ChunkMesh* mesh = r->chunk(cx, cz);
                if (!mesh) continue;
                for (int s = 0; s < kSectionCount; ++s) {
                    if (!mesh->isBuilt(s)) continue;  // a pending one is meshed when first drawn
                    const int n = meshSection(t, cx * 16, cz * 16, s, expected, night);
                    const auto* va = dynamic_cast<const VertexArray*>(mesh->section(s)->storage.get());
                    const std::vector<float> stored = va->fullFloats();
                    ASSERT_EQ(static_cast<int>(stored.size()), n) << cx << "," << cz << " section " << s;
                    ASSERT_TRUE(std::equal(expected.begin(), expected.begin() + n, stored.begin()))
                        << cx << "," << cz << " section " << s << " keeps another daylight";
                    relit += n > 0;
                }
                const EntityBatch& b = *r->batch(cx, cz);
                if (!b.empty) {
                    EXPECT_EQ(probe::vertices(*b.mesh)[0].r, night) << cx << "," << cz;
                }
            }
        EXPECT_GE(relit, 9);
    }
}

TEST_F(Chunks, DayNightCycleStepsAtItsTimes) {
    resetSky(sky);
    EXPECT_EQ(sky.daylight, 1.0f);
    struct Step {
        uint32_t elapsed;
        float from, to;
    };
    std::vector<Step> steps;
    std::vector<uint32_t> evaluations;
    uint32_t lastEval = sky.lastSkyUpdate;
    while (testclock::now() < kStart + 480000) {
        testclock::advance(100);
        const float before = sky.daylight;
        const bool stepped = advanceDaylight(sky);
        EXPECT_EQ(stepped, sky.daylight != before);
        if (sky.lastSkyUpdate != lastEval) {
            EXPECT_GT(sky.lastSkyUpdate - lastEval, 5000u);
            lastEval = sky.lastSkyUpdate;
            evaluations.push_back(testclock::now() - kStart);
        }
        if (stepped) steps.push_back({testclock::now() - kStart, before, sky.daylight});
    }
    ASSERT_FALSE(steps.empty());
    // The first step: at the first evaluation after 94 s, to 0.9 or a little below.
    const Step& first = steps.front();
    EXPECT_GT(first.elapsed, 94000u);
    EXPECT_LE(first.to, 0.9f);
    EXPECT_GT(first.to, 0.8f);
    for (uint32_t e : evaluations)
        if (e < first.elapsed) { EXPECT_LT(e, 94030u); }
    // Steps of at least 0.1 unless at a clamp; darkest 0.15 in the middle of the cycle.
    float darkest = 1.0f;
    for (const Step& s : steps) {
        if (s.to != 0.15f && s.to != 1.0f) { EXPECT_GE(std::fabs(s.to - s.from), 0.1f - 1e-6f); }
        darkest = std::min(darkest, s.to);
        if (s.to < 0.25f) {  // the darkest stretch lies around the cycle's middle
            EXPECT_GT(s.elapsed, 190000u);
            EXPECT_LT(s.elapsed, 290000u);
        }
    }
    EXPECT_LT(darkest, 0.25f);
    EXPECT_GT(steps.back().to, 0.8f);  // brightening again by the cycle's end
}

TEST_F(Chunks, NightOffFreezesTheCycle) {
    resetSky(sky);
    testclock::set(kStart + 150000);
    ASSERT_TRUE(advanceDaylight(sky));
    const float held = sky.daylight;
    sky.nightOff = true;
    for (int i = 0; i < 3000; ++i) {
        testclock::advance(100);
        EXPECT_FALSE(advanceDaylight(sky));
    }
    EXPECT_EQ(sky.daylight, held);
    sky.nightOff = false;
    testclock::advance(100);
    EXPECT_TRUE(advanceDaylight(sky));  // 450 s into the cycle: bright again
    EXPECT_GT(sky.daylight, held);
}

}  // namespace
}  // namespace tov
