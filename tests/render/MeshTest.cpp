// Vertex arrays, quads and sprite caches without a GL context: made with a GlContext that uses
// vertex arrays, every storage is a VertexArray, whose setData only copies floats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "render/Atlas.h"
#include "render/Mesh.h"
#include "render/MessageText.h"
#include "render/SpriteCache.h"
#include "render/VertexPacking.h"

using namespace tov;

namespace {

// The 800 by 480 window is what the centring and hit-test numbers below are worked out from, so a
// new size means new expectations.
struct ArrayMode : ::testing::Test {
    GlContext gl{true, 800, 480};
};

// The reference points into the mesh's own storage, so the mesh must outlive it.
const VertexArray& arrayOf(const Mesh& m) {
    const VertexArray* a = dynamic_cast<const VertexArray*>(m.storage.get());
    EXPECT_NE(a, nullptr);
    return *a;
}

}  // namespace

TEST(VertexFormatTable, FloatsAndStride) {
    EXPECT_EQ(fullFormat.floatsPerVertex(), 9);
    EXPECT_EQ(fullFormat.stride(), 36);
    EXPECT_EQ(spriteFormat.floatsPerVertex(), 5);
    EXPECT_EQ(spriteFormat.stride(), 20);
    EXPECT_EQ((VertexFormat{1, 0, 1}).floatsPerVertex(), 7);
    EXPECT_EQ(compactFormat.floatsPerVertex(), 7);
    EXPECT_EQ(compactFormat.stride(), 28);
}

// Vertices whose positions are whole numbers in a GLshort and whose alpha is 1 come back from
// the compact form bit for bit, packed into another array or in place; any other value refuses
// the whole run.
TEST(CompactVertices, PackOnlyWhatComesBackBitForBit) {
    const std::vector<float> full = {
        0, 0, 0, 0.0625f, 0.125f, 0.6f, 0.6f, 0.6f, 1,              //
        256, 64, 17, 1.0f, 0.9375f, 0.123456f, 0.5f, 0.99f, 1,     //
        -5, 32767, -32768, 0.3f, 0.7f, 0.0f, 1e-7f, 0.4f, 1,       //
        255, 1, 255, 0.5f, 0.25f, 0.93f * 0.8f, 0.3f, 0.3f, 1,     //
    };
    const int n = static_cast<int>(full.size()) / 9;
    std::vector<float> packed(7 * n), back(9 * n);
    ASSERT_TRUE(packCompact(full.data(), n, packed.data()));
    unpackCompact(packed.data(), n, back.data());
    EXPECT_EQ(std::memcmp(back.data(), full.data(), full.size() * sizeof(float)), 0);
    std::vector<float> inPlace = full;
    ASSERT_TRUE(packCompact(inPlace.data(), n, inPlace.data()));
    unpackCompact(inPlace.data(), n, back.data());
    EXPECT_EQ(std::memcmp(back.data(), full.data(), full.size() * sizeof(float)), 0);

    struct Refused {
        int index;  // the value changed in the last vertex
        float value;
    } refused[] = {{0, 10.3f}, {1, 0.5f}, {2, -0.0f}, {0, 32768.0f}, {1, -32769.0f}, {2, 40000.0f},
                   {0, std::nanf("")}, {1, INFINITY}, {8, 0.5f}, {8, 0.999f}};
    for (const Refused& r : refused) {
        std::vector<float> v = full;
        v[9 * (n - 1) + r.index] = r.value;
        EXPECT_FALSE(packCompact(v.data(), n, packed.data())) << r.index << " = " << r.value;
    }
}

