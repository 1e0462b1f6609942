// Block meshes, the emitters and chunk section meshing: geometry, baked brightness, tiles,
// posts, and which sections a change rebuilds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>

#include "core/Settings.h"
#include "render/Atlas.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "world/TerrainGenerator.h"
#include "worldrender/BlockMesh.h"
#include "worldrender/ChunkMesh.h"
#include "worldrender/Daylight.h"
#include "worldrender/MeshProbe.h"
#include "worldrender/MeshingFixture.h"
#include "worldrender/ReferenceMesher.h"

namespace tov {
namespace {

using probe::V;

class Meshing : public probe::MeshingFixture {
protected:
    // Section s of the chunk holding cell (x, z), as the triangles it is drawn as.
    std::vector<V> section(const Terrain& t, int x, int z, int s) const {
        std::vector<float> out;
        int n = meshSection(t, x / 16 * 16, z / 16 * 16, s, out, sky.daylight);
        return probe::triangles(out.data(), n);
    }
};

// The six vertices of face f as written by a cube mesh, or by a section holding one lone cube
// (faces in order 0..5).
std::vector<V> faceOf(const std::vector<V>& vs, int f) {
    return std::vector<V>(vs.begin() + 6 * f, vs.begin() + 6 * f + 6);
}

// The direction a quad of a section faces, from the winding of its first triangle.
int facingOf(const V* quad) { return probe::ReferenceMesher::facing(&quad[0].x, &quad[1].x, &quad[2].x); }

// The quads of a section (six vertices each) facing `face` that belong to `box`, in the order
// they were written: every corner inside the box, and not on the side of the box that the quad
// turns its back to (there lie the quads of the next box facing this way).
std::vector<std::vector<V>> quadsIn(const std::vector<V>& vs, int face, const probe::Box& box) {
    const FaceNormal& fn = faceNormal(face);
    const int n[3] = {fn.x, fn.y, fn.z};
    const int axis = n[0] ? 0 : n[1] ? 1 : 2;
    const float lo[3] = {box.x0, box.y0, box.z0}, hi[3] = {box.x1, box.y1, box.z1};
    std::vector<std::vector<V>> out;
    for (size_t i = 0; i + 6 <= vs.size(); i += 6) {
        if (facingOf(&vs[i]) != face) continue;
        bool inside = true;
        for (size_t k = i; k < i + 6; ++k)
            inside = inside && vs[k].x >= box.x0 && vs[k].x <= box.x1 && vs[k].y >= box.y0 && vs[k].y <= box.y1 &&
                     vs[k].z >= box.z0 && vs[k].z <= box.z1;
        const float plane = (&vs[i].x)[axis];
        if (inside && (n[axis] > 0 ? plane > lo[axis] : plane < hi[axis]))
            out.emplace_back(vs.begin() + i, vs.begin() + i + 6);
    }
    return out;
}

// The box of cell (x, y, z).
probe::Box cellBox(int x, int y, int z) {
    return {float(x), float(y), float(z), float(x + 1), float(y + 1), float(z + 1)};
}

TEST_F(Meshing, BlockMeshColoursAlphaAndFaces) {
    BlockMesh cube(gl, sky, 2, 3, 0.5f);
    auto vs = probe::vertices(cube);
    ASSERT_EQ(vs.size(), 36u);
    const float expected[6] = {0.3f, 0.3f, 0.4f, 0.4f, 0.5f, 0.5f};
    for (int f = 0; f < 6; ++f)
        for (const V& v : faceOf(vs, f)) {
            EXPECT_FLOAT_EQ(v.r, expected[f]) << "face " << f;
            EXPECT_FLOAT_EQ(v.g, expected[f]);
            EXPECT_FLOAT_EQ(v.a, 1.0f);
            EXPECT_GE(v.u, 3 * tileSize);
            EXPECT_LE(v.u, 4 * tileSize);
            EXPECT_GE(v.v, 2 * tileSize);
            EXPECT_LE(v.v, 3 * tileSize);
        }
    // Top face: y = 1 throughout; corner 0 of every face at (left, top) of the tile.
    for (const V& v : faceOf(vs, 5)) EXPECT_EQ(v.y, 1.0f);
    EXPECT_FLOAT_EQ(vs[0].u, 3 * tileSize);
    EXPECT_FLOAT_EQ(vs[0].v, 2 * tileSize);
    EXPECT_EQ(vs[0].x, 0.0f);
    EXPECT_EQ(vs[0].y, 1.0f);
    EXPECT_EQ(vs[0].z, 1.0f);

    BlockMesh face(gl, sky, 0, 8, 0.7f, 1.0f);
    auto fv = probe::vertices(face);
    ASSERT_EQ(fv.size(), 6u);
    for (const V& v : fv) {
        EXPECT_EQ(v.z, 1.0f);  // face 0 lies in z = 1
        EXPECT_FLOAT_EQ(v.r, 0.6f);
        EXPECT_FLOAT_EQ(v.a, 0.7f);
    }

    sky.daylight = 0.5f;  // built at night: darker until rebuilt
    BlockMesh box(gl, sky, 0.25f);
    auto bv = probe::vertices(box);
    ASSERT_EQ(bv.size(), 36u);
    EXPECT_FLOAT_EQ(box.brightness, 0.5f);
    for (const V& v : bv) {
        EXPECT_FLOAT_EQ(v.a, 0.25f);
        EXPECT_EQ(v.u, 0.0f);
        EXPECT_EQ(v.v, 1.0f);
    }
    EXPECT_FLOAT_EQ(faceOf(bv, 2)[0].r, 0.4f);
}

TEST_F(Meshing, EmittersPlaceFacesAndCubes) {
    float buf[324];
    int end = emitFace(buf, 0, 3, 4, 5, FaceTop, 6, 10, 0.75f, 0.0f, 0.1f, 0.0f);
    ASSERT_EQ(end, 54);
    auto vs = probe::vertices(buf, end);
    auto b = probe::bounds(vs);
    EXPECT_FLOAT_EQ(b.y0, 5.1f);
    EXPECT_FLOAT_EQ(b.y1, 5.1f);
    EXPECT_EQ(b.x0, 3.0f);
    EXPECT_EQ(b.x1, 4.0f);
    EXPECT_EQ(b.z0, 5.0f);
    EXPECT_EQ(b.z1, 6.0f);
    for (const V& v : vs) {
        EXPECT_EQ(v.r, 0.75f);
        EXPECT_EQ(v.a, 1.0f);
        EXPECT_TRUE(v.u == 10 / 16.0f || v.u == 11 / 16.0f);
        EXPECT_TRUE(v.v == 6 / 16.0f || v.v == 7 / 16.0f);
    }
    // Corner order 0 1 2, 2 3 0 with corner 0 at the tile's (left, top).
    EXPECT_EQ(vs[0].u, 10 / 16.0f);
    EXPECT_EQ(vs[0].v, 6 / 16.0f);
    EXPECT_EQ(vs[2].u, 11 / 16.0f);
    EXPECT_EQ(vs[2].v, 7 / 16.0f);
    EXPECT_EQ(std::memcmp(&vs[2], &vs[3], sizeof(V)), 0);
    EXPECT_EQ(std::memcmp(&vs[0], &vs[5], sizeof(V)), 0);

    const int tiles[6][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}};
    buildCube(buf, tiles, 0.5f, 0.4f);
    auto cube = probe::vertices(buf, 324);
    auto cb = probe::bounds(cube);
    EXPECT_EQ(cb.x0, -0.25f);
    EXPECT_EQ(cb.y1, 0.25f);
    EXPECT_EQ(cb.z0, -0.25f);
    EXPECT_EQ(cb.z1, 0.25f);
    for (int f = 0; f < 6; ++f)
        for (const V& v : faceOf(cube, f)) {
            EXPECT_EQ(v.r, 0.4f);  // one shade for all faces
            EXPECT_GE(v.u, tiles[f][1] / 16.0f);
            EXPECT_LE(v.u, (tiles[f][1] + 1) / 16.0f);
        }
}

// A lone block: one quad per face, brightness by face direction, overhangs and daylight.
TEST_F(Meshing, LoneBlockBrightnessByFace) {
    struct Case {
        const char* name;
        int y;
        float day;
        std::vector<BlockPos> extra;  // other blocks (overhangs)
        float faces[6];               // expected brightness of faces 0..5
    };
    const Case cases[] = {
        {"open air", 30, 1.0f, {}, {0.6f, 0.6f, 0.8f, 0.8f, 0.25f, 1.0f}},
        {"at night", 30, 0.4f, {}, {0.24f, 0.24f, 0.32f, 0.32f, 0.1f, 0.4f}},
        {"on the world floor", 0, 1.0f, {}, {0.6f, 0.6f, 0.8f, 0.8f, 0.5f, 1.0f}},
        // A block high above shades the top; one above the +x neighbour shades the +x face.
        {"under overhangs", 30, 1.0f, {{10, 50, 10}, {11, 45, 10}}, {0.6f, 0.6f, 0.8f, 0.4f, 0.25f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain t(0, 0);
        sky.daylight = c.day;
        t.setBlock({10, c.y, 10}, 2);
        for (const BlockPos& p : c.extra) t.setBlock({p.x, p.y, p.z}, 2);
        auto vs = section(t, 10, 10, c.y / 16);
        ASSERT_EQ(vs.size(), 36u);
        for (int f = 0; f < 6; ++f) {
            const auto fv = faceOf(vs, f);
            for (const V& v : fv) {
                EXPECT_FLOAT_EQ(v.r, c.faces[f]) << "face " << f;
                EXPECT_FLOAT_EQ(v.b, c.faces[f]);
                EXPECT_EQ(v.a, 1.0f);
                // Block 2: tile column 1, row 0.
                EXPECT_TRUE(v.u == tileSize || v.u == 2 * tileSize);
                EXPECT_TRUE(v.v == 0.0f || v.v == tileSize);
            }
            // Every corner lies on the face's own plane.
            const FaceNormal& n = faceNormal(f);
            for (const V& v : fv) {
                if (n.x) { EXPECT_EQ(v.x, 10.0f + (n.x > 0)); }
                if (n.y) { EXPECT_EQ(v.y, c.y + float(n.y > 0)); }
                if (n.z) { EXPECT_EQ(v.z, 10.0f + (n.z > 0)); }
            }
        }
    }
}

TEST_F(Meshing, BuriedFacesStayOutAndSeeThroughNeighboursShowThem) {
    Terrain t(0, 0);
    t.setBlock({20, 5, 20}, 3);
    t.setBlock({21, 5, 20}, 3);   // hides +x of the first, -x of the second
    t.setBlock({20, 5, 21}, 202); // a post hides nothing
    t.setBlock({20, 6, 20}, 254); // nor does an entity cell
    auto vs = section(t, 20, 20, 0);
    // Two cubes with 5 faces each plus one lone post.
    EXPECT_EQ(vs.size(), size_t(5 * 6 * 2 + 36));
    Terrain full(0, 0);
    for (int x = 20; x < 23; ++x)
        for (int y = 1; y < 4; ++y)
            for (int z = 20; z < 23; ++z) full.setBlock({x, y, z}, 4);
    auto fv = section(full, 21, 21, 0);
    EXPECT_EQ(fv.size(), size_t(9 * 6 * 6));  // 54 outer faces of a 3 x 3 x 3 block
}

// A see-through cell with an opaque cube on each of its six sides is seen into from nowhere
// but itself: the faces toward it are left out, wherever it lies against the sections, chunks
// and the world's edge, whatever it holds, unless it is the cell kept open (the eye's).
TEST_F(Meshing, FacesTowardAClosedInCellStayOut) {
    struct Case {
        const char* where;
        BlockPos cell;
        int openSide;  // the face of the cell left without its cube, -1 for none
        uint8_t holds;
        bool keptOpen;
        int quads;  // of the whole world
    };
    const Case cases[] = {
        {"inside a section", {40, 30, 40}, -1, 0, false, 30},
        {"the eye in it", {40, 30, 40}, -1, 0, true, 36},
        {"top layer of a section", {40, 15, 40}, -1, 0, false, 30},
        {"bottom layer of a section", {40, 16, 40}, -1, 0, false, 30},
        {"last x of a chunk", {31, 30, 40}, -1, 0, false, 30},
        {"first x of a chunk", {32, 30, 40}, -1, 0, false, 30},
        {"last z of a chunk", {40, 30, 47}, -1, 0, false, 30},
        {"first z of a chunk", {40, 30, 48}, -1, 0, false, 30},
        {"a chunk corner", {47, 47, 48}, -1, 0, false, 30},
        {"holding an entity cell", {40, 30, 40}, -1, kBlockEntityCell, false, 30},
        {"holding a post", {40, 30, 40}, -1, kBlockPost, false, 30 + 6},  // the post's own quads stay
        {"against the world's edge", {0, 30, 40}, -1, 0, false, 5 * 6},     // open to the outside
        {"on the world's floor", {40, 0, 40}, -1, 0, false, 5 * 6},
        // Open only on the side away from the next section or chunk, which sees that side two
        // cells away from its own.
        {"top layer, open below", {40, 15, 40}, FaceBottom, 0, false, 5 * 6},
        {"bottom layer, open above", {40, 16, 40}, FaceTop, 0, false, 5 * 6},
        {"last x, open toward -x", {31, 30, 40}, FaceNegX, 0, false, 5 * 6},
        {"first x, open toward +x", {32, 30, 40}, FacePosX, 0, false, 5 * 6},
        {"last z, open toward -z", {40, 30, 47}, FaceNegZ, 0, false, 5 * 6},
        {"first z, open toward +z", {40, 30, 48}, FacePosZ, 0, false, 5 * 6},
    };
    std::vector<float> out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Terrain t(0, 0);
        t.setBlock(c.cell, c.holds);
        for (int f = 0; f < kFaceCount; ++f) {
            const BlockPos n = neighbour(c.cell, f);
            if (f != c.openSide && Terrain::inside(n.x, n.y, n.z)) t.setBlock(n, 3);
        }
        int quads = 0;
        for (int cx = 0; cx < 16; ++cx)
            for (int cz = 0; cz < 16; ++cz)
                for (int s = 0; s < 4; ++s)
                    quads += meshSection(t, cx * 16, cz * 16, s, out, 1.0f, LightQueries::Indexed, nullptr,
                                         c.keptOpen ? c.cell : kNoCell) / kSectionFloatsPerQuad;
        EXPECT_EQ(quads, c.quads);
    }
}

// A section of solid rock shows only the faces that its ring of neighbouring cells leaves
// open: one air cell beside each of its six sides, none at the ring's corners, and the world's
// edge, which counts as air.
TEST_F(Meshing, SolidSectionShowsOnlyWhatItsRingOpens) {
    struct Case {
        const char* name;
        int minZ;                   // of the section (x 32 .. 47, layers 16 .. 31); rock fills its ring too
        std::vector<BlockPos> air;  // cells of the ring left open
        size_t quads;
    };
    const Case cases[] = {
        {"buried", 32, {}, 0},
        {"open toward +z", 32, {{40, 24, 48}}, 1},
        {"open toward -z", 32, {{40, 24, 31}}, 1},
        {"open toward -x", 32, {{31, 24, 40}}, 1},
        {"open toward +x", 32, {{48, 24, 40}}, 1},
        {"open below", 32, {{40, 15, 40}}, 1},
        {"open above", 32, {{40, 32, 40}}, 1},
        {"ring corners only", 32, {{31, 15, 40}, {48, 32, 40}, {31, 24, 31}, {48, 24, 48}}, 0},
        {"at the world's -z edge", 0, {}, 256},
        {"at the world's +z edge", 240, {}, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain t(0, 0);
        for (int x = 31; x <= 48; ++x)
            for (int y = 15; y <= 32; ++y)
                for (int z = std::max(c.minZ - 1, 0); z <= std::min(c.minZ + 16, 255); ++z) t.setBlock({x, y, z}, 1);
        for (const BlockPos& p : c.air) t.setBlock(p, 0);
        std::vector<float> out;
        const int n = meshSection(t, 32, c.minZ, 1, out, sky.daylight);
        ASSERT_EQ(static_cast<size_t>(n), c.quads * kSectionFloatsPerQuad);
        probe::ReferenceMesher reference(t, sky);
        const std::vector<float> expected = reference.section(32, c.minZ, 1);
        const std::vector<float> drawn = probe::triangleFloats(out.data(), n);
        ASSERT_EQ(drawn.size(), expected.size());
        if (!drawn.empty()) {
            EXPECT_EQ(std::memcmp(drawn.data(), expected.data(), drawn.size() * sizeof(float)), 0);
        }
    }
}

TEST_F(Meshing, GrassSwapsTilesByItsTopFace) {
    auto tileOf = [](const std::vector<V>& face) { return std::make_pair(face[0].v / tileSize, face[0].u / tileSize); };
    Terrain t(0, 0);
    t.setBlock({5, 5, 5}, kBlockGrass);
    auto open = section(t, 5, 5, 0);
    ASSERT_EQ(open.size(), 36u);
    for (int f = 0; f < 4; ++f) EXPECT_EQ(tileOf(faceOf(open, f)), std::make_pair(1.0f, 0.0f)) << f;
    EXPECT_EQ(tileOf(faceOf(open, 4)), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(tileOf(faceOf(open, 5)), std::make_pair(0.0f, 0.0f));

    t.setBlock({5, 6, 5}, 3);  // a block of another tile above
    auto covered = section(t, 5, 5, 0);
    ASSERT_EQ(covered.size(), 30u + 30u);  // grass without its top, the block above without its bottom
    const probe::Box grass = cellBox(5, 5, 5);
    for (int f = 0; f < 5; ++f) {
        const auto quads = quadsIn(covered, f, grass);
        ASSERT_EQ(quads.size(), 1u) << f;
        EXPECT_EQ(tileOf(quads[0]), std::make_pair(0.0f, 1.0f)) << f;
    }
    EXPECT_TRUE(quadsIn(covered, FaceTop, grass).empty());
    EXPECT_EQ(tileOf(quadsIn(covered, FacePosZ, cellBox(5, 6, 5)).at(0)), std::make_pair(0.0f, 2.0f));

    t.setBlock({5, 6, 5}, 0);
    auto again = section(t, 5, 5, 0);
    for (int f = 0; f < 4; ++f) EXPECT_EQ(tileOf(quadsIn(again, f, grass).at(0)), std::make_pair(1.0f, 0.0f)) << f;
}

TEST_F(Meshing, PostsGrowBarsTowardNeighbouringPosts) {
    struct Case {
        std::vector<BlockPos> neighbours;
        size_t vertices;
        probe::Box box;  // of the centre post's geometry (its first 36 vertices and bars)
    };
    const Case cases[] = {
        {{}, 36, {10.3f, 20, 10.3f, 10.7f, 21, 10.7f}},
        {{{9, 20, 10}}, 60, {10.0f, 20, 10.3f, 10.7f, 21, 10.7f}},
        {{{9, 20, 10}, {11, 20, 10}}, 84, {10.0f, 20, 10.3f, 11.0f, 21, 10.7f}},
        {{{9, 20, 10}, {11, 20, 10}, {10, 20, 9}}, 108, {10.0f, 20, 10.0f, 11.0f, 21, 10.7f}},
        {{{9, 20, 10}, {11, 20, 10}, {10, 20, 9}, {10, 20, 11}}, 132, {10.0f, 20, 10.0f, 11.0f, 21, 11.0f}},
        // Diagonal and vertical neighbours do not count.
        {{{9, 20, 9}, {10, 21, 10}}, 36, {10.3f, 20, 10.3f, 10.7f, 21, 10.7f}},
    };
    for (const Case& c : cases) {
        Terrain t(0, 0);
        t.setBlock({10, 20, 10}, kBlockPost);
        for (const BlockPos& n : c.neighbours) t.setBlock({n.x, n.y, n.z}, kBlockPost);
        std::vector<float> out;
        int count = meshSection(t, 0, 0, 1, out, sky.daylight);
        auto all = probe::triangles(out.data(), count);
        // Each neighbour touches only the centre (or nothing, when diagonal or above), so its
        // own size is known.
        const size_t each = c.vertices == 36 ? 36 : 60;
        ASSERT_EQ(all.size(), c.vertices + each * c.neighbours.size());
        // The centre post's geometry: every quad inside its cell (a neighbour's bar toward it
        // reaches out of that neighbour's cell only up to the shared side).
        std::vector<V> post;
        for (int f = 0; f < 6; ++f)
            for (const auto& q : quadsIn(all, f, cellBox(10, 20, 10))) post.insert(post.end(), q.begin(), q.end());
        ASSERT_EQ(post.size(), c.vertices);
        auto b = probe::bounds(post);
        EXPECT_FLOAT_EQ(b.x0, c.box.x0);
        EXPECT_FLOAT_EQ(b.x1, c.box.x1);
        EXPECT_FLOAT_EQ(b.z0, c.box.z0);
        EXPECT_FLOAT_EQ(b.z1, c.box.z1);
        EXPECT_FLOAT_EQ(b.y0, c.box.y0);
        EXPECT_FLOAT_EQ(b.y1, c.box.y1);
        for (const V& v : post) {  // the post tile: row 1, column 1
            EXPECT_GE(v.u, tileSize);
            EXPECT_LE(v.u, 2 * tileSize);
            EXPECT_GE(v.v, tileSize);
            EXPECT_LE(v.v, 2 * tileSize);
        }
    }
    // An ordinary block beside a post grows no bar, and a post at the world's edge has none
    // toward the outside.
    Terrain t(0, 0);
    t.setBlock({0, 20, 10}, kBlockPost);
    t.setBlock({1, 20, 10}, 5);
    std::vector<float> out;
    auto edge = probe::triangles(out.data(), meshSection(t, 0, 0, 1, out, sky.daylight));
    EXPECT_EQ(edge.size(), size_t(36 + 36));
}

TEST_F(Meshing, PostShadesPerQuadAndHalvesUnderOverhang) {
    Terrain t(0, 0);
    t.setBlock({40, 2, 40}, kBlockPost);
    t.setBlock({41, 2, 40}, kBlockPost);
    auto vs = section(t, 40, 40, 0);
    ASSERT_EQ(vs.size(), size_t(60 + 60));
    // The first post's own quads (x 40.3 .. 40.7) by the way they face, and its bar toward
    // x + 1 (x 40.7 .. 41), which has no side toward x.
    const probe::Box ownPost{40.3f, 2, 40.3f, 40.7f, 3, 40.7f}, barToNext{40.7f, 2, 40, 41, 3, 41};
    const float quad[6] = {0.6f, 0.6f, 0.8f, 0.8f, 0.5f, 1.0f};
    const float bar[6] = {0.6f, 0.6f, -1, -1, 0.5f, 1.0f};
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        const auto own = quadsIn(vs, f, ownPost);
        ASSERT_EQ(own.size(), 1u);
        for (const V& v : own[0]) EXPECT_FLOAT_EQ(v.r, quad[f]);
        const auto b = quadsIn(vs, f, barToNext);
        ASSERT_EQ(b.size(), bar[f] < 0 ? 0u : 1u);
        for (const auto& q : b)
            for (const V& v : q) EXPECT_FLOAT_EQ(v.r, bar[f]);
    }

    t.setBlock({40, 20, 40}, 2);  // overhang above the first post only (in another section)
    sky.daylight = 0.6f;
    auto shaded = section(t, 40, 40, 0);
    EXPECT_FLOAT_EQ(quadsIn(shaded, FaceTop, ownPost).at(0)[0].r, 0.3f);  // 0.6 x 0.5
    EXPECT_FLOAT_EQ(quadsIn(shaded, FaceTop, probe::Box{41.3f, 2, 40.3f, 41.7f, 3, 40.7f}).at(0)[0].r,
                    0.6f);  // the second post is not under it
}

// A section packed with connected posts needs 792 floats a cell (22 quads of four vertices),
// far past the room ordinary cubes need; the section's storage gets all of it and nothing
// may be written past it.
TEST_F(Meshing, SectionPackedWithConnectedPosts) {
    Terrain t(0, 0);
    for (int x = 15; x <= 32; ++x)
        for (int y = 16; y < 32; ++y)
            for (int z = 15; z <= 32; ++z) t.setBlock({x, y, z}, kBlockPost);
    ChunkMesh mesh(gl, &t, &sky, 16, 32, 16, 32, true);  // performanceMode: every section at once
    ASSERT_TRUE(mesh.hasSection(1));
    EXPECT_EQ(mesh.builtFloats, 0);  // section 3 built last: empty
    EXPECT_EQ(mesh.section(1)->storage->vertexCount, 16 * 16 * 16 * 88);
    EXPECT_EQ(mesh.section(0)->storage->vertexCount, 0);
    mesh.buildSection(1);
    EXPECT_EQ(mesh.builtFloats, 16 * 16 * 16 * 792);
    // The uploaded copy matches a fresh mesh of the same section.
    std::vector<float> fresh;
    int n = meshSection(t, 16, 16, 1, fresh, sky.daylight);
    const auto* va = dynamic_cast<const VertexArray*>(mesh.section(1)->storage.get());
    ASSERT_NE(va, nullptr);
    EXPECT_FALSE(va->format.compact);  // posts: full floats
    ASSERT_EQ(va->floatCount(), n);
    EXPECT_EQ(std::memcmp(va->data(), fresh.data(), n * sizeof(float)), 0);
}

TEST_F(Meshing, LightsGlowOnNearbyCorners) {
    Terrain t(0, 0);
    sky.daylight = 0.15f;
    t.setBlock({21, 10, 21}, 2);
    t.setBlock({25, 10, 25}, 2);  // far from the light
    t.setBlock({20, 10, 20}, kBlockEntityCell);
    ASSERT_TRUE(t.addEntity(TerrainEntity{20, 10, 20, kKindLight, 5}));  // light point (20.5, 10, 20.5)
    auto vs = section(t, 21, 21, 0);
    auto glowAt = [&](float x, float y, float z) {
        float best = -1;
        for (const V& v : vs)
            if (v.x == x && v.y == y && v.z == z) best = std::max(best, v.r);
        return best;
    };
    EXPECT_GE(glowAt(21, 10, 21), 0.9375f - 1e-6f);  // sqrt(0.5) away
    EXPECT_NEAR(glowAt(22, 10, 21), 1.0f - 2.5f / 8.0f, 1e-6f);  // sqrt(2.5) away
    // sqrt(4.5) > 2 away: no glow, only the night's own brightness (top face 0.15).
    EXPECT_FLOAT_EQ(glowAt(22, 11, 22), 0.15f);
    EXPECT_FLOAT_EQ(glowAt(26, 11, 26), 0.15f);
}

// The renderer's lighting asks the terrain's indexes; they must give exactly what the plain
// scans give, for every float of every section.
TEST_F(Meshing, IndexedLightingEqualsPlainScans) {
    for (int source : {kSourceLandscape, kSourceRandom}) {
        SCOPED_TRACE(source);
        srand(7);
        Terrain t(source, 1234);
        for (int i = 0; i < 400; ++i) {
            const int x = rand() % 256, y = rand() % 60 + 2, z = rand() % 256;
            switch (i % 4) {
                case 0: t.setBlock({x, y, z}, kBlockPost), t.setBlock({x + 1, y, z}, kBlockPost); break;
                case 1: t.addEntity(TerrainEntity{x, y, z, kKindLight, i % 6}); break;
                case 2: t.addEntity(TerrainEntity{x, y, z, kKindLight, 5}); break;
                default: t.addEntity(TerrainEntity{x, y, z, i % 10, 5}); break;
            }
        }
        t.setBlock({100, 40, 100}, 0);  // and an ordinary change after the entities
        std::vector<float> a, b;
        for (int s = 0; s < 4; ++s)
            for (int cx = 0; cx < 16; ++cx)
                for (int cz = 0; cz < 16; ++cz) {
                    sky.daylight = s % 2 ? 0.35f : 1.0f;
                    const int na = meshSection(t, cx * 16, cz * 16, s, a, sky.daylight, LightQueries::Indexed);
                    const int nb = meshSection(t, cx * 16, cz * 16, s, b, sky.daylight, LightQueries::Scan);
                    ASSERT_EQ(na, nb) << cx << "," << cz << " section " << s;
                    ASSERT_EQ(std::memcmp(a.data(), b.data(), na * sizeof(float)), 0)
                        << cx << "," << cz << " section " << s;
                }
    }
}

// A world that reaches every rule of the mesher at the places where a walk can slip: blocks on
// the world's faces and on section and chunk borders, posts in rows across chunk borders and
// along the world's edge, grass with and without cover, see-through cells of every kind, high
// ids, and lights on every face just beyond a section's reach and just inside it.
std::unique_ptr<Terrain> bordersWorld() {
    auto t = std::make_unique<Terrain>(kSourceSphere, 0);
    std::mt19937 rng(11);
    const int borders[] = {0, 1, 14, 15, 16, 17, 31, 32, 47, 48, 63, 127, 128, 239, 240, 254, 255};
    const uint8_t ids[] = {1, 2, 6, 13, 47, 129, 202, 202, 202, 253, 254, 255, 0};
    for (int i = 0; i < 6000; ++i) {
        const int x = borders[rng() % 17], z = rng() % 2 ? borders[rng() % 17] : static_cast<int>(rng() % 256);
        const int y = rng() % 3 ? borders[rng() % 11] : static_cast<int>(rng() % 64);
        // Drawn from the generator id first, then the cell from its last coordinate back, as
        // the pinned world below was made.
        const uint8_t id = ids[rng() % 13];
        const int cellZ = rng() % 2 ? z : x;
        const int cellX = rng() % 2 ? x : z;
        t->setBlock({cellX, y, cellZ}, id);
    }
    for (int x = 10; x < 40; ++x) t->setBlock({x, 20, 255}, kBlockPost);  // along the world's edge
    for (int z = 0; z < 64; ++z) t->setBlock({0, 33, z}, kBlockPost);
    for (int i = 0; i < 300; ++i) {
        const int x = borders[rng() % 17] + static_cast<int>(rng() % 5) - 2;
        const int y = borders[rng() % 11] + static_cast<int>(rng() % 5) - 2;
        const int z = borders[rng() % 17] + static_cast<int>(rng() % 5) - 2;
        t->addEntity(TerrainEntity{x, y, z, i % 3 ? kKindLight : static_cast<int>(rng() % 10), static_cast<int>(rng() % 6)});
    }
    return t;
}

// FNV-1a over the floats of every section of the world at full daylight, chunk by chunk, in the order written,
// each quad as the two triangles it is drawn as (the pins were taken when sections held them so).
uint64_t worldMeshFingerprint(const Terrain& t) {
    uint64_t h = 1469598103934665603ull;
    std::vector<float> out;
    for (int cx = 0; cx < 16; ++cx)
        for (int cz = 0; cz < 16; ++cz)
            for (int s = 0; s < 4; ++s) {
                const std::vector<float> tri = probe::triangleFloats(out.data(), meshSection(t, cx * 16, cz * 16, s, out, 1.0f));
                const auto* bytes = reinterpret_cast<const unsigned char*>(tri.data());
                for (size_t i = 0; i < tri.size() * sizeof(float); ++i) h = (h ^ bytes[i]) * 1099511628211ull;
                h = (h ^ static_cast<uint64_t>(tri.size())) * 1099511628211ull;
            }
    return h;
}

// FNV-1a over the faces of every section of the world, chunk by chunk, each section's faces
// (as the six vertices of their two triangles) sorted by their bytes: what the world looks
// like, whatever the order the faces are written in.
uint64_t worldFaceSetFingerprint(const Terrain& t) {
    constexpr int kFace = 6 * 9;
    uint64_t h = 1469598103934665603ull;
    std::vector<float> out;
    std::vector<const float*> faces;
    for (int cx = 0; cx < 16; ++cx)
        for (int cz = 0; cz < 16; ++cz)
            for (int s = 0; s < 4; ++s) {
                const std::vector<float> tri = probe::triangleFloats(out.data(), meshSection(t, cx * 16, cz * 16, s, out, 1.0f));
                const int n = static_cast<int>(tri.size());
                faces.clear();
                for (int i = 0; i + kFace <= n; i += kFace) faces.push_back(tri.data() + i);
                std::sort(faces.begin(), faces.end(), [](const float* a, const float* b) {
                    return std::memcmp(a, b, kFace * sizeof(float)) < 0;
                });
                for (const float* f : faces) {
                    const auto* bytes = reinterpret_cast<const unsigned char*>(f);
                    for (size_t i = 0; i < kFace * sizeof(float); ++i) h = (h ^ bytes[i]) * 1099511628211ull;
                }
                h = (h ^ static_cast<uint64_t>(n)) * 1099511628211ull;
            }
    return h;
}

// The game's mesher against the plain cell-by-cell reference, every float of every section,
// on worlds of every kind, by day and by night.
TEST_F(Meshing, SectionsMatchThePlainReference) {
    struct World {
        const char* name;
        std::function<std::unique_ptr<Terrain>()> make;
    };
    const World worlds[] = {
        {"borders", bordersWorld},
        {"landscape with posts and lights",
         [] {
             auto t = std::make_unique<Terrain>(kSourceLandscape, 99);
             std::mt19937 rng(3);
             for (int i = 0; i < 600; ++i) {
                 const int x = rng() % 256, y = rng() % 40, z = rng() % 256;
                 if (i % 3 == 0) t->setBlock({x, y, z}, kBlockPost), t->setBlock({x, y, z + 1}, kBlockPost);
                 else t->addEntity(TerrainEntity{x, y, z, kKindLight, static_cast<int>(rng() % 6)});
             }
             return t;
         }},
        {"landscape with lights on the ground",
         [] {
             auto t = std::make_unique<Terrain>(kSourceLandscape, 4242);
             std::mt19937 rng(5);
             for (int i = 0; i < 500; ++i) {
                 const int x = rng() % 256, z = rng() % 256;
                 int y = 63;
                 while (y > 0 && t->getBlock({x, y - 1, z}) == 0) --y;
                 t->addEntity(TerrainEntity{x, y, z, kKindLight, i % 4 ? FaceTop : static_cast<int>(rng() % 6)});
             }
             return t;
         }},
        {"random columns", [] { return std::make_unique<Terrain>(kSourceRandom, 0); }},
        {"pyramid", [] { return std::make_unique<Terrain>(kSourcePyramid, 0); }},
    };
    for (const World& w : worlds) {
        SCOPED_TRACE(w.name);
        auto t = w.make();
        probe::ReferenceMesher reference(*t, sky);
        std::vector<float> out;
        for (int cx = 0; cx < 16; ++cx)
            for (int cz = 0; cz < 16; ++cz)
                for (int s = 0; s < 4; ++s) {
                    sky.daylight = (cx + cz + s) % 2 ? 0.35f : 1.0f;
                    const std::vector<float> expected = reference.section(cx * 16, cz * 16, s);
                    FaceGroups groups;
                    const int n = meshSection(*t, cx * 16, cz * 16, s, out, sky.daylight, LightQueries::Indexed, &groups);
                    const std::vector<float> drawn = probe::triangleFloats(out.data(), n);
                    ASSERT_EQ(n % 36, 0);
                    ASSERT_EQ(drawn.size(), expected.size()) << cx << "," << cz << " section " << s;
                    // The groups count stored vertices, four a quad; the reference's six a quad.
                    for (int f = 0; f <= 6; ++f)
                        ASSERT_EQ(groups.start[f] / kQuadVertices * 6, reference.groups().start[f])
                            << cx << "," << cz << " section " << s;
                    if (n == 0) continue;
                    ASSERT_EQ(std::memcmp(drawn.data(), expected.data(), drawn.size() * sizeof(float)), 0)
                        << cx << "," << cz << " section " << s;
                    // Every vertex lies in the box of the cells that make quads, which lies in
                    // the section (the occlusion test asks about that box).
                    const int* b = groups.box;
                    ASSERT_TRUE(b[0] >= cx * 16 && b[3] <= cx * 16 + 16 && b[0] < b[3] && b[1] >= s * 16 &&
                                b[4] <= s * 16 + 16 && b[1] < b[4] && b[2] >= cz * 16 && b[5] <= cz * 16 + 16 &&
                                b[2] < b[5])
                        << cx << "," << cz << " section " << s;
                    for (int v = 0; v < n; v += 9)
                        for (int a = 0; a < 3; ++a)
                            ASSERT_TRUE(out[v + a] >= b[a] && out[v + a] <= b[a + 3])
                                << cx << "," << cz << " section " << s << " vertex " << v / 9 << " axis " << a;
                }
    }
}

// The whole world meshed at once on any number of threads gives each section exactly what
// meshing it alone gives.
TEST_F(Meshing, WorldMeshedOnManyThreadsEqualsSectionsOneByOne) {
    auto t = bordersWorld();
    sky.daylight = 0.55f;
    std::vector<std::vector<float>> alone(16 * 16 * 4);
    std::vector<float> scratch;
    for (int cx = 0; cx < 16; ++cx)
        for (int cz = 0; cz < 16; ++cz)
            for (int s = 0; s < 4; ++s) {
                const int n = meshSection(*t, cx * 16, cz * 16, s, scratch, sky.daylight);
                alone[worldSectionIndex(cx, cz, s)].assign(scratch.begin(), scratch.begin() + n);
            }
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        const std::vector<SectionFloats> world = meshWorld(*t, threads, sky.daylight);
        ASSERT_EQ(world.size(), alone.size());
        for (size_t i = 0; i < world.size(); ++i) {
            ASSERT_EQ(world[i].count, static_cast<int>(alone[i].size())) << "section " << i;
            if (world[i].count > 0) {
                ASSERT_EQ(std::memcmp(world[i].data.get(), alone[i].data(), alone[i].size() * sizeof(float)), 0)
                    << "section " << i;
            }
        }
    }
}

// The whole mesh of one fixed world, pinned: the set of faces of every section (what the world
// looks like), and the floats in the order written (faces grouped by direction, each group in
// the order cells are met), which the drawing of face groups relies on. (Pinned again when the
// tile rows of ids above 128 came to wrap round the atlas: only their texture rows changed, as
// the plain reference above shows; and again when the faces toward the world's four closed-in
// cells came to be left out, which the reference leaves out too.)
TEST_F(Meshing, WorldMeshStaysAsItWas) {
    auto t = bordersWorld();
    EXPECT_EQ(worldFaceSetFingerprint(*t), 0x1acd4d3ec4786ed6ull);
    EXPECT_EQ(worldMeshFingerprint(*t), 0x9b749baee7395ea6ull);
}

// How far the eye lies along the normal of the triangle whose first vertex is at tri (three
// vertices of nine floats, counter-clockwise from the front): negative for a back face.
float towardEye(const float* tri, const Vec3& eye) {
    const float* a = tri;
    const float* b = a + 9;
    const float* c = b + 9;
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    return (eye.x - a[0]) * n[0] + (eye.y - a[1]) * n[1] + (eye.z - a[2]) * n[2];
}

// A face group left out of the drawing holds nothing but back faces for that eye, for eyes
// inside a section, on its sides, just a cell outside and far away, over cubes and posts with
// bars that fill the sections to their edges.
TEST_F(Meshing, GroupsTurnedAwayHoldOnlyBackFaces) {
    Terrain t(0, 0);
    std::mt19937 rng(5);
    for (int i = 0; i < 6000; ++i) {
        const int x = 16 + rng() % 32, y = rng() % 48, z = 16 + rng() % 32;
        t.setBlock({x, y, z}, rng() % 3 ? 2 : kBlockPost);
    }
    const Vec3 eyes[] = {
        {24.5f, 20.5f, 24.5f},                        // inside a section
        {32, 32, 32},    {16, 16, 16},  {48, 48, 48},  // on section corners
        {15, 24, 24},    {49, 24, 24},  {24, 15, 24},  // a cell outside
        {24, 49, 24},    {24, 24, 15},  {24, 24, 49},
        {14.9f, 33, 33}, {33, 14.9f, 33},              // just beyond
        {-200, 30, 30},  {30, 300, 30}, {30, 30, 500}, // far along an axis
        {100, -40, -7},  {0.5f, 63.5f, 255.5f},
    };
    int skipped = 0;
    std::vector<float> out;
    for (const Vec3& eye : eyes) {
        for (int cx = 1; cx <= 2; ++cx)
            for (int cz = 1; cz <= 2; ++cz)
                for (int s = 0; s < 3; ++s) {
                    FaceGroups g;
                    meshSection(t, cx * 16, cz * 16, s, out, 1.0f, LightQueries::Indexed, &g);
                    const unsigned facing = facingGroups(cx * 16, cz * 16, s, eye);
                    for (int f = 0; f < 6; ++f) {
                        if ((facing >> f) & 1u) continue;
                        for (int v = g.start[f]; v < g.start[f + 1]; v += kQuadVertices) {  // a quad's first triangle
                            const float toEye = towardEye(&out[v * 9], eye);
                            ASSERT_LT(toEye, 0.0f) << "eye " << eye.x << "," << eye.y << "," << eye.z << " chunk "
                                                   << cx << "," << cz << " section " << s << " group " << f;
                            ++skipped;
                        }
                    }
                }
    }
    EXPECT_GT(skipped, 10000);  // the eyes outside leave out whole groups
}

// The runs drawn for an eye leave out nothing but back faces, also of the layers of the up and
// down groups, for eyes at every height within and around the sections; and of the up and down
// groups that whole groups would keep, the layers turned away are left out.
TEST_F(Meshing, RunsDrawnLeaveOutOnlyBackFaces) {
    Terrain t(0, 0);
    std::mt19937 rng(9);
    for (int x = 16; x < 48; ++x)  // hills over every layer, and blocks and posts in the air
        for (int z = 16; z < 48; ++z)
            for (int y = 0, h = 4 + (x * 7 + z * 13) % 40; y < h; ++y) t.setBlock({x, y, z}, 2);
    for (int i = 0; i < 3000; ++i) {
        const int x = 16 + rng() % 32, y = rng() % 48, z = 16 + rng() % 32;
        t.setBlock({x, y, z}, rng() % 3 ? 2 : kBlockPost);
    }
    std::vector<Vec3> eyes = {{-200, 30, 30}, {30, 300, 30}, {100, -40, -7}, {33, 14.9f, 33}};
    for (float y = -1.0f; y <= 49.0f; y += 0.75f) eyes.push_back({24.5f + y / 4, y, 40.25f - y / 8});
    long layersLeftOut = 0, keptGroups = 0;
    std::vector<float> out;
    for (const Vec3& eye : eyes) {
        for (int cx = 1; cx <= 2; ++cx)
            for (int cz = 1; cz <= 2; ++cz)
                for (int s = 0; s < 3; ++s) {
                    FaceGroups g;
                    meshSection(t, cx * 16, cz * 16, s, out, 1.0f, LightQueries::Indexed, &g);
                    VertexRange runs[kMaxFacingRanges];
                    const int n = facingRanges(g, cx * 16, cz * 16, s, eye, runs);
                    std::vector<bool> drawn(g.start[6], false);
                    int end = -1;
                    for (int i = 0; i < n; ++i) {
                        ASSERT_GT(runs[i].count, 0);
                        if (end >= 0) {
                            ASSERT_GE(runs[i].first - end, kMinLeftOut);  // else joined
                        }
                        end = runs[i].first + runs[i].count;
                        ASSERT_LE(end, g.start[6]);
                        for (int v = runs[i].first; v < end; ++v) drawn[v] = true;
                    }
                    const unsigned facing = facingGroups(cx * 16, cz * 16, s, eye);
                    for (int f = 4; f < 6; ++f) keptGroups += (facing >> f) & 1u ? g.count(f) : 0;
                    for (int v = 0; v < g.start[6]; v += kQuadVertices) {  // by quads, judged by their first triangle
                        if (drawn[v]) continue;
                        ASSERT_FALSE(drawn[v + 1] || drawn[v + 2] || drawn[v + 3]) << "a quad cut in two";
                        const float toEye = towardEye(&out[v * 9], eye);
                        ASSERT_LT(toEye, 0.0f) << "eye " << eye.x << "," << eye.y << "," << eye.z << " chunk "
                                               << cx << "," << cz << " section " << s << " vertex " << v;
                        int f = 0;
                        while (v >= g.start[f + 1]) ++f;
                        if ((facing >> f) & 1u) layersLeftOut += kQuadVertices;
                    }
                }
    }
    // Of the up and down groups kept whole by facingGroups, the layers turned away are left out.
    EXPECT_GT(layersLeftOut, keptGroups / 10) << layersLeftOut << " of " << keptGroups;
}

TEST_F(Meshing, RebuildAtTouchesTheChangedSectionAndItsEdgeNeighbour) {
    struct Case {
        int height;
        std::set<int> rebuilt;
    };
    const Case cases[] = {
        {5, {0}}, {0, {0}}, {15, {0, 1}}, {16, {0, 1}}, {31, {1, 2}}, {48, {2, 3}}, {63, {3}}, {64, {}}, {-1, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        Terrain t(0, 0);
        ChunkMesh mesh(gl, &t, &sky, 32, 48, 32, 48, true);  // all four sections built, empty
        for (int s = 0; s < 4; ++s) t.setBlock({40, 16 * s + 8, 40}, 2);
        mesh.rebuildAt(c.height);
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(mesh.section(s)->storage->vertexCount, c.rebuilt.count(s) ? 24 : 0) << "section " << s;

        // Without performanceMode nothing is built up front; a change creates what it rebuilds
        // and -1 creates nothing.
        ChunkMesh lazy(gl, &t, &sky, 32, 48, 32, 48, false);
        lazy.rebuildAt(c.height);
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(lazy.hasSection(s), c.height != -1 && c.rebuilt.count(s) == 1) << "section " << s;
    }
}

}  // namespace
}  // namespace tov
