#pragma once
// Decides which chunks of the world exist as geometry, keeps them current and draws them.
// Chunks around the eye are loaded out to the view radius of the viewDistance setting and
// unloaded beyond it, one per load period (every frame during the first 5 s of a world);
// block and entity changes are applied in the frame they arrive; a daylight step relights every
// loaded chunk in the frame it comes in (meshed on several cores), so that no chunk is ever
// drawn beside one lit for another daylight. In performanceMode every chunk exists from the
// start and is never unloaded; the sections near the eye are meshed at once, on several cores,
// the others the first time they are drawn (a section that never shows costs no memory). In performanceMode the whole world is built
// up front and nothing is ever unloaded. Of the chunks in view, sections wholly hidden behind
// nearer ones are left out (asked of the depth buffer with occlusion queries where the driver
// has them), which changes no pixel.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "core/Observable.h"
#include "core/Vec3.h"
#include "world/BlockPos.h"
#include "world/ChunkGrid.h"
#include "world/TerrainChange.h"
#include "worldrender/OcclusionScheduler.h"

namespace tov {

class Camera;
class ChunkMesh;
class EntityBatch;
class Frustum;
class GlContext;
class QuadIndices;
class RailNetwork;
class Terrain;
struct Sky;


struct ChunkCoord {
    int cx = 0;
    int cz = 0;
    bool operator==(const ChunkCoord& o) const { return cx == o.cx && cz == o.cz; }
};

struct ChunkChange {
    int cx = 0;
    int cz = 0;
    uint8_t isEntity = 0;
    int height = 0;  // changed layer, or -1 for "every built section"
    bool operator==(const ChunkChange& o) const {
        return cx == o.cx && cz == o.cz && isEntity == o.isEntity && height == o.height;
    }
};

class IVoxelRenderer {
public:
    virtual ~IVoxelRenderer() = default;
    virtual void blockChanged(const TerrainChange& change) = 0;
    virtual void draw() = 0;
};

// View radius (chunks) and load period (ms) of each viewDistance (other values count as 4).
int viewRadiusFor(int viewDistance);
uint32_t loadBudgetFor(int viewDistance);

class ChunkMeshRenderer : public IVoxelRenderer, public Observer<Vec3> {
public:
    // rails may be null. Resets the day/night cycle of `sky` (which the meshes are lit by),
    // attaches itself to the camera and loads the eye's chunk at once (every chunk in
    // performanceMode). viewDistance is the player's setting (0 veryLow .. 4 veryHigh); the
    // meshes' storage is made with gl.
    ChunkMeshRenderer(GlContext& gl, Terrain* terrain, const RailNetwork* rails, Camera* camera, Sky* sky,
                      int viewDistance, bool performanceMode);
    ~ChunkMeshRenderer() override;

    ChunkMeshRenderer(const ChunkMeshRenderer&) = delete;
    ChunkMeshRenderer& operator=(const ChunkMeshRenderer&) = delete;

    // A terrain notification: queue the rebuild of the cell's chunk (and of the neighbour
    // across a chunk edge the cell lies on); an entity change rebuilds the entity batches. A
    // neighbour whose being closed in (ClosedCells.h) hangs on the cell has its faces around
    // it rebuilt as well, as if it had changed too.
    void blockChanged(const TerrainChange& change) override;

    // The frame's background work (prepareFrame) followed by drawing the visible chunks, entity
    // batches last. Needs the camera's matrices loaded.
    void draw() override;
    // The two halves of draw(): the background work and the visible chunks' sections (true
    // when the daylight stepped in this frame), then the entity batches of the drawn chunks.
    // What is drawn between them (the animals of drawnChunks()) lies under the entities.
    bool drawChunks();
    void drawEntities();

    // The camera moved: queue the rings within the radius for loading, the ring just outside
    // it for unloading.
    void update(const Vec3* position) override;

    // The GL-free part of draw(): relight step, change queue, eye chunk, loads and unloads.
    // True when the daylight stepped (every loaded chunk is then relit before it returns).
    bool prepareFrame();

    // Where relightStep asks whether the daylight stepped; LandscapeRenderer::updateSky by
    // default (sets fog and clear colour). A viewer or test may hand in advanceDaylight.
    bool (*skyUpdate)(Sky&) = nullptr;

