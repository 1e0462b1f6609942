/*
 * Turns terrain cells into vertex floats section by section and draws each section without the
 * quads turned away from the eye. A SectionMesher does the meshing in a fixed order: lights, then
 * prepare for the size and face groups, then write into room of that size. A chunk meshes one
 * section at a time through buildSection; for many sections, meshSections spreads the work over
 * threads, between mapSection, which hands out the room, and finishSection, which uploads it. The
 * face groups kept beside the vertices decide what facingRanges lets drawSection draw, so the two
 * must come from the same meshing.
 */
#include "worldrender/ChunkMesh.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/Clock.h"
#include "render/Atlas.h"
#include "render/Mesh.h"
#include "render/QuadIndices.h"
#include "render/VertexPacking.h"
#include "render/VertexWriter.h"
#include "render/VertexStorage.h"
#include "render/math/Camera.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "worldrender/BlockMesh.h"
#include "worldrender/Daylight.h"
#include "worldrender/SectionMesher.h"

namespace tov {

const float faceFactor[6] = {0.6f, 0.6f, 0.8f, 0.8f, 0.5f, 1.0f};

namespace {

constexpr int kScratchInitial = 16 * 16 * 16 * 6 * kSectionFloatsPerQuad;  // 884,736: every face of every cell
constexpr uint32_t kLazyBuildInterval = 1000;  // ms between two lazy builds of a chunk

}  // namespace

unsigned facingGroups(int minX, int minZ, int s, const Vec3& eye) {
    // The section's box grown by one cell on each side, hence 16 + 2 = 18. With minX = 32 the +x
    // group is dropped at eye.x <= 31 and the -x group at eye.x >= 49; in between both stay.
    const float lo[3] = {static_cast<float>(minX) - 1.0f, static_cast<float>(s * kSectionHeight) - 1.0f,
                         static_cast<float>(minZ) - 1.0f};
    const float hi[3] = {lo[0] + 18.0f, lo[1] + 18.0f, lo[2] + 18.0f};
    const float e[3] = {eye.x, eye.y, eye.z};
    unsigned facing = 0x3F;
    for (int f = 0; f < 6; ++f) {
        const FaceNormal& n = faceNormal(f);
        const int axis = n.x ? 0 : n.y ? 1 : 2;
        const bool away = (n.x + n.y + n.z) > 0 ? e[axis] <= lo[axis] : e[axis] >= hi[axis];
        if (away) facing &= ~(1u << f);
    }
    return facing;
}

int facingRanges(const FaceGroups& g, int minX, int minZ, int s, const Vec3& eye, VertexRange* out) {
    const unsigned facing = facingGroups(minX, minZ, s, eye);
    int n = 0;
    int end = 0;  // where the last run ends
    // Joins a run to the previous one when fewer than kMinLeftOut vertices lie between them. This
    // relies on runs arriving in ascending vertex order, which the face and slab loops give. An
    // empty run is skipped before it can move `end`.
    auto keep = [&](int first, int last) {  // vertices first .. last - 1
        if (last <= first) return;
        if (n > 0 && first - end < kMinLeftOut) out[n - 1].count = last - out[n - 1].first;
        else out[n++] = VertexRange{first, last - first};
        end = last;
    };
    const float y0 = static_cast<float>(s * kSectionHeight);
    for (int f = 0; f < 6; ++f) {
        if (!((facing >> f) & 1u) || g.count(f) == 0) continue;
        if (f != FaceBottom && f != FaceTop) {
            keep(g.start[f], g.start[f + 1]);
            continue;
        }
        // Layers a .. b - 1 may face the eye. The planes of layer y's quads lie within y .. y + 1:
        // an up face is behind the eye by a cell when eye.y <= y - 1, a down face when
        // eye.y >= y + 2.
        int a = 0, b = kSectionHeight;
        // With s = 1 (y0 = 16) and eye.y = 20, the up faces keep layers 0 .. 4 (b = 5) and the
        // down faces layers 3 .. 15 (a = 3).
        if (f == FaceTop)
            while (b > 0 && eye.y <= y0 + static_cast<float>(b - 1) - 1.0f) --b;
        else
            while (a < kSectionHeight && eye.y >= y0 + static_cast<float>(a) + 2.0f) ++a;
        if (a == 0 && b == kSectionHeight) {
            keep(g.start[f], g.start[f + 1]);
            continue;
        }
        const int* layer = g.layers[f == FaceTop ? 1 : 0];
        // Each slab along x is a separate run. With b = 16 the end index is the next slab's first
        // entry, and for the last slab entry 256, the group's count, so no end needs a special
        // case.
        for (int i = 0; i < 16; ++i) keep(g.start[f] + layer[16 * i + a], g.start[f] + layer[16 * i + b]);
    }
    return n;
}

// A section number out of range gives 0 floats and cleared groups. The array may stay longer than
// the result, so only the returned count tells which floats belong to this section.
int meshSection(const Terrain& terrain, int minX, int minZ, int s, std::vector<float>& out, float daylight,
                LightQueries queries, FaceGroups* groups, const BlockPos& keptOpen) {
    if (groups) *groups = FaceGroups();
    if (s < 0 || s >= kSectionCount) return 0;
    SectionMesher mesher(terrain, queries, daylight);
    mesher.keepOpen(keptOpen);
    mesher.gatherLights(minX, minZ);
    const int floats = mesher.prepare(minX, minZ, s);
    // At least room for a section of ordinary cubes, so that one array serves many sections.
    const size_t room = std::max(static_cast<size_t>(floats), static_cast<size_t>(kScratchInitial));
    // Growing to at least twice the old size keeps a series of ever larger sections from
    // reallocating each time.
    if (out.size() < room) out.resize(std::max(room, out.size() * 2));
    if (groups && floats > 0) *groups = mesher.groups();
    return mesher.write(out.data());
}

std::vector<std::vector<TerrainEntity>> lightsByChunk(const Terrain& terrain) {
    // A light reaches at most the chunks beside its own; the same test as for one chunk. Each
    // list is sized before it is filled. The chunks worth asking along x (and z) are those
    // whose cells 16 i - 2 .. 16 i + 17 hold the light's cell, the whole cells that test
    // lets through; the test itself still decides.
    auto span = [](int v, int& lo, int& hi) {
        // For v = 97, c is 6, lo is 95 >> 4 = 5 and hi is 99 >> 4 = 6: the light is offered to
        // chunks 5 and 6. A v far outside the world gives hi < lo or lo > hi, so no chunk at all.
        const int c = std::min(std::max(v, 0), 255) / 16;
        lo = std::max({c - 1, 0, (v - 17 + 15) >> 4});  // arithmetic shifts: floor and ceiling by 16
        hi = std::min({c + 1, 15, (v + 2) >> 4});
    };
    auto eachChunk = [&](const TerrainEntity& e, auto&& near) {
        int x0, x1, z0, z1;
        span(e.x, x0, x1);
        span(e.z, z0, z1);
        for (int i = x0; i <= x1; ++i)
            for (int k = z0; k <= z1; ++k)
                if (SectionMesher::lightNearColumn(e, i * 16, k * 16)) near(i * 16 + k);
    };
    std::vector<int> counts(16 * 16, 0);
    // This walk and the filling one below must use the same filter and test, or the reserved sizes
    // would not match. Lights keep the entity list's order within each chunk.
    for (const TerrainEntity& e : terrain.entities())
        if (e.kind == kKindLight) eachChunk(e, [&](int chunk) { ++counts[chunk]; });
    std::vector<std::vector<TerrainEntity>> lights(16 * 16);
    for (int c = 0; c < 16 * 16; ++c) lights[c].reserve(counts[c]);
    for (const TerrainEntity& e : terrain.entities())
        if (e.kind == kKindLight) eachChunk(e, [&](int chunk) { lights[chunk].push_back(e); });
    return lights;
}

namespace {

// Runs work() on `threads` threads, this one among them, and waits for all.
template <typename Work>
void onThreads(int threads, Work&& work) {
    // Each helper gets its own copy of the callable, so whatever the threads share has to be
    // captured by reference. With `threads` at 1 or less the caller does all the work alone.
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& h : helpers) h.join();
}

}  // namespace

