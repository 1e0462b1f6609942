#pragma once
// A Mesh owns one vertex storage and draws all of it as triangles. QuadMesh holds one textured
// rectangle in window pixels (origin bottom-left, y up) for 2-D overlays.
#include <memory>

#include "render/VertexStorage.h"

namespace tov {

class Mesh {
public:
    explicit Mesh(const VertexFormat& format = fullFormat, bool staticUsage = true);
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
    QuadMesh(int row, int column, int x, int y, int width, int height);

    // Texture rectangle in atlas pixels (divided by 256 here).
    QuadMesh(float uLeft, float uRight, float vTop, float vBottom, int x, int y, int width,
             int height, float alpha);

private:
    void build(float uLeft, float uRight, float vTop, float vBottom, int x, int y, int width,
               int height, float alpha);
};

}  // namespace tov
