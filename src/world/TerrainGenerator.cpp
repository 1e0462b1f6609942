#include "world/TerrainGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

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

// The generators write through a pointer to the cells taken once from the terrain's writer.
inline uint8_t& cell(uint8_t* cells, int x, int y, int z) { return cells[Terrain::index(x, y, z)]; }

// Tree cells reach two cells beside the trunk: a tree planted next to the edge would write
// past it, so such cells are dropped (the landscape itself never plants that close).
inline void leafCell(uint8_t* cells, int x, int y, int z) {
    if (Terrain::inside(x, y, z)) cell(cells, x, y, z) = 6;
}

void flat(uint8_t* cells, uint8_t id) {
    std::memset(cells, 0, Terrain::kCellCount);
    for (int x = 0; x < Terrain::kSizeX; ++x) {
        std::memset(&cells[Terrain::index(x, 0, 0)], id, Terrain::kSizeZ);
        std::memset(&cells[Terrain::index(x, 1, 0)], id, Terrain::kSizeZ);
    }
}

void generateRandom(uint8_t* t) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (int x = 0; x < Terrain::kSizeX; ++x)
        for (int z = 0; z < Terrain::kSizeZ; ++z) {
            int top = std::rand() % 5 + 31;
            for (int y = 0; y < Terrain::kSizeY; ++y)
                cell(t, x, y, z) = y <= top ? static_cast<uint8_t>((std::rand() & 63) + 1) : 0;
        }
}

