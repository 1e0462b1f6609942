#pragma once
#include <cstdint>

namespace tov {

// A cell of the world: y is the height (0 bottom, 63 top).
struct BlockPos {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    bool operator==(const BlockPos& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const BlockPos& o) const { return !(*this == o); }
};

}  // namespace tov
