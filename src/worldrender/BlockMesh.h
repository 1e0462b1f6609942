#pragma once
// Every block-shaped piece of geometry comes from one table, unitCube (world/UnitCube.h).
// Texture corner rule: corner 0 -> (left, top), 1 -> (left, bottom), 2 -> (right, bottom),
// 3 -> (right, top) of the tile's rectangle; on the side faces the tile's top is at y = 1.
#include <cstdint>

#include "core/Vec3.h"
#include "render/Mesh.h"
#include "world/Face.h"
#include "world/UnitCube.h"

namespace tov {

struct Sky;

// Floats one full-format vertex takes (position 3, texture 2, colour 4).
constexpr int kFloatsPerVertex = 9;
constexpr int kFloatsPerTriangle = 27;
constexpr int kFloatsPerFace = 54;

// A cube or a single face with one atlas tile, in model space (0,0,0)..(1,1,1); the user moves
// it with the matrix stack. Face f of a cube occupies vertices 6f .. 6f+5. The colour carries
// the sky's daylight x requested brightness at build time and the face factors 0.6 (+-z),
// 0.8 (+-x), 1.0 (+-y).
class BlockMesh : public Mesh {
public:
    // All six faces of tile (row, column), alpha 1.
    BlockMesh(GlContext& gl, const Sky& sky, int row, int column, float requestedBrightness);
    // Face 0 (+z) alone, six vertices.
    BlockMesh(GlContext& gl, const Sky& sky, int row, int column, float alpha, float requestedBrightness);
    // All six faces, brightness 1, a degenerate texture rectangle (u 0..0, v 1..1): meant to
    // be drawn with texturing off (the selection highlight).
    BlockMesh(GlContext& gl, const Sky& sky, float alpha);

    float brightness = 1.0f;  // daylight x requested brightness at build time
};

// Appends one triangle (27 floats) of face `face` made of corners k0, k1, k2 to buf at pos and
// returns the new write position. Position = scale x (corner - 0.5 if centred, else corner)
// + offset (when given); texture from tile (row, column) of the 16 x 16 atlas; colour
// (shade, shade, shade, 1). The caller reserves the room.
int emitTriangle(float* buf, int pos, const Vec3* offset, bool centred, int face, int k0, int k1, int k2,
                 int row, int column, float scale, float shade);

// Both triangles of face `face` of cell (x, y, z) moved by (dx, dy, dz): 54 floats.
int emitFace(float* buf, int pos, int x, int y, int z, int face, int row, int column, float shade, float dx,
             float dy, float dz);

// A cube of edge `scale` centred on the origin, faces 0..5 with tiles[face] = {row, column},
// one shade for all faces: 324 floats written from buf[0].
void buildCube(float* buf, const int tiles[6][2], float scale, float shade);

}  // namespace tov
