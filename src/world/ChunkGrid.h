#pragma once
// The world as columns of chunks, the unit the drawing loads, meshes and draws by and the
// animals are seen by: 16 x 16 cells across, the whole height, 16 x 16 chunks in the world.
#include "world/Terrain.h"

namespace tov {

constexpr int kChunkSize = 16;                              // cells along x and along z
constexpr int kChunksPerSide = Terrain::kSizeX / kChunkSize;  // 16 (the world is square)
constexpr int kChunkCount = kChunksPerSide * kChunksPerSide;
static_assert(Terrain::kSizeX == Terrain::kSizeZ && Terrain::kSizeX % kChunkSize == 0, "whole chunks");

// The chunk column of a cell coordinate inside the world (x or z, 0 .. 255).
constexpr int chunkOf(int cell) { return cell / kChunkSize; }
// A chunk column's index: x-major, as the chunk renderer's arrays hold them.
constexpr int chunkIndex(int cx, int cz) { return cx * kChunksPerSide + cz; }

}  // namespace tov