void generateSphere(uint8_t* t) {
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

void generatePyramid(uint8_t* t) {
    flat(t, 13);
    for (int i = 0; i < 64; ++i)
        for (int k = 0; k < 64; ++k) {
            int h = std::min(std::min(i, 63 - i), std::min(k, 63 - k));
            cell(t, 128 + i, h, 128 + k) = 13;
        }
}

// What the layering rule does for one height y, column height h and jitter draw: either an id
// at once, or one more draw deciding between two ids, or the band test on (rand() & 7).
struct LayerRule {
    enum Kind : uint8_t { Fixed, Water, ByFifth, ByBand } kind = Fixed;
    uint8_t id = 0;        // Fixed: the id; ByFifth: the id when rand() % 5 != 0; ByBand: the id past the band
    uint8_t otherId = 0;   // ByFifth: the id when rand() % 5 == 0
    uint8_t bandFrom = 8;  // ByBand: the smallest (rand() & 7) whose band holds r = y / h
};

// The rule itself, on floats as written: y / 32 and r = y / h against the jitter's thresholds.
LayerRule layerRule(int y, int h, int jitterDraw) {
    const float jitter = static_cast<float>(jitterDraw - 2) * 0.01f;
    const float fy = static_cast<float>(y);
    const float fh = static_cast<float>(h);
    LayerRule rule;
    if (fy / 32.0f >= 0.3f) {
        const float r = fy / fh;
        if (r <= jitter + 0.3f) {
            rule.kind = LayerRule::ByFifth;
            rule.id = 34;
            rule.otherId = 20;
            return rule;
        }
        if (r <= jitter + 0.45f) {
            rule.id = 26;
            return rule;
        }
        rule.kind = LayerRule::ByBand;
        while (rule.bandFrom > 0 && r <= 0.75f + static_cast<float>(rule.bandFrom - 1) * 0.01f) --rule.bandFrom;
        if (r <= jitter + 0.9f)
            rule.id = 2;
        else if (h >= 31)
            rule.id = 7;
        else
            rule.id = y == h ? 1 : 2;
        return rule;
    }
    if (fy / 32.0f <= 0.1f && h <= 1) {
        rule.kind = LayerRule::Water;
        return rule;
    }
    if (fy / 32.0f <= jitter + 0.2f && fh / 32.0f < 0.2f) {
        rule.kind = LayerRule::ByFifth;
        rule.id = 13;
        rule.otherId = 36;
        return rule;
    }
    rule.id = jitter == 0.0f ? 20 : 26;
    return rule;
}

// The rule for every height and column height the landscape makes (y 0..31, h 0..32), worked
// out once: the generator asks for each of its million cells.
class LayerRules {
public:
    static constexpr int kHeights = 32, kColumnHeights = 33;
    LayerRules() {
        for (int h = 0; h < kColumnHeights; ++h)
            for (int y = 0; y < kHeights; ++y)
                for (int j = 0; j < 5; ++j) rules_[(h * kHeights + y) * 5 + j] = layerRule(y, h, j);
    }
    LayerRule get(int y, int h, int jitterDraw) const {
        if (y < 0 || y >= kHeights || h < 0 || h >= kColumnHeights) return layerRule(y, h, jitterDraw);
        return rules_[(h * kHeights + y) * 5 + jitterDraw];
    }
    // The rules of a column of height h (0..32): five per height y, one per jitter draw.
    const LayerRule* column(int h) const { return &rules_[h * kHeights * 5]; }

private:
    LayerRule rules_[kHeights * kColumnHeights * 5];
};

// rand() % 5 for the jitter: rand() is never negative, so the unsigned remainder is the same
// and saves the sign fix-up of a signed one.
inline unsigned drawJitter() { return static_cast<unsigned>(std::rand()) % 5u; }

const LayerRules& layerRules() {
    static const LayerRules rules;
    return rules;
}

// The layer id once the jitter is drawn: the rule's further draws, or a water cell counted.
inline uint8_t layerFromRule(Terrain& terrain, const LayerRule& rule) {
    if (rule.kind == LayerRule::Fixed) return rule.id;
    if (rule.kind == LayerRule::ByFifth) {
        const bool first = std::rand() % 5 != 0;
        return first ? rule.id : rule.otherId;
    }
    if (rule.kind == LayerRule::ByBand) {
        if ((std::rand() & 7) >= rule.bandFrom) return std::rand() % 100 != 0 ? 20 : 21;
        return rule.id;
    }
    const uint8_t id = terrain.generatorCounter < 320 ? 11 : 13;
    ++terrain.generatorCounter;
    return id;
}

constexpr int kOctaves = 5;

// One noise layer of the landscape over the whole world: the lattice values it can touch,
// worked out once, and each column's sample blended from them. A sample depends on x alone
// through its u axis and on z alone through its v axis, so the v weights are worked out once
// per z and the lattice values around each z once per lattice line of u; the arithmetic is the
// same as valueNoise's, value for value.
class NoiseLayer {
public:
    NoiseLayer(int seed, const NoiseAxis* axisU, const NoiseAxis* axisV, int stride) : axisU_(axisU), stride_(stride) {
        // The coordinates only grow with x and z, so the last ones reach the farthest lattice lines.
        cellsU_ = axisU[(Terrain::kSizeX - 1) * stride].cell + 2;
        cellsV_ = axisV[(Terrain::kSizeZ - 1) * stride].cell + 2;
        lattice_.resize(static_cast<size_t>(cellsU_) * cellsV_);
        for (int iu = 0; iu < cellsU_; ++iu)
            for (int iv = 0; iv < cellsV_; ++iv) lattice_[iu * cellsV_ + iv] = lattice(seed, iu, iv);
        for (int z = 0; z < Terrain::kSizeZ; ++z) {
            const NoiseAxis& v = axisV[z * stride];
            cellV_[z] = v.cell;
            keepV_[z] = 1.0f - v.weight;
            weightV_[z] = v.weight;
        }
    }

    // The samples (x, 0) .. (x, 255). The four lattice values around each z are gathered once
    // per lattice line of u; each sample is then blended along u first and along v after, as
    // valueNoise does, in a loop without lookups.
    const float* slab(int x) {
        const NoiseAxis& u = axisU_[x * stride_];
        if (u.cell != gatheredU_) gather(u.cell);
        const float wu = u.weight, rest = 1.0f - u.weight;
        for (int z = 0; z < Terrain::kSizeZ; ++z)
            samples_[z] = (a_[z] * rest + b_[z] * wu) * keepV_[z] + (c_[z] * rest + d_[z] * wu) * weightV_[z];
        return samples_;
    }

private:
    void gather(int iu) {
        const float* left = &lattice_[iu * cellsV_];
        const float* right = left + cellsV_;
        for (int z = 0; z < Terrain::kSizeZ; ++z) {
            a_[z] = left[cellV_[z]];
            b_[z] = right[cellV_[z]];
            c_[z] = left[cellV_[z] + 1];
            d_[z] = right[cellV_[z] + 1];
        }
        gatheredU_ = iu;
    }

    std::vector<float> lattice_;  // [iu][iv]
    const NoiseAxis* axisU_;
    int stride_;
    int cellsU_ = 0, cellsV_ = 0;
    int cellV_[Terrain::kSizeZ];
    float keepV_[Terrain::kSizeZ], weightV_[Terrain::kSizeZ];
    // The lattice values at (iu, iv), (iu + 1, iv), (iu, iv + 1), (iu + 1, iv + 1) for each z,
    // with iu = gatheredU_ and iv the lattice line of z.
    int gatheredU_ = -1;
    float a_[Terrain::kSizeZ], b_[Terrain::kSizeZ], c_[Terrain::kSizeZ], d_[Terrain::kSizeZ];
    float samples_[Terrain::kSizeZ];
};

// The ground height of the columns of one slab at a time: the five octaves plus the detail
// layer, clamped to 1 .. 32. Draws no random numbers.
class LandscapeHeights {
public:
    LandscapeHeights(int noiseSeed, int detailSeed, float noiseScale, float persistence) {
        amplitude_[0] = 1.0f;
        float scale[kOctaves];
        scale[0] = 1.0f;
        for (int j = 1; j < kOctaves; ++j) {
            amplitude_[j] = amplitude_[j - 1] * persistence;
            scale[j] = scale[j - 1] * 2.0f;
        }
        // Octave j samples (x * 2^j / noiseScale, z / noiseScale * 2^j); the detail layer
        // samples (x * 4 / 60, z / 60 * 4).
        for (int i = 0; i < 256; ++i) {
            const float f = static_cast<float>(i);
            for (int j = 0; j < kOctaves; ++j) {
                axisX_[i][j] = noiseAxis(f * scale[j] / noiseScale);
                axisZ_[i][j] = noiseAxis(f / noiseScale * scale[j]);
            }
            axisX_[i][kOctaves] = noiseAxis(f * 4.0f / 60.0f);
            axisZ_[i][kOctaves] = noiseAxis(f / 60.0f * 4.0f);
        }
        layers_.reserve(kOctaves + 1);
        for (int j = 0; j <= kOctaves; ++j)
            layers_.emplace_back(j < kOctaves ? noiseSeed : detailSeed, &axisX_[0][j], &axisZ_[0][j], kOctaves + 1);
    }
    LandscapeHeights(const LandscapeHeights&) = delete;  // the layers point into its axes
    LandscapeHeights& operator=(const LandscapeHeights&) = delete;

    // The heights of the columns (x, 0) .. (x, 255).
    void slab(int x, uint8_t out[Terrain::kSizeZ]) {
        const float* samples[kOctaves + 1];
        for (int j = 0; j <= kOctaves; ++j) samples[j] = layers_[j].slab(x);
        for (int z = 0; z < Terrain::kSizeZ; ++z) {
            float sum = 0.0f;
            for (int j = 0; j < kOctaves; ++j) sum += amplitude_[j] * samples[j][z];
            int height = static_cast<int>(sum * 16.0f + 16.0f);
            height += static_cast<int>(8.0f * samples[kOctaves][z]);
            if (height > 32) height = 32;
            if (height <= 0) height = 1;
            out[z] = static_cast<uint8_t>(height);
        }
    }

private:
    float amplitude_[kOctaves];
    NoiseAxis axisX_[Terrain::kSizeX][kOctaves + 1];
    NoiseAxis axisZ_[Terrain::kSizeZ][kOctaves + 1];
    std::vector<NoiseLayer> layers_;
};

// A tree's leaves reach two slabs beside its trunk's.
constexpr int kTreeReach = 2;
constexpr size_t kSlabBytes = Terrain::kSizeY * Terrain::kSizeZ;

// plantTree's tree, written straight into the cells.
void growTree(uint8_t* cells, int x, int h, int z) {
    if (x < 1 || x > 254 || z < 1 || z > 254 || !(h + 8 < 32)) return;
    if (std::rand() % 2 == 0) return;
    const int trunk = (std::rand() & 3) + 4;
    for (int y = h + 1; y <= h + trunk; ++y)
        if (y >= 0) cell(cells, x, y, z) = 10;
    const int leaves = h + trunk - 1;
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j) {
            if (i == 0 && j == 0) continue;
            if ((i == -2 || i == 2) && (j == -2 || j == 2)) continue;
            leafCell(cells, x + i, leaves, z + j);
            if (i >= -1 && i <= 1 && j >= -1 && j <= 1 && std::rand() % 3 != 0) {
                leafCell(cells, x + i, leaves - 1, z + j);
                leafCell(cells, x + i, leaves + 1, z + j);
            }
        }
    if (std::rand() % 5 != 0) {
        const int cap = h + trunk + 1;
        leafCell(cells, x, cap, z);
        leafCell(cells, x - 1, cap, z);
        leafCell(cells, x + 1, cap, z);
        leafCell(cells, x, cap, z - 1);
        leafCell(cells, x, cap, z + 1);
    }
}

