// The models worldrender draws the animals and the cart with, built into client memory
// (no window): the animals' half-unit cubes with their tiles and shade, the cart's open trough.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "gameplay/AnimalManager.h"
#include "gameplay/RailManager.h"
#include "render/GlContext.h"
#include "render/Mesh.h"
#include "render/math/Camera.h"
#include "world/Terrain.h"
#include "worldrender/AnimalRenderer.h"
#include "worldrender/CartRenderer.h"

namespace tov {
namespace {

// Checks the vertex floats of the animal and cart models, read straight from memory. A vertex is
// nine floats: position at 0 to 2, texture s and t at 3 and 4, colour from 5, and a last one at 8.
// The context is made with memory storage, which is what lets the tests cast a model's storage to
// VertexArray and read data(). The members build on one another by pointer or reference, so their
// order matters: context, terrain and camera come before the managers, and each manager before its
// renderer.
class ModelsTest : public ::testing::Test {
protected:
    GlContext gl{true, 800, 480};  // the models stay in memory
    Terrain terrain{0, 0};
    Camera camera{40.0f, Vec3(10.5f, 6.25f, 5.5f), Vec3(0, 0, 1), Vec3(0, 1, 0)};
    AnimalManager animals{&camera, &terrain, false};
    AnimalRenderer animalView{gl, animals};
    RailManager rails{&terrain};
    CartRenderer cartView{gl, rails};
};

TEST_F(ModelsTest, ModelsAreHalfUnitCubesWithTheirTiles) {
    for (int kind = 0; kind < 2; ++kind) {
        const auto& storage = static_cast<const VertexArray&>(*animalView.model(kind).storage);
        ASSERT_EQ(storage.vertexCount, 36);
        // Starts beyond the far end of the expected range, so the first vertex replaces both
        // values.
        float lo = 1, hi = -1;
        for (int v = 0; v < 36; ++v) {
            for (int c = 0; c < 3; ++c) {
                // One range is kept for all three axes together.
                lo = std::min(lo, storage.data()[v * 9 + c]);
                hi = std::max(hi, storage.data()[v * 9 + c]);
            }
        }
        EXPECT_FLOAT_EQ(lo, -0.25f);
        EXPECT_FLOAT_EQ(hi, 0.25f);
    }
    // Face 0 of model 0 shows tile (7, 7); face 0 of model 1 tile (1, 11).
    const float* m0 = static_cast<const VertexArray&>(*animalView.model(0).storage).data();
    const float* m1 = static_cast<const VertexArray&>(*animalView.model(1).storage).data();
    // Tiles are named row first: tile (1, 11) begins at s = 11/16 and t = 1/16.
    EXPECT_FLOAT_EQ(m0[3], 7 / 16.0f);
    EXPECT_FLOAT_EQ(m0[4], 7 / 16.0f);
    EXPECT_FLOAT_EQ(m1[3], 11 / 16.0f);
    EXPECT_FLOAT_EQ(m1[4], 1 / 16.0f);

    // A rebuild at half shade must show in the first colour float; the storage is looked up again
    // because m0 was taken before the rebuild.
    animalView.buildModels(0.5f);
    EXPECT_FLOAT_EQ(static_cast<const VertexArray&>(*animalView.model(0).storage).data()[5], 0.5f);
}

TEST_F(ModelsTest, CartModelIsAnOpenTroughOfFourteenTriangles) {
    // 14 triangles of 3 vertices of 9 floats: 14 * 3 * 9 = 378.
    float v[378];
    CartRenderer::buildCartVertices(v);
    const auto& storage = static_cast<const VertexArray&>(*cartView.model().storage);
    ASSERT_EQ(storage.vertexCount, 42);
    float lo[3] = {9, 9, 9}, hi[3] = {-9, -9, -9};
    for (int i = 0; i < 42; ++i) {
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], v[i * 9 + c]);
            hi[c] = std::max(hi[c], v[i * 9 + c]);
        }
        // Every vertex must stay within the one tile at row 5, column 7, borders included.
        EXPECT_GE(v[i * 9 + 3], 7 / 16.0f);
        EXPECT_LE(v[i * 9 + 3], 8 / 16.0f);
        EXPECT_GE(v[i * 9 + 4], 5 / 16.0f);
        EXPECT_LE(v[i * 9 + 4], 6 / 16.0f);
        EXPECT_EQ(v[i * 9 + 8], 1.0f);
        // The renderer's own model must hold the same vertices; the x of each stands for the
        // vertex.
        ASSERT_EQ(storage.data()[i * 9], v[i * 9]);
    }
    EXPECT_EQ(std::make_tuple(lo[0], lo[1], lo[2]), std::make_tuple(-1.0f, 0.0f, -0.5f));
    EXPECT_EQ(std::make_tuple(hi[0], hi[1], hi[2]), std::make_tuple(1.0f, 0.8f, 0.5f));
    // Triangle 1: corners 0, 1, 2 with (s, t) (0,0), (1,1), (1,0).
    EXPECT_EQ(std::make_tuple(v[0], v[1], v[2], v[3], v[4]), std::make_tuple(-1.0f, 0.8f, 0.5f, 7 / 16.0f, 5 / 16.0f));
    // The second vertex starts at float 9; its x of -0.5 at the bottom against -1 at the rim shows
    // the end wall sloping inwards.
    EXPECT_EQ(std::make_tuple(v[9], v[10], v[11], v[12], v[13]),
              std::make_tuple(-0.5f, 0.0f, 0.5f, 8 / 16.0f, 6 / 16.0f));
}

}  // namespace
}  // namespace tov
