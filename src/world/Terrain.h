#pragma once
// The whole world in memory: 256 x 64 x 256 one-byte cells, the entity list, and the change
// notification through which renderers learn which cell changed.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/Observable.h"
#include "core/Vec3.h"
#include "world/BlockPos.h"
#include "world/Face.h"
#include "world/TerrainChange.h"
#include "world/TerrainEntity.h"

namespace tov {

struct DetailSeed;
class TerrainIndex;  // small lookup structures kept beside the cells for fast meshing queries

class Terrain : public Observable<TerrainChange> {
public:
    static constexpr int kSizeX = 256;
    static constexpr int kSizeY = 64;
    static constexpr int kSizeZ = 256;
    static constexpr int kCellCount = kSizeX * kSizeY * kSizeZ;  // 4,194,304

    // Cell index: x-major, then height, then z. Also the byte order of the world image.
    static constexpr int index(int x, int y, int z) { return x * 16384 + y * 256 + z; }
    static constexpr bool inside(int x, int y, int z) {
        return x >= 0 && x < kSizeX && y >= 0 && y < kSizeY && z >= 0 && z < kSizeZ;
    }

    // Fills the cells from terrain source `source` (0 leaves them empty); an unknown source is
    // fatal. pickRadius follows viewDistance (0 veryLow .. 4 veryHigh, the player's setting).
    // A landscape takes its detail layer seed from `detail` (the game's run-long record);
    // without one it draws its own.
    Terrain(int source, int seed, DetailSeed* detail = nullptr, int viewDistance = 4);
    ~Terrain() override;

    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    // --- cells -------------------------------------------------------------------------
    uint8_t getBlock(int x, int y, int z) const { return blocks[index(x, y, z)]; }

    // Writes the cell, records lastChange and tells the observers of a block change; outside
    // the world nothing happens.
    void setBlock(int x, int y, int z, uint8_t id);

    // Cells written directly (generators, loaders, the network transfer) bypass setBlock and
    // notify nobody; call this afterwards so the lookup structures match the cells again.
    void cellsReplaced();
    // The same when only the slabs xFrom <= x < xTo were written (the entities are unchanged),
    // so a reader can keep up slab by slab as the cells arrive.
    void slabsReplaced(int xFrom, int xTo);

    void queuePending(BlockPos p);
    void flushPending();

    // --- queries -----------------------------------------------------------------------
    bool isPassable(int x, int y, int z) const;
    bool isPassableAt(float x, float y, float z) const;
    int groundHeight(int x, int y, int z) const;
    bool isShaded(int x, int y, int z) const;
    // One flag per face (out[face], world/Face.h): 1 where the neighbour across it is
    // see-through or outside the world.
    void faceVisibility(int x, int y, int z, uint8_t out[kFaceCount]) const;
    void collectPickCandidates(const Vec3& eye, const Vec3& viewDirection, std::vector<BlockPos>& out) const;

    // --- entities (in insertion order) -------------------------------------------------
    // Finding, adding and removing go through an index from cell to records, so they do not
    // walk the list. A world holds at most kMaxEntities records: adds past that are refused.
    bool addEntity(const TerrainEntity& e);
    bool removeEntities(int x, int y, int z, int face);
    std::vector<TerrainEntity> findEntities(int x, int y, int z, int kind) const;
    std::vector<TerrainEntity> entitiesInColumns(int minX, int maxX, int minZ, int maxZ, int& cubeCount,
                                                 int& crossCount, int& doorCount) const;
    bool hasOpenDoor(int x, int y, int z) const;
    float nearestLightDistance(const Vec3& point) const;
    std::vector<TerrainEntity> railEntities() const;

    // Plain definitions of the two meshing queries (a linear walk of the entity list and an
    // upward scan of the column): the reference that the indexed answers are tested against.
    bool isShadedByScan(int x, int y, int z) const;
    float nearestLightDistanceByScan(const Vec3& point) const;

    // --- fields ------------------------------------------------------------------------
    std::vector<uint8_t> blocks;          // kCellCount bytes
    // Insertion order. Change it through the entity operations above (or clearEntities); an
    // edit made directly is noticed by its length and the index is rebuilt on the next call.
    std::vector<TerrainEntity> entities;
    int32_t seed = 0;
    std::vector<BlockPos> pending;
    BlockPos lastChange;
    int32_t generatorCounter = 0;
    int pickRadius = 8;

    void clearEntities();

private:
    // A record as the cell index keeps it, with the number that orders it in the list.
    struct Indexed {
        TerrainEntity e;
        uint64_t order;
    };
    struct CellKey {
        int32_t x, y, z;
        bool operator==(const CellKey& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct CellKeyHash {
        size_t operator()(const CellKey& k) const {
            uint64_t h = static_cast<uint32_t>(k.x) * 0x9E3779B97F4A7C15ull;
            h ^= (static_cast<uint32_t>(k.y) + 0x7F4A7C15ull) * 0xC2B2AE3D27D4EB4Full;
            h ^= static_cast<uint32_t>(k.z) * 0x165667B19E3779F9ull;
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };
    void syncCells() const;
    const std::vector<Indexed>* recordsAt(int x, int y, int z) const;
    void unlinkRecord(uint64_t order);

    std::unique_ptr<TerrainIndex> index_;
    // Per cell its records in list order; `order_` runs beside `entities`, ascending.
    mutable std::unordered_map<CellKey, std::vector<Indexed>, CellKeyHash> cells_;
    mutable std::vector<uint64_t> order_;
    mutable uint64_t nextOrder_ = 0;
};

}  // namespace tov