void meshSections(const Terrain& terrain, int threads, const std::vector<int>& sections, SectionSink& sink,
                  float daylight, const BlockPos& keptOpen) {
    const int n = static_cast<int>(sections.size());
    const std::vector<std::vector<TerrainEntity>> lights = lightsByChunk(terrain);
    // Each section is prepared twice: once to learn its size, so that all the room can be
    // asked for at once, and again to be written straight into that room.
    auto each = [&](auto&& step) {
        // The shared counter hands each k to exactly one thread, so results stored at index k need
        // no lock. It starts afresh for each pass.
        std::atomic<int> next{0};
        onThreads(std::min(threads, std::max(n, 1)), [&] {
            SectionMesher mesher(terrain, LightQueries::Indexed, daylight);
            mesher.keepOpen(keptOpen);
            std::vector<float> scratch;  // sized by the largest section this thread packs
            for (int k = next++; k < n; k = next++) {
                // Section 333 is chunk 83, section 1 of it; chunk 83 is column (5, 3), so its
                // cells start at x = 80, z = 48.
                const int i = sections[k], chunk = i / kSectionCount;
                mesher.useLights(lights[chunk]);
                step(mesher, scratch, k, mesher.prepare(chunk / 16 * 16, chunk % 16 * 16, i % kSectionCount));
            }
        });
    };
    std::vector<int> counts(n, 0);
    std::vector<FaceGroups> groups(n);
    each([&](SectionMesher& mesher, std::vector<float>&, int k, int floats) {
        counts[k] = floats;
        if (floats > 0) groups[k] = mesher.groups();
    });
    // Room is asked for between the two passes, when no helper is running, so the sink may make GL
    // calls here. The terrain must not change before the second pass ends, since the room was
    // sized by the first.
    std::vector<SectionRoom> room(n);
    for (int k = 0; k < n; ++k)
        if (counts[k] > 0) room[k] = sink.room(sections[k], counts[k], groups[k]);
    each([&](SectionMesher& mesher, std::vector<float>& scratch, int k, int floats) {
        const SectionRoom& r = room[k];
        // A sink can decline a section by returning a null room; it is then skipped.
        if (floats <= 0 || !r.at) return;
        if (!r.compact) {
            mesher.write(r.at);
            return;
        }
        // Written in full on this thread's scratch, then packed into the room.
        if (scratch.size() < static_cast<size_t>(floats)) scratch.resize(static_cast<size_t>(floats));
        mesher.write(scratch.data());
        // The flag is only ever raised here, so whoever hands out the room must clear it first.
        if (!packCompact(scratch.data(), floats / kFullVertexFloats, r.at) && r.refused) *r.refused = true;
    });
}

