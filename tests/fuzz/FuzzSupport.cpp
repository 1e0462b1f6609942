#include "fuzz/FuzzSupport.h"

#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "core/Clock.h"
#include "core/FileHelpers.h"
#include "render/GlContext.h"
#include "gameplay/Aim.h"
#include "gameplay/RailManager.h"
#include "render/Mesh.h"
#include "render/math/Camera.h"
#include "world/BlockCatalogue.h"
#include "world/EntityRecord.h"
#include "world/TerrainEntity.h"
#include "world/Terrain.h"
#include "worldrender/BlockMesh.h"
#include "worldrender/ChunkMesh.h"
#include "worldrender/Daylight.h"
#include "worldrender/EntityBatch.h"
#include "worldrender/LandscapeRenderer.h"

namespace tov {
namespace fuzz {

std::vector<uint8_t> Bytes::part() {
    const size_t n = std::min<size_t>(u16(), left());
    std::vector<uint8_t> out(data_ + at_, data_ + at_ + n);
    at_ += n;
    return out;
}

std::vector<uint8_t> Bytes::rest() {
    std::vector<uint8_t> out(data_ + at_, data_ + size_);
    at_ = size_;
    return out;
}

void prepareProcess() {
    static bool done = false;
    if (done) return;
    done = true;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tovarine-fuzz-XXXXXX";
    if (!mkdtemp(&pattern[0]) || chdir(pattern.c_str()) != 0) {
        std::perror("scratch folder");
        std::abort();
    }
    static std::string folder;
    folder = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
}

void resetGame() {
    prepareProcess();
    testclock::install(100000);
}

void storeFile(const char* name, const std::vector<uint8_t>& bytes, bool raw) {
    if (!raw) {
        // zlib's quickest level: a world image is mostly zeros, and any gzip stream loads alike.
        gzFile gz = gzopen(storedFileName(name).c_str(), "wb1");
        require(gz != nullptr, "the scratch folder takes files");
        if (!bytes.empty()) require(gzwrite(gz, bytes.data(), static_cast<unsigned>(bytes.size())) > 0, "gzip writes");
        require(gzclose(gz) == Z_OK, "gzip writes");
        return;
    }
    FILE* f = std::fopen(storedFileName(name).c_str(), "wb");
    require(f != nullptr, "the scratch folder takes files");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void require(bool rule, const char* what) {
    if (rule) return;
    std::fprintf(stderr, "fuzz rule broken: %s\n", what);
    std::abort();
}

void layFloor(Terrain& terrain) {
    for (int x = 0; x < Terrain::kSizeX; ++x)
        for (int z = 0; z < Terrain::kSizeZ; ++z) terrain.setBlock(x, 10, z, 2);
}

namespace {

// Whole vertices, finite, near the chunk they belong to (a post reaches a little outside).
void checkVertices(const float* f, int count, float minX, float minZ, float span) {
    require(count % kFloatsPerVertex == 0, "meshes hold whole vertices");
    for (int i = 0; i < count; i += kFloatsPerVertex) {
        for (int k = 0; k < kFloatsPerVertex; ++k) require(std::isfinite(f[i + k]), "vertex values are finite");
        require(f[i] >= minX - 2 && f[i] <= minX + span + 2, "vertices lie near their chunk (x)");
        require(f[i + 1] >= -2 && f[i + 1] <= Terrain::kSizeY + 3, "vertices lie near their chunk (y)");
        require(f[i + 2] >= minZ - 2 && f[i + 2] <= minZ + span + 2, "vertices lie near their chunk (z)");
    }
}

void checkMesh(const Mesh& mesh, float minX, float minZ, float span) {
    const auto* va = dynamic_cast<const VertexArray*>(mesh.storage.get());
    require(va != nullptr, "window-less meshes are client-side arrays");
    if (va->data()) checkVertices(va->data(), va->floatCount(), minX, minZ, span);
}

}  // namespace

void meshSectionAt(const Terrain& terrain, int x, int y, int z) {
    x = ((x % Terrain::kSizeX) + Terrain::kSizeX) % Terrain::kSizeX;
    y = ((y % Terrain::kSizeY) + Terrain::kSizeY) % Terrain::kSizeY;
    z = ((z % Terrain::kSizeZ) + Terrain::kSizeZ) % Terrain::kSizeZ;
    const int minX = x & ~15, minZ = z & ~15;
    std::vector<float>& out = meshScratch();
    const int n = meshSection(terrain, minX, minZ, y / kSectionHeight, out, 1.0f);
    require(n >= 0 && static_cast<size_t>(n) <= out.size(), "a section fits the buffer it was meshed into");
    checkVertices(out.data(), n, static_cast<float>(minX), static_cast<float>(minZ), 16.0f);
}

void meshRange(const Terrain& terrain, size_t from, size_t to, int limit) {
    std::set<std::tuple<int, int, int>> done;
    to = std::min<size_t>(to, Terrain::kCellCount);
    for (size_t i = from; i < to && static_cast<int>(done.size()) < limit; ++i) {
        if (terrain.cells()[i] == 0) continue;
        const int x = static_cast<int>(i / 16384), y = static_cast<int>(i / 256 % 64), z = static_cast<int>(i % 256);
        if (done.insert({x >> 4, y >> 4, z >> 4}).second) meshSectionAt(terrain, x, y, z);
    }
}

void batchEntities(Terrain& terrain, RailManager* rails, int limit) {
    std::set<std::pair<int, int>> chunks;
    std::set<std::tuple<int, int, int>> sections;
    for (const TerrainEntity& e : terrain.entities()) {
        if (static_cast<int>(chunks.size()) >= limit) break;
        chunks.insert({e.x >> 4, e.z >> 4});
        if (static_cast<int>(sections.size()) < limit && sections.insert({e.x >> 4, e.y >> 4, e.z >> 4}).second)
            meshSectionAt(terrain, e.x, e.y, e.z);
    }
    for (const auto& c : chunks) {
        const int minX = c.first * 16, minZ = c.second * 16;
        GlContext gl(true, 800, 480);  // the batch stays in memory
        EntityBatch batch(gl, &terrain, rails, minX, minX + 16, minZ, minZ + 16);
        batch.rebuild(1.0f);
        require(batch.empty == (batch.mesh == nullptr), "an entity batch has a mesh exactly when it is not empty");
        if (batch.mesh) checkMesh(*batch.mesh, static_cast<float>(minX), static_cast<float>(minZ), 17.0f);
    }
}

void pickFrom(const Terrain& terrain, const Vec3& eye, float yawDegrees, float pitchDownDegrees) {
    constexpr float kDegree = 3.1415927f / 180.0f;
    Camera camera(40.0f, eye, Vec3(0, 0, 1), Vec3(0, 1, 0));
    camera.rotate(Vec3(0, 1, 0), yawDegrees * kDegree);
    camera.rotate(camera.right, -pitchDownDegrees * kDegree);
    camera.updateView();
    PickCandidates candidates;
    refreshCandidates(candidates, terrain, camera.position, camera.forward);
    for (const BlockPos& p : candidates.cells) require(Terrain::inside(p.x, p.y, p.z), "pick candidates lie in the world");
    BlockPos cell{0, 0, 0};
    int face = -1;
    Vec3 hit;
    if (pickAmong(terrain, camera.screenRay(400, 240), candidates.cells, cell, face, hit)) {
        require(Terrain::inside(cell.x, cell.y, cell.z), "the picked cell lies in the world");
        require(isFace(face), "the picked face is a face");
    }
}

void runCart(Terrain& terrain, RailManager& rails) {
    for (const TerrainEntity& e : terrain.railEntities()) {
        if (!rails.hasRail(e.x, e.y, e.z)) continue;
        rails.placeCart(e.x, e.y + 1, e.z);
        break;
    }
    if (!rails.cartPlaced) return;
    for (int i = 0; i < 400 && rails.cartPlaced; ++i) {
        if (i % 100 == 0) rails.cartSpeed = (i % 200 == 0) ? 1.5f : -1.5f;
        const Vec3 p = rails.advanceCart(16.0f);
        require(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z), "the cart stays at a real place");
    }
}

void checkEntities(const Terrain& terrain) {
    require(terrain.entities().size() <= static_cast<size_t>(kMaxEntities), "a world holds at most the bound");
    std::set<std::tuple<int, int, int, int>> seen;
    for (const TerrainEntity& e : terrain.entities()) {
        require(validEntity(e), "every entity in the list is valid");
        require(seen.insert({e.x, e.y, e.z, e.face}).second, "no cell holds two entities on one face");
    }
}

}  // namespace fuzz
}  // namespace tov
