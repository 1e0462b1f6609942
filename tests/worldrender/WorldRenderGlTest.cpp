// The landscape renderer with a GL context: the highlight of the aimed-at face, fog and sky
// colour, the lazy section builds and the chunk pass.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/Mesh.h"  // GLEW first
#include "app/Platform.h"
#include "core/Clock.h"
#include "gameplay/Aim.h"
#include "render/CameraGl.h"
#include "render/QuadIndices.h"
#include "render/VertexPacking.h"
#include "render/math/Camera.h"
#include "support/GlSuite.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "world/TerrainGenerator.h"
#include "worldrender/BlockMesh.h"
#include "worldrender/ChunkMesh.h"
#include "worldrender/ChunkMeshRenderer.h"
#include "worldrender/Daylight.h"
#include "worldrender/EntityBatch.h"
#include "worldrender/LandscapeRenderer.h"
#include "worldrender/MeshProbe.h"

namespace tov {
namespace {

class WithGl : public testgl::GlSuite<320, 200> {
protected:
    void SetUp() override {
        GlSuite::SetUp();
        if (HasFatalFailure()) return;
        applyDefaultGlState(gl());
        resetClientState(gl());
        testclock::install(100000);
    }
    void TearDown() override { setTickSource(nullptr); }

    Sky sky;  // the renderers' sky, fresh for every test
};

struct View {
    const char* name;
    Vec3 eye, forward, up;
};

std::unique_ptr<Camera> cameraFor(const View& v) {
    return std::make_unique<Camera>(40.0f, v.eye, v.forward, v.up, 320, 200);
}

TEST_F(WithGl, HighlightTintsTheAimedFaceAndNothingWithoutATarget) {
    Terrain t(0, 0);
    t.setBlock({10, 20, 30}, 2);
    auto cam = cameraFor({"", {7.5f, 20.5f, 30.5f}, {1, 0, 0}, {0, 1, 0}});
    LandscapeRenderer r(gl(), cam.get(), &t, nullptr, &sky, false);
    Aim aim(t, *cam, 160, 100);
    glDisable(GL_FOG);
    // A darker world than the box (built at full daylight), so the tint shows; the cycle held.
    sky.daylight = 0.5f;
    sky.nightOff = true;
    std::vector<BlockPos> candidates;
    collectPickCandidates(t, cam->position, cam->forward, candidates);
    auto frame = [&](bool aiming, bool highlight) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        cam->updateView();
        loadCamera(*cam);
        aim.pickAlong(aim.ray(), aiming ? candidates : std::vector<BlockPos>{});
        r.drawWorld();
        if (highlight) r.drawSelection(aim.target(), aim.face());
        return testgl::readPixel(160, 100);
    };
    for (int i = 0; i < 3; ++i) frame(true, false);  // let the lazy builds reach the block's section
    const auto plain = frame(true, false);
    const auto tinted = frame(true, true);
    EXPECT_GT(plain.r + plain.g + plain.b, 0);  // the block is there
    EXPECT_GT(tinted.r + tinted.g + tinted.b, plain.r + plain.g + plain.b);
    const auto none = frame(false, true);
    EXPECT_EQ(none.r, plain.r);
    EXPECT_EQ(none.g, plain.g);
    EXPECT_EQ(none.b, plain.b);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(WithGl, FogRangeFollowsViewDistance) {
    const float expected[][2] = {{15, 20}, {20, 40}, {30, 50}, {40, 60}, {90, 100}, {90, 100}};
    for (int vd = 0; vd <= 5; ++vd) {
        LandscapeRenderer::setFog(0.5f, vd);
        GLfloat start = 0, end = 0, colour[4] = {};
        glGetFloatv(GL_FOG_START, &start);
        glGetFloatv(GL_FOG_END, &end);
        glGetFloatv(GL_FOG_COLOR, colour);
        EXPECT_EQ(start, expected[vd][0]) << vd;
        EXPECT_EQ(end, expected[vd][1]) << vd;
        EXPECT_NEAR(colour[2], 0.8633f * 0.5f, 1e-3f);
        EXPECT_TRUE(glIsEnabled(GL_FOG));
    }
}

TEST_F(WithGl, DaylightStepSetsSkyAndFogAndIsReportedByTheChunkPass) {
    Terrain t(0, 0);
    auto cam = cameraFor({"", {128, 40, 128}, {0, 0, 1}, {0, 1, 0}});
    LandscapeRenderer r(gl(), cam.get(), &t, nullptr, &sky, false);  // resets the cycle at this tick
    testclock::advance(60000);
    EXPECT_FALSE(LandscapeRenderer::updateSky(sky));
    testclock::advance(36000);  // 96 s into the cycle
    ASSERT_TRUE(LandscapeRenderer::updateSky(sky));
    const float d = sky.daylight;
    EXPECT_LT(d, 0.9f);
    GLfloat clear[4] = {}, fog[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glGetFloatv(GL_FOG_COLOR, fog);
    EXPECT_NEAR(clear[0], 0.6289f * d, 1e-3f);
    EXPECT_NEAR(clear[2], 0.9f * d, 1e-3f);
    EXPECT_NEAR(fog[2], 0.8633f * d, 1e-3f);

    // The chunk pass tells its caller about the step it took, and only in that frame.
    testclock::advance(96000);
    cam->updateView();
    loadCamera(*cam);
    EXPECT_TRUE(r.drawChunks());
    r.drawEntities();
    EXPECT_LT(sky.daylight, d);
    testclock::advance(16);
    EXPECT_FALSE(r.drawChunks());
}

TEST_F(WithGl, MissingSectionsAreBuiltOnePerSecondEyeHeightFirst) {
    Terrain t(0, 0);
    ChunkMesh mesh(gl(), &t, &sky, 0, 16, 0, 16, false);
    ASSERT_FALSE(mesh.hasSection(0));
    testclock::set(500);
    mesh.draw(40, Vec3(8, 40, 8));
    EXPECT_FALSE(mesh.hasSection(2));  // not yet 1000 ms since the (zero) last build
    struct Step {
        uint32_t at;
        int cameraY;
        std::vector<bool> built;
    };
    const Step steps[] = {
        {1001, 40, {false, false, true, false}},  // the eye's section first
        {1900, 40, {false, false, true, false}},
        {2002, 40, {true, false, true, false}},   // then in order
        {3003, -5, {true, true, true, false}},    // -5 / 16 is section 0, built: next in order
        {3500, 40, {true, true, true, false}},
        {4004, 200, {true, true, true, true}},    // above the world: next in order
    };
    for (const Step& s : steps) {
        testclock::set(s.at);
        mesh.draw(s.cameraY, Vec3(8, static_cast<float>(s.cameraY), 8));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(mesh.hasSection(i), s.built[i]) << "at " << s.at << " section " << i;
    }
}

TEST_F(WithGl, ChunkPassDrawsTheEyeChunkAndCullsBehind) {
    sky.viewDistance = 3;  // radius 4
    Terrain t(0, 0);
    auto cam = cameraFor({"", {136.5f, 30, 136.5f}, {0, 0, 1}, {0, 1, 0}});
    LandscapeRenderer r(gl(), cam.get(), &t, nullptr, &sky, false);
    for (int i = 0; i < 200; ++i) {  // the first seconds load a chunk a frame
        testclock::advance(16);
        cam->updateView();
        loadCamera(*cam);
        r.drawWorld();
    }
    ChunkMeshRenderer& chunks = *r.chunkRenderer();
    ASSERT_EQ(chunks.loadedCount(), 81);
    auto drawn = [&](int cx, int cz) {
        for (const ChunkCoord& c : chunks.drawnChunks())
            if (c.cx == cx && c.cz == cz) return true;
        return false;
    };
    EXPECT_TRUE(drawn(8, 8));
    EXPECT_TRUE(drawn(8, 11));
    EXPECT_FALSE(drawn(8, 5));   // behind the eye
    EXPECT_FALSE(drawn(8, 13));  // beyond the radius (not loaded either)
    // Looking straight up, the eye's own chunk is still drawn.
    cam->rotate(cam->right, 1.55f);
    cam->updateView();
    loadCamera(*cam);
    r.drawWorld();
    EXPECT_TRUE(drawn(8, 8));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
}

// Performance mode meshes the sections near the eye on several threads straight into their
// storage, and the others when they are first drawn: every section, built either way, holds
// exactly what meshing it alone gives, read back from the driver and, where it is kept compact,
// unpacked (every value the same bits as the mesher's float). Sections with posts keep their
// floats.
TEST_F(WithGl, PerformanceModeFillsEverySectionInPlace) {
    Terrain t(kSourceLandscape, 321);
    for (int i = 0; i < 300; ++i) t.addEntity(TerrainEntity{(i * 37) % 256, 10 + i % 20, (i * 91) % 256, kKindLight, i % 6});
    for (int i = 0; i < 12; ++i) t.setBlock({(i * 53) % 256, 40 + i % 3, (i * 29) % 256}, kBlockPost);
    int compact = 0, full = 0;
    auto cam = cameraFor({"", {128.5f, 40, 128.5f}, {0, 0, 1}, {0, 1, 0}});
    ChunkMeshRenderer chunks(gl(), &t, nullptr, cam.get(), &sky, 4, true);  // performanceMode
    std::vector<float> expected, stored;
    int built = 0;
    for (int cx = 0; cx < 16; ++cx)
        for (int cz = 0; cz < 16; ++cz)
            for (int s = 0; s < 4; ++s) {
                const int n = meshSection(t, cx * 16, cz * 16, s, expected, sky.daylight);
                ChunkMesh* chunk = chunks.chunk(cx, cz);
                ASSERT_NE(chunk, nullptr);
                ASSERT_TRUE(chunk->hasSection(s));
                // The far ones: meshed as the chunk pass meshes them, when first drawn.
                if (chunk->isPending(s)) chunk->drawSection(s, cam->position);
                else ++built;
                ASSERT_TRUE(chunk->isBuilt(s));
                const VertexStorage& storage = *chunk->section(s)->storage;
                ASSERT_EQ(storage.vertexCount * 9, n) << cx << "," << cz << " section " << s;
                if (n == 0) continue;
                ASSERT_EQ(storage.format.compact, !sectionHoldsPosts(t, cx * 16, cz * 16, s));
                (storage.format.compact ? compact : full) += 1;
                if (const auto* va = dynamic_cast<const VertexArray*>(&storage)) {
                    stored = va->fullFloats();
                } else {
                    std::vector<float> words(static_cast<size_t>(storage.vertexCount * storage.floatsPerVertex));
                    glBindBuffer(GL_ARRAY_BUFFER, dynamic_cast<const VertexBuffer&>(storage).bufferId);
                    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(words.size() * sizeof(float)),
                                       words.data());
                    stored.assign(n, 0.0f);
                    if (storage.format.compact) unpackCompact(words.data(), storage.vertexCount, stored.data());
                    else stored = words;
                }
                ASSERT_EQ(static_cast<int>(stored.size()), n);
                ASSERT_EQ(std::memcmp(stored.data(), expected.data(), n * sizeof(float)), 0)
                    << cx << "," << cz << " section " << s;
            }
    EXPECT_GE(built, 3 * 3 * 2);  // the eye's chunk and the eight around it at once, but for air
    EXPECT_GT(compact, 0);
    EXPECT_GT(full, 0);  // the sections with posts
}

// What the chunk pass leaves out changes no pixel: the face groups and the layers of the up and
// down groups turned away from the eye, the sections outside the frustum, the sections hidden
// behind nearer ones (each view's answers carry over to the next), and drawing the nearest
// chunks first. Compared with every chunk in the view radius drawn whole in grid order,
// on both geometry paths: from inside a section, on section sides and corners, looking along
// the axes, level with the hills from the middle of a section's layers, tilted down and up so
// that section boxes lie just inside and just outside the top and bottom planes, and over the
// whole world.
TEST_F(WithGl, LeftOutFacesAndSectionsChangeNoPixel) {
    Terrain t(kSourceLandscape, 77);
    for (int i = 0; i < 40; ++i) {  // rows of posts with bars, and floating blocks seen from below
        for (int k = 0; k < 6; ++k) t.setBlock({100 + i, 40, 120 + k * 3}, kBlockPost);
        t.setBlock({110 + i % 8, 45 + i % 5, 110 + i / 2}, 3);
    }
    const float ground = static_cast<float>(t.groundHeight({70, 63, 70}));
    struct Shot {
        const char* name;
        Vec3 eye, forward, up;
        int shareOfTerrain;  // at least 1 / shareOfTerrain of the pixels show the world
    };
    const Vec3 down = normalize(Vec3(0.3f, -0.8f, 1)), upward = normalize(Vec3(0.2f, 0.5f, 1));
    const Shot shots[] = {
        {"inside a section", {120.5f, 41.5f, 118.5f}, {0, 0, 1}, {0, 1, 0}, 5},
        {"on a section corner", {112, 48, 112}, normalize(Vec3(1, -0.3f, 1)), normalize(Vec3(0.3f, 1, 0.3f)), 5},
        {"on a chunk side looking down x", {128, 47.5f, 121}, {1, 0, 0}, {0, 1, 0}, 5},
        {"looking up z from below the posts", {118, 36, 100}, {0, 0, 1}, {0, 1, 0}, 5},
        {"a step past a post's side", {129.2f, 40.5f, 118.5f}, normalize(Vec3(-0.7f, 0, 2)), {0, 1, 0}, 5},
        {"straight down on the posts", {120, 60, 127.5f}, {0, -1, 0}, {0, 0, 1}, 5},
        {"level with the hills", {70.5f, ground + 1.6f, 70.5f}, normalize(Vec3(1, 0, 0.6f)), {0, 1, 0}, 5},
        {"level, turned round", {70.5f, ground + 1.6f, 70.5f}, normalize(Vec3(-1, 0, -0.4f)), {0, 1, 0}, 5},
        {"tilted down", {90.5f, 60.5f, 60.5f}, down, normalize(cross(cross(down, Vec3(0, 1, 0)), down)), 5},
        {"tilted up", {70.5f, ground + 1.1f, 70.5f}, upward, normalize(cross(cross(upward, Vec3(0, 1, 0)), upward)),
         20},
        {"over the whole world", {-20, 90, -20}, normalize(Vec3(1, -0.45f, 1)), normalize(Vec3(0.45f, 1, 0.45f)), 5},
    };
    const bool buffers = GLEW_VERSION_2_0 != 0;
    for (bool arrays : {false, true}) {
        if (!arrays && !buffers) continue;
        SCOPED_TRACE(arrays ? "vertex arrays" : "buffer objects");
        GlContext path(arrays, 320, 200);  // the same window on either geometry path
        auto cam = cameraFor({"", shots[0].eye, shots[0].forward, shots[0].up});
        ChunkMeshRenderer chunks(path, &t, nullptr, cam.get(), &sky, 4, true);  // performanceMode
        chunks.skyUpdate = [](Sky&) { return false; };
        // What every section holds, drawn whole as plain triangles (six vertices a quad, no
        // indices): the picture the pass must give.
        std::vector<std::unique_ptr<Mesh>> plain(16 * 16 * 4);
        std::vector<float> floats;
        for (int cx = 0; cx < 16; ++cx)
            for (int cz = 0; cz < 16; ++cz)
                for (int s = 0; s < 4; ++s) {
                    const std::vector<float> tri =
                        probe::triangleFloats(floats.data(), meshSection(t, cx * 16, cz * 16, s, floats, sky.daylight));
                    auto& mesh = plain[worldSectionIndex(cx, cz, s)];
                    mesh = std::make_unique<Mesh>(path);
                    mesh->storage->setData(tri.data(), static_cast<int>(tri.size()));
                }
        glDisable(GL_TEXTURE_2D);  // the faces' own shades tell them apart
        std::vector<unsigned char> left(320 * 200 * 4), whole(320 * 200 * 4);
        long sectionsOutInAll = 0, hiddenInAll = 0, revealedInAll = 0;
        int mostBatches = 0;
        for (const Shot& shot : shots) {
            SCOPED_TRACE(shot.name);
            cam->position = shot.eye;
            cam->forward = shot.forward;
            cam->up = shot.up;
            cam->right = cross(shot.forward, shot.up);
            cam->updateView();
            loadCamera(*cam);
            glClearColor(0.1f, 0.2f, 0.3f, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            const testgl::Pixel clear = testgl::readPixel(0, 0);
            chunks.drawChunks();
            hiddenInAll += chunks.occlusionCounts().hidden;
            revealedInAll += chunks.occlusionCounts().revealed;
            mostBatches = std::max(mostBatches, chunks.occlusionCounts().batches);
            glReadPixels(0, 0, 320, 200, GL_RGBA, GL_UNSIGNED_BYTE, left.data());
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            long drawn = 0, all = 0, sectionsOut = 0;
            for (int cx = 0; cx < 16; ++cx)
                for (int cz = 0; cz < 16; ++cz) {
                    const ChunkMesh& mesh = *chunks.chunk(cx, cz);
                    const int ex = static_cast<int>(shot.eye.x) / 16, ez = static_cast<int>(shot.eye.z) / 16;
                    if (std::abs(cx - ex) > chunks.radius() || std::abs(cz - ez) > chunks.radius()) continue;
                    for (int s = 0; s < 4; ++s) {
                        plain[worldSectionIndex(cx, cz, s)]->draw();
                        all += mesh.groups[s].start[6];  // known before a pending section is meshed
                        if (!cam->frustum().mayShowBox(mesh.minX, s * 16, mesh.minZ, mesh.maxX, s * 16 + 16, mesh.maxZ)) {
                            for (const ChunkCoord& c : chunks.drawnChunks()) sectionsOut += c.cx == cx && c.cz == cz;
                            continue;
                        }
                        VertexRange runs[kMaxFacingRanges];
                        const int n = facingRanges(mesh.groups[s], mesh.minX, mesh.minZ, s, shot.eye, runs);
                        for (int i = 0; i < n; ++i) drawn += runs[i].count;
                    }
                }
            glReadPixels(0, 0, 320, 200, GL_RGBA, GL_UNSIGNED_BYTE, whole.data());
            int differ = 0, terrain = 0;
            for (size_t i = 0; i < left.size(); i += 4) {
                differ += std::memcmp(&left[i], &whole[i], 4) != 0;
                terrain += !(whole[i] == clear.r && whole[i + 1] == clear.g && whole[i + 2] == clear.b);
            }
            EXPECT_EQ(differ, 0);
            EXPECT_GT(terrain, 320 * 200 / shot.shareOfTerrain);  // the view shows the world, not the clear colour
            EXPECT_LT(drawn, all * 6 / 10) << drawn << " of " << all << " vertices";
            sectionsOutInAll += sectionsOut;
        }
        // Whole sections outside the frustum (of chunks whose columns reach into it) are left out.
        EXPECT_GT(sectionsOutInAll, 0);
        // Of the far sections, meshed when first drawn, some never showed in any of the views.
        int pending = 0;
        for (int i = 0; i < 16 * 16 * 4; ++i) pending += chunks.chunk(i / 64, i / 4 % 16)->isPending(i % 4);
        EXPECT_GT(pending, 0);
        // Sections hidden behind nearer ones at the end of one view are asked about again in the
        // next: some stay left out, some show and are drawn.
        EXPECT_GT(hiddenInAll, 100);
        EXPECT_GT(revealedInAll, 100);
        // The first view knows nothing of the last: its sections are asked about nearest first,
        // in several batches, each against what the ones before it drew.
        EXPECT_GE(mostBatches, 2);
    }
}

// Entity batches wholly behind the blocks drawn are left out, and of the batches drawn the planes
// the eye is a cell behind, which changes no pixel: a landscape with a light on the ground of
// every second column, seen from among the lights on the hills and from above, against every
// quad of every batch of the drawn chunks drawn in the same order.
TEST_F(WithGl, EntityBatchesBehindTheBlocksChangeNoPixel) {
    Terrain t(kSourceLandscape, 77);
    for (int x = 0; x < 256; x += 2)
        for (int z = 0; z < 256; z += 2) {
            const int y = t.groundHeight({x, 63, z}) + 1;
            if (y <= 63) t.addEntity(TerrainEntity{x, y, z, kKindLight, 5});
        }
    const float ground = static_cast<float>(t.groundHeight({70, 63, 70}));
    const View views[] = {
        {"level with the hills", {70.5f, ground + 1.6f, 70.5f}, normalize(Vec3(1, 0, 0.6f)), {0, 1, 0}},
        {"level, turned round", {70.5f, ground + 1.6f, 70.5f}, normalize(Vec3(-1, 0, -0.4f)), {0, 1, 0}},
        {"over the whole world", {-20, 90, -20}, normalize(Vec3(1, -0.45f, 1)), normalize(Vec3(0.45f, 1, 0.45f))},
    };
    auto cam = cameraFor(views[0]);
    ChunkMeshRenderer chunks(gl(), &t, nullptr, cam.get(), &sky, 4, true);  // performanceMode
    chunks.skyUpdate = [](Sky&) { return false; };
    glDisable(GL_TEXTURE_2D);
    std::vector<unsigned char> left(320 * 200 * 4), whole(320 * 200 * 4);
    QuadIndices everyQuad(gl());
    int hiddenInAll = 0;
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        cam->position = v.eye;
        cam->forward = v.forward;
        cam->up = v.up;
        cam->right = cross(v.forward, v.up);
        cam->updateView();
        loadCamera(*cam);
        // Twice: the second pass draws at once what the first found showing.
        for (int pass = 0; pass < 2; ++pass) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            chunks.draw();
        }
        hiddenInAll += chunks.occlusionCounts().entityBatchesHidden;
        glReadPixels(0, 0, 320, 200, GL_RGBA, GL_UNSIGNED_BYTE, left.data());
        // The same blocks (the pass again), then every batch of the drawn chunks.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        chunks.drawChunks();
        glEnable(GL_ALPHA_TEST);
        glEnable(GL_BLEND);
        int batches = 0;
        for (const ChunkCoord& c : chunks.drawnChunks())
            if (!chunks.batch(c.cx, c.cz)->empty) {
                VertexStorage& storage = *chunks.batch(c.cx, c.cz)->mesh->storage;
                storage.drawQuads(0, storage.vertexCount, everyQuad);
                ++batches;
            }
        everyQuad.unbind();
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glReadPixels(0, 0, 320, 200, GL_RGBA, GL_UNSIGNED_BYTE, whole.data());
        int differ = 0;
        for (size_t i = 0; i < left.size(); i += 4) differ += std::memcmp(&left[i], &whole[i], 4) != 0;
        EXPECT_EQ(differ, 0);
        EXPECT_GT(batches, 20);
    }
    EXPECT_GT(hiddenInAll, 10);
    glEnable(GL_TEXTURE_2D);
}

}  // namespace
}  // namespace tov
