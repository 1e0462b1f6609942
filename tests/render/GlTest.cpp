// Vertex storages, the atlas and sprite caches against a real OpenGL context. Registered twice:
// once as the driver reports itself (buffer objects) and once with OpenGL reported as 1.3
// (client arrays).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/Atlas.h"
#include "render/CameraGl.h"
#include "render/Mesh.h"
#include "render/SpriteCache.h"
#include "render/VertexStorage.h"
#include "support/GlSuite.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

using namespace tov;
using testgl::Pixel;
using testgl::readPixel;

namespace {

bool arraysExpected() {
    const char* v = std::getenv("MESA_GL_VERSION_OVERRIDE");
    return v && std::strcmp(v, "1.3") == 0;
}

// An atlas whose every texel names itself: red = x, green = y. A drawn pixel then tells exactly
// which texel was sampled.
void writeCoordinateAtlas(const char* path) {
    std::vector<unsigned char> px(256 * 256 * 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            unsigned char* p = &px[(y * 256 + x) * 4];
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = 128;
            p[3] = 255;
        }
    ASSERT_NE(stbi_write_png(path, 256, 256, 4, px.data(), 256 * 4), 0);
}

class RenderGl : public testgl::GlSuite<800, 480> {
protected:
    void SetUp() override {
        GlSuite::SetUp();
        if (HasFatalFailure()) return;
        resetClientState(gl());
        glDisableClientState(GL_NORMAL_ARRAY);
    }

    // The parts of the game's default state that 2-D drawing depends on.
    static void overlayState() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 1, 1, 1);
        OrthoCamera ortho;
        loadCamera(ortho);
    }
};

void expectTexel(int sx, int sy, int tx, int ty) {
    Pixel p = readPixel(sx, sy);
    EXPECT_EQ(p.r, tx) << "screen " << sx << "," << sy;
    EXPECT_EQ(p.g, ty) << "screen " << sx << "," << sy;
    EXPECT_EQ(p.b, 128) << "screen " << sx << "," << sy;
}

}  // namespace

