/*
 * Turns the unitCube table into vertex data by two routes. The BlockMesh constructors fill a stack
 * buffer and upload it, while emitTriangle writes into the caller's buffer and serves both
 * emitFace and buildCube. Brightness goes into the vertex colours on both routes, so new lighting
 * means building the vertices again.
 */
#include "worldrender/BlockMesh.h"

#include "render/VertexWriter.h"
#include "worldrender/Daylight.h"

namespace tov {


namespace {

// Per-face factor of BlockMesh (the chunk mesher has its own, darker bottom).
const float kBlockMeshFaceFactor[6] = {0.6f, 0.6f, 0.8f, 0.8f, 1.0f, 1.0f};

// Builds the faces [firstFace, lastFace] as full-format vertices and uploads them.
void buildBlockMesh(Mesh& mesh, const TileRect& tex, float brightness, float alpha, int firstFace, int lastFace) {
    // Sized for six faces of six vertices; the upload takes only what was written, 54 floats for a
    // single face.
    float out[36 * kFloatsPerVertex];
    float* o = out;
    for (int f = firstFace; f <= lastFace; ++f) {
        const float shade = brightness * kBlockMeshFaceFactor[f];
        for (int k : kQuadCorners) {
            const float* c = unitCube[f][k];
            o = putVertex(o, c[0], c[1], c[2], tex.u(k), tex.v(k), shade, alpha);
        }
    }
    mesh.storage->setData(out, static_cast<int>(o - out));
}

}  // namespace

BlockMesh::BlockMesh(GlContext& gl, const Sky& sky, int row, int column, float requestedBrightness) : Mesh(gl) {
    brightness = sky.daylight * requestedBrightness;
    buildBlockMesh(*this, tileRect(row, column), brightness, 1.0f, 0, 5);
}

// One more float argument than the constructor above is all that selects this overload, and it
// builds only face 0 instead of the cube.
BlockMesh::BlockMesh(GlContext& gl, const Sky& sky, int row, int column, float alpha, float requestedBrightness)
    : Mesh(gl) {
    brightness = sky.daylight * requestedBrightness;
    buildBlockMesh(*this, tileRect(row, column), brightness, alpha, 0, 0);
}

BlockMesh::BlockMesh(GlContext& gl, const Sky& sky, float alpha) : Mesh(gl) {
    brightness = sky.daylight;
    buildBlockMesh(*this, TileRect{0.0f, 0.0f, 1.0f, 1.0f}, brightness, alpha, 0, 5);
}

int emitTriangle(float* buf, int pos, const Vec3* offset, bool centred, int face, int k0, int k1, int k2,
                 int row, int column, float scale, float shade) {
    const TileRect tile = tileRect(row, column);
    const float centre = centred ? 0.5f : 0.0f;
    const float ox = offset ? offset->x : 0.0f, oy = offset ? offset->y : 0.0f, oz = offset ? offset->z : 0.0f;
    float* o = buf + pos;
    for (int k : {k0, k1, k2}) {
        const float* c = unitCube[face][k];
        // Scaling comes before the offset, so the offset is not scaled: centred at scale 0.5,
        // corner values 0 and 1 become -0.25 + ox and 0.25 + ox.
        o = putVertex(o, scale * (c[0] - centre) + ox, scale * (c[1] - centre) + oy, scale * (c[2] - centre) + oz,
                      tile.u(k), tile.v(k), shade, 1.0f);
    }
    return static_cast<int>(o - buf);
}

int emitFace(float* buf, int pos, int x, int y, int z, int face, int row, int column, float shade, float dx,
             float dy, float dz) {
    // The corners are used uncentred at scale 1, so cell x = 3 with dx = 0 spans 3 to 4.
    const Vec3 offset(x + dx, y + dy, z + dz);
    pos = emitTriangle(buf, pos, &offset, false, face, 0, 1, 2, row, column, 1.0f, shade);
    return emitTriangle(buf, pos, &offset, false, face, 2, 3, 0, row, column, 1.0f, shade);
}

void buildCube(float* buf, const int tiles[6][2], float scale, float shade) {
    int pos = 0;
    for (int f = 0; f < 6; ++f) {
        // pos counts floats, and each call starts where the last ended: 0, 27, 54 and so on up to
        // 324.
        pos = emitTriangle(buf, pos, nullptr, true, f, 0, 1, 2, tiles[f][0], tiles[f][1], scale, shade);
        pos = emitTriangle(buf, pos, nullptr, true, f, 2, 3, 0, tiles[f][0], tiles[f][1], scale, shade);
    }
}

}  // namespace tov
