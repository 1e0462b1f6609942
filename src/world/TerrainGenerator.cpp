#include "world/TerrainGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/Fatal.h"
#include "world/Terrain.h"

namespace tov {
namespace {

constexpr float kPi = 3.1415927f;

// One axis of a value-noise sample: the lattice line below the coordinate and the cosine
// weight of the next one.
struct NoiseAxis {
    int cell;
    float weight;
};

NoiseAxis noiseAxis(float t) {
    int i = static_cast<int>(t);  // truncation toward zero
    return NoiseAxis{i, (1.0f - std::cos((t - static_cast<float>(i)) * kPi)) / 2.0f};
}

float blendNoise(int seed, const NoiseAxis& u, const NoiseAxis& v) {
    float a = lattice(seed, u.cell, v.cell);
    float b = lattice(seed, u.cell + 1, v.cell);
    float c = lattice(seed, u.cell, v.cell + 1);
    float d = lattice(seed, u.cell + 1, v.cell + 1);
    return (a * (1.0f - u.weight) + b * u.weight) * (1.0f - v.weight) + (c * (1.0f - u.weight) + d * u.weight) * v.weight;
}

inline uint8_t& cell(Terrain& t, int x, int y, int z) { return t.blocks[Terrain::index(x, y, z)]; }

// Tree cells reach two cells beside the trunk: a tree planted next to the edge would write
// past it, so such cells are dropped (the landscape itself never plants that close).
inline void leafCell(Terrain& t, int x, int y, int z) {
    if (Terrain::inside(x, y, z)) cell(t, x, y, z) = 6;
}

void clearCells(Terrain& t) { std::memset(t.blocks.data(), 0, t.blocks.size()); }

void generateRandom(Terrain& t) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (int x = 0; x < Terrain::kSizeX; ++x)
        for (int z = 0; z < Terrain::kSizeZ; ++z) {
            int top = std::rand() % 5 + 31;
            for (int y = 0; y < Terrain::kSizeY; ++y)
                cell(t, x, y, z) = y <= top ? static_cast<uint8_t>((std::rand() & 63) + 1) : 0;
        }
}

void generateSphere(Terrain& t) {
    static const uint8_t band[16] = {0, 1, 4, 5, 6, 9, 11, 12, 15, 16, 17, 18, 32, 33, 34, 4};
    for (int x = 0; x < Terrain::kSizeX; ++x)
        for (int y = 0; y < Terrain::kSizeY; ++y)
            for (int z = 0; z < Terrain::kSizeZ; ++z) {
                uint8_t id = 0;
                if (y == 0) {
                    id = 1;
                } else {
                    float dx = static_cast<float>(x - 128), dy = static_cast<float>(y - 32),
                          dz = static_cast<float>(z - 128);
                    float d = std::sqrt(dx * dx + dy * dy + dz * dz);
                    if (d > 30.0f && d < 32.0f) id = static_cast<uint8_t>(band[y / 4] + 1);
                }
                cell(t, x, y, z) = id;
            }
}

void generatePyramid(Terrain& t) {
    fillFlat(t, 13);
    for (int i = 0; i < 64; ++i)
        for (int k = 0; k < 64; ++k) {
            int h = std::min(std::min(i, 63 - i), std::min(k, 63 - k));
            cell(t, 128 + i, h, 128 + k) = 13;
        }
}

// The detail layer's seed: drawn by the first landscape of the process, kept for every later
// one of the same run.
bool detailSeedDrawn = false;
int detailSeed = 0;

void generateLandscape(Terrain& t) {
    clearCells(t);
    std::srand(static_cast<unsigned>(t.seed));
    const int noiseSeed = std::rand();
    const int v = noiseSeed % 10;
    const float noiseScale = static_cast<float>(90 - v);
    const float persistence = static_cast<float>(v) * 0.01f + 0.3f;
    if (!detailSeedDrawn) {
        detailSeed = std::rand();
        detailSeedDrawn = true;
    }

    constexpr int kOctaves = 5;
    float amplitude[kOctaves];
    float scale[kOctaves];
    amplitude[0] = 1.0f;
    scale[0] = 1.0f;
    for (int j = 1; j < kOctaves; ++j) {
        amplitude[j] = amplitude[j - 1] * persistence;
        scale[j] = scale[j - 1] * 2.0f;
    }
    // The noise coordinates depend on x alone or on z alone: work out every axis once.
    // Octave j samples (x * 2^j / noiseScale, z / noiseScale * 2^j); the detail layer samples
    // (x * 4 / 60, z / 60 * 4).
    NoiseAxis axisX[Terrain::kSizeX][kOctaves + 1];
    NoiseAxis axisZ[Terrain::kSizeZ][kOctaves + 1];
    for (int i = 0; i < 256; ++i) {
        const float f = static_cast<float>(i);
        for (int j = 0; j < kOctaves; ++j) {
            axisX[i][j] = noiseAxis(f * scale[j] / noiseScale);
            axisZ[i][j] = noiseAxis(f / noiseScale * scale[j]);
        }
        axisX[i][kOctaves] = noiseAxis(f * 4.0f / 60.0f);
        axisZ[i][kOctaves] = noiseAxis(f / 60.0f * 4.0f);
    }

    for (int x = 0; x < Terrain::kSizeX; ++x) {
        for (int z = 0; z < Terrain::kSizeZ; ++z) {
            float sum = 0.0f;
            for (int j = 0; j < kOctaves; ++j) sum += amplitude[j] * blendNoise(noiseSeed, axisX[x][j], axisZ[z][j]);
            int height = static_cast<int>(sum * 16.0f + 16.0f);
            height += static_cast<int>(8.0f * blendNoise(detailSeed, axisX[x][kOctaves], axisZ[z][kOctaves]));
            if (height > 32) height = 32;
            if (height <= 0) height = 1;

            uint8_t* column = &t.blocks[Terrain::index(x, 0, z)];
            uint8_t topId = 0;
            for (int y = 0; y < 32 && y <= height; ++y) {
                const uint8_t id = layerId(t, y, height);
                column[y * 256] = id;
                topId = id;
                if (std::rand() % 20 == 0 && y == height && y > 1) {  // a one-cell dip in the surface
                    column[y * 256] = 0;
                    column[(y - 1) * 256] = id;
                }
            }
            if (x % 10 == 0 && z % 10 == 0 && height >= 8 && topId != 11) plantTree(t, x, height, z);
        }
    }
}

}  // namespace

