// Entity batch geometry per kind: pictures, lights, cube items, crosses, rails, doors.
#include <gtest/gtest.h>

#include <set>

#include "core/Settings.h"
#include "gameplay/RailManager.h"
#include "render/Atlas.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "worldrender/Daylight.h"
#include "worldrender/EntityBatch.h"
#include "worldrender/MeshProbe.h"
#include "worldrender/MeshingFixture.h"

namespace tov {
namespace {

using probe::V;

using Entities = probe::MeshingFixture;

// The batch of the chunk at (minX, minZ) lit by `daylight`.
std::vector<V> batchOf(Terrain& t, RailManager* rails = nullptr, float daylight = 1.0f, int minX = 0,
                       int minZ = 0) {
    GlContext gl(true, 800, 480);  // the batch stays in memory
    EntityBatch b(gl, &t, rails, minX, minX + 16, minZ, minZ + 16);
    b.rebuild(daylight);
    if (b.empty) return {};
    return probe::vertices(*b.mesh);
}

// The set of tile rows that vertices' v coordinates fall in, given the column they must be in.
std::set<int> tileRows(const std::vector<V>& vs, int column) {
    std::set<int> rows;
    for (size_t i = 0; i < vs.size(); i += 6) {
        float u0 = 1e9f, v0 = 1e9f;
        for (size_t k = i; k < i + 6; ++k) u0 = std::min(u0, vs[k].u), v0 = std::min(v0, vs[k].v);
        EXPECT_FLOAT_EQ(u0, column * tileSize);
        rows.insert(static_cast<int>(v0 / tileSize + 0.5f));
    }
    return rows;
}

TEST_F(Entities, GeometryPerKind) {
    struct Case {
        const char* name;
        TerrainEntity e;
        size_t vertices;
        probe::Box box;
        std::set<int> rows;  // tile rows (column 8)
    };
    const Case cases[] = {
        {"picture on +x", {5, 10, 5, kKindLadder, 3}, 6, {6, 10, 5, 6, 11, 6}, {2}},
        {"picture on -z", {5, 10, 5, kKindLadder, 1}, 6, {5, 10, 5, 6, 11, 5}, {2}},
        {"light on a side", {5, 10, 5, kKindLight, 2}, 6, {5, 10, 5, 5, 11, 6}, {3}},
        {"light on top", {5, 10, 5, kKindLight, 5}, 24, {5, 10, 5, 6, 11, 6}, {3}},
        {"cube item", {5, 10, 5, kKindCube, 3}, 36, {5, 10, 5, 6, 11, 6}, {4}},
        {"plant", {5, 10, 5, kKindPlantA, 5}, 24, {5, 10, 5, 6, 11, 6}, {5}},
        {"other plant", {5, 10, 5, kKindPlantB, 5}, 24, {5, 10, 5, 6, 11, 6}, {6}},
        {"closed door", {5, 10, 5, kKindDoorClosed, 5}, 24, {5, 10, 5, 5, 12, 6}, {0, 1}},
        {"open door", {5, 10, 5, kKindDoorOpen, 5}, 24, {5, 10, 5, 6, 12, 5}, {0, 1}},
        {"closed door, other way", {5, 10, 5, kKindDoorClosedB, 5}, 24, {5, 10, 5, 6, 12, 5}, {0, 1}},
        {"open door, other way", {5, 10, 5, kKindDoorOpenB, 5}, 24, {5, 10, 5, 5, 12, 6}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain t(0, 0);
        ASSERT_TRUE(t.addEntity(c.e));
        auto vs = batchOf(t);
        ASSERT_EQ(vs.size(), c.vertices);
        auto b = probe::bounds(vs);
        EXPECT_FLOAT_EQ(b.x0, c.box.x0);
        EXPECT_FLOAT_EQ(b.y0, c.box.y0);
        EXPECT_FLOAT_EQ(b.z0, c.box.z0);
        EXPECT_FLOAT_EQ(b.x1, c.box.x1);
        EXPECT_FLOAT_EQ(b.y1, c.box.y1);
        EXPECT_FLOAT_EQ(b.z1, c.box.z1);
        EXPECT_EQ(tileRows(vs, 8), c.rows);
        for (const V& v : vs) EXPECT_EQ(v.a, 1.0f);
    }
}

TEST_F(Entities, CrossPanelsAndDoorHalves) {
    Terrain t(0, 0);
    t.addEntity({5, 10, 5, kKindPlantA, 5});
    auto cross = batchOf(t);
    ASSERT_EQ(cross.size(), 24u);
    // Panels 1 and 2 in x = 5.5 (facing -x, then +x), 3 and 4 in z = 5.5.
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(cross[i].x, 5.5f);
    for (int i = 12; i < 24; ++i) EXPECT_FLOAT_EQ(cross[i].z, 5.5f);

    Terrain d(0, 0);
    d.addEntity({5, 10, 5, kKindDoorClosed, 5});
    auto door = batchOf(d);
    ASSERT_EQ(door.size(), 24u);
    // Lower half (two faces, one per side) in y 10..11 with tile row 1, upper half row 0.
    for (int i = 0; i < 12; ++i) {
        EXPECT_GE(door[i].y, 10.0f);
        EXPECT_LE(door[i].y, 11.0f);
        EXPECT_GE(door[i].v, tileSize);
    }
    for (int i = 12; i < 24; ++i) {
        EXPECT_GE(door[i].y, 11.0f);
        EXPECT_LE(door[i].v, tileSize);
    }
    // The two faces of a half wind opposite ways: one is seen from -x, the other from +x.
    auto normalX = [&](int first) {
        const V &a = door[first], &b = door[first + 1], &c = door[first + 2];
        const float uy = b.y - a.y, uz = b.z - a.z, vy = c.y - a.y, vz = c.z - a.z;
        return uy * vz - uz * vy;
    };
    EXPECT_LT(normalX(0), 0.0f);
    EXPECT_GT(normalX(6), 0.0f);
}

TEST_F(Entities, ShadeFollowsTheFrontCellAndLightsStayBright) {
    Terrain t(0, 0);
    t.setBlock({6, 30, 5}, 2);  // shades the cell in front of the +x picture only
    t.addEntity({5, 10, 5, kKindLadder, 3});
    t.addEntity({5, 10, 5, kKindLadder, 2});
    auto vs = batchOf(t, nullptr, 0.8f);
    ASSERT_EQ(vs.size(), 12u);
    EXPECT_FLOAT_EQ(vs[0].r, 0.4f);  // +x picture, front cell (6, 10, 5) shaded
    EXPECT_FLOAT_EQ(vs[6].r, 0.8f);  // -x picture, front cell (4, 10, 5) open

    Terrain l(0, 0);
    l.setBlock({5, 40, 5}, 2);
    l.addEntity({5, 10, 5, kKindLight, 5});
    l.addEntity({5, 20, 5, kKindCube, 5});
    auto lv = batchOf(l, nullptr, 0.15f);
    ASSERT_EQ(lv.size(), 24u + 36u);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(lv[i].r, 1.0f);       // light: day or night, shade or not
    for (int i = 24; i < 60; ++i) EXPECT_FLOAT_EQ(lv[i].r, 0.075f);  // cube item: own cell shaded
}

TEST_F(Entities, RailsTakeTheirTileFromTheRailNetwork) {
    Terrain t(0, 0);
    t.addEntity({5, 10, 5, kKindRail, 5});
    t.addEntity({5, 10, 6, kKindRail, 5});
    t.addEntity({8, 10, 8, kKindRail, 5});
    t.addEntity({9, 10, 8, kKindRail, 5});
    t.addEntity({8, 10, 9, kKindRail, 5});
    RailManager rails(&t);
    auto vs = batchOf(t, &rails);
    ASSERT_EQ(vs.size(), 30u);
    for (const V& v : vs) EXPECT_FLOAT_EQ(v.y, 11.1f);  // on the block's top, lifted by 0.1
    std::vector<int> rows;
    for (size_t i = 0; i < vs.size(); i += 6) rows.push_back(static_cast<int>(vs[i].v / tileSize + 0.5f));
    const auto tile = [&](int x, int z) { return rails.railTile({x, 10, z}).row; };
    EXPECT_EQ(rows, (std::vector<int>{tile(5, 5), tile(5, 6), tile(8, 8), tile(9, 8), tile(8, 9)}));
    EXPECT_EQ(rows[0], 2);  // straight along z
    EXPECT_EQ(rows[2], 7);  // the corner joining +x and +z
    EXPECT_EQ(tileRows(vs, 10).size(), 3u);

    // Without a rail network (viewers) a rail shows the straight piece along x.
    auto bare = batchOf(t, nullptr);
    EXPECT_EQ(tileRows(bare, 10), std::set<int>{3});
}

TEST_F(Entities, EmptyBatchesEdgesAndBadRecords) {
    Terrain t(0, 0);
    EntityBatch b(gl, &t, nullptr, 16, 32, 0, 16);
    b.rebuild(sky.daylight);
    EXPECT_TRUE(b.empty);
    EXPECT_EQ(b.mesh, nullptr);

    // A record on x = 32 belongs to both chunks that share that edge.
    t.addEntity({32, 10, 3, kKindLadder, 3});
    b.rebuild(sky.daylight);
    EXPECT_FALSE(b.empty);
    ASSERT_NE(b.mesh, nullptr);
    EXPECT_EQ(b.mesh->storage->vertexCount, 6);
    EntityBatch next(gl, &t, nullptr, 32, 48, 0, 16);
    next.rebuild(sky.daylight);
    EXPECT_EQ(next.mesh->storage->vertexCount, 6);
    EntityBatch far(gl, &t, nullptr, 48, 64, 0, 16);
    far.rebuild(sky.daylight);
    EXPECT_TRUE(far.empty);

    // Removing the last record deletes the mesh.
    t.removeEntities({32, 10, 3}, kAnyEntity);
    b.rebuild(sky.daylight);
    EXPECT_TRUE(b.empty);
    EXPECT_EQ(b.mesh, nullptr);

    // Records from a file or a peer with a face or kind out of range are skipped, not drawn
    // from outside the face tables.
    t.addEntity({20, 10, 3, kKindLadder, 9});
    t.addEntity({21, 10, 3, 42, 2});
    t.addEntity({22, 10, 3, kKindLadder, -3});
    t.addEntity({23, 10, 3, kKindLadder, 0});
    b.rebuild(sky.daylight);
    EXPECT_EQ(b.mesh->storage->vertexCount, 6);
}

}  // namespace
}  // namespace tov
