#pragma once
// Lookup structures kept beside the cells so that the two queries the chunk mesher asks for
// every face and every corner (isShaded, nearestLightDistance) do not walk a column or the
// entity list each time. Private to the world model: Terrain keeps them current.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Vec3.h"
#include "world/Face.h"
#include "world/TerrainEntity.h"

namespace tov {

// Whether the light record `e` (kind 1) can light `p`: a light on a side face lights only the
// side of the plane x = e.x or z = e.z that the face's normal points to; a light on the top or
// the bottom face lights everything.
inline bool lightReaches(const TerrainEntity& e, const Vec3& p) {
    switch (e.face) {
        case FacePosZ: return p.z >= static_cast<float>(e.z);
        case FaceNegZ: return p.z <= static_cast<float>(e.z);
        case FaceNegX: return p.x <= static_cast<float>(e.x);
        case FacePosX: return p.x >= static_cast<float>(e.x);
        default: return true;
    }
}

// Distance from p to the light's anchor (x + 0.5, y, z + 0.5). The scan and the index both
// call this, so they agree to the last bit.
inline float lightDistance(const TerrainEntity& e, const Vec3& p) {
    float dx = p.x - (static_cast<float>(e.x) + 0.5f);
    float dy = p.y - static_cast<float>(e.y);
    float dz = p.z - (static_cast<float>(e.z) + 0.5f);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

class TerrainIndex {
public:
    TerrainIndex();

    // --- highest opaque cell and highest cell that is not air, per column -----------------
    void rebuildColumns(const uint8_t* blocks);
    // The same for the slabs xFrom <= x < xTo only.
    void rebuildColumns(const uint8_t* blocks, int xFrom, int xTo);
    // The cell (x, y, z) now holds `id` (already written to `blocks`).
    void cellChanged(const uint8_t* blocks, int x, int y, int z, uint8_t id);
    // Whether an opaque cell lies above (x, y, z); the position must be inside the world.
    bool shadedInside(int x, int y, int z) const { return topOpaque_[x * 256 + z] > y; }
    // Whether the 16 x 16 columns from (x0, z0) hold only air from height y up (inside the world).
    bool emptyFrom(int x0, int z0, int y) const;
    // shadedInside(x, y, z) for from <= z < to (at most 32 cells, inside the world) as bit z - from.
    uint32_t shadedRun(int x, int y, int from, int to) const;

    // --- lights bucketed by 16 x 16 columns ----------------------------------------------
    // The index follows the entity list through the calls below.
    void rebuildLights(const std::vector<TerrainEntity>& entities);
    void entityAdded(const TerrainEntity& e);    // after the append
    void entityRemoved(const TerrainEntity& e);  // after the unlink
    float nearestLight(const Vec3& p) const;
    // Appends the lights of the buckets around the 16 x 16 columns from (x0, z0) (inside the
    // world): every light within 16 of them along x and z, and those outside the world beside
    // them, in no particular order.
    void lightsAround(int x0, int z0, std::vector<TerrainEntity>& out) const;

private:
    static constexpr int kBucketSize = 16;
    static constexpr int kBuckets = 256 / kBucketSize;  // per axis

    static int bucketOf(int32_t v);
    std::vector<TerrainEntity>& bucketFor(const TerrainEntity& e);

    std::vector<int8_t> topOpaque_;  // per column x * 256 + z: highest opaque y, -1 if none
    std::vector<int8_t> topFilled_;  // the same for the highest cell that is not air
    std::array<std::vector<TerrainEntity>, kBuckets * kBuckets> lights_;
    size_t lightCount_ = 0;
};

}  // namespace tov
