#pragma once
// Small helpers shared by the world model's tests.
#include <string>
#include <vector>

#include "world/Terrain.h"

namespace tov {
namespace test {

// One heard notification: the position, 1 for an entity change (0 for a block change) and the
// length of the entity list then.
struct Heard {
    BlockPos at;
    int isEntity;
    size_t entityCount;
};

class RecordingObserver : public Observer<TerrainChange> {
public:
    RecordingObserver(const Terrain& t, std::vector<Heard>& log, int tag = 0) : terrain_(t), log_(log), tag_(tag) {}
    void update(const TerrainChange* change) override {
        log_.push_back(Heard{change->cell, change->entity ? 1 : 0, terrain_.entities().size()});
        tags.push_back(tag_);
    }
    std::vector<int> tags;

private:
    const Terrain& terrain_;
    std::vector<Heard>& log_;
    int tag_;
};

inline TerrainEntity entity(int x, int y, int z, int kind, int face) { return TerrainEntity{x, y, z, kind, face}; }

inline bool sameEntity(const TerrainEntity& a, const TerrainEntity& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.kind == b.kind && a.face == b.face;
}

// FNV-1a over the cells: a whole-world fingerprint.
inline uint64_t fingerprint(const std::vector<uint8_t>& cells) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t c : cells) h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace test
}  // namespace tov
