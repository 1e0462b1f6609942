#pragma once
// Draws the rail network's one cart where its rules put it: a textured open trough, seen from
// inside and out.
#include <memory>

namespace tov {

class GlContext;
class Mesh;
class RailManager;

class CartRenderer {
public:
    // Builds the cart model once (its storage made with gl).
    CartRenderer(GlContext& gl, const RailManager& rails);
    ~CartRenderer();

    CartRenderer(const CartRenderer&) = delete;
    CartRenderer& operator=(const CartRenderer&) = delete;

    // The cart at its position, turned by its yaw; nothing while it is not placed.
    void draw() const;

    // The cart's 42 vertices (378 floats: position, texcoord, colour).
    static void buildCartVertices(float out[378]);
    const Mesh& model() const { return *model_; }

private:
    const RailManager& rails_;
    std::unique_ptr<Mesh> model_;
};

}  // namespace tov
