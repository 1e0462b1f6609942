#pragma once
// Shared pieces of the fuzz targets. Each target is one LLVMFuzzerTestOneInput that turns the
// input into the files or bytes a loader reads, runs the loader, and then runs what the game
// runs next on what was loaded (meshing, entity batches, picking, rails and the cart, animals).
// Whatever the input, the results must stay usable: a broken rule aborts, so the fuzzer (or the
// replay driver) reports it like a crash.
//
// Input layout shared by the file targets: byte 0 holds one flag per file (bit i for file i):
// set, the file's bytes are stored as they are (a damaged or foreign .gz); clear, they are
// compressed first (a well-formed file with fuzzed contents). The files follow, each but the
// last as a 16-bit little-endian length and that many bytes; the last takes the rest.
#include <cstddef>
#include <bitset>
#include <cstdint>
#include <vector>

#include "core/Observable.h"
#include "core/Vec3.h"
#include "world/TerrainChange.h"

namespace tov {

class Terrain;
class RailManager;

namespace fuzz {

// Reads the input front to back; past its end every read gives zeros or nothing.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t u16() { uint32_t v = byte(); return v | (static_cast<uint32_t>(byte()) << 8); }
    uint32_t u24() { uint32_t v = u16(); return v | (static_cast<uint32_t>(byte()) << 16); }
    // A 16-bit length and that many bytes (fewer when the input ends first).
    std::vector<uint8_t> part();
    std::vector<uint8_t> rest();
    size_t left() const { return size_ - at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Runs the process in a fresh scratch folder of its own (once) and drives the clock. A
// window-less game makes its meshes with a GlContext that uses client-side vertex arrays.
void prepareProcess();
void resetGame();

// The terrains the inputs of one process share: made once (a whole world and its lookup columns
// take far longer than one input should), then put back before every input to exactly the
// state a new one would have, by rewriting only the slabs of x that the last input changed.
// Every input therefore starts from the same world, as it would in a process of its own.
enum class WorldKind { Empty, Floor };  // Floor: stone at height 10 under the whole world
class SharedWorld : public Observer<TerrainChange> {
public:
    // The terrain of that kind, as new: cells and lookup columns, no entities, no listener.
    static Terrain& fresh(WorldKind kind);
    // Hears the terrain's announcements for the rest of this input (the terrain keeps its
    // observers for good; this one passes them on).
    static void listen(WorldKind kind, Observer<TerrainChange>* listener);
    // A loader wrote cells in slabs [xFrom, xTo) without announcing them.
    static void written(WorldKind kind, int xFrom, int xTo);

    void update(const TerrainChange* change) override;

private:
    explicit SharedWorld(WorldKind kind);
    static SharedWorld& of(WorldKind kind);
    void mark(int xFrom, int xTo);
    void restore();

    Terrain* terrain_;
    std::vector<uint8_t> cells_;  // as new
    std::bitset<256> dirty_;      // slabs of x changed since the last restore
    Observer<TerrainChange>* listener_ = nullptr;
};

// Stores `bytes` as the file the game knows by `name` (name + ".gz"): verbatim when raw, else
// as one gzip stream.
void storeFile(const char* name, const std::vector<uint8_t>& bytes, bool raw);

// Stores `zeros` zero bytes followed by `bytes` as one gzip stream, the zeros from deflate
// blocks made once (compressing megabytes of zeros for every input would cost more than the
// rest of it).
void storeAfterZeros(const char* name, size_t zeros, const std::vector<uint8_t>& bytes);

// Whether this input also gets the expensive checks (more sections meshed, more batches): one
// input in eight, chosen by the input's own bytes, so that a replay checks the same.
bool thorough(const uint8_t* data, size_t size);

// Whether the checks that libFuzzer runs for some inputs only run for every input: true in a
// replay (the unit tests), false under libFuzzer.
bool replaying();

// Whether the `size` bytes at `data` are all zero (a memory compare, quick under the sanitizers).
bool allZero(const uint8_t* data, size_t size);

// Aborts with the message when the rule does not hold.
void require(bool rule, const char* what);

// A floor of stone at height 10 under the whole world (before anybody observes the terrain).
void layFloor(Terrain& terrain);

// Meshes the chunk section holding cell (x, y, z) (coordinates folded into the world) at full
// daylight and checks the floats: whole vertices, finite, inside the chunk's neighbourhood.
void meshSectionAt(const Terrain& terrain, int x, int y, int z);

// Meshes the sections of up to `limit` distinct cells among the terrain's non-empty cells in
// index range [from, to).
void meshRange(const Terrain& terrain, size_t from, size_t to, int limit);

// The entity batches of the chunks that hold the first `limit` entities, with these rails, and
// the sections those entities light or shade.
void batchEntities(Terrain& terrain, RailManager* rails, int limit);

// The pick of a frame: candidates around the eye, the ray through the window centre of a
// camera looking (yaw, pitch) in degrees, the hit checked against the terrain.
void pickFrom(const Terrain& terrain, const Vec3& eye, float yawDegrees, float pitchDownDegrees);

// Places the cart on the first rail cell and lets it run for a while, pushed both ways.
void runCart(Terrain& terrain, RailManager& rails);

// The entity-list rules every loader must leave behind: at most the bound, valid records, no
// two in one cell with the same face.
void checkEntities(const Terrain& terrain);

}  // namespace fuzz
}  // namespace tov

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