// Fills the landscape slab by slab (x), columns in z order within it. Each slab is cleared just
// before the slabs of trees that can reach it are filled, and its column index is rebuilt once
// no later tree can reach it, so cells are written and read while they are in the cache rather
// than in three passes over the whole world. Afterwards every column of the world is indexed.
void generateLandscape(Terrain& t, DetailSeed& detail) {
    std::srand(static_cast<unsigned>(t.seed));
    const int noiseSeed = std::rand();
    const int v = noiseSeed % 10;
    const float noiseScale = static_cast<float>(90 - v);
    const float persistence = static_cast<float>(v) * 0.01f + 0.3f;
    if (!detail.drawn) {
        detail.value = std::rand();
        detail.drawn = true;
    }

    // The heights need no random numbers: a slab's heights first, then its cells in their draw
    // order.
    LandscapeHeights landscape(noiseSeed, detail.value, noiseScale, persistence);
    uint8_t heights[Terrain::kSizeZ];
    const LayerRules& rules = layerRules();
    Terrain::CellWriter writer = t.writeCells();
    uint8_t* const cells = writer.cells();
    auto clearSlab = [cells](int x) {
        if (x < Terrain::kSizeX) std::memset(&cells[Terrain::index(x, 0, 0)], 0, kSlabBytes);
    };
    for (int x = 0; x < kTreeReach; ++x) clearSlab(x);
    for (int x = 0; x < Terrain::kSizeX; ++x) {
        clearSlab(x + kTreeReach);
        landscape.slab(x, heights);
        for (int z = 0; z < Terrain::kSizeZ; ++z) {
            const int height = heights[z];
            const LayerRule* columnRules = rules.column(height);
            uint8_t* column = &cells[Terrain::index(x, 0, z)];
            // Every cell up to the surface draws its layer, then the dip draw; only the surface
            // cell (y = height, below 32) can dip.
            const int top = std::min(height, 31);
            uint8_t topId = 0;
            for (int y = 0; y < top; ++y) {
                topId = layerFromRule(t, columnRules[y * 5 + drawJitter()]);
                column[y * 256] = topId;
                std::rand();
            }
            topId = layerFromRule(t, columnRules[top * 5 + drawJitter()]);
            column[top * 256] = topId;
            const bool dip = std::rand() % 20 == 0;
            if (dip && top == height && top > 1) {  // a one-cell dip in the surface
                column[top * 256] = 0;
                column[(top - 1) * 256] = topId;
            }
            if (x % 10 == 0 && z % 10 == 0 && height >= 8 && topId != 11) growTree(cells, x, height, z);
        }
        writer.slabsComplete(x - kTreeReach + 1);
    }
}  // the writer indexes the last slabs as it ends

}  // namespace