TEST_F(RenderGl, StorageFollowsTheVersionCheck) {
    EXPECT_EQ(gl().useVertexArrays, arraysExpected());
    auto s = createStorage(gl(), fullFormat, true);
    if (arraysExpected()) {
        EXPECT_NE(dynamic_cast<VertexArray*>(s.get()), nullptr);
    } else {
        auto* b = dynamic_cast<VertexBuffer*>(s.get());
        ASSERT_NE(b, nullptr);
        EXPECT_NE(b->bufferId, 0u);
        EXPECT_TRUE(b->staticUsage);
        auto d = createStorage(gl(), spriteFormat, false);
        EXPECT_FALSE(static_cast<VertexBuffer*>(d.get())->staticUsage);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderGl, ClientArraysAfterMixedDraws) {
    overlayState();
    QuadMesh full(gl(), 0, 0, 10, 10, 8, 8);
    SpriteCache sprites(gl(), true);
    sprites.addSprite(Sprite{30, 10, 8, 8, 0, 0.1f, 0, 0.1f});
    Mesh empty(gl());

    struct Step {
        Mesh* mesh;
        bool colour;
    } steps[] = {{&full, true}, {&sprites, false}, {&full, true}, {&empty, true}, {&sprites, false}};
    for (const Step& s : steps) {
        glEnableClientState(GL_NORMAL_ARRAY);  // a stray array: only the array path clears it
        s.mesh->draw();
        const bool colour = glIsEnabled(GL_COLOR_ARRAY), tex = glIsEnabled(GL_TEXTURE_COORD_ARRAY),
                   vert = glIsEnabled(GL_VERTEX_ARRAY), normal = glIsEnabled(GL_NORMAL_ARRAY);
        if (gl().useVertexArrays) {
            EXPECT_FALSE(colour);
            EXPECT_FALSE(tex);
            EXPECT_FALSE(vert);
            EXPECT_FALSE(normal);
        } else {
            EXPECT_EQ(colour, s.colour);
            EXPECT_TRUE(tex);
            EXPECT_TRUE(vert);
            // The cache must match what GL really has enabled.
            EXPECT_EQ(gl().clientState.colour, colour);
            EXPECT_TRUE(gl().clientState.texCoord);
            EXPECT_TRUE(gl().clientState.vertex);
            glDisableClientState(GL_NORMAL_ARRAY);
        }
    }
    if (gl().useVertexArrays) {
        EXPECT_FALSE(gl().clientState.vertex || gl().clientState.texCoord || gl().clientState.colour);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A client-array draw turns every array off; a buffer draw after it must turn its own on again
// instead of trusting what the buffer path last enabled.
TEST_F(RenderGl, BufferDrawAfterAnArrayDrawEnablesItsArraysAgain) {
    if (gl().useVertexArrays) GTEST_SKIP() << "the client-array path makes no buffer objects";
    overlayState();
    QuadMesh buffered(gl(), 0, 0, 10, 10, 8, 8);
    ASSERT_NE(dynamic_cast<VertexBuffer*>(buffered.storage.get()), nullptr);
    GlContext inMemory(true, 800, 480);
    QuadMesh floats(inMemory, 0, 0, 30, 10, 8, 8);
    const auto& source = static_cast<const VertexArray&>(*floats.storage);
    VertexArray direct(gl(), fullFormat);
    direct.setData(source.data(), source.floatCount());

    buffered.draw();
    direct.draw(0, direct.vertexCount, GL_TRIANGLES);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY) || glIsEnabled(GL_TEXTURE_COORD_ARRAY) || glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_FALSE(gl().clientState.vertex || gl().clientState.texCoord || gl().clientState.colour);
    buffered.draw();
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_TRUE(gl().clientState.vertex && gl().clientState.texCoord && gl().clientState.colour);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderGl, TexturedQuadsAndTextShowTheRightTexels) {
    mkdir("data", 0755);
    writeCoordinateAtlas("data/texmap.png");
    GLuint name = 0;
    loadAtlas(name);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), name);
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_NEAREST);

    overlayState();
    // Tile (row 0, column 7) at (384, 224), 32 x 32: texels x 112..127, y 0..15, two screen
    // pixels per texel, the top row of the tile at the top of the quad. A wrong winding would
    // cull it, a flipped v or a wrong pointer would show other texels.
    QuadMesh tile(gl(), 0, 7, 384, 224, 32, 32);
    tile.draw();
    // Pixel rectangle spanning tiles (rows 3-4, columns 1-2) at (100, 300), 64 x 64.
    QuadMesh pixels(gl(), 16.0f, 48.0f, 48.0f, 80.0f, 100, 300, 64, 64, 1.0f);
    pixels.draw();
    // Text: 'b' is the glyph at texels 196..200, 0..4; scale 2 makes it 20 x 20.
    FontSpriteCache text(gl(), false);
    text.drawText(600, 100, "b", 2.0f, false);
    text.draw();
    // Half-transparent quad over black: the colour attribute's alpha must arrive.
    glEnable(GL_BLEND);
    QuadMesh faint(gl(), 200.0f, 201.0f, 50.0f, 51.0f, 500, 300, 16, 16, 0.5f);
    faint.draw();
    glDisable(GL_BLEND);
    glFinish();

    EXPECT_EQ(readPixel(5, 5).r, 0);  // background
    expectTexel(384, 224, 112, 15);   // bottom-left of the tile quad
    expectTexel(415, 255, 127, 0);    // top-right
    expectTexel(386, 253, 113, 1);    // near the top-left
    expectTexel(100, 300, 16, 79);    // pixel quad: bottom-left texel
    expectTexel(163, 363, 47, 48);    // top-right
    expectTexel(132, 332, 32, 63);    // just up-right of the centre: tile (3, 2)
    expectTexel(131, 331, 31, 64);    // just down-left: tile (4, 1)
    expectTexel(600, 100, 196, 4);    // glyph: bottom-left
    expectTexel(619, 119, 200, 0);    // top-right
    EXPECT_EQ(readPixel(621, 110).r, 0);  // nothing past the glyph
    Pixel f = readPixel(508, 308);
    EXPECT_NEAR(f.r, 100, 2);  // 200 * 0.5 over black
    EXPECT_NEAR(f.g, 25, 2);

    // A picture of the frame for a person to look at.
    std::vector<unsigned char> frame(800 * 480 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 800, 480, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    stbi_flip_vertically_on_write(1);
    stbi_write_png("render_gl_frame.png", 800, 480, 4, frame.data(), 800 * 4);

    // Refilling a cache replaces its mesh: the old glyph is gone, the new one drawn.
    overlayState();
    text.clear();
    text.drawText(600, 100, "1", 1.0f, false);  // digits row: '1' at texels 196..200, 10..14
    text.draw();
    glFinish();
    expectTexel(600, 100, 196, 14);
    EXPECT_EQ(readPixel(615, 115).r, 0);

    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const GLuint loaded = name;
    releaseAtlas(name);
    EXPECT_EQ(name, 0u);
    EXPECT_EQ(glIsTexture(loaded), GL_FALSE);
}

TEST_F(RenderGl, AtlasThatCannotBeLoadedEndsTheProgram) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    mkdir("missing", 0755);
    mkdir("broken", 0755);
    mkdir("broken/data", 0755);
    std::FILE* f = std::fopen("broken/data/texmap.png", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a picture", f);
    std::fclose(f);
    for (const char* dir : {"missing", "broken"}) {
        EXPECT_EXIT(
            {
                if (chdir(dir) != 0) std::exit(3);
                dup2(2, 1);  // the message goes to standard output
                GLuint name = 0;
                loadAtlas(name);
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), "^Error: Unable to load texture: data/texmap.png!\n")
            << dir;
    }
}