void fillFlat(Terrain& terrain, uint8_t id) {
    clearCells(terrain);
    for (int x = 0; x < Terrain::kSizeX; ++x) {
        std::memset(&terrain.blocks[Terrain::index(x, 0, 0)], id, Terrain::kSizeZ);
        std::memset(&terrain.blocks[Terrain::index(x, 1, 0)], id, Terrain::kSizeZ);
    }
}

float lattice(int seed, int ix, int iz) {
    // Wrapping 32-bit arithmetic, done unsigned so that the overflow is defined.
    uint32_t n = static_cast<uint32_t>(iz) * 57u + static_cast<uint32_t>(ix);
    n = n ^ (n << 13);
    const uint32_t s = static_cast<uint32_t>(seed % 90303);  // remainder keeps the seed's sign
    const uint32_t k = (n * (n * n * 60493u + s + 199000u) - 771171059u) & 0x7FFFFFFFu;
    return static_cast<float>(1.0 - static_cast<double>(k) / 1073741824.0);
}

float valueNoise(int seed, float u, float v) { return blendNoise(seed, noiseAxis(u), noiseAxis(v)); }

uint8_t layerId(Terrain& terrain, int y, int h) {
    const float jitter = static_cast<float>(std::rand() % 5 - 2) * 0.01f;
    const float fy = static_cast<float>(y);
    const float fh = static_cast<float>(h);
    if (fy / 32.0f >= 0.3f) {
        const float r = fy / fh;
        if (r <= jitter + 0.3f) return std::rand() % 5 != 0 ? 34 : 20;
        if (r <= jitter + 0.45f) return 26;
        if (r <= 0.75f + static_cast<float>(std::rand() & 7) * 0.01f) return std::rand() % 100 != 0 ? 20 : 21;
        if (r <= jitter + 0.9f) return 2;
        if (h >= 31) return 7;
        return y == h ? 1 : 2;
    }
    if (fy / 32.0f <= 0.1f && h <= 1) {
        const uint8_t id = terrain.generatorCounter < 320 ? 11 : 13;
        ++terrain.generatorCounter;
        return id;
    }
    if (fy / 32.0f <= jitter + 0.2f && fh / 32.0f < 0.2f) return std::rand() % 5 != 0 ? 13 : 36;
    return jitter == 0.0f ? 20 : 26;
}

void plantTree(Terrain& terrain, int x, int h, int z) {
    if (x < 1 || x > 254 || z < 1 || z > 254 || !(h + 8 < 32)) return;
    if (std::rand() % 2 == 0) return;
    const int trunk = (std::rand() & 3) + 4;
    for (int y = h + 1; y <= h + trunk; ++y)
        if (y >= 0) cell(terrain, x, y, z) = 10;
    const int leaves = h + trunk - 1;
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j) {
            if (i == 0 && j == 0) continue;
            if ((i == -2 || i == 2) && (j == -2 || j == 2)) continue;
            leafCell(terrain, x + i, leaves, z + j);
            if (i >= -1 && i <= 1 && j >= -1 && j <= 1 && std::rand() % 3 != 0) {
                leafCell(terrain, x + i, leaves - 1, z + j);
                leafCell(terrain, x + i, leaves + 1, z + j);
            }
        }
    if (std::rand() % 5 != 0) {
        const int cap = h + trunk + 1;
        leafCell(terrain, x, cap, z);
        leafCell(terrain, x - 1, cap, z);
        leafCell(terrain, x + 1, cap, z);
        leafCell(terrain, x, cap, z - 1);
        leafCell(terrain, x, cap, z + 1);
    }
}

void generateTerrain(Terrain& terrain, int source) {
    switch (source) {
        case kSourceEmpty: break;  // the cells start at 0; a loader or the network fills them
        case kSourceSphere: generateSphere(terrain); break;
        case kSourcePyramid: generatePyramid(terrain); break;
        case kSourceRandom: generateRandom(terrain); break;
        case kSourceLandscape: generateLandscape(terrain); break;
        case kSourceFlat: fillFlat(terrain, 1); break;
        default: fatalError("Unknown terrain source!");
    }
    terrain.cellsReplaced();
}

}  // namespace tov