void fillFlat(Terrain& terrain, uint8_t id) { flat(terrain.writeCells().cells(), id); }

float lattice(int seed, int ix, int iz) {
    // Wrapping 32-bit arithmetic, done unsigned so that the overflow is defined.
    uint32_t n = static_cast<uint32_t>(iz) * 57u + static_cast<uint32_t>(ix);
    n = n ^ (n << 13);
    const uint32_t s = static_cast<uint32_t>(seed % 90303);  // remainder keeps the seed's sign
    const uint32_t k = (n * (n * n * 60493u + s + 199000u) - 771171059u) & 0x7FFFFFFFu;
    return static_cast<float>(1.0 - static_cast<double>(k) / 1073741824.0);
}

float valueNoise(int seed, float u, float v) { return blendNoise(seed, noiseAxis(u), noiseAxis(v)); }

uint8_t layerId(Terrain& terrain, int y, int h) { return layerFromRule(terrain, layerRules().get(y, h, drawJitter())); }

void plantTree(Terrain& terrain, int x, int h, int z) {
    growTree(terrain.writeSlabs(x - kTreeReach, x + kTreeReach + 1).cells(), x, h, z);
}

void generateTerrain(Terrain& terrain, int source, DetailSeed& detail) {
    if (source == kSourceLandscape) {
        generateLandscape(terrain, detail);  // indexes its slabs as it goes
        return;
    }
    Terrain::CellWriter writer = terrain.writeCells();
    uint8_t* const cells = writer.cells();
    switch (source) {
        case kSourceEmpty: break;  // the cells start at 0; a loader or the network fills them
        case kSourceSphere: generateSphere(cells); break;
        case kSourcePyramid: generatePyramid(cells); break;
        case kSourceRandom: generateRandom(cells); break;
        case kSourceFlat: flat(cells, 1); break;
        default: fatalError("Unknown terrain source!");
    }
}

}  // namespace tov
