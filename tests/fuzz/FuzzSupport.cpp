/*
 * Turns fuzz input into files and worlds and checks what the game's code makes of them. Bytes cuts
 * the input up, storeFile and storeAfterZeros write pieces into a scratch folder, and SharedWorld
 * lends out a terrain that is put back before each use. Other functions mesh, batch, pick and run
 * the cart on a terrain and pass their rules to require, which aborts on a broken one.
 * prepareProcess, which resetGame calls, has to run before files are stored, because it moves the
 * process into the scratch folder, and SharedWorld::fresh before a listener is set, because it
 * drops the old one.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// The length in the input may promise more than is there: with 500 announced and 20 bytes left, 20
// are returned. at_ thus never passes size_, which left() relies on, since its subtraction is
// unsigned.
std::vector<uint8_t> Bytes::part() {
    const size_t wanted = u16();  // read before left() is asked
    const size_t n = std::min(wanted, left());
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
    // mkdtemp writes the chosen name over the XXXXXX, so it needs this writable string and not a
    // constant. An empty TMPDIR counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tovarine-fuzz-XXXXXX";
    if (!mkdtemp(&pattern[0]) || chdir(pattern.c_str()) != 0) {
        std::perror("scratch folder");
        std::abort();
    }
    // Static because the exit handler captures nothing, and made before atexit is called: objects
    // and handlers are undone in reverse order, so the string still exists when the handler reads
    // it.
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

// Attached last, so that laying the floor is not heard as a change, and after the copy of the
// cells that restore() goes back to.
SharedWorld::SharedWorld(WorldKind kind) : terrain_(new Terrain(0, 0)) {  // lives as long as the process
    if (kind == WorldKind::Floor) layFloor(*terrain_);
    cells_ = terrain_->cells();
    terrain_->attach(this);
}

SharedWorld& SharedWorld::of(WorldKind kind) {
    static SharedWorld* worlds[2] = {nullptr, nullptr};
    SharedWorld*& w = worlds[static_cast<int>(kind)];
    if (!w) w = new SharedWorld(kind);
    return *w;
}

Terrain& SharedWorld::fresh(WorldKind kind) {
    SharedWorld& w = of(kind);
    w.restore();
    return *w.terrain_;
}

void SharedWorld::listen(WorldKind kind, Observer<TerrainChange>* listener) { of(kind).listener_ = listener; }

void SharedWorld::written(WorldKind kind, int xFrom, int xTo) { of(kind).mark(xFrom, xTo); }

void SharedWorld::update(const TerrainChange* change) {
    // An entity change leaves the cells as they are; the entity list is cleared anyway.
    if (!change->entity && Terrain::inside(change->cell.x, change->cell.y, change->cell.z))
        mark(change->cell.x, change->cell.x + 1);
    if (listener_) listener_->update(change);
}

void SharedWorld::mark(int xFrom, int xTo) {
    for (int x = std::max(xFrom, 0); x < std::min(xTo, Terrain::kSizeX); ++x) dirty_.set(static_cast<size_t>(x));
}

void SharedWorld::restore() {
    // The listener goes first, so that nothing from the clean-up reaches the observer of the last
    // input.
    listener_ = nullptr;
    terrain_->clearEntities();
    // Each run of changed slabs goes back at once (and has its columns indexed again).
    for (int x = 0; x < Terrain::kSizeX;) {
        if (!dirty_.test(static_cast<size_t>(x))) {
            ++x;
            continue;
        }
        int to = x;
        while (to < Terrain::kSizeX && dirty_.test(static_cast<size_t>(to))) ++to;
        // x is the slowest index, so slabs [x, to) are one unbroken stretch of cells. With slabs
        // 3, 4 and 7 marked, the loop copies [3, 5) and then [7, 8).
        Terrain::CellWriter writer = terrain_->writeSlabs(x, to);
        const size_t at = Terrain::index(x, 0, 0), end = Terrain::index(to, 0, 0);
        std::copy(cells_.begin() + at, cells_.begin() + end, writer.cells() + at);
        x = to;
    }
    dirty_.reset();
    // The whole world is compared after every input in a replay; under libFuzzer every eighth
    // time (4 MB each time cost a transfer input a sixth of its time), so that an input that
    // changed cells unannounced shows within eight inputs.
#ifdef TOV_FUZZ_SAMPLED_CHECKS
    static unsigned restores = 0;
    const bool compare = restores++ % 8 == 0;
#else
    const bool compare = true;
#endif
    require(terrain_->entities().empty() && terrain_->pendingCount() == 0 &&
                (!compare || std::memcmp(terrain_->cells().data(), cells_.data(), cells_.size()) == 0),
            "a shared world starts as new");
}

bool replaying() {
#ifdef TOV_FUZZ_SAMPLED_CHECKS
    return false;
#else
    return true;
#endif
}

bool thorough(const uint8_t* data, size_t size) { return crc32(0, data, static_cast<uInt>(size)) % 8 == 0; }

// Builds the gzip file by hand: header, one ready-made piece per 65536 zeros, a last piece,
// checksum and length. For 200000 zeros that is 3 copies, and the remaining 3392 zeros are
// deflated together with the bytes.
void storeAfterZeros(const char* name, size_t zeros, const std::vector<uint8_t>& bytes) {
    constexpr size_t kBlock = 1 << 16;
    static std::vector<uint8_t> zeroBlock;  // raw deflate of kBlock zeros, ended by a full flush
    static uLong zeroCrc = 0;
    const auto deflateRaw = [](const uint8_t* data, size_t size, int flush) {
        z_stream s{};
        // Window bits of -15 give bare deflate data without header or checksum, so that pieces can
        // be put one after another.
        require(deflateInit2(&s, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK, "zlib starts");
        std::vector<uint8_t> out(deflateBound(&s, static_cast<uLong>(size)) + 64);
        s.next_in = const_cast<Bytef*>(data);
        s.avail_in = static_cast<uInt>(size);
        s.next_out = out.data();
        s.avail_out = static_cast<uInt>(out.size());
        require(deflate(&s, flush) != Z_STREAM_ERROR, "zlib deflates");
        out.resize(out.size() - s.avail_out);
        deflateEnd(&s);
        return out;
    };
    if (zeroBlock.empty()) {
        const std::vector<uint8_t> block(kBlock, 0);
        // A full flush ends on a byte boundary, forgets earlier data and leaves the stream open,
        // so the piece can be repeated as often as needed.
        zeroBlock = deflateRaw(block.data(), kBlock, Z_FULL_FLUSH);
        zeroCrc = crc32(0, block.data(), kBlock);
    }
    std::vector<uint8_t> file = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 0xff};  // gzip, no name, no time
    uLong crc = crc32(0, nullptr, 0);
    for (size_t i = 0; i < zeros / kBlock; ++i) {
        file.insert(file.end(), zeroBlock.begin(), zeroBlock.end());
        // Joins two checksums from their values and the second length, without going over the
        // zeros again.
        crc = crc32_combine(crc, zeroCrc, kBlock);
    }
    std::vector<uint8_t> tail(zeros % kBlock, 0);
    tail.insert(tail.end(), bytes.begin(), bytes.end());
    // Z_FINISH writes the block marked as last, which the stream needs even when the tail is
    // empty.
    const std::vector<uint8_t> last = deflateRaw(tail.data(), tail.size(), Z_FINISH);
    file.insert(file.end(), last.begin(), last.end());
    crc = crc32_combine(crc, crc32(0, tail.data(), static_cast<uInt>(tail.size())), static_cast<z_off_t>(tail.size()));
    // The gzip trailer: the checksum and the unpacked length modulo 2^32, both lowest byte first.
    const uint32_t total = static_cast<uint32_t>(zeros + bytes.size());
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(total >> (8 * i)));
    storeFile(name, file, true);
}

void storeFile(const char* name, const std::vector<uint8_t>& bytes, bool raw) {
    if (!raw) {
        // zlib's quickest level: a world image is mostly zeros, and any gzip stream loads alike.
        gzFile gz = gzopen(storedFileName(name).c_str(), "wb1");
        require(gz != nullptr, "the scratch folder takes files");
        // gzwrite returns 0 both for an error and for a length of 0, so empty contents skip it and
        // are not taken for a failure.
        if (!bytes.empty()) require(gzwrite(gz, bytes.data(), static_cast<unsigned>(bytes.size())) > 0, "gzip writes");
        require(gzclose(gz) == Z_OK, "gzip writes");
        return;
    }
    FILE* f = std::fopen(storedFileName(name).c_str(), "wb");
    require(f != nullptr, "the scratch folder takes files");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

bool allZero(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> zeros(1 << 16, 0);
    // Works in steps of 65536 bytes, the last one shorter: 70000 bytes compare 65536 and then
    // 4464. A size of 0 counts as all zero.
    for (size_t at = 0; at < size; at += zeros.size())
        if (std::memcmp(data + at, zeros.data(), std::min(zeros.size(), size - at)) != 0) return false;
    return true;
}

void require(bool rule, const char* what) {
    if (rule) return;
    std::fprintf(stderr, "fuzz rule broken: %s\n", what);
    std::abort();
}

void layFloor(Terrain& terrain) {
    for (int x = 0; x < Terrain::kSizeX; ++x)
        for (int z = 0; z < Terrain::kSizeZ; ++z) terrain.setBlock({x, 10, z}, 2);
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
    if (!va->data()) return;
    const std::vector<float> f = va->fullFloats();
    checkVertices(f.data(), static_cast<int>(f.size()), minX, minZ, span);
}

}  // namespace

void meshSectionAt(const Terrain& terrain, int x, int y, int z) {
    // % keeps the sign of its left side, so the size is added and the remainder taken again: an x
    // of -1 becomes the last x of the world.
    x = ((x % Terrain::kSizeX) + Terrain::kSizeX) % Terrain::kSizeX;
    y = ((y % Terrain::kSizeY) + Terrain::kSizeY) % Terrain::kSizeY;
    z = ((z % Terrain::kSizeZ) + Terrain::kSizeZ) % Terrain::kSizeZ;
    const int minX = x & ~15, minZ = z & ~15;
    static std::vector<float> out;  // one array for every input: meshSection grows it
    const int n = meshSection(terrain, minX, minZ, y / kSectionHeight, out, 1.0f);
    // out may still have the size of a larger section meshed earlier, so only the first n floats
    // belong to this one.
    require(n >= 0 && static_cast<size_t>(n) <= out.size(), "a section fits the buffer it was meshed into");
    checkVertices(out.data(), n, static_cast<float>(minX), static_cast<float>(minZ), 16.0f);
}

void meshRange(const Terrain& terrain, size_t from, size_t to, int limit) {
    std::set<std::tuple<int, int, int>> done;
    to = std::min<size_t>(to, Terrain::kCellCount);
    for (size_t i = from; i < to && static_cast<int>(done.size()) < limit; ++i) {
        if (terrain.cells()[i] == 0) continue;
        // Undoes the cell index x * 16384 + y * 256 + z: 51717 gives x 3, y 10, z 5.
        const int x = static_cast<int>(i / 16384), y = static_cast<int>(i / 256 % 64), z = static_cast<int>(i % 256);
        // Only a section not met before is meshed, so limit counts sections and not cells.
        if (done.insert({x >> 4, y >> 4, z >> 4}).second) meshSectionAt(terrain, x, y, z);
    }
}

void batchEntities(Terrain& terrain, RailManager* rails, int limit) {
    std::set<std::pair<int, int>> chunks;
    std::set<std::tuple<int, int, int>> sections;
    for (const TerrainEntity& e : terrain.entities()) {
        if (static_cast<int>(chunks.size()) >= limit) break;
        chunks.insert({e.x >> 4, e.z >> 4});
        // Chunks and sections are counted apart: once limit sections are meshed, further entities
        // only add chunks, until there are limit of those as well.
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
    // Turned after the yaw, about the camera's own right axis; the sign flips because the argument
    // counts downward as positive.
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
        // Rail entities the manager has no rail for are passed over; the cart is then put one cell
        // above the first that it does have.
        if (!rails.hasRail({e.x, e.y, e.z})) continue;
        rails.placeCart({e.x, e.y + 1, e.z});
        break;
    }
    if (!rails.cartPlaced) return;
    for (int i = 0; i < 400 && rails.cartPlaced; ++i) {
        // The speed is set to 1.5 at steps 0 and 200 and to -1.5 at 100 and 300.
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
        // The face is part of the key, so a cell may hold several entities as long as their faces
        // differ.
        require(seen.insert({e.x, e.y, e.z, e.face}).second, "no cell holds two entities on one face");
    }
}

}  // namespace fuzz
}  // namespace tov
