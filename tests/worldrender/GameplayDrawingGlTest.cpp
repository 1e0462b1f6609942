// The gameplay objects drawn for real: animals, the LAN avatar, the explosion cloud as point
// sprites and the cart, into a GL context under a virtual X server, judged by read-back
// pixels. A uniform texture stands in for the atlas, so every lit pixel shows its colour.
#include "render/Mesh.h"  // GLEW first

#include <gtest/gtest.h>

#include <vector>

#include "core/Clock.h"
#include "render/GlContext.h"
#include "gameplay/AnimalManager.h"
#include "gameplay/RailManager.h"
#include "render/CameraGl.h"
#include "render/math/Camera.h"
#include "support/GlSuite.h"
#include "world/Terrain.h"
#include "worldrender/AnimalRenderer.h"
#include "worldrender/BlockExplAnim.h"
#include "worldrender/CartRenderer.h"
#include "worldrender/Daylight.h"

namespace tov {
namespace {

constexpr unsigned char kTex[3] = {200, 120, 40};

// Allows 2 steps a channel for rounding in the framebuffer: red passes from 198 to 202, while a
// pixel shaded to nine tenths (180) fails.
bool isTexColour(const testgl::Pixel& p) {
    return std::abs(p.r - kTex[0]) <= 2 && std::abs(p.g - kTex[1]) <= 2 && std::abs(p.b - kTex[2]) <= 2;
}
bool isBlack(const testgl::Pixel& p) { return p.r == 0 && p.g == 0 && p.b == 0; }

class GameplayDrawingGlTest : public testgl::GlSuite<800, 480> {
protected:
    void SetUp() override {
        GlSuite::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be asked
        // for here, before the first GL call.
        if (HasFatalFailure()) return;
        testclock::install(1000);
        std::vector<unsigned char> pixels(256 * 256 * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = kTex[0];
            pixels[i + 1] = kTex[1];
            pixels[i + 2] = kTex[2];
            pixels[i + 3] = 255;
        }
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The default minifying filter needs mipmaps. With only level 0 uploaded the texture would
        // be incomplete and the objects would be drawn untextured.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        camera.updateView();
        loadCamera(camera);
        camera.frustum().extractPlanes();
    }
    void TearDown() override {
        glDeleteTextures(1, &texture);
        // GL keeps an error until it is read, so one raised by an earlier call in the test shows
        // up here too.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Lit pixels in the square of half side r around the window centre.
    int litAroundCentre(int r, bool* allTexColour) {
        int lit = 0;
        *allTexColour = true;
        // Steps of 2 test one pixel in four: r = 60 gives 60 x 60 = 3600 samples, the upper bound
        // in the cloud test. With no lit pixel the flag stays true, so a caller must check the
        // count as well.
        for (int y = 240 - r; y < 240 + r; y += 2) {
            for (int x = 400 - r; x < 400 + r; x += 2) {
                const testgl::Pixel p = testgl::readPixel(x, y);
                if (isBlack(p)) continue;
                ++lit;
                if (!isTexColour(p)) *allTexColour = false;
            }
        }
        return lit;
    }

    GLuint texture = 0;
    Terrain terrain{0, 0};
    // Looks along +z from x = 10.5, so an object at (10.5, 6.5, 8.5) stands 3 units ahead and
    // covers the window centre.
    Camera camera{40.0f, Vec3(10.5f, 6.25f, 5.5f), Vec3(0, 0, 1), Vec3(0, 1, 0)};
};

TEST_F(GameplayDrawingGlTest, AnimalInViewIsDrawnAndLabelled) {
    AnimalManager animals(&camera, &terrain, false);
    AnimalRenderer view(gl(), animals);
    Animal a;
    a.x = 10.5f;
    a.y = 6.5f;
    a.z = 8.5f;
    std::snprintf(a.name, sizeof a.name, "Piglet");
    animals.animals.push_back(a);
    view.drawInColumn(1, 0);  // another column: nothing drawn
    // No clear comes between the two calls, so black here proves that the second one lit the
    // pixel.
    EXPECT_TRUE(isBlack(testgl::readPixel(400, 240)));
    view.drawInColumn(0, 0);
    EXPECT_TRUE(isTexColour(testgl::readPixel(400, 240)));
    EXPECT_TRUE(isBlack(testgl::readPixel(10, 10)));
    EXPECT_EQ(animals.animals[0].labelVisible, 1);
    ASSERT_EQ(view.labels().size(), 1u);
    // The test sets only a position and a name; the 100 is a default, and changing that default
    // breaks this text.
    EXPECT_EQ(view.labels()[0].text, "Piglet 100");
}

TEST_F(GameplayDrawingGlTest, AvatarIsDrawnWithTheFirstModel) {
    AnimalManager animals(&camera, &terrain, false);
    AnimalRenderer(gl(), animals).drawAvatar(10.5f, 6.5f, 8.5f, 0.7f);
    EXPECT_TRUE(isTexColour(testgl::readPixel(400, 240)));
}

TEST_F(GameplayDrawingGlTest, CloudIsDrawnAsPointSpritesAndSetsThePointParameters) {
    Sky sky;
    BlockExplAnimManager clouds(gl(), &terrain, &sky);
    GLfloat size = 0, attenuation[3] = {-1, -1, -1};
    glGetFloatv(GL_POINT_SIZE, &size);
    glGetFloatv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
    // GL divides the point size by sqrt(a + b d + c d^2) at eye distance d. With these values a
    // point 3 units away gets 24 / sqrt(0 + 1.5 + 9), about 7.4 pixels.
    EXPECT_EQ(size, 24.0f);
    EXPECT_EQ(attenuation[0], 0.0f);
    EXPECT_EQ(attenuation[1], 0.5f);
    EXPECT_EQ(attenuation[2], 1.0f);

    clouds.add(10, 6, 8, 4, 0);
    clouds.draw();
    bool allTex = false;
    const int lit = litAroundCentre(60, &allTex);
    EXPECT_GT(lit, 200) << "the cloud covers a good part of its square";
    EXPECT_LT(lit, 3600) << "but not all of it";
    EXPECT_TRUE(allTex);
    EXPECT_TRUE(isBlack(testgl::readPixel(10, 10)));
    EXPECT_FALSE(glIsEnabled(GL_POINT_SPRITE));
}

TEST_F(GameplayDrawingGlTest, CartIsDrawnFromBothSidesAndCullingIsRestored) {
    RailManager rails(&terrain);
    CartRenderer cart(gl(), rails);
    rails.addRail({10, 5, 8});
    cart.draw();  // not placed: nothing
    EXPECT_TRUE(isBlack(testgl::readPixel(400, 240)));
    rails.placeCart({10, 6, 8});
    cart.draw();
    EXPECT_TRUE(isTexColour(testgl::readPixel(400, 240)));  // the near side wall
    // SetUp enabled culling. Drawing both sides of the walls needs it off for a while, and
    // whatever is drawn next relies on finding it on again.
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));

    // From inside the trough (looking down onto its floor) the far side is seen too.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The eye is now over the middle of the cart's cell and still looks along +z, so it meets the
    // inner side of the far wall, which culling would drop.
    Camera above(40.0f, Vec3(10.5f, 6.9f, 8.5f), Vec3(0, 0, 1), Vec3(0, 1, 0));
    above.updateView();
    loadCamera(above);
    cart.draw();
    EXPECT_TRUE(isTexColour(testgl::readPixel(400, 200)));
}

}  // namespace
}  // namespace tov
