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
    float corners[6][4];
    screenQuadCorners(x, y, width, height, uLeft, uRight, vTop, vBottom, corners);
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