// The vertex count is the float count divided by the floats per vertex, rounded down: 20 floats in
// the full format make 2 vertices with 2 floats over, and 4 floats make no sprite vertex at all.
TEST_F(ArrayMode, SetDataCountsWholeVerticesAndKeepsTheRest) {
    struct Case {
        VertexFormat format;
        int floats;
        int vertices;
    } cases[] = {{fullFormat, 0, 0}, {fullFormat, 20, 2}, {fullFormat, 54, 6},
                 {spriteFormat, 20, 4}, {spriteFormat, 4, 0}};
    std::vector<float> src(64);
    // Neighbouring values differ, so a shifted copy fails the element check below.
    for (size_t i = 0; i < src.size(); ++i) src[i] = 0.5f * i;
    for (const Case& c : cases) {
        auto s = createStorage(gl, c.format, true);
        ASSERT_NE(dynamic_cast<VertexArray*>(s.get()), nullptr);
        EXPECT_EQ(s->setData(src.data(), c.floats), c.vertices) << c.floats;
        EXPECT_EQ(s->vertexCount, c.vertices);
        auto* a = static_cast<VertexArray*>(s.get());
        ASSERT_EQ(a->floatCount(), c.floats);  // the remainder is stored too
        for (int i = 0; i < c.floats; ++i) EXPECT_EQ(a->data()[i], src[i]);
    }
    // Replacing the content; the caller's buffer may change afterwards.
    VertexArray a(gl, fullFormat);
    EXPECT_EQ(a.data(), nullptr);
    a.setData(src.data(), 27);
    src[0] = 99.0f;
    EXPECT_EQ(a.data()[0], 0.0f);
    // The 9 floats replace the earlier 27 instead of being appended, and the source is read again,
    // so its changed first value now shows.
    EXPECT_EQ(a.setData(src.data(), 9), 1);
    EXPECT_EQ(a.floatCount(), 9);
    EXPECT_EQ(a.data()[0], 99.0f);
}

TEST_F(ArrayMode, QuadMeshVertices) {
    // Tile (row 0, column 7) at (384, 224), 32 x 32.
    QuadMesh tile(gl, 0, 7, 384, 224, 32, 32);
    const float uL = 0.4375f, uR = 0.5f, vT = 0.0f, vB = 0.0625f;
    // The corners run top left, bottom left, bottom right, then bottom right, top right, top left.
    // y grows upwards but v grows downwards, so the upper edge, 224 + 32 = 256, gets the smaller
    // v. Column 7 spans u from 7/16 to 8/16.
    const float expected[6][9] = {
        {384, 256, 0, uL, vT, 1, 1, 1, 1}, {384, 224, 0, uL, vB, 1, 1, 1, 1},
        {416, 224, 0, uR, vB, 1, 1, 1, 1}, {416, 224, 0, uR, vB, 1, 1, 1, 1},
        {416, 256, 0, uR, vT, 1, 1, 1, 1}, {384, 256, 0, uL, vT, 1, 1, 1, 1},
    };
    const VertexArray& a = arrayOf(tile);
    ASSERT_EQ(a.floatCount(), 54);
    EXPECT_EQ(tile.storage->vertexCount, 6);
    for (int v = 0; v < 6; ++v)
        for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(a.data()[9 * v + k], expected[v][k]) << v << "," << k;

    // Pixel rectangle with alpha; row 3, column 2 of the grid is tile-aligned at 32..48, 48..64.
    QuadMesh px(gl, 32.0f, 48.0f, 48.0f, 64.0f, 10, 20, 5, 7, 0.25f);
    const VertexArray& b = arrayOf(px);
    ASSERT_EQ(b.floatCount(), 54);
    EXPECT_FLOAT_EQ(b.data()[0], 10);
    // The first vertex is on the upper edge: y 20 plus height 7.
    EXPECT_FLOAT_EQ(b.data()[1], 27);
    EXPECT_FLOAT_EQ(b.data()[3], 2 * tileSize);
    EXPECT_FLOAT_EQ(b.data()[4], 3 * tileSize);
    EXPECT_FLOAT_EQ(b.data()[9 + 4], 4 * tileSize);
    EXPECT_FLOAT_EQ(b.data()[2 * 9 + 3], 3 * tileSize);
    for (int v = 0; v < 6; ++v) EXPECT_FLOAT_EQ(b.data()[9 * v + 8], 0.25f);

    // Both triangles wind counter-clockwise in window coordinates (y up).
    for (const VertexArray* m : {&a, &b}) {
        for (int t = 0; t < 2; ++t) {
            const float* p = m->data() + 27 * t;
            // Twice the signed area, from the edges that leave the first vertex; positions are 9
            // floats apart. For the tile's first triangle it is 0 * -32 - 32 * -32 = 1024, and a
            // clockwise triangle would come out negative.
            float area = (p[9] - p[0]) * (p[19] - p[1]) - (p[18] - p[0]) * (p[10] - p[1]);
            EXPECT_GT(area, 0.0f) << t;
        }
    }
}

