#pragma once
#include <cstdint>

#include "core/Vec3.h"

namespace tov {

// A cell of the world: y is the height (0 bottom, 63 top).
struct BlockPos {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    bool operator==(const BlockPos& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const BlockPos& o) const { return !(*this == o); }
};

// The cell holding a point, the one rule for every position of the game (the eye, the cart,
// an animal, a probe): every coordinate truncated toward zero, so -0.5 lands in cell 0. Far-off
// values (and NaN) are held to -1000 .. 1000 first; anything past the world's edge is outside
// it either way.
constexpr int32_t cellCoordinate(float v) {
    if (!(v > -1000.0f)) return -1000;
    if (v > 1000.0f) return 1000;
    return static_cast<int32_t>(v);
}

inline BlockPos cellOf(const Vec3& p) { return BlockPos{cellCoordinate(p.x), cellCoordinate(p.y), cellCoordinate(p.z)}; }

}  // namespace tov
