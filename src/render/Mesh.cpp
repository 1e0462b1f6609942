#include "render/Mesh.h"

#include "render/Atlas.h"

namespace tov {

Mesh::Mesh(const VertexFormat& format, bool staticUsage)
    : storage(createStorage(format, staticUsage)) {}

void Mesh::draw() { storage->drawTriangles(0, storage->vertexCount); }

QuadMesh::QuadMesh(int row, int column, int x, int y, int width, int height) {
    build(column * tileSize, (column + 1) * tileSize, row * tileSize, (row + 1) * tileSize, x, y,
          width, height, 1.0f);
}

QuadMesh::QuadMesh(float uLeft, float uRight, float vTop, float vBottom, int x, int y, int width,
                   int height, float alpha) {
    build(uLeft / atlasPixels, uRight / atlasPixels, vTop / atlasPixels, vBottom / atlasPixels, x,
          y, width, height, alpha);
}

void QuadMesh::build(float uLeft, float uRight, float vTop, float vBottom, int x, int y, int width,
                     int height, float alpha) {
    const float x0 = static_cast<float>(x), x1 = static_cast<float>(x + width);
    const float y0 = static_cast<float>(y), y1 = static_cast<float>(y + height);
    // Two counter-clockwise triangles: top-left, bottom-left, bottom-right, and back up.
    const float corners[6][4] = {
        {x0, y1, uLeft, vTop},     {x0, y0, uLeft, vBottom}, {x1, y0, uRight, vBottom},
        {x1, y0, uRight, vBottom}, {x1, y1, uRight, vTop},   {x0, y1, uLeft, vTop},
    };
    float v[6 * 9];
    float* p = v;
    for (const auto& c : corners) {
        *p++ = c[0];
        *p++ = c[1];
        *p++ = 0.0f;
        *p++ = c[2];
        *p++ = c[3];
        *p++ = 1.0f;
        *p++ = 1.0f;
        *p++ = 1.0f;
        *p++ = alpha;
    }
    storage->setData(v, 6 * 9);
}

}  // namespace tov