TEST_F(ArrayMode, DrawTextGlyphsAndAdvance) {
    FontSpriteCache cache(gl, true);
    cache.drawText(10, 20, "Ab 9", 1.0f, false);
    ASSERT_EQ(cache.spriteCount(), 3);
    struct Expect {
        int x;
        float uLeft, vTop;
    } glyphs[] = {{10, 191.0f / 256, 0}, {21, 196.0f / 256, 0}, {43, 236.0f / 256, 10.0f / 256}};
    for (int i = 0; i < 3; ++i) {
        const Sprite& s = cache.sprite(i);
        EXPECT_EQ(s.x, glyphs[i].x) << i;
        EXPECT_EQ(s.y, 20);
        EXPECT_EQ(s.width, 10);
        EXPECT_EQ(s.height, 10);
        EXPECT_FLOAT_EQ(s.uLeft, glyphs[i].uLeft) << i;
        EXPECT_FLOAT_EQ(s.uRight, glyphs[i].uLeft + 0.01953125f) << i;
        EXPECT_FLOAT_EQ(s.vTop, glyphs[i].vTop) << i;
        EXPECT_FLOAT_EQ(s.vBottom, glyphs[i].vTop + 5.0f / 256) << i;
    }

    // Every letter and digit maps to its own cell of the 13-column grid; case does not matter.
    const std::string all = "abcdefghijklmnopqrstuvwxyz0123456789";
    FontSpriteCache lower(gl, true), upper(gl, true);
    lower.drawText(0, 0, all, 1.0f, false);
    std::string caps = all;
    for (char& c : caps) c = static_cast<char>(toupper(c));
    upper.drawText(0, 0, caps, 1.0f, false);
    ASSERT_EQ(lower.spriteCount(), 36);
    ASSERT_EQ(upper.spriteCount(), 36);
    for (int i = 0; i < 36; ++i) {
        const int col = i < 26 ? i % 13 : i - 26, row = i < 26 ? i / 13 : 2;
        EXPECT_FLOAT_EQ(lower.sprite(i).uLeft, (5.0f * col + 191) / 256) << all[i];
        EXPECT_FLOAT_EQ(lower.sprite(i).vTop, 5.0f * row / 256) << all[i];
        EXPECT_EQ(upper.sprite(i).uLeft, lower.sprite(i).uLeft) << all[i];
        EXPECT_EQ(upper.sprite(i).vTop, lower.sprite(i).vTop) << all[i];
    }
    // Characters without a glyph leave a gap only.
    FontSpriteCache odd(gl, true);
    odd.drawText(0, 0, "a!\"\xfc" "b", 1.0f, false);
    ASSERT_EQ(odd.spriteCount(), 2);
    EXPECT_EQ(odd.sprite(1).x, 44);
    // The message line's signs have cells of their own: after the digits, then the fourth row.
    FontSpriteCache signs(gl, true);
    signs.drawText(0, 0, ".:-/,", 1.0f, false);
    ASSERT_EQ(signs.spriteCount(), 5);
    const int cells[5][2] = {{10, 2}, {11, 2}, {12, 2}, {1, 3}, {2, 3}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(signs.sprite(i).uLeft, (5.0f * cells[i][0] + 191) / 256) << i;
        EXPECT_FLOAT_EQ(signs.sprite(i).vTop, 5.0f * cells[i][1] / 256) << i;
        EXPECT_EQ(signs.sprite(i).x, 11 * i);
    }
}

TEST_F(ArrayMode, MessageLinesAreCentredWithTheNewestAtTheBottom) {
    FontSpriteCache cache(gl, false);
    addMessageLines(cache, {"abc", "de"}, 800, 48);
    ASSERT_EQ(cache.spriteCount(), 5);
    EXPECT_EQ(cache.sprite(0).x, (800 - 32) / 2);  // three glyphs: 3 x 11 - 1 pixels wide
    EXPECT_EQ(cache.sprite(0).y, 48 + kMessageLinePitch);
    EXPECT_EQ(cache.sprite(3).x, (800 - 21) / 2);
    EXPECT_EQ(cache.sprite(3).y, 48);
    // A line wider than the window starts at its left edge.
    FontSpriteCache wide(gl, false);
    addMessageLines(wide, {std::string(80, 'a')}, 800, 10);
    EXPECT_EQ(wide.sprite(0).x, 0);
}

