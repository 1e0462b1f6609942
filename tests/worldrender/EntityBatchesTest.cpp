// Entity batch geometry per kind: pictures, lights, cube items, crosses, rails, doors.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "core/Settings.h"
#include "gameplay/RailManager.h"
#include "render/Atlas.h"
#include "render/VertexStorage.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "worldrender/Daylight.h"
#include "worldrender/EntityBatch.h"
#include "worldrender/MeshProbe.h"
#include "worldrender/MeshingFixture.h"
#include "worldrender/ReferenceMesher.h"

namespace tov {
namespace {

using probe::V;

using Entities = probe::MeshingFixture;

// The batch of the chunk at (minX, minZ) lit by `daylight`, as the triangles it is drawn as
// (six vertices a quad).
std::vector<V> batchOf(Terrain& t, RailManager* rails = nullptr, float daylight = 1.0f, int minX = 0,
                       int minZ = 0) {
    GlContext gl(true, 800, 480);  // the batch stays in memory
    EntityBatch b(gl, &t, rails, minX, minX + 16, minZ, minZ + 16);
    b.rebuild(daylight);
    if (b.empty) return {};
    const auto* va = dynamic_cast<const VertexArray*>(b.mesh->storage.get());
    return va && va->data() ? probe::triangles(va->data(), va->floatCount()) : std::vector<V>{};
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

// The way a quad of a batch (six vertices from `first`) faces, from its winding.
int facingAt(const std::vector<V>& vs, size_t first) {
    return probe::ReferenceMesher::facing(&vs[first].x, &vs[first + 1].x, &vs[first + 2].x);
}

TEST_F(Entities, CrossPanelsAndDoorHalves) {
    Terrain t(0, 0);
    t.addEntity({5, 10, 5, kKindPlantA, 5});
    auto cross = batchOf(t);
    ASSERT_EQ(cross.size(), 24u);
    // Two panels in x = 5.5, one facing -x and one +x; two in z = 5.5 facing -z and +z.
    std::multiset<int> facings;
    for (size_t q = 0; q < cross.size(); q += 6) {
        const int f = facingAt(cross, q);
        facings.insert(f);
        for (size_t i = q; i < q + 6; ++i) {
            if (f == FaceNegX || f == FacePosX) {
                EXPECT_FLOAT_EQ(cross[i].x, 5.5f);
            } else {
                EXPECT_FLOAT_EQ(cross[i].z, 5.5f);
            }
        }
    }
    EXPECT_EQ(facings, (std::multiset<int>{FacePosZ, FaceNegZ, FaceNegX, FacePosX}));

    Terrain d(0, 0);
    d.addEntity({5, 10, 5, kKindDoorClosed, 5});
    auto door = batchOf(d);
    ASSERT_EQ(door.size(), 24u);
    // Each half is two faces in the plane x = 5 winding opposite ways, one seen from -x and the
    // other from +x: the lower half in y 10..11 with tile row 1, the upper one row 0.
    std::multiset<std::pair<bool, int>> halves;  // (upper, facing)
    for (size_t q = 0; q < door.size(); q += 6) {
        const bool upper = door[q].y > 11.0f || door[q + 1].y > 11.0f || door[q + 2].y > 11.0f;
        halves.insert({upper, facingAt(door, q)});
        for (size_t i = q; i < q + 6; ++i) {
            EXPECT_FLOAT_EQ(door[i].x, 5.0f);
            EXPECT_GE(door[i].y, upper ? 11.0f : 10.0f);
            EXPECT_LE(door[i].y, upper ? 12.0f : 11.0f);
            if (upper) {
                EXPECT_LE(door[i].v, tileSize);
            } else {
                EXPECT_GE(door[i].v, tileSize);
            }
        }
    }
    EXPECT_EQ(halves, (std::multiset<std::pair<bool, int>>{
                          {false, FaceNegX}, {false, FacePosX}, {true, FaceNegX}, {true, FacePosX}}));
}

TEST_F(Entities, ShadeFollowsTheFrontCellAndLightsStayBright) {
    Terrain t(0, 0);
    t.setBlock({6, 30, 5}, 2);  // shades the cell in front of the +x picture only
    t.addEntity({5, 10, 5, kKindLadder, 3});
    t.addEntity({5, 10, 5, kKindLadder, 2});
    auto vs = batchOf(t, nullptr, 0.8f);
    ASSERT_EQ(vs.size(), 12u);
    for (size_t q = 0; q < vs.size(); q += 6) {
        // +x picture: front cell (6, 10, 5) shaded; -x picture: front cell (4, 10, 5) open.
        const float expected = facingAt(vs, q) == FacePosX ? 0.4f : 0.8f;
        for (size_t i = q; i < q + 6; ++i) EXPECT_FLOAT_EQ(vs[i].r, expected);
    }

    Terrain l(0, 0);
    l.setBlock({5, 40, 5}, 2);
    l.addEntity({5, 10, 5, kKindLight, 5});
    l.addEntity({5, 20, 5, kKindCube, 5});
    auto lv = batchOf(l, nullptr, 0.15f);
    ASSERT_EQ(lv.size(), 24u + 36u);
    int lightVertices = 0;
    for (const V& v : lv) {
        if (v.y < 15.0f) {
            EXPECT_EQ(v.r, 1.0f);  // light: day or night, shade or not
            ++lightVertices;
        } else {
            EXPECT_FLOAT_EQ(v.r, 0.075f);  // cube item: own cell shaded
        }
    }
    EXPECT_EQ(lightVertices, 24);
}

// The runs a batch draws for an eye leave out nothing but back faces, for eyes among the
// entities, on the planes of their quads, a cell off them and far away; and they leave out the
// planes the eye is a cell behind.
TEST_F(Entities, RunsDrawnLeaveOutOnlyBackFaces) {
    Terrain t(0, 0);
    std::mt19937 rng(4);
    for (int i = 0; i < 400; ++i)  // every kind on every face, records in no order
        t.addEntity({16 + static_cast<int>(rng() % 17), 5 + static_cast<int>(rng() % 20),
                     16 + static_cast<int>(rng() % 17), static_cast<int>(rng() % 10), static_cast<int>(rng() % 6)});
    EntityBatch b(gl, &t, nullptr, 16, 32, 16, 32);
    b.rebuild(1.0f);
    const auto* va = dynamic_cast<const VertexArray*>(b.mesh->storage.get());
    ASSERT_TRUE(va && va->data());
    const float* f = va->data();
    const int vertices = va->floatCount() / 9;
    std::vector<Vec3> eyes = {{24.5f, 12.5f, 24.5f}, {21.5f, 9.0f, 27.5f}, {20.0f, 15.1f, 30.0f}, {17.4f, 6.0f, 31.6f},
                              {-100, 10, 24},        {24, 200, 24},        {300, -50, 300},       {32.5f, 24.0f, 15.0f}};
    for (int i = 0; i < 40; ++i)
        eyes.push_back({14.0f + (rng() % 2200) / 100.0f, 3.0f + (rng() % 2600) / 100.0f, 14.0f + (rng() % 2200) / 100.0f});
    long leftOut = 0;
    for (const Vec3& eye : eyes) {
        SCOPED_TRACE(testing::Message() << eye.x << "," << eye.y << "," << eye.z);
        VertexRange runs[6];
        const int n = b.facingRuns(eye, runs);
        std::vector<bool> drawn(vertices, false);
        for (int r = 0; r < n; ++r) {
            ASSERT_EQ(runs[r].first % 4, 0);
            ASSERT_EQ(runs[r].count % 4, 0);
            ASSERT_LE(runs[r].first + runs[r].count, vertices);
            for (int v = runs[r].first; v < runs[r].first + runs[r].count; ++v) drawn[v] = true;
        }
        for (int v = 0; v < vertices; v += 4) {
            if (drawn[v]) continue;
            // The eye lies at least a cell behind the quad's plane (its first triangle's winding).
            const float* a = f + v * 9;
            const float* c1 = a + 9;
            const float* c2 = a + 18;
            const float u[3] = {c1[0] - a[0], c1[1] - a[1], c1[2] - a[2]}, w[3] = {c2[0] - a[0], c2[1] - a[1], c2[2] - a[2]};
            const float nx = u[1] * w[2] - u[2] * w[1], ny = u[2] * w[0] - u[0] * w[2], nz = u[0] * w[1] - u[1] * w[0];
            const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            const float toEye = ((eye.x - a[0]) * nx + (eye.y - a[1]) * ny + (eye.z - a[2]) * nz) / len;
            ASSERT_LE(toEye, -1.0f) << "vertex " << v;
            ++leftOut;
        }
    }
    EXPECT_GT(leftOut, static_cast<long>(eyes.size()) * vertices / 4 / 4);  // many planes behind each eye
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
    EXPECT_EQ(b.mesh->storage->vertexCount, 4);  // one quad, four corners
    EntityBatch next(gl, &t, nullptr, 32, 48, 0, 16);
    next.rebuild(sky.daylight);
    EXPECT_EQ(next.mesh->storage->vertexCount, 4);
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
    EXPECT_EQ(b.mesh->storage->vertexCount, 4);
}

}  // namespace
}  // namespace tov
