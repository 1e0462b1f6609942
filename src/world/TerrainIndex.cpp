#include "world/TerrainIndex.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "world/BlockCatalogue.h"
#include "world/Terrain.h"

namespace tov {

TerrainIndex::TerrainIndex()
    : topOpaque_(Terrain::kSizeX * Terrain::kSizeZ, -1), topFilled_(Terrain::kSizeX * Terrain::kSizeZ, -1) {}


void TerrainIndex::rebuildColumns(const uint8_t* blocks) { rebuildColumns(blocks, 0, Terrain::kSizeX); }

void TerrainIndex::rebuildColumns(const uint8_t* blocks, int xFrom, int xTo) {
    // Walk the cells in memory order: per x slab, heights upward, a whole row of z at a time, so
    // the last opaque height met in a column is its highest. The row loops are plain byte
    // arithmetic on a slab's own copy of the tops, which the compiler turns into vector code.
    for (int x = xFrom; x < xTo; ++x) {
        uint8_t top[Terrain::kSizeZ], filled[Terrain::kSizeZ];
        std::fill(std::begin(top), std::end(top), static_cast<uint8_t>(0xFF));  // -1 in every column
        std::fill(std::begin(filled), std::end(filled), static_cast<uint8_t>(0xFF));
        for (int y = 0; y < Terrain::kSizeY; ++y) {
            const uint8_t* row = blocks + Terrain::index(x, y, 0);
            // An empty row (all the air above the ground) changes no column.
            uint8_t any = 0;
            for (int z = 0; z < Terrain::kSizeZ; ++z) any |= row[z];
            if (any == 0) continue;
            const uint8_t height = static_cast<uint8_t>(y);
            for (int z = 0; z < Terrain::kSizeZ; ++z) {
                const uint8_t id = row[z];
                // 0xFF where the cell is opaque (isOpaque, without its branches), and where it
                // is not air.
                const uint8_t seeThrough = static_cast<uint8_t>((id == kBlockEmpty) | (id == kBlockPost) |
                                                                (id == kBlockEntityCell) | (id == kBlockDoorCell));
                const uint8_t opaque = static_cast<uint8_t>(seeThrough - 1);
                const uint8_t notAir = static_cast<uint8_t>((id == kBlockEmpty) - 1);
                top[z] = static_cast<uint8_t>((top[z] & ~opaque) | (height & opaque));
                filled[z] = static_cast<uint8_t>((filled[z] & ~notAir) | (height & notAir));
            }
        }
        std::memcpy(&topOpaque_[x * Terrain::kSizeZ], top, sizeof top);
        std::memcpy(&topFilled_[x * Terrain::kSizeZ], filled, sizeof filled);
    }
}

void TerrainIndex::cellChanged(const uint8_t* blocks, int x, int y, int z, uint8_t id) {
    int8_t& filled = topFilled_[x * Terrain::kSizeZ + z];
    if (id != kBlockEmpty) {
        if (y > filled) filled = static_cast<int8_t>(y);
    } else if (y == filled) {
        int h = y - 1;
        while (h >= 0 && blocks[Terrain::index(x, h, z)] == kBlockEmpty) --h;
        filled = static_cast<int8_t>(h);
    }
    int8_t& top = topOpaque_[x * Terrain::kSizeZ + z];
    if (isOpaque(id)) {
        if (y > top) top = static_cast<int8_t>(y);
        return;
    }
    if (y != top) return;
    int h = y - 1;
    while (h >= 0 && !isOpaque(blocks[Terrain::index(x, h, z)])) --h;
    top = static_cast<int8_t>(h);
}

uint32_t TerrainIndex::shadedRun(int x, int y, int from, int to) const {
    const int8_t* top = &topOpaque_[x * Terrain::kSizeZ];
    uint32_t bits = 0;
    int z = from;
#if defined(__SSE2__)
    // Sixteen columns at a time: their tops above y (tops are -1 .. 63, y below 64).
    for (; z + 16 <= to; z += 16) {
        const __m128i tops = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + z));
        const __m128i above = _mm_cmpgt_epi8(tops, _mm_set1_epi8(static_cast<char>(y)));
        bits |= static_cast<uint32_t>(_mm_movemask_epi8(above)) << (z - from);
    }
#endif
    for (; z < to; ++z) bits |= static_cast<uint32_t>(top[z] > y) << (z - from);
    return bits;
}

