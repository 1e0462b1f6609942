// The entity list: identity by position and face, the wildcard 23, the notifications that
// accompany each change and the queries of movement, rendering and rails.
#include <gtest/gtest.h>

#include <random>

#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "world/WorldTestSupport.h"

namespace tov {
namespace {

using test::entity;
using test::Heard;
using test::RecordingObserver;
using test::sameEntity;

TEST(TerrainEntities, AddAppendsThenNotifiesAndLightsNotifyTwice) {
    Terrain t(0, 0);
    std::vector<Heard> log;
    RecordingObserver o(t, log);
    t.attach(&o);

    EXPECT_TRUE(t.addEntity(entity(4, 5, 6, kKindLight, 5)));
    EXPECT_FALSE(t.addEntity(entity(4, 5, 6, kKindLight, 5)));  // same place and face
    EXPECT_FALSE(t.addEntity(entity(4, 5, 6, kKindCube, 5)));   // kind is not part of identity
    ASSERT_EQ(t.entities().size(), 1u);
    ASSERT_EQ(log.size(), 2u);  // one pair, from the first add only
    EXPECT_EQ(log[0].at, (BlockPos{4, 5, 6}));
    EXPECT_EQ(log[0].isEntity, 1);
    EXPECT_EQ(log[0].entityCount, 1u);  // already in the list when observers run
    EXPECT_EQ(log[1].isEntity, 0);      // the light's cell as a block change
    EXPECT_EQ(log[1].at, (BlockPos{4, 5, 6}));

    EXPECT_TRUE(t.addEntity(entity(4, 5, 6, kKindLadder, 2)));  // another face of the same cell
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].isEntity, 1);
    EXPECT_EQ(t.entities().size(), 2u);
}

TEST(TerrainEntities, RemoveByFaceOrWildcardNotifiesBeforeUnlinking) {
    Terrain t(0, 0);
    t.addEntity(entity(7, 8, 9, kKindLadder, 2));
    t.addEntity(entity(1, 1, 1, kKindCube, 0));
    t.addEntity(entity(7, 8, 9, kKindLadder, 3));
    t.addEntity(entity(7, 8, 9, kKindLight, 0));
    std::vector<Heard> log;
    RecordingObserver o(t, log);
    t.attach(&o);

    EXPECT_FALSE(t.removeEntities({2, 2, 2}, kAnyEntity));  // nothing there: false, silent
    EXPECT_TRUE(t.removeEntities({7, 8, 9}, 1));            // records there, none on face 1
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(t.entities().size(), 4u);

    EXPECT_TRUE(t.removeEntities({7, 8, 9}, 2));  // only the -x picture
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].isEntity, 1);
    EXPECT_EQ(log[0].entityCount, 4u);  // still listed while observers hear of it
    ASSERT_EQ(t.entities().size(), 3u);
    EXPECT_EQ(t.entities()[0].face, 0);
    EXPECT_EQ(t.entities()[1].face, 3);

    log.clear();
    EXPECT_TRUE(t.removeEntities({7, 8, 9}, kAnyEntity));  // the other picture and the light
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].isEntity, 1);
    EXPECT_EQ(log[0].entityCount, 3u);
    EXPECT_EQ(log[1].isEntity, 1);  // the light: entity change, then block change
    EXPECT_EQ(log[1].entityCount, 2u);
    EXPECT_EQ(log[2].isEntity, 0);
    EXPECT_EQ(log[2].entityCount, 2u);
    for (const Heard& h : log) EXPECT_EQ(h.at, (BlockPos{7, 8, 9}));
    ASSERT_EQ(t.entities().size(), 1u);
    EXPECT_TRUE(sameEntity(t.entities()[0], entity(1, 1, 1, kKindCube, 0)));
}

