#pragma once
// A Mesh owns one vertex storage and draws all of it as triangles. QuadMesh holds one textured
// rectangle in window pixels (origin bottom-left, y up) for 2-D overlays.
#include <memory>

#include "render/VertexStorage.h"

namespace tov {

// Corners (x, y, u, v) of a screen rectangle as two counter-clockwise triangles: top-left,
// bottom-left, bottom-right, and back up. QuadMesh and SpriteCache must agree on this order.
inline void screenQuadCorners(int x, int y, int width, int height, float uLeft, float uRight,
                              float vTop, float vBottom, float out[6][4]) {
    const float x0 = static_cast<float>(x), x1 = static_cast<float>(x + width);
    const float y0 = static_cast<float>(y), y1 = static_cast<float>(y + height);
    const float corners[6][4] = {
        {x0, y1, uLeft, vTop},     {x0, y0, uLeft, vBottom}, {x1, y0, uRight, vBottom},
        {x1, y0, uRight, vBottom}, {x1, y1, uRight, vTop},   {x0, y1, uLeft, vTop},
    };
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 4; ++k) out[i][k] = corners[i][k];
}

class Mesh {
public:
    explicit Mesh(GlContext& gl, const VertexFormat& format = fullFormat, bool staticUsage = true);
    virtual ~Mesh() = default;

    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // drawTriangles from vertex 0 over vertexCount vertices (nothing when empty).
    virtual void draw();

    std::unique_ptr<VertexStorage> storage;
};

// Six full-format vertices: two counter-clockwise triangles, colour (1, 1, 1, alpha), z = 0,
// the top of the texture rectangle (vTop) at the top of the quad.
class QuadMesh : public Mesh {
public:
    // Atlas tile (row, column) of the 16 x 16 grid, alpha 1.
    QuadMesh(GlContext& gl, int row, int column, int x, int y, int width, int height);

    // Texture rectangle in atlas pixels (divided by 256 here).
    QuadMesh(GlContext& gl, float uLeft, float uRight, float vTop, float vBottom, int x, int y, int width,
             int height, float alpha);

private:
    void build(float uLeft, float uRight, float vTop, float vBottom, int x, int y, int width,
               int height, float alpha);
};

}  // namespace tov
