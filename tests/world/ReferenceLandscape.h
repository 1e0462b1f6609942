#pragma once
// The landscape source written out again, plainly and on its own, from its rules: the noise
// heights, their cap, the layering with its draws, the dip in the surface and the trees, into a
// whole-world array in the order the rules give. Slow and simple on purpose; the generator
// under test is compared with it cell by cell. It counts how often each rule took effect, so
// that a test can make sure the worlds compared exercise them.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

namespace tov {
namespace reference {

struct LandscapeWorld {
    std::vector<uint8_t> cells = std::vector<uint8_t>(256 * 64 * 256, 0);
    int waterCells = 0;       // low water cells met (the generator's counter)
    int dips = 0;             // surface cells that dipped
    int cappedColumns = 0;    // columns whose height was brought down to 32
    int raisedColumns = 0;    // columns whose height was brought up to 1
    std::set<int> trunks;     // trunk lengths of the trees planted

    uint8_t& at(int x, int y, int z) { return cells[static_cast<size_t>(x) * 16384 + y * 256 + z]; }
    void leaf(int x, int y, int z) {
        if (x >= 0 && x < 256 && y >= 0 && y < 64 && z >= 0 && z < 256) at(x, y, z) = 6;
    }
};

inline float lattice(int seed, int ix, int iz) {
    int32_t n = static_cast<int32_t>(static_cast<uint32_t>(iz) * 57u + static_cast<uint32_t>(ix));
    n = static_cast<int32_t>(static_cast<uint32_t>(n) ^ (static_cast<uint32_t>(n) << 13));
    const uint32_t un = static_cast<uint32_t>(n);
    const uint32_t inner = un * un * 60493u + static_cast<uint32_t>(seed % 90303) + 199000u;
    const int32_t k = static_cast<int32_t>((un * inner - 771171059u) & 0x7FFFFFFFu);
    return static_cast<float>(1.0 - static_cast<double>(k) / 1073741824.0);
}

inline float noise(int seed, float u, float v) {
    const int iu = static_cast<int>(u), iv = static_cast<int>(v);
    const float wu = (1.0f - std::cos((u - static_cast<float>(iu)) * 3.1415927f)) / 2.0f;
    const float wv = (1.0f - std::cos((v - static_cast<float>(iv)) * 3.1415927f)) / 2.0f;
    const float a = lattice(seed, iu, iv), b = lattice(seed, iu + 1, iv);
    const float c = lattice(seed, iu, iv + 1), d = lattice(seed, iu + 1, iv + 1);
    return (a * (1.0f - wu) + b * wu) * (1.0f - wv) + (c * (1.0f - wu) + d * wu) * wv;
}

inline uint8_t layer(LandscapeWorld& w, int y, int h) {
    const float jitter = static_cast<float>(std::rand() % 5 - 2) * 0.01f;
    const float fy = static_cast<float>(y), fh = static_cast<float>(h);
    if (fy / 32.0f >= 0.3f) {
        const float r = fy / fh;
        if (r <= jitter + 0.3f) return std::rand() % 5 != 0 ? 34 : 20;
        if (r <= jitter + 0.45f) return 26;
        if (r <= 0.75f + static_cast<float>(std::rand() & 7) * 0.01f) return std::rand() % 100 != 0 ? 20 : 21;
        if (r <= jitter + 0.9f) return 2;
        if (h >= 31) return 7;
        return y == h ? 1 : 2;
    }
    if (fy / 32.0f <= 0.1f && h <= 1) return w.waterCells++ < 320 ? 11 : 13;
    if (fy / 32.0f <= jitter + 0.2f && fh / 32.0f < 0.2f) return std::rand() % 5 != 0 ? 13 : 36;
    return jitter == 0.0f ? 20 : 26;
}

inline void tree(LandscapeWorld& w, int x, int h, int z) {
    if (x < 1 || x > 254 || z < 1 || z > 254 || h + 8 >= 32) return;
    if (std::rand() % 2 == 0) return;
    const int trunk = (std::rand() & 3) + 4;
    w.trunks.insert(trunk);
    for (int y = h + 1; y <= h + trunk; ++y) w.at(x, y, z) = 10;
    const int l = h + trunk - 1;
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j) {
            if ((i == 0 && j == 0) || (std::abs(i) == 2 && std::abs(j) == 2)) continue;
            w.leaf(x + i, l, z + j);
            if (std::abs(i) <= 1 && std::abs(j) <= 1 && std::rand() % 3 != 0) {
                w.leaf(x + i, l - 1, z + j);
                w.leaf(x + i, l + 1, z + j);
            }
        }
    if (std::rand() % 5 != 0) {
        const int cap = h + trunk + 1;
        w.leaf(x, cap, z);
        w.leaf(x - 1, cap, z);
        w.leaf(x + 1, cap, z);
        w.leaf(x, cap, z - 1);
        w.leaf(x, cap, z + 1);
    }
}

// The landscape of `seed` with the run's detail seed already drawn (`detailSeed`).
inline LandscapeWorld landscape(int seed, int detailSeed) {
    LandscapeWorld w;
    std::srand(static_cast<unsigned>(seed));
    const int noiseSeed = std::rand();
    const int v = noiseSeed % 10;
    const float scale = static_cast<float>(90 - v);
    const float persistence = static_cast<float>(v) * 0.01f + 0.3f;
    for (int x = 0; x < 256; ++x)
        for (int z = 0; z < 256; ++z) {
            float sum = 0.0f, amplitude = 1.0f, octave = 1.0f;
            for (int j = 0; j < 5; ++j) {
                sum += amplitude * noise(noiseSeed, static_cast<float>(x) * octave / scale,
                                         static_cast<float>(z) / scale * octave);
                amplitude *= persistence;
                octave *= 2.0f;
            }
            int height = static_cast<int>(sum * 16.0f + 16.0f);
            height += static_cast<int>(8.0f * noise(detailSeed, static_cast<float>(x) * 4.0f / 60.0f,
                                                    static_cast<float>(z) / 60.0f * 4.0f));
            if (height > 32) {
                height = 32;
                ++w.cappedColumns;
            }
            if (height <= 0) {
                height = 1;
                ++w.raisedColumns;
            }
            uint8_t topId = 0;
            for (int y = 0; y <= 31 && y <= height; ++y) {
                topId = layer(w, y, height);
                w.at(x, y, z) = topId;
                if (std::rand() % 20 == 0 && y == height && y > 1) {
                    w.at(x, y, z) = 0;
                    w.at(x, y - 1, z) = topId;
                    ++w.dips;
                }
            }
            if (x % 10 == 0 && z % 10 == 0 && height >= 8 && topId != 11) tree(w, x, height, z);
        }
    return w;
}

}  // namespace reference
}  // namespace tov