void meshWorld(const Terrain& terrain, int threads, SectionSink& sink, float daylight, const BlockPos& keptOpen) {
    std::vector<int> all(16 * 16 * kSectionCount);
    for (int i = 0; i < static_cast<int>(all.size()); ++i) all[i] = i;
    meshSections(terrain, threads, all, sink, daylight, keptOpen);
}

std::vector<SectionFloats> meshWorld(const Terrain& terrain, int threads, float daylight) {
    struct Buffers : SectionSink {
        std::vector<SectionFloats> out = std::vector<SectionFloats>(16 * 16 * kSectionCount);
        SectionRoom room(int section, int floats, const FaceGroups& groups) override {
            // Sections without quads are never asked for, so their data stays null and their count
            // 0.
            out[section].data.reset(new float[floats]);
            out[section].count = floats;
            out[section].groups = groups;
            return SectionRoom{out[section].data.get()};
        }
    } buffers;
    meshWorld(terrain, threads, buffers, daylight);
    // A member of a local object is not moved on return by itself; without the move all the
    // buffers' owners would have to be copied, which unique_ptr forbids.
    return std::move(buffers.out);
}

int meshingThreads() {
    // hardware_concurrency may return 0 when the count is unknown, which becomes 1 thread here; 16
    // cores become 8.
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::min(std::max(cores, 1u), 8u));
}

// Terrain and sky are kept as plain pointers and read again at every build, so they must outlive
// the chunk.
ChunkMesh::ChunkMesh(GlContext& gl_, Terrain* terrain_, const Sky* sky_, int minX_, int maxX_, int minZ_, int maxZ_,
                     Unbuilt)
    : gl(gl_),
      terrain(terrain_),
      sky(sky_),
      minX(minX_),
      maxX(maxX_),
      minZ(minZ_),
      maxZ(maxZ_),
      bounds{static_cast<float>(minX_), 0.0f, static_cast<float>(minZ_), static_cast<float>(maxX_),
             static_cast<float>(Terrain::kSizeY), static_cast<float>(maxZ_)} {}

