#include "render/Mesh.h"

#include "render/VertexWriter.h"

namespace tov {

Mesh::Mesh(const VertexFormat& format, bool staticUsage)
    : storage(createStorage(format, staticUsage)) {}

void Mesh::draw() { storage->drawTriangles(0, storage->vertexCount); }

QuadMesh::QuadMesh(int row, int column, int x, int y, int width, int height) {
    const TileRect tile = tileRect(row, column);
    build(tile.left, tile.right, tile.top, tile.bottom, x, y, width, height, 1.0f);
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
    float v[6 * kFullVertexFloats];
    float* p = v;
    for (const auto& c : corners) p = putVertex(p, c[0], c[1], 0.0f, c[2], c[3], 1.0f, 1.0f, 1.0f, alpha);
    storage->setData(v, 6 * kFullVertexFloats);
}

}  // namespace tov