    // --- read access --------------------------------------------------------------------
    ChunkMesh* chunk(int cx, int cz) const { return inGrid(cx, cz) ? chunks_[cx * 16 + cz].get() : nullptr; }
    EntityBatch* batch(int cx, int cz) const { return inGrid(cx, cz) ? batches_[cx * 16 + cz].get() : nullptr; }
    bool isLoaded(int cx, int cz) const { return chunk(cx, cz) != nullptr; }
    int loadedCount() const;
    const std::deque<ChunkCoord>& pendingLoads() const { return loadQueue_; }
    const std::deque<ChunkCoord>& pendingUnloads() const { return unloadQueue_; }
    const std::vector<ChunkChange>& pendingChanges() const { return changeQueue_; }
    // Chunks drawn by the last draw(), in grid order (cx, then cz; their entities are drawn in
    // this order, their blocks nearest first).
    const std::vector<ChunkCoord>& drawnChunks() const { return drawn_; }
    const OcclusionCounts& occlusionCounts() const { return occlusion_->counts(); }
    int radius() const { return viewRadius_; }
    uint32_t budget() const { return loadBudget_; }

    static bool inGrid(int cx, int cz) { return cx >= 0 && cx < 16 && cz >= 0 && cz < 16; }

private:
    // sectionsFollow: all four sections created empty, for buildWholeWorld to fill.
    void createChunk(int cx, int cz, bool sectionsFollow = false);
    // Performance mode's start: every section prepared on several cores (its size and box),
    // those of the chunks within kMeshedAtOnce of the eye's chunk meshed straight into their
    // storage, the others with quads left pending.
    void buildAroundEye();
    static constexpr int kMeshedAtOnce = 1;
    // Meshes the listed sections (chunk index * 4 + s, of loaded chunks, each once) on several
    // cores straight into their storage, replacing what they held.
    void fillSections(const std::vector<int>& sections);
    // Every built section and entity batch of the loaded chunks, lit by the sky's daylight now.
    void relightAll();
    void deleteChunk(int cx, int cz);
    bool withinRadius(int cx, int cz) const;
    void queueChange(int cx, int cz, bool entity, int height);
    void queueCell(const BlockPos& p, bool entity);
    // The eye entered another cell: when that one is closed in, its faces are meshed again,
    // with it kept open (every section meshed while the eye is there keeps it open).
    void followEye();
    bool relightStep();
    // The built sections that may show, nearest chunks first, without those hidden behind what
    // is drawn before them (OcclusionScheduler).
    void drawSections(const Vec3& eye, const Frustum& frustum);
    void processChanges();
    void processLoads();

    std::unique_ptr<ChunkMesh> chunks_[kChunkCount];
    std::unique_ptr<EntityBatch> batches_[kChunkCount];
    GlContext& gl_;
    Terrain* terrain_;
    const RailNetwork* rails_;
    Camera* camera_;
    Sky* sky_;
    const bool performanceMode_;
    std::deque<ChunkCoord> loadQueue_;    // duplicates allowed; stale entries drop when reached
    std::deque<ChunkCoord> unloadQueue_;
    std::vector<ChunkChange> changeQueue_;
    std::vector<ChunkCoord> drawn_;                    // in grid order: the entities follow it
    std::vector<std::pair<float, int>> nearFirst_;     // squared distance, chunk index: the drawing order
    Vec3 passEye_;                                     // the eye the last chunk pass judged from
    std::vector<OcclusionScheduler::ChunkBox> entityBoxes_;
    std::vector<int> entitiesShown_;
    std::unique_ptr<OcclusionScheduler> occlusion_;
    std::unique_ptr<QuadIndices> quadIndices_;  // every chunk's sections are drawn through them
    uint32_t lastLoadTick_ = 0;
    uint32_t loadBudget_ = 50;
    uint32_t createdTick_ = 0;
    int cameraHeight_ = 0;
    int viewRadius_ = 10;
    int loadAllowance_ = 0;
    int eyeChunkX_ = 0;
    int eyeChunkZ_ = 0;
    BlockPos eyeCell_;  // the cell the sections are meshed for as the eye's (ChunkMesh::keptOpen)
};

}  // namespace tov