ChunkMesh::ChunkMesh(GlContext& gl_, Terrain* terrain_, const Sky* sky_, int minX_, int maxX_, int minZ_, int maxZ_,
                     bool performanceMode)
    : ChunkMesh(gl_, terrain_, sky_, minX_, maxX_, minZ_, maxZ_, Unbuilt{}) {
    if (performanceMode) {
        for (int s = 0; s < kSectionCount; ++s) {
            ensureSection(s);
            buildSection(s);
        }
    }
}

ChunkMesh::ChunkMesh(GlContext& gl_, Terrain* terrain_, const Sky* sky_, int minX_, int maxX_, int minZ_, int maxZ_,
                     EmptySections)
    : ChunkMesh(gl_, terrain_, sky_, minX_, maxX_, minZ_, maxZ_, Unbuilt{}) {
    // These sections count as built at once, so buildMissing passes them over; with their groups
    // still all 0 they draw nothing until both floats and groups are filled in.
    for (int s = 0; s < kSectionCount; ++s) ensureSection(s);
}

// Defined here because Mesh and QuadIndices are only declared in the header, and unique_ptr needs
// the full types to delete them.
ChunkMesh::~ChunkMesh() = default;

void ChunkMesh::ensureSection(int s) {
    if (!sections[s]) sections[s] = std::make_unique<Mesh>(gl, fullFormat, true);
}

bool sectionHoldsPosts(const Terrain& terrain, int minX, int minZ, int s) {
    for (int x = minX; x < minX + kChunkSize; ++x)
        for (int y = s * kSectionHeight; y < (s + 1) * kSectionHeight; ++y)
            for (int z = minZ; z < minZ + kChunkSize; ++z)
                if (terrain.getBlock({x, y, z}) == kBlockPost) return true;
    return false;
}

namespace {

// Where buildSection writes a compact section's floats before packing them: the GL thread's
// one array, as large as the largest such section built so far.
std::vector<float>& packScratch() {
    static std::vector<float> scratch;
    return scratch;
}

}  // namespace

void ChunkMesh::buildSection(int s) {
    if (!hasSection(s)) return;
    pending_[s] = false;
    packRefused_[s] = false;
    SectionMesher mesher(*terrain, LightQueries::Indexed, sky->daylight);
    mesher.keepOpen(keptOpen ? *keptOpen : kNoCell);
    mesher.gatherLights(minX, minZ);
    builtFloats = mesher.prepare(minX, minZ, s);
    // Replaced even when the section has become empty; old groups would make drawSection draw
    // vertices that are gone.
    groups[s] = builtFloats > 0 ? mesher.groups() : FaceGroups();
    VertexStorage& storage = *sections[s]->storage;
    if (builtFloats == 0) {
        storage.setFormat(fullFormat);
        storage.setData(nullptr, 0);
        return;
    }
    if (!sectionHoldsPosts(*terrain, minX, minZ, s)) {
        std::vector<float>& scratch = packScratch();
        if (scratch.size() < static_cast<size_t>(builtFloats)) scratch.resize(static_cast<size_t>(builtFloats));
        mesher.write(scratch.data());
        const int vertices = builtFloats / kFullVertexFloats;
        // Packs onto its own input, so after a refusal the scratch can't be relied on to hold the
        // full floats. That is why the path below writes the mesh again instead of uploading the
        // scratch.
        if (packCompact(scratch.data(), vertices, scratch.data())) {
            storage.setFormat(compactFormat);
            storage.setData(scratch.data(), vertices * compactFormat.floatsPerVertex());
            return;
        }
    }
    // With posts (or should a value not pack): the full floats, meshed straight into the
    // storage; a mapping the driver lost meanwhile is filled again.
    storage.setFormat(fullFormat);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Only the writing is repeated for a lost mapping; the prepared size and groups still
        // hold.
        mesher.write(storage.map(builtFloats));
        if (storage.unmap()) return;
    }
}

// Leaves groups[s] and pending_[s] as they are: the caller has to store the groups that belong to
// the new floats. The returned room points into this chunk, which must stay alive until the
// meshing is over.
SectionRoom ChunkMesh::mapSection(int s, int floats) {
    ensureSection(s);
    VertexStorage& storage = *sections[s]->storage;
    const bool compact = !sectionHoldsPosts(*terrain, minX, minZ, s);
    storage.setFormat(compact ? compactFormat : fullFormat);
    packRefused_[s] = false;
    // `floats` counts the full format, 36 to a quad: 360 floats are 40 vertices, and the compact
    // room is sized for those 40.
    const int words = compact ? floats / kFullVertexFloats * compactFormat.floatsPerVertex() : floats;
    return SectionRoom{storage.map(words), compact, &packRefused_[s]};
}