bool TerrainIndex::emptyFrom(int x0, int z0, int y) const {
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(static_cast<char>(y - 1));
    __m128i reaches = _mm_setzero_si128();
    for (int x = x0; x < x0 + 16; ++x) {
        const __m128i filled = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&topFilled_[x * Terrain::kSizeZ + z0]));
        reaches = _mm_or_si128(reaches, _mm_cmpgt_epi8(filled, below));
    }
    return _mm_movemask_epi8(reaches) == 0;
#else
    for (int x = x0; x < x0 + 16; ++x)
        for (int z = z0; z < z0 + 16; ++z)
            if (topFilled_[x * Terrain::kSizeZ + z] >= y) return false;
    return true;
#endif
}

int TerrainIndex::bucketOf(int32_t v) {
    // Records outside the world go to the edge buckets, which therefore reach to infinity.
    if (v < 0) return 0;
    int b = v / kBucketSize;
    return b >= kBuckets ? kBuckets - 1 : b;
}

std::vector<TerrainEntity>& TerrainIndex::bucketFor(const TerrainEntity& e) {
    return lights_[bucketOf(e.x) * kBuckets + bucketOf(e.z)];
}

void TerrainIndex::rebuildLights(const std::vector<TerrainEntity>& entities) {
    for (auto& b : lights_) b.clear();
    lightCount_ = 0;
    for (const TerrainEntity& e : entities) {
        if (e.kind != kKindLight) continue;
        bucketFor(e).push_back(e);
        ++lightCount_;
    }
}

void TerrainIndex::entityAdded(const TerrainEntity& e) {
    if (e.kind != kKindLight) return;
    bucketFor(e).push_back(e);
    ++lightCount_;
}

void TerrainIndex::entityRemoved(const TerrainEntity& e) {
    if (e.kind != kKindLight) return;
    std::vector<TerrainEntity>& b = bucketFor(e);
    for (size_t i = 0; i < b.size(); ++i) {
        const TerrainEntity& l = b[i];
        if (l.x == e.x && l.y == e.y && l.z == e.z && l.face == e.face) {
            b.erase(b.begin() + static_cast<long>(i));
            --lightCount_;
            return;
        }
    }
}

void TerrainIndex::lightsAround(int x0, int z0, std::vector<TerrainEntity>& out) const {
    const int bx = x0 / kBucketSize, bz = z0 / kBucketSize;
    for (int i = std::max(bx - 1, 0); i <= std::min(bx + 1, kBuckets - 1); ++i)
        for (int k = std::max(bz - 1, 0); k <= std::min(bz + 1, kBuckets - 1); ++k) {
            const std::vector<TerrainEntity>& b = lights_[i * kBuckets + k];
            out.insert(out.end(), b.begin(), b.end());
        }
}

float TerrainIndex::nearestLight(const Vec3& p) const {
    if (lightCount_ == 0) return 256.0f;
    // Rings of buckets around the point's bucket. Every light in ring r (r >= 1) lies at least
    // 16 (r - 1) + 0.5 away along x or z, so once the best distance is below that (with a
    // margin for rounding) no later ring can hold a nearer light.
    const BlockPos c = cellOf(p);  // a point outside the world starts from the nearest bucket
    const int bx = std::clamp(c.x, 0, 255) / kBucketSize;
    const int bz = std::clamp(c.z, 0, 255) / kBucketSize;
    float best = 0.0f;
    bool found = false;
    size_t visited = 0;
    auto visit = [&](int i, int k) {
        for (const TerrainEntity& e : lights_[i * kBuckets + k]) {
            ++visited;
            if (!lightReaches(e, p)) continue;
            float d = lightDistance(e, p);
            if (!found || d < best) {
                best = d;
                found = true;
            }
        }
    };
    for (int r = 0; r < kBuckets; ++r) {
        if (visited == lightCount_) break;
        if (found && r >= 2 && best <= static_cast<float>(kBucketSize * (r - 1)) - 0.5f) break;
        for (int i = bx - r; i <= bx + r; ++i) {
            if (i < 0 || i >= kBuckets) continue;
            if (i == bx - r || i == bx + r) {
                for (int k = std::max(0, bz - r); k <= std::min(kBuckets - 1, bz + r); ++k) visit(i, k);
            } else {
                if (bz - r >= 0) visit(i, bz - r);
                if (r > 0 && bz + r < kBuckets) visit(i, bz + r);
            }
        }
    }
    return found ? best : 256.0f;
}

}  // namespace tov
