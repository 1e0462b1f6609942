#pragma once
// The six faces of a cell, numbered once for the whole game: the terrain's face visibility, the
// meshers, the pick and the selection box, block actions, entity records (their `face` field,
// stored in world files and sent to the other player), the light rule and the ladder rule.
//   0 = +z, 1 = -z, 2 = -x, 3 = +x, 4 = -y (bottom), 5 = +y (top).
#include <cstdint>

#include "world/BlockPos.h"

namespace tov {

enum Face : int {
    FacePosZ = 0,
    FaceNegZ = 1,
    FaceNegX = 2,
    FacePosX = 3,
    FaceBottom = 4,
    FaceTop = 5,
};

constexpr int32_t kFaceCount = 6;

// Whether a number (from a record, a file or a peer) names a face at all.
constexpr bool isFace(int32_t f) { return f >= 0 && f < kFaceCount; }
// The four faces that stand upright: +z, -z, -x, +x.
constexpr bool isSideFace(int32_t f) { return f >= 0 && f < FaceBottom; }

// A face's outward unit normal, as whole steps from the cell to its neighbour.
struct FaceNormal {
    int x, y, z;
};

inline constexpr FaceNormal kFaceNormals[kFaceCount] = {
    {0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0},
};

// `face` must be a face (isFace).
constexpr const FaceNormal& faceNormal(int face) { return kFaceNormals[face]; }

// The cell across `face` of `cell` (it may lie outside the world).
constexpr BlockPos neighbour(const BlockPos& cell, int face) {
    const FaceNormal& n = faceNormal(face);
    return BlockPos{cell.x + n.x, cell.y + n.y, cell.z + n.z};
}

}  // namespace tov