bool ChunkMesh::finishSection(int s) {
    // unmap comes first in the condition so that it also runs when packing was refused; the
    // mapping has to end before buildSection refills the storage. Call this after meshSections has
    // returned, when no thread can still write the flag.
    if (sections[s]->storage->unmap() && !packRefused_[s]) return true;
    buildSection(s);
    return false;
}

void ChunkMesh::leavePending(int s, const FaceGroups& g) {
    if (s < 0 || s >= kSectionCount) return;
    ensureSection(s);
    // A pending section doesn't count as built, so rebuildAt(-1) skips it; it picks up the terrain
    // and daylight of the moment it is first drawn.
    pending_[s] = true;
    groups[s] = g;
}

void ChunkMesh::rebuildAt(int height) {
    if (height == -1) {
        for (int s = 0; s < kSectionCount; ++s)
            if (isBuilt(s)) buildSection(s);
        return;
    }
    if (height < 0) return;
    // Height 31 is layer 15 of section 1, so sections 1 and 2 are rebuilt; height 32 is layer 0 of
    // section 2, so 2 and 1. Heights 0 and 63 have no neighbour beyond them. Chunks beside this
    // one are left to the caller.
    const int s = height / kSectionHeight;
    if (s >= kSectionCount) return;
    ensureSection(s);
    buildSection(s);
    const int layer = height % kSectionHeight;
    // A change on a section's edge changes which faces show in the section next to it.
    if (layer == 0 && s >= 1) {
        ensureSection(s - 1);
        buildSection(s - 1);
    }
    if (layer == kSectionHeight - 1 && s <= 2) {
        ensureSection(s + 1);
        buildSection(s + 1);
    }
}

void ChunkMesh::drawSection(int s, const Vec3& eye) {
    // Must come before facingRanges, because the build replaces groups[s]. The section has to
    // exist.
    if (pending_[s]) buildSection(s);
    VertexRange runs[kMaxFacingRanges];
    const int n = facingRanges(groups[s], minX, minZ, s, eye, runs);
    VertexStorage& storage = *sections[s]->storage;
    if (!quadIndices) {
        if (!ownIndices_) ownIndices_ = std::make_unique<QuadIndices>(gl);
        quadIndices = ownIndices_.get();
    }
    for (int i = 0; i < n; ++i) storage.drawQuads(runs[i].first, runs[i].count, *quadIndices);
}

bool ChunkMesh::mayShow(int s, const Vec3& eye, const Frustum* frustum) const {
    if (!frustum) return true;
    const float x0 = static_cast<float>(minX), x1 = static_cast<float>(maxX);
    const float z0 = static_cast<float>(minZ), z1 = static_cast<float>(maxZ);
    const float y0 = static_cast<float>(s * kSectionHeight), y1 = y0 + static_cast<float>(kSectionHeight);
    // An eye inside the box, its faces included, shows the section without asking the frustum.
    const bool eyeInside = eye.x >= x0 && eye.x <= x1 && eye.y >= y0 && eye.y <= y1 && eye.z >= z0 && eye.z <= z1;
    return eyeInside || frustum->mayShowBox(x0, y0, z0, x1, y1, z1);
}

void ChunkMesh::buildMissing(int cameraY) {
    int missing = 0;
    while (missing < kSectionCount && sections[missing]) ++missing;
    if (missing == kSectionCount) return;
    const uint32_t now = ticks();
    // Unsigned subtraction stays right when the clock wraps: from 4294967000 to 1000 is 1296 ms,
    // so a build is due.
    if (now - lastLazyBuild <= kLazyBuildInterval) return;
    int c = cameraY / kSectionHeight;
    // cameraY = 40 asks for section 2; if that exists, or the camera is above or below the world,
    // the lowest missing section is built instead.
    if (c < 0 || c > 3 || sections[c]) c = missing;
    ensureSection(c);
    buildSection(c);
    lastLazyBuild = now;
}

void ChunkMesh::draw(int cameraY, const Vec3& eye, const Frustum* frustum) {
    // Comes before the loop so that a section built now is drawn in the same frame, and regardless
    // of the frustum.
    buildMissing(cameraY);
    for (int s = 0; s < kSectionCount; ++s)
        if (sections[s] && mayShow(s, eye, frustum)) drawSection(s, eye);
}

}  // namespace tov
