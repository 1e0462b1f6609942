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
    // fatal. A landscape takes its detail layer seed from `detail` (the game's run-long
    // record); without one it draws its own.
    Terrain(int source, int seed, DetailSeed* detail = nullptr);
    ~Terrain() override;

    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    // --- cells -------------------------------------------------------------------------
    uint8_t getBlock(BlockPos p) const { return blocks_[index(p.x, p.y, p.z)]; }
    // Every cell, kCellCount bytes in index order (the world image's byte order), read-only.
    const std::vector<uint8_t>& cells() const { return blocks_; }

    // Writes the cell, records lastChange and tells the observers of a block change; outside
    // the world nothing happens.
    void setBlock(BlockPos p, uint8_t id);
    BlockPos lastChange() const { return lastChange_; }

    // Many cells at once (generators, loaders, the world transfer), written in place without
    // telling anybody. The writer hands out the cells as one writable block in index order and
    // brings the lookup columns back in line with them: a slab as soon as the writer is told
    // it is complete, every other slab of its range when it ends. Only the slabs of its range
    // may be written, each no more after it was reported complete, and nothing else may
    // change the terrain while the writer is open.
    class CellWriter {
    public:
        ~CellWriter();
        CellWriter(const CellWriter&) = delete;
        CellWriter& operator=(const CellWriter&) = delete;

        uint8_t* cells() const { return cells_; }
        uint8_t& at(int x, int y, int z) const { return cells_[index(x, y, z)]; }
        // The range's slabs below xTo are written and stay so: their columns are indexed now.
        void slabsComplete(int xTo);

    private:
        friend class Terrain;
        CellWriter(Terrain& terrain, int xFrom, int xTo);
        Terrain& terrain_;
        uint8_t* cells_;
        int indexedTo_;  // the range's slabs below this one are indexed
        int xTo_;
    };
    // A writer for the whole world, or for the slabs xFrom <= x < xTo only.
    CellWriter writeCells() { return CellWriter(*this, 0, kSizeX); }
    CellWriter writeSlabs(int xFrom, int xTo) { return CellWriter(*this, xFrom, xTo); }

    // Block changes held back and told all at once (an explosion's cells).
    void queuePending(BlockPos p);
    void flushPending();
    size_t pendingCount() const { return pending_.size(); }

    // --- queries -----------------------------------------------------------------------
    bool isPassable(BlockPos p) const;
    bool isPassableAt(float x, float y, float z) const;
    int groundHeight(BlockPos p) const;
    bool isShaded(int x, int y, int z) const;
    // isShaded for the cells (x, y, z + i), 0 <= i < count <= 32, as bit i: what the mesher
    // asks for a row of columns at a time.
    uint32_t shadedRun(int x, int y, int z, int count) const;
    // Whether the 16 x 16 columns of the chunk at (minX, minZ) hold nothing but air from
    // height y up: the mesher's test for a section it need not read.
    bool chunkEmptyFrom(int minX, int minZ, int y) const;
    // One flag per face (out[face], world/Face.h): 1 where the neighbour across it is
    // see-through or outside the world.
    void faceVisibility(BlockPos p, uint8_t out[kFaceCount]) const;

    // --- entities (in insertion order) -------------------------------------------------
    // Finding, adding and removing go through an index from cell to records, so they do not
    // walk the list. A world holds at most kMaxEntities records: adds past that are refused.
    bool addEntity(const TerrainEntity& e);
    bool removeEntities(BlockPos p, int face);
    std::vector<TerrainEntity> findEntities(BlockPos p, int kind) const;
    std::vector<TerrainEntity> entitiesInColumns(int minX, int maxX, int minZ, int maxZ, int& cubeCount,
                                                 int& crossCount, int& doorCount) const;
    bool hasOpenDoor(BlockPos p) const;
    float nearestLightDistance(const Vec3& point) const;
    // The light records that may lie within 16 cells (along x and z) of the chunk at (minX, minZ),
    // in no particular order: the few the mesher sorts out the chunk's lights from.
    void lightsNearChunk(int minX, int minZ, std::vector<TerrainEntity>& out) const;
    std::vector<TerrainEntity> railEntities() const;

    // Plain definitions of the two meshing queries (a linear walk of the entity list and an
    // upward scan of the column): the reference that the indexed answers are tested against.
    bool isShadedByScan(int x, int y, int z) const;
    uint32_t shadedRunByScan(int x, int y, int z, int count) const;
    float nearestLightDistanceByScan(const Vec3& point) const;

    // The list itself, read-only; it changes through the operations above.
    const std::vector<TerrainEntity>& entities() const { return entities_; }
    size_t entityCount() const { return entities_.size(); }
    void clearEntities();

    // --- fields ------------------------------------------------------------------------
    int32_t seed = 0;
    int32_t generatorCounter = 0;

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
    const std::vector<Indexed>* recordsAt(int x, int y, int z) const;
    void unlinkRecord(uint64_t order);

    void indexSlabs(int xFrom, int xTo);

    std::vector<uint8_t> blocks_;  // kCellCount bytes
    std::vector<TerrainEntity> entities_;  // insertion order
    std::vector<BlockPos> pending_;
    BlockPos lastChange_;

    std::unique_ptr<TerrainIndex> index_;
    // Per cell its records in list order; `order_` runs beside `entities_`, ascending.
    std::unordered_map<CellKey, std::vector<Indexed>, CellKeyHash> cells_;
    std::vector<uint64_t> order_;
    uint64_t nextOrder_ = 0;
};

}  // namespace tov
