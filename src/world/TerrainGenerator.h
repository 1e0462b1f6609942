#pragma once
// The terrain sources that fill a new world's cells, and the pieces of the landscape source
// (value noise, layering, trees) as free functions. Generators write the cells through the
// terrain's CellWriter and notify nobody; the writer keeps the column index current (when it
// ends, or slab by slab as the landscape reports them done). The C library's rand() is part of every source: one seed gives one
// world, as long as the draws stay in their order.
#include <cstdint>

namespace tov {

class Terrain;

// Terrain source numbers (the Terrain constructor's `source`).
constexpr int kSourceEmpty = 0;      // all cells 0: a loader or the network fills them
constexpr int kSourceSphere = 2;     // hollow banded sphere on a one-cell floor
constexpr int kSourcePyramid = 3;    // hollow stepped pyramid on flat ground of id 13
constexpr int kSourceRandom = 4;     // columns of random blocks, seeded from the calendar time
constexpr int kSourceLandscape = 5;  // value-noise landscape with water, layers and trees
constexpr int kSourceFlat = 6;       // two layers of id 1

// The landscape's detail layer seed: drawn with rand() by the first landscape made with this
// record, kept for every later one. The game keeps one record for its whole run, so only its
// first landscape draws it.
struct DetailSeed {
    bool drawn = false;
    int value = 0;
};

// Fills the terrain's cells from `source`; any source not listed above is fatal with
// "Unknown terrain source!". The landscape takes its detail layer seed from `detail`.
void generateTerrain(Terrain& terrain, int source, DetailSeed& detail);

// Every cell 0, then the two bottom layers (y 0 and 1) set to `id`.
void fillFlat(Terrain& terrain, uint8_t id);

// The pseudo-random lattice value at integer point (ix, iz), in about [-1, 1].
float lattice(int seed, int ix, int iz);
// 2D value noise: the four lattice values around (u, v) blended with cosine weights.
float valueNoise(int seed, float u, float v);

// The landscape's block id for height y in a column of height h. Draws rand() as the
// layering rule says and counts low water cells in terrain.generatorCounter.
uint8_t layerId(Terrain& terrain, int y, int h);

// Maybe plants a tree standing on (x, h, z): trunk of id 10, leaves of id 6. Never within one
// cell of the x/z edge nor on a column higher than 23. Draws rand().
void plantTree(Terrain& terrain, int x, int h, int z);

}  // namespace tov
