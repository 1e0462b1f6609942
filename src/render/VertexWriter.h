#pragma once
// Writing full-format vertices (position 3, texture coordinate 2, colour 4: nine floats) and
// the texture rectangle of an atlas tile: every mesh of the game that holds nine-float
// vertices is written through these two.
#include "render/Atlas.h"

namespace tov {

inline constexpr int kFullVertexFloats = 9;

// Writes one vertex at o and returns the place of the next.
inline float* putVertex(float* o, float x, float y, float z, float u, float v, float r, float g, float b, float a) {
    o[0] = x;
    o[1] = y;
    o[2] = z;
    o[3] = u;
    o[4] = v;
    o[5] = r;
    o[6] = g;
    o[7] = b;
    o[8] = a;
    return o + kFullVertexFloats;
}

// A grey vertex: colour (brightness, brightness, brightness, alpha).
inline float* putVertex(float* o, float x, float y, float z, float u, float v, float brightness, float alpha) {
    return putVertex(o, x, y, z, u, v, brightness, brightness, brightness, alpha);
}

// The texture rectangle of atlas tile (row, column), and the corner rule that all faces and
// quads follow: corner 0 (left, top), 1 (left, bottom), 2 (right, bottom), 3 (right, top).
struct TileRect {
    float left, right, top, bottom;

    float u(int corner) const { return corner < 2 ? left : right; }
    float v(int corner) const { return corner == 0 || corner == 3 ? top : bottom; }
};

// A row below the atlas's last (the tiles of block ids above 128) wraps round to the tile the
// repeating atlas shows there, so that the coordinates stay inside the atlas.
inline TileRect tileRect(int row, int column) {
    const float left = column * tileSize, top = (row % atlasTiles) * tileSize;
    return TileRect{left, left + tileSize, top, top + tileSize};
}

}  // namespace tov
