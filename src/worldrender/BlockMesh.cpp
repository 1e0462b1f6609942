#include "worldrender/BlockMesh.h"

#include "render/Atlas.h"
#include "worldrender/Daylight.h"

namespace tov {

const int faceNormal[6][3] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};

// Terrain::faceVisibility reports +z, -z, -y, +y, -x, +x.
const int visibilityIndexOfFace[6] = {0, 1, 4, 5, 2, 3};

namespace {

// Per-face factor of BlockMesh (the chunk mesher has its own, darker bottom).
const float kBlockMeshFaceFactor[6] = {0.6f, 0.6f, 0.8f, 0.8f, 1.0f, 1.0f};

struct TexRect {
    float left, right, top, bottom;
};

// Builds the faces [firstFace, lastFace] as full-format vertices and uploads them.
void buildBlockMesh(Mesh& mesh, const TexRect& tex, float brightness, float alpha, int firstFace, int lastFace) {
    float out[36 * kFloatsPerVertex];
    int pos = 0;
    for (int f = firstFace; f <= lastFace; ++f) {
        float shade = brightness * kBlockMeshFaceFactor[f];
        for (int k : kQuadCorners) {
            const float* c = unitCube[f][k];
            out[pos++] = c[0];
            out[pos++] = c[1];
            out[pos++] = c[2];
            out[pos++] = (k == 0 || k == 1) ? tex.left : tex.right;
            out[pos++] = (k == 0 || k == 3) ? tex.top : tex.bottom;
            out[pos++] = shade;
            out[pos++] = shade;
            out[pos++] = shade;
            out[pos++] = alpha;
        }
    }
    mesh.storage->setData(out, pos);
}

TexRect tileRect(int row, int column) {
    float left = column * tileSize;
    float top = row * tileSize;
    return {left, left + tileSize, top, top + tileSize};
}

}  // namespace

BlockMesh::BlockMesh(int row, int column, float requestedBrightness) {
    brightness = daylight * requestedBrightness;
    buildBlockMesh(*this, tileRect(row, column), brightness, 1.0f, 0, 5);
}

BlockMesh::BlockMesh(int row, int column, float alpha, float requestedBrightness) {
    brightness = daylight * requestedBrightness;
    buildBlockMesh(*this, tileRect(row, column), brightness, alpha, 0, 0);
}

BlockMesh::BlockMesh(float alpha) {
    brightness = daylight;
    buildBlockMesh(*this, TexRect{0.0f, 0.0f, 1.0f, 1.0f}, brightness, alpha, 0, 5);
}

int emitTriangle(float* buf, int pos, const Vec3* offset, bool centred, int face, int k0, int k1, int k2,
                 int row, int column, float scale, float shade) {
    const float left = column / 16.0f, right = (column + 1) / 16.0f;
    const float top = row / 16.0f, bottom = (row + 1) / 16.0f;
    const float centre = centred ? 0.5f : 0.0f;
    const float ox = offset ? offset->x : 0.0f, oy = offset ? offset->y : 0.0f, oz = offset ? offset->z : 0.0f;
    const int corners[3] = {k0, k1, k2};
    for (int k : corners) {
        const float* c = unitCube[face][k];
        buf[pos++] = scale * (c[0] - centre) + ox;
        buf[pos++] = scale * (c[1] - centre) + oy;
        buf[pos++] = scale * (c[2] - centre) + oz;
        buf[pos++] = (k == 0 || k == 1) ? left : right;
        buf[pos++] = (k == 0 || k == 3) ? top : bottom;
        buf[pos++] = shade;
        buf[pos++] = shade;
        buf[pos++] = shade;
        buf[pos++] = 1.0f;
    }
    return pos;
}

int emitFace(float* buf, int pos, int x, int y, int z, int face, int row, int column, float shade, float dx,
             float dy, float dz) {
    const Vec3 offset(x + dx, y + dy, z + dz);
    pos = emitTriangle(buf, pos, &offset, false, face, 0, 1, 2, row, column, 1.0f, shade);
    return emitTriangle(buf, pos, &offset, false, face, 2, 3, 0, row, column, 1.0f, shade);
}

void buildCube(float* buf, const int tiles[6][2], float scale, float shade) {
    int pos = 0;
    for (int f = 0; f < 6; ++f) {
        pos = emitTriangle(buf, pos, nullptr, true, f, 0, 1, 2, tiles[f][0], tiles[f][1], scale, shade);
        pos = emitTriangle(buf, pos, nullptr, true, f, 2, 3, 0, tiles[f][0], tiles[f][1], scale, shade);
    }
}

}  // namespace tov