TEST(TerrainEntities, FindAndColumnQueriesKeepListOrder) {
    Terrain t(0, 0);
    t.addEntity(entity(3, 3, 3, kKindLadder, 0));
    t.addEntity(entity(3, 3, 3, kKindLight, 5));
    t.addEntity(entity(3, 4, 3, kKindLight, 1));
    t.addEntity(entity(3, 3, 3, kKindLadder, 1));
    t.addEntity(entity(10, 0, 20, kKindRail, 5));
    t.addEntity(entity(11, 60, 21, kKindCube, 4));
    t.addEntity(entity(12, 2, 22, kKindPlantA, 5));
    t.addEntity(entity(12, 2, 23, kKindPlantB, 5));
    t.addEntity(entity(13, 2, 22, kKindDoorOpenB, 5));
    t.addEntity(entity(14, 2, 22, kKindRail, 5));

    auto ladders = t.findEntities({3, 3, 3}, kKindLadder);
    ASSERT_EQ(ladders.size(), 2u);
    EXPECT_EQ(ladders[0].face, 0);
    EXPECT_EQ(ladders[1].face, 1);
    auto all = t.findEntities({3, 3, 3}, kAnyEntity);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].kind, kKindLight);
    EXPECT_TRUE(t.findEntities({3, 3, 3}, kKindCube).empty());

    int cubes = 5, crosses = 0, doors = 0;  // counters are added to, never reset
    auto cols = t.entitiesInColumns(3, 13, 3, 22, cubes, crosses, doors);
    ASSERT_EQ(cols.size(), 8u);  // the x = 14 rail and the z = 23 plant are outside
    EXPECT_EQ(cols.front().z, 3);
    EXPECT_EQ(cols.back().kind, kKindDoorOpenB);
    EXPECT_EQ(cubes, 6);
    EXPECT_EQ(crosses, 2);  // the plant and the light on top; the side light counts nowhere
    EXPECT_EQ(doors, 1);

    auto rails = t.railEntities();
    ASSERT_EQ(rails.size(), 2u);
    EXPECT_EQ(rails[0].x, 10);
    EXPECT_EQ(rails[1].x, 14);
}

TEST(TerrainEntities, OpenDoorAnswersOnBothOfItsCells) {
    Terrain t(0, 0);
    t.addEntity(entity(5, 10, 5, kKindDoorOpen, 5));
    t.addEntity(entity(8, 10, 8, kKindDoorClosed, 5));
    t.addEntity(entity(9, 10, 9, kKindDoorOpenB, 5));
    struct Case { int x, y, z; bool open; };
    for (const Case& c : {Case{5, 10, 5, true}, Case{5, 11, 5, true}, Case{5, 12, 5, false}, Case{5, 9, 5, false},
                          Case{6, 10, 5, false}, Case{8, 10, 8, false}, Case{8, 11, 8, false}, Case{9, 11, 9, true}})
        EXPECT_EQ(t.hasOpenDoor({c.x, c.y, c.z}), c.open) << c.x << "," << c.y << "," << c.z;
}

TEST(TerrainEntities, NearestLightDistanceFaceRule) {
    Terrain t(0, 0);
    EXPECT_EQ(t.nearestLightDistance(Vec3(1, 2, 3)), 256.0f);
    t.addEntity(entity(20, 20, 20, kKindLadder, 4));  // not a light
    EXPECT_EQ(t.nearestLightDistance(Vec3(20.5f, 20, 20.5f)), 256.0f);

    // Measured to (x + 0.5, y, z + 0.5).
    t.addEntity(entity(10, 10, 10, kKindLight, 5));
    EXPECT_FLOAT_EQ(t.nearestLightDistance(Vec3(10.5f, 10.0f, 10.5f)), 0.0f);
    EXPECT_FLOAT_EQ(t.nearestLightDistance(Vec3(10.5f, 13.0f, 14.5f)), 5.0f);
    t.removeEntities({10, 10, 10}, kAnyEntity);
    EXPECT_EQ(t.nearestLightDistance(Vec3(10.5f, 10.0f, 10.5f)), 256.0f);

    // A side light lights its side of the block plane only.
    struct Case { int face; Vec3 point; bool lit; };
    const Case cases[] = {
        {0, Vec3(10.5f, 10, 10.0f), true},  {0, Vec3(10.5f, 10, 9.9f), false},
        {1, Vec3(10.5f, 10, 10.0f), true},  {1, Vec3(10.5f, 10, 10.1f), false},
        {2, Vec3(10.0f, 10, 10.5f), true},  {2, Vec3(10.1f, 10, 10.5f), false},
        {3, Vec3(10.0f, 10, 10.5f), true},  {3, Vec3(9.5f, 10, 10.5f), false},
        {4, Vec3(0.5f, 0, 0.5f), true},     {5, Vec3(200, 60, 200), true},
    };
    for (const Case& c : cases) {
        Terrain one(0, 0);
        one.addEntity(entity(10, 10, 10, kKindLight, c.face));
        const float d = one.nearestLightDistance(c.point);
        EXPECT_EQ(d != 256.0f, c.lit) << "face " << c.face << " at " << c.point.x << "," << c.point.z;
        EXPECT_EQ(d, one.nearestLightDistanceByScan(c.point));
    }
}