TEST_F(ArrayMode, DrawTextScaleAndCentring) {
    FontSpriteCache big(gl, true);
    big.drawText(0, 5, "ab", 2.9f, false);  // size and advance use the truncated scale
    ASSERT_EQ(big.spriteCount(), 2);
    EXPECT_EQ(big.sprite(0).width, 20);
    EXPECT_EQ(big.sprite(0).height, 20);
    EXPECT_EQ(big.sprite(1).x, 22);

    FontSpriteCache centred(gl, true);
    centred.drawText(1, 2, "menu", 2.0f, true);
    ASSERT_EQ(centred.spriteCount(), 4);
    // The position passed in, (1, 2), has no effect on centred text: x is (800 - 2 * 11 * 4) / 2 =
    // 356 and y is (480 - 20) / 2 = 230.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(centred.sprite(i).x, 356 + 22 * i);
        EXPECT_EQ(centred.sprite(i).y, 230);
    }
    // Centring uses the unrounded scale: (800 - 1.5*11*4)/2 = 367, (480 - 15)/2 = 232.5 -> 232.
    FontSpriteCache half(gl, true);
    half.drawText(0, 0, "menu", 1.5f, true);
    EXPECT_EQ(half.sprite(0).x, 367);
    EXPECT_EQ(half.sprite(0).y, 232);
    // The step between glyphs still uses the truncated scale 1: 367 + 11.
    EXPECT_EQ(half.sprite(1).x, 378);
}

// Hit-test y counts down from the window's top while sprite y counts up, so 360 becomes 480 - 360
// = 120. Both edges belong to the sprite: x from 100 to 150 and flipped y from 100 to 120 hit, one
// pixel beyond misses.
TEST_F(ArrayMode, HitTestEdgesAndNameOrder) {
    FontSpriteCache cache(gl, true);
    cache.addNamedSprite("start", Sprite{100, 100, 50, 20, 0, 0, 0, 0});
    cache.addSprite(Sprite{0, 0, 800, 480, 0, 0, 0, 0});  // unnamed: never hit
    struct Case {
        int x, y;
        const char* name;
    } cases[] = {
        {100, 360, "start"}, {150, 360, "start"}, {151, 360, ""}, {99, 360, ""},
        {120, 380, "start"}, {120, 381, ""},      {120, 359, ""}, {400, 10, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(cache.hitTest(c.x, c.y), c.name) << c.x << "," << c.y;

    // Overlapping: the name that sorts first wins, not the one drawn last (on top).
    cache.addNamedSprite("quit", Sprite{90, 90, 100, 100, 0, 0, 0, 0});
    cache.addNamedSprite("about", Sprite{140, 110, 30, 30, 0, 0, 0, 0});
    // The point flips to (145, 120), which lies inside all three named sprites.
    EXPECT_EQ(cache.hitTest(145, 360), "about");
    EXPECT_EQ(cache.hitTest(110, 360), "quit");
    // A repeated name keeps its first sprite (the second is still drawn).
    cache.addNamedSprite("start", Sprite{600, 0, 10, 10, 0, 0, 0, 0});
    EXPECT_EQ(cache.spriteCount(), 5);
    EXPECT_EQ(cache.hitTest(605, 475), "");

    cache.clear();
    EXPECT_EQ(cache.spriteCount(), 0);
    EXPECT_EQ(cache.hitTest(110, 360), "");
}

TEST_F(ArrayMode, UploadOnlyAfterAChange) {
    FontSpriteCache cache(gl, false);
    EXPECT_FALSE(cache.isDirty());
    cache.upload();  // empty and clean: nothing uploaded
    EXPECT_EQ(arrayOf(cache).data(), nullptr);

    cache.addSprite(Sprite{1, 2, 3, 4, 0.1f, 0.2f, 0.3f, 0.4f});
    cache.drawText(0, 0, "z", 1.0f, false);
    EXPECT_TRUE(cache.isDirty());
    cache.upload();
    EXPECT_FALSE(cache.isDirty());
    const VertexArray& a = arrayOf(cache);
    // Two sprites of 6 vertices with 5 floats each.
    ASSERT_EQ(a.floatCount(), 60);
    EXPECT_EQ(cache.storage->vertexCount, 12);
    const float first[6][5] = {{1, 6, 0, 0.1f, 0.3f}, {1, 2, 0, 0.1f, 0.4f}, {4, 2, 0, 0.2f, 0.4f},
                               {4, 2, 0, 0.2f, 0.4f}, {4, 6, 0, 0.2f, 0.3f}, {1, 6, 0, 0.1f, 0.3f}};
    for (int v = 0; v < 6; ++v)
        for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(a.data()[5 * v + k], first[v][k]);
    EXPECT_FLOAT_EQ(a.data()[30 + 3], (5.0f * 12 + 191) / 256);  // 'z': column 12, row 1

    // Clearing has to mark the cache dirty, or the next upload would be skipped and the 12 old
    // vertices would stay in the storage.
    cache.clear();
    EXPECT_TRUE(cache.isDirty());
    cache.upload();  // after clear an empty mesh is uploaded
    EXPECT_EQ(cache.storage->vertexCount, 0);
    EXPECT_EQ(a.floatCount(), 0);
}
