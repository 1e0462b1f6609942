/*
 * Builds textured rectangles and draws whatever a mesh's storage holds. Both QuadMesh constructors
 * reduce their source area to texture coordinates and hand it to build, which fills the storage
 * once; draw then needs nothing but the storage.
 */
#include "render/Mesh.h"

#include "render/VertexWriter.h"

namespace tov {

Mesh::Mesh(GlContext& gl, const VertexFormat& format, bool staticUsage)
    : storage(createStorage(gl, format, staticUsage)) {}

void Mesh::draw() { storage->drawTriangles(0, storage->vertexCount); }

QuadMesh::QuadMesh(GlContext& gl, int row, int column, int x, int y, int width, int height) : Mesh(gl) {
    const TileRect tile = tileRect(row, column);
    build(tile.left, tile.right, tile.top, tile.bottom, x, y, width, height, 1.0f);
}

QuadMesh::QuadMesh(GlContext& gl, float uLeft, float uRight, float vTop, float vBottom, int x, int y,
                   int width, int height, float alpha)
    : Mesh(gl) {
    // Atlas pixels become fractions of its side: 64 gives 64 / 256 = 0.25.
    build(uLeft / atlasPixels, uRight / atlasPixels, vTop / atlasPixels, vBottom / atlasPixels, x,
          y, width, height, alpha);
}

void QuadMesh::build(float uLeft, float uRight, float vTop, float vBottom, int x, int y, int width,
                     int height, float alpha) {
    float corners[6][4];
    screenQuadCorners(x, y, width, height, uLeft, uRight, vTop, vBottom, corners);
    float v[6 * kFullVertexFloats];
    float* p = v;
    // p moves on past each vertex written, so the six lie back to back in v.
    for (const auto& c : corners) p = putVertex(p, c[0], c[1], 0.0f, c[2], c[3], 1.0f, 1.0f, 1.0f, alpha);
    storage->setData(v, 6 * kFullVertexFloats);
}

}  // namespace tov