// The index must answer exactly as a plain walk of the list would, through every mix of
// adds, removals and direct edits, with the list order kept.
TEST(TerrainEntities, IndexedOperationsMatchAPlainListWalk) {
    struct Plain {
        std::vector<TerrainEntity> list;
        bool add(const TerrainEntity& e) {
            for (const TerrainEntity& o : list)
                if (o.x == e.x && o.y == e.y && o.z == e.z && o.face == e.face) return false;
            list.push_back(e);
            return true;
        }
        bool remove(int x, int y, int z, int face) {
            bool seen = false;
            for (size_t i = 0; i < list.size();) {
                const TerrainEntity& e = list[i];
                if (e.x == x && e.y == y && e.z == z) {
                    seen = true;
                    if (face == kAnyEntity || e.face == face) {
                        list.erase(list.begin() + static_cast<long>(i));
                        continue;
                    }
                }
                ++i;
            }
            return seen;
        }
        std::vector<TerrainEntity> find(int x, int y, int z, int kind) const {
            std::vector<TerrainEntity> out;
            for (const TerrainEntity& e : list)
                if (e.x == x && e.y == y && e.z == z && (kind == kAnyEntity || e.kind == kind)) out.push_back(e);
            return out;
        }
        bool openDoor(int x, int y, int z) const {
            for (const TerrainEntity& e : list)
                if ((e.kind == kKindDoorOpen || e.kind == kKindDoorOpenB) && e.x == x && e.z == z &&
                    (e.y == y || e.y == y - 1))
                    return true;
            return false;
        }
    };
    auto sameList = [](const std::vector<TerrainEntity>& a, const std::vector<TerrainEntity>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!sameEntity(a[i], b[i])) return false;
        return true;
    };

    std::mt19937 rng(77);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Terrain t(0, 0);
    Plain plain;
    for (int step = 0; step < 20000; ++step) {
        // A small box of cells, so that records meet at cells, faces and door heights.
        const int x = pick(0, 3), y = pick(0, 3), z = pick(0, 3);
        const int op = pick(0, 9);
        if (op < 5) {
            const TerrainEntity e = entity(x, y, z, pick(0, 9), pick(0, 5));
            ASSERT_EQ(t.addEntity(e), plain.add(e)) << step;
        } else if (op < 8) {
            const int face = pick(0, 2) == 0 ? kAnyEntity : pick(0, 5);
            ASSERT_EQ(t.removeEntities({x, y, z}, face), plain.remove(x, y, z, face)) << step;
        } else if (op == 8) {
            const int kind = pick(0, 1) ? kAnyEntity : pick(0, 9);
            ASSERT_TRUE(sameList(t.findEntities({x, y, z}, kind), plain.find(x, y, z, kind))) << step;
            ASSERT_EQ(t.hasOpenDoor({x, y, z}), plain.openDoor(x, y, z)) << step;
        } else if (pick(0, 200) == 0) {
            // Emptied as a loader does before it reads the records.
            t.clearEntities();
            plain.list.clear();
        }
        ASSERT_TRUE(sameList(t.entities(), plain.list)) << step;
    }
    EXPECT_GT(plain.list.size(), 20u);
}

TEST(TerrainEntities, TheListStopsAtItsBound) {
    Terrain t(0, 0);
    std::vector<Heard> log;
    int added = 0;
    for (int i = 0; i < kMaxEntities + 10; ++i)
        if (t.addEntity(entity(i % 256, (i / 256) % 64, i / (256 * 64), kKindCube, 0))) ++added;
    EXPECT_EQ(added, kMaxEntities);
    EXPECT_EQ(t.entities().size(), static_cast<size_t>(kMaxEntities));
    RecordingObserver o(t, log);
    t.attach(&o);
    EXPECT_FALSE(t.addEntity(entity(100, 1, 100, kKindLight, 3)));  // refused quietly
    EXPECT_TRUE(log.empty());
    // Room again once one is removed; the newcomer goes to the end of the list.
    EXPECT_TRUE(t.removeEntities({0, 0, 0}, kAnyEntity));
    EXPECT_TRUE(t.addEntity(entity(100, 1, 100, kKindLight, 3)));
    EXPECT_TRUE(sameEntity(t.entities().back(), entity(100, 1, 100, kKindLight, 3)));
    EXPECT_TRUE(sameEntity(t.entities().front(), entity(1, 0, 0, kKindCube, 0)));
}

}  // namespace
}  // namespace tov
