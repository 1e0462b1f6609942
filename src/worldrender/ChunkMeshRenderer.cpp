#include "worldrender/ChunkMeshRenderer.h"

#include <algorithm>
#include <array>

#include "core/Clock.h"
#include "render/Mesh.h"  // brings GLEW in before GL
#include "render/QuadIndices.h"
#include "render/math/Camera.h"
#include "world/Face.h"
#include "world/Terrain.h"
#include "worldrender/ChunkMesh.h"
#include "worldrender/ClosedCells.h"
#include "worldrender/Daylight.h"
#include "worldrender/EntityBatch.h"
#include "worldrender/LandscapeRenderer.h"

namespace tov {

namespace {
constexpr uint32_t kStartupWindow = 5000;  // ms after construction in which a chunk may load every frame

// The eye a view matrix (rotation times the translation by -eye) was made from: the pictures
// come from the loaded matrices, and the player may have moved since they were made. The
// rotation's rows need not be perpendicular: the eye p solves R p = -t (Cramer's rule). False
// when R is singular.
bool eyeOfView(const Mat4& view, Vec3& eye) {
    const float* m = view.m;
    // The determinant of R with column `replaced` (0..2, or -1 for none) swapped for -t.
    auto det = [m](int replaced) {
        double a[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) a[r][c] = c == replaced ? -static_cast<double>(m[12 + r]) : m[4 * c + r];
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(-1);
    if (d == 0.0) return false;
    eye = Vec3(static_cast<float>(det(0) / d), static_cast<float>(det(1) / d), static_cast<float>(det(2) / d));
    return true;
}
}

int viewRadiusFor(int viewDistance) {
    switch (viewDistance) {
        case 0: return 1;
        case 1: return 2;
        case 2: return 3;
        case 3: return 4;
        default: return 10;
    }
}

uint32_t loadBudgetFor(int viewDistance) {
    switch (viewDistance) {
        case 0: return 800;
        case 1: return 400;
        case 2: return 200;
        case 3: return 100;
        default: return 50;
    }
}

ChunkMeshRenderer::ChunkMeshRenderer(GlContext& gl, Terrain* terrain, const RailNetwork* rails, Camera* camera,
                                     Sky* sky, int viewDistance, bool performanceMode)
    : gl_(gl),
      terrain_(terrain),
      rails_(rails),
      camera_(camera),
      sky_(sky),
      performanceMode_(performanceMode),
      occlusion_(std::make_unique<OcclusionScheduler>(
          kChunkCount, kSectionCount,
          [this](int section) { return chunks_[section / kSectionCount]->groups[section % kSectionCount].box; })),
      quadIndices_(std::make_unique<QuadIndices>(gl)) {
    createdTick_ = ticks();
    viewRadius_ = viewRadiusFor(viewDistance);
    loadBudget_ = loadBudgetFor(viewDistance);
    resetSky(*sky_);
    eyeCell_ = cellOf(camera_->position);
    camera_->attach(this);
    update(&camera_->position);
    if (performanceMode_) {
        // The whole world at once: every chunk with its sections; those near the eye meshed on
        // several cores straight into their storage, the far ones when they first show.
        for (int cx = 0; cx < kChunksPerSide; ++cx)
            for (int cz = 0; cz < kChunksPerSide; ++cz) createChunk(cx, cz, true);
        buildAroundEye();
    }
}

void ChunkMeshRenderer::buildAroundEye() {
    struct NearOnly : SectionSink {
        ChunkMeshRenderer* renderer;
        int ex, ez;
        std::vector<int> mapped;
        SectionRoom room(int section, int floats, const FaceGroups& groups) override {
            const int c = section / kSectionCount, s = section % kSectionCount;
            ChunkMesh& chunk = *renderer->chunks_[c];
            if (std::abs(c / kChunksPerSide - ex) > kMeshedAtOnce || std::abs(c % kChunksPerSide - ez) > kMeshedAtOnce) {
                chunk.leavePending(s, groups);
                return SectionRoom{};  // prepared only
            }
            chunk.groups[s] = groups;
            mapped.push_back(section);
            return chunk.mapSection(s, floats);
        }
    } sink;
    sink.renderer = this;
    sink.ex = chunkOf(static_cast<int>(camera_->position.x));
    sink.ez = chunkOf(static_cast<int>(camera_->position.z));
    meshWorld(*terrain_, meshingThreads(), sink, sky_->daylight, eyeCell_);
    for (int section : sink.mapped) chunks_[section / kSectionCount]->finishSection(section % kSectionCount);
}

void ChunkMeshRenderer::fillSections(const std::vector<int>& sections) {
    struct Storages : SectionSink {
        ChunkMeshRenderer* renderer;
        std::vector<uint8_t> filled;
        std::vector<int> mapped;
        SectionRoom room(int section, int floats, const FaceGroups& groups) override {
            filled[section] = 1;
            mapped.push_back(section);
            ChunkMesh& chunk = *renderer->chunks_[section / kSectionCount];
            chunk.groups[section % kSectionCount] = groups;
            return chunk.mapSection(section % kSectionCount, floats);
        }
        VertexStorage& storageOf(int section) {
            const int chunk = section / kSectionCount;
            return *renderer->chunks_[chunk]->sections[section % kSectionCount]->storage;
        }
    } storages;
    storages.renderer = this;
    storages.filled.assign(kChunkCount * kSectionCount, 0);
    meshSections(*terrain_, meshingThreads(), sections, storages, sky_->daylight, eyeCell_);
    for (int section : storages.mapped) chunks_[section / kSectionCount]->finishSection(section % kSectionCount);
    // A listed section without quads holds none now.
    for (int section : sections) {
        if (storages.filled[section] || storages.storageOf(section).vertexCount == 0) continue;
        chunks_[section / kSectionCount]->groups[section % kSectionCount] = FaceGroups();
        storages.storageOf(section).setData(nullptr, 0);
    }
}

// Not detached from the camera: the scene destroys both together and moves the camera no more.
ChunkMeshRenderer::~ChunkMeshRenderer() = default;

int ChunkMeshRenderer::loadedCount() const {
    int n = 0;
    for (const auto& c : chunks_) n += c ? 1 : 0;
    return n;
}

void ChunkMeshRenderer::createChunk(int cx, int cz, bool sectionsFollow) {
    const int i = chunkIndex(cx, cz);
    const int x0 = kChunkSize * cx, z0 = kChunkSize * cz;
    chunks_[i] = sectionsFollow ? std::make_unique<ChunkMesh>(gl_, terrain_, sky_, x0, x0 + kChunkSize, z0,
                                                              z0 + kChunkSize, ChunkMesh::EmptySections{})
                                : std::make_unique<ChunkMesh>(gl_, terrain_, sky_, x0, x0 + kChunkSize, z0,
                                                              z0 + kChunkSize, performanceMode_);
    chunks_[i]->quadIndices = quadIndices_.get();
    chunks_[i]->keptOpen = &eyeCell_;
    batches_[i] = std::make_unique<EntityBatch>(gl_, terrain_, rails_, x0, x0 + kChunkSize, z0, z0 + kChunkSize);
    batches_[i]->rebuild(sky_->daylight);
}

void ChunkMeshRenderer::deleteChunk(int cx, int cz) {
    const int i = chunkIndex(cx, cz);
    chunks_[i].reset();
    batches_[i].reset();
}

bool ChunkMeshRenderer::withinRadius(int cx, int cz) const {
    return std::abs(cx - eyeChunkX_) <= viewRadius_ && std::abs(cz - eyeChunkZ_) <= viewRadius_;
}

void ChunkMeshRenderer::update(const Vec3* position) {
    if (performanceMode_) return;
    cameraHeight_ = static_cast<int>(position->y);
    const int cx = chunkOf(static_cast<int>(position->x));
    const int cz = chunkOf(static_cast<int>(position->z));
    if (cx < 0 || cz < 0 || cx > 272 || cz > 272) return;
    if (inGrid(cx, cz) && !isLoaded(cx, cz)) createChunk(cx, cz);

    // Rings around the eye, nearest first: within the radius the missing chunks are queued
    // for loading, on the ring just outside it the loaded ones for unloading.
    for (int f = 1; f <= viewRadius_ + 1; ++f) {
        auto visit = [&](int x, int z) {
            if (!inGrid(x, z)) return;
            if (f <= viewRadius_) {
                if (!isLoaded(x, z)) loadQueue_.push_back({x, z});
            } else if (isLoaded(x, z)) {
                unloadQueue_.push_back({x, z});
            }
        };
        for (int z = cz - f; z <= cz + f; ++z) visit(cx - f, z);
        for (int z = cz - f; z <= cz + f; ++z) visit(cx + f, z);
        for (int x = cx - f + 1; x <= cx + f - 1; ++x) visit(x, cz - f);
        for (int x = cx - f + 1; x <= cx + f - 1; ++x) visit(x, cz + f);
    }
}

void ChunkMeshRenderer::queueChange(int cx, int cz, bool entity, int height) {
    const ChunkChange change{cx, cz, static_cast<uint8_t>(entity ? 1 : 0), height};
    if (std::find(changeQueue_.begin(), changeQueue_.end(), change) == changeQueue_.end()) changeQueue_.push_back(change);
}

void ChunkMeshRenderer::blockChanged(const TerrainChange& change) {
    queueCell(change.cell, change.entity);
    if (change.entity) return;
    // A neighbour that is closed in now, or was before, has faces around it that the change
    // shows or hides: those reach a cell further than the change's own.
    for (int f = 0; f < kFaceCount; ++f) {
        const BlockPos n = neighbour(change.cell, f);
        if (closedInBut(*terrain_, n, change.cell)) queueCell(n, false);
    }
}

void ChunkMeshRenderer::followEye() {
    const BlockPos cell = cellOf(camera_->position);
    if (cell == eyeCell_) return;
    eyeCell_ = cell;
    if (isClosedIn(*terrain_, cell)) queueCell(cell, false);
}

void ChunkMeshRenderer::queueCell(const BlockPos& p, bool entity) {
    const int cx = static_cast<int>(p.x * 0.0625f);
    const int cz = static_cast<int>(p.z * 0.0625f);
    queueChange(cx, cz, entity, p.y);
    // A cell on a chunk edge also changes which faces the neighbour chunk shows.
    const int lx = p.x % kChunkSize, lz = p.z % kChunkSize;
    constexpr int kLast = kChunkSize - 1;
    if (lx == 0 && cx > 0) queueChange(cx - 1, cz, entity, -1);
    if (lx == kLast && cx + 1 < kChunksPerSide) queueChange(cx + 1, cz, entity, -1);
    if (lz == 0 && cz > 0) queueChange(cx, cz - 1, entity, -1);
    if (lz == kLast && cz + 1 < kChunksPerSide) queueChange(cx, cz + 1, entity, -1);
}

bool ChunkMeshRenderer::relightStep() {
    const bool stepped = skyUpdate ? skyUpdate(*sky_) : LandscapeRenderer::updateSky(*sky_);
    if (stepped) relightAll();
    return stepped;
}

void ChunkMeshRenderer::relightAll() {
    // The whole loaded world in one frame: chunks relit over several frames would show straight
    // seams between ground lit for two daylights.
    std::vector<int> built;
    for (int c = 0; c < kChunkCount; ++c) {
        if (!chunks_[c]) continue;
        for (int s = 0; s < kSectionCount; ++s)
            if (chunks_[c]->isBuilt(s)) built.push_back(c * kSectionCount + s);
        batches_[c]->rebuild(sky_->daylight);
    }
    fillSections(built);
}

void ChunkMeshRenderer::processChanges() {
    for (const ChunkChange& c : changeQueue_) {
        if (!isLoaded(c.cx, c.cz)) continue;  // built from the current terrain when it loads
        if (c.isEntity) batch(c.cx, c.cz)->rebuild(sky_->daylight);
        else chunk(c.cx, c.cz)->rebuildAt(c.height);
    }
    changeQueue_.clear();
}

void ChunkMeshRenderer::processLoads() {
    const uint32_t now = ticks();
    if (now - lastLoadTick_ >= loadBudget_ || now - createdTick_ < kStartupWindow) {
        loadAllowance_ = 0;
        lastLoadTick_ = now;
    }
    while (!loadQueue_.empty()) {
        if (loadAllowance_ >= 1) return;  // this period's work is done; unloads wait too
        const ChunkCoord c = loadQueue_.front();
        loadQueue_.pop_front();
        if (!isLoaded(c.cx, c.cz) && withinRadius(c.cx, c.cz)) {
            createChunk(c.cx, c.cz);
            ++loadAllowance_;
        }
    }
    while (loadAllowance_ < 1 && !unloadQueue_.empty()) {
        const ChunkCoord c = unloadQueue_.front();
        unloadQueue_.pop_front();
        if (isLoaded(c.cx, c.cz) && !withinRadius(c.cx, c.cz)) {
            deleteChunk(c.cx, c.cz);
            ++loadAllowance_;
        }
    }
}

bool ChunkMeshRenderer::prepareFrame() {
    followEye();
    const bool stepped = relightStep();
    processChanges();
    eyeChunkX_ = chunkOf(static_cast<int>(camera_->position.x));
    eyeChunkZ_ = chunkOf(static_cast<int>(camera_->position.z));
    processLoads();
    return stepped;
}

void ChunkMeshRenderer::draw() {
    drawChunks();
    drawEntities();
}

bool ChunkMeshRenderer::drawChunks() {
    const bool stepped = prepareFrame();
    Frustum& frustum = camera_->frustum();
    frustum.extractPlanes();
    const Vec3& eye = camera_->position;
    drawn_.clear();
    nearFirst_.clear();
    for (int cx = 0; cx < kChunksPerSide; ++cx) {
        for (int cz = 0; cz < kChunksPerSide; ++cz) {
            ChunkMesh* mesh = chunk(cx, cz);
            if (!mesh || !withinRadius(cx, cz)) continue;
            const float* b = mesh->bounds;
            const bool eyeInside = eye.x >= b[0] && eye.x <= b[3] && eye.y >= b[1] && eye.y <= b[4] &&
                                   eye.z >= b[2] && eye.z <= b[5];
            if (!eyeInside && !frustum.containsBox(b[0], b[1], b[2], b[3], b[4], b[5])) continue;
            const float dx = 0.5f * (b[0] + b[3]) - eye.x, dz = 0.5f * (b[2] + b[5]) - eye.z;
            nearFirst_.push_back({dx * dx + dz * dz, chunkIndex(cx, cz)});
            drawn_.push_back({cx, cz});
        }
    }
    // The nearest chunks first: what they cover is then rejected by the depth test before any
    // further work on its pixels. Blocks are drawn without blending and faces of different
    // chunks never overlap at one depth, so the order changes no pixel.
    std::stable_sort(nearFirst_.begin(), nearFirst_.end(),
                     [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first < b.first; });
    // Which faces and sections may show is judged from the eye of the loaded view.
    Vec3 viewEye = eye;
    eyeOfView(camera_->view, viewEye);
    passEye_ = viewEye;
    drawSections(viewEye, frustum);
    return stepped;
}

void ChunkMeshRenderer::drawSections(const Vec3& eye, const Frustum& frustum) {
    occlusion_->beginPass();
    for (const std::pair<float, int>& c : nearFirst_) {
        ChunkMesh& mesh = *chunks_[c.second];
        mesh.buildMissing(cameraHeight_);
        for (int s = 0; s < kSectionCount; ++s) {
            if (!mesh.sections[s] || mesh.groups[s].start[6] == 0 || !mesh.mayShow(s, eye, &frustum)) continue;
            if (occlusion_->drawAtOnce(c.second * kSectionCount + s, eye)) mesh.drawSection(s, eye);
        }
    }
    occlusion_->resolve(eye, [&](int i) { chunks_[i / kSectionCount]->drawSection(i % kSectionCount, eye); });
    occlusion_->endPass(eye);
    quadIndices_->unbind();
}

void ChunkMeshRenderer::drawEntities() {
    if (drawn_.empty()) return;
    // Entities last, with their tiles' transparent parts cut out; a batch wholly behind the
    // blocks drawn is left out.
    entityBoxes_.clear();
    for (const ChunkCoord& c : drawn_) {
        const EntityBatch* b = batch(c.cx, c.cz);
        if (!b->empty) entityBoxes_.push_back({chunkIndex(c.cx, c.cz), b->box});
    }
    occlusion_->keepShown(entityBoxes_, passEye_, entitiesShown_);
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    for (int c : entitiesShown_) batches_[c]->draw(passEye_, *quadIndices_);
    quadIndices_->unbind();
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
}

}  // namespace tov
