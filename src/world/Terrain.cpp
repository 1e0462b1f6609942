/*
 * Holds the world's cells and entity records and keeps index_ in step with both, so that shade,
 * light and emptiness queries need not scan. A single block change writes the cell, updates the
 * index and then notifies, in that order, so observers query current data; bulk writes go through
 * CellWriter, which indexes whole x slabs afterwards. Each entity is held in entities_, with its
 * order number at the same position in order_, and again in the per-cell map cells_; adding,
 * unlinking and clearing must change all three and the index together.
 */
#include "world/Terrain.h"

#include <algorithm>

#include "world/BlockCatalogue.h"
#include "world/EntityKinds.h"
#include "world/TerrainGenerator.h"
#include "world/TerrainIndex.h"

namespace tov {

Terrain::Terrain(int source, int seed_, DetailSeed* detail)
    : seed(seed_),
      blocks_(kCellCount, 0),
      index_(std::make_unique<TerrainIndex>()) {
    DetailSeed own;
    generateTerrain(*this, source, detail ? *detail : own);
}

Terrain::~Terrain() = default;

void Terrain::setBlock(BlockPos p, uint8_t id) {
    if (!inside(p.x, p.y, p.z)) return;
    blocks_[index(p.x, p.y, p.z)] = id;
    index_->cellChanged(blocks_.data(), p.x, p.y, p.z, id);
    lastChange_ = p;
    const TerrainChange change{lastChange_, false};
    notify(&change);
}

// A reversed or outside range becomes an empty one. xTo_ is clamped against indexedTo_, so
// indexedTo_ must be declared before it in the class.
Terrain::CellWriter::CellWriter(Terrain& terrain, int xFrom, int xTo)
    : terrain_(terrain),
      cells_(terrain.blocks_.data()),
      indexedTo_(std::clamp(xFrom, 0, kSizeX)),
      xTo_(std::clamp(xTo, indexedTo_, kSizeX)) {}

// Indexes whatever slabsComplete has not covered; until then index_ does not reflect those slabs.
// Neither of the two notifies observers.
Terrain::CellWriter::~CellWriter() { terrain_.indexSlabs(indexedTo_, xTo_); }

// Slabs below xTo must be final, since progress only moves forward and this writer does not index
// them again. With a range of 0 to 32, slabsComplete(16) indexes 0 to 15 and the destructor 16 to
// 31.
void Terrain::CellWriter::slabsComplete(int xTo) {
    const int to = std::min(xTo, xTo_);
    if (to <= indexedTo_) return;
    terrain_.indexSlabs(indexedTo_, to);
    indexedTo_ = to;
}

void Terrain::indexSlabs(int xFrom, int xTo) { index_->rebuildColumns(blocks_.data(), xFrom, xTo); }

void Terrain::queuePending(BlockPos p) { pending_.push_back(p); }

void Terrain::flushPending() {
    if (pending_.empty()) return;
    for (const BlockPos& p : pending_) {
        const TerrainChange change{p, false};
        notify(&change);
    }
    pending_.clear();
}

// --- queries -------------------------------------------------------------------------------

bool Terrain::isPassable(BlockPos p) const {
    if (!inside(p.x, p.y, p.z)) return true;
    uint8_t b = getBlock(p);
    if (b == kBlockEmpty) return true;
    // A door cell has the same block id whether open or shut, so the entity record decides.
    return b == kBlockDoorCell && hasOpenDoor(p);
}

bool Terrain::isPassableAt(float x, float y, float z) const {
    const BlockPos c = cellOf(Vec3(x, y, z));
    return isPassable(c);
}

// Searches downwards from the cell below p. Height 0 is not tested: it is the answer when nothing
// higher blocks the body.
int Terrain::groundHeight(BlockPos p) const {
    for (int h = p.y - 1; h >= 1; --h)
        if (inside(p.x, h, p.z) && !isPassable({p.x, h, p.z})) return h;
    return 0;
}

bool Terrain::isShaded(int x, int y, int z) const {
    if (!inside(x, y, z)) return false;
    return index_->shadedInside(x, y, z);
}

// Bit i stands for cell z + i, and cells outside the world stay 0, as in isShaded. With z = -2 and
// count = 16, cells 0 to 13 are read and shifted left by 2, so bits 0 and 1 are clear.
uint32_t Terrain::shadedRun(int x, int y, int z, int count) const {
    if (x < 0 || x >= kSizeX || y < 0 || y >= kSizeY) return 0;
    const int from = std::max(z, 0), to = std::min(z + count, kSizeZ);
    return from < to ? index_->shadedRun(x, y, from, to) << (from - z) : 0;
}

void Terrain::lightsNearChunk(int minX, int minZ, std::vector<TerrainEntity>& out) const {
    out.clear();
    index_->lightsAround(std::clamp(minX, 0, kSizeX - 1), std::clamp(minZ, 0, kSizeZ - 1), out);
}

bool Terrain::chunkEmptyFrom(int minX, int minZ, int y) const {
    if (minX < 0 || minX + 16 > kSizeX || minZ < 0 || minZ + 16 > kSizeZ) return false;
    return index_->emptyFrom(minX, minZ, y);
}

uint32_t Terrain::shadedRunByScan(int x, int y, int z, int count) const {
    uint32_t bits = 0;
    for (int i = 0; i < count; ++i) bits |= static_cast<uint32_t>(isShadedByScan(x, y, z + i)) << i;
    return bits;
}

// Reads the cells above directly, without index_. The cell itself does not count, so an opaque
// block does not shade itself.
bool Terrain::isShadedByScan(int x, int y, int z) const {
    if (!inside(x, y, z)) return false;
    for (int h = y + 1; h < kSizeY; ++h)
        if (isOpaque(getBlock({x, h, z}))) return true;
    return false;
}

void Terrain::faceVisibility(BlockPos p, uint8_t out[kFaceCount]) const {
    for (int f = 0; f < kFaceCount; ++f) {
        const BlockPos n = neighbour(p, f);
        // A face on the world's edge counts as visible; the inside test must come first because
        // getBlock is then given only cells of the world.
        out[f] = (!inside(n.x, n.y, n.z) || isSeeThrough(getBlock(n))) ? 1 : 0;
    }
}

// --- entities ------------------------------------------------------------------------------

const std::vector<Terrain::Indexed>* Terrain::recordsAt(int x, int y, int z) const {
    const auto it = cells_.find(CellKey{x, y, z});
    return it == cells_.end() ? nullptr : &it->second;
}

// The list position follows from the ascending order numbers, so unlinking searches nothing.
void Terrain::unlinkRecord(uint64_t order) {
    const auto at = std::lower_bound(order_.begin(), order_.end(), order);
    if (at == order_.end() || *at != order) return;
    const long i = at - order_.begin();
    // Copied before the erase, because the cell lookup and the index still need the record.
    const TerrainEntity e = entities_[static_cast<size_t>(i)];
    order_.erase(at);
    entities_.erase(entities_.begin() + i);
    const auto cell = cells_.find(CellKey{e.x, e.y, e.z});
    if (cell != cells_.end()) {
        std::vector<Indexed>& list = cell->second;
        list.erase(std::remove_if(list.begin(), list.end(), [order](const Indexed& r) { return r.order == order; }),
                   list.end());
        // Empty lists are dropped, so a null from recordsAt means the cell holds no record.
        if (list.empty()) cells_.erase(cell);
    }
    index_->entityRemoved(e);
}

// nextOrder_ is not reset, so later order numbers still ascend. No observer is told.
void Terrain::clearEntities() {
    entities_.clear();
    cells_.clear();
    order_.clear();
    index_->rebuildLights(entities_);
}

// A cell holds at most one record per face; a second one, or one beyond kMaxEntities, is refused
// before anything changes.
bool Terrain::addEntity(const TerrainEntity& e) {
    if (const std::vector<Indexed>* here = recordsAt(e.x, e.y, e.z))
        for (const Indexed& r : *here)
            if (r.e.face == e.face) return false;
    if (entities_.size() >= static_cast<size_t>(kMaxEntities)) return false;
    const uint64_t order = nextOrder_++;
    entities_.push_back(e);
    order_.push_back(order);
    cells_[CellKey{e.x, e.y, e.z}].push_back(Indexed{e, order});
    index_->entityAdded(e);
    // Observers get the cell position; the record itself may move if one of them adds more.
    const BlockPos at{e.x, e.y, e.z};
    const bool light = e.kind == kKindLight;
    const TerrainChange entityChange{at, true, e.kind, false};
    notify(&entityChange);
    if (light) {  // a light also changes the brightness of the blocks around it
        const TerrainChange blockChange{at, false};
        notify(&blockChange);
    }
    return true;
}

bool Terrain::removeEntities(BlockPos p, int face) {
    const std::vector<Indexed>* here = recordsAt(p.x, p.y, p.z);
    if (!here) return false;
    // The matching records in list order, taken before anyone is told.
    std::vector<Indexed> doomed;
    // Copies are needed: unlinkRecord edits the list behind here and may erase it, and an observer
    // may change it too.
    for (const Indexed& r : *here)
        if (face == kAnyEntity || r.e.face == face) doomed.push_back(r);
    const BlockPos at = p;
    for (const Indexed& r : doomed) {
        // Notify first, unlink afterwards: observers still find the record in the list.
        const TerrainChange entityChange{at, true, r.e.kind, true};
        notify(&entityChange);
        if (r.e.kind == kKindLight) {
            const TerrainChange blockChange{at, false};
            notify(&blockChange);
        }
        // Unlinking by order number stays right if an observer has shifted the list, and does
        // nothing if the record is already gone.
        unlinkRecord(r.order);
    }
    return true;
}

std::vector<TerrainEntity> Terrain::findEntities(BlockPos p, int kind) const {
    std::vector<TerrainEntity> out;
    if (const std::vector<Indexed>* here = recordsAt(p.x, p.y, p.z))
        for (const Indexed& r : *here)
            if (kind == kAnyEntity || r.e.kind == kind) out.push_back(r.e);
    return out;
}

// The bounds are inclusive and height is ignored. The counts are added to, not reset, so the
// caller sets their starting values.
std::vector<TerrainEntity> Terrain::entitiesInColumns(int minX, int maxX, int minZ, int maxZ, int& cubeCount,
                                                       int& crossCount, int& doorCount) const {
    std::vector<TerrainEntity> out;
    for (const TerrainEntity& e : entities_) {
        if (e.x < minX || e.x > maxX || e.z < minZ || e.z > maxZ) continue;
        out.push_back(e);
        // shapeOf indexes a table by kind, so an unknown kind is returned but not counted.
        if (!isEntityKind(e.kind)) continue;
        switch (shapeOf(e.kind, e.face)) {
            case EntityShape::SmallCube: ++cubeCount; break;
            case EntityShape::CrossedPictures: ++crossCount; break;
            case EntityShape::DoorAcrossX:
            case EntityShape::DoorAcrossZ: ++doorCount; break;
            default: break;
        }
    }
    return out;
}

// A door's record lies in its lower cell, so the cell below is searched as well: a record at y =
// 10 opens both 10 and 11. The INT32_MIN test keeps p.y - 1 from overflowing.
bool Terrain::hasOpenDoor(BlockPos p) const {
    for (int below = 0; below <= 1 && !(below == 1 && p.y == INT32_MIN); ++below)
        if (const std::vector<Indexed>* here = recordsAt(p.x, p.y - below, p.z))
            for (const Indexed& r : *here)
                if (bodyPasses(r.e.kind)) return true;
    return false;
}

float Terrain::nearestLightDistance(const Vec3& point) const {
    return index_->nearestLight(point);
}

// Goes through every record instead of asking index_. Lights that do not reach the point are left
// out, and 256 is returned when none does.
float Terrain::nearestLightDistanceByScan(const Vec3& point) const {
    bool found = false;
    float best = 0.0f;
    for (const TerrainEntity& e : entities_) {
        if (e.kind != kKindLight || !lightReaches(e, point)) continue;
        float d = lightDistance(e, point);
        if (!found || d < best) {
            best = d;
            found = true;
        }
    }
    return found ? best : 256.0f;
}

std::vector<TerrainEntity> Terrain::railEntities() const {
    std::vector<TerrainEntity> out;
    for (const TerrainEntity& e : entities_)
        if (e.kind == kKindRail) out.push_back(e);
    return out;
}

}  // namespace tov
