#include "world/WorldFiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/FileHelpers.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"

namespace tov {
namespace {

constexpr size_t kRecordBytes = 20;

void putInt(uint8_t* at, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    at[0] = static_cast<uint8_t>(u);
    at[1] = static_cast<uint8_t>(u >> 8);
    at[2] = static_cast<uint8_t>(u >> 16);
    at[3] = static_cast<uint8_t>(u >> 24);
}

int32_t getInt(const uint8_t* at) {
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                                static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}

std::string withSuffix(const char* name, const char* suffix) { return std::string(name) + suffix; }

// A record from a file is kept only when the rest of the game can use it: its cell inside the
// world, a known kind and a real face (renderers and rails index their tables by both).
bool usableRecord(const TerrainEntity& e) {
    return Terrain::inside(e.x, e.y, e.z) && e.kind >= 0 && e.kind < kKindCount && e.face >= 0 && e.face < kFaceCount;
}

// Reads up to `count` records of the entity file, never more than the file really holds: the
// buffer starts small and grows only while the file keeps filling it.
std::vector<uint8_t> readRecordBytes(const std::string& file, int32_t count) {
    std::vector<uint8_t> bytes;
    if (count <= 0) return bytes;
    size_t want = std::min<size_t>(static_cast<size_t>(count), 4096);
    for (;;) {
        bytes.resize(want * kRecordBytes);
        const size_t got = readCompressed(file.c_str(), bytes.data(), bytes.size());
        if (got < bytes.size() || want == static_cast<size_t>(count)) {
            bytes.resize(got - got % kRecordBytes);
            return bytes;
        }
        want = std::min<size_t>(static_cast<size_t>(count), want * 8);
    }
}

}  // namespace

std::string worldBaseName(int slot) { return "World" + std::to_string(slot) + ".dump"; }

// World image N: 4,194,304 bytes, no header or trailer. Byte x * 16384 + y * 256 + z is the
// block id of cell (x, y, z) (x-major, then height, then z), exactly Terrain::blocks.
bool writeWorldImage(const char* name, const Terrain& terrain) {
    return writeCompressed(name, terrain.blocks.data(), terrain.blocks.size());
}

size_t readWorldImage(const char* name, Terrain& terrain) {
    std::fill(terrain.blocks.begin(), terrain.blocks.end(), 0);
    const size_t got = readCompressed(name, terrain.blocks.data(), terrain.blocks.size());
    terrain.cellsReplaced();
    return got;
}

// N.edescr: 4 bytes, int32 LE, the number of records in N.entities.
// N.entities: count x 20 bytes; record i at byte 20 * i holds five int32 LE:
//   +0 x, +4 y, +8 z, +12 kind, +16 face
// in the order of the terrain's entity list. An empty list gives an empty gzip stream.
bool writeEntities(const char* name, const Terrain& terrain) {
    const std::vector<TerrainEntity>& list = terrain.entities;
    uint8_t countBytes[4];
    putInt(countBytes, static_cast<int32_t>(list.size()));
    std::vector<uint8_t> records(list.size() * kRecordBytes);
    for (size_t i = 0; i < list.size(); ++i) {
        uint8_t* r = &records[i * kRecordBytes];
        putInt(r + 0, list[i].x);
        putInt(r + 4, list[i].y);
        putInt(r + 8, list[i].z);
        putInt(r + 12, list[i].kind);
        putInt(r + 16, list[i].face);
    }
    bool ok = writeCompressed(withSuffix(name, ".edescr").c_str(), countBytes, sizeof countBytes);
    ok = writeCompressed(withSuffix(name, ".entities").c_str(), records.data(), records.size()) && ok;
    return ok;
}

int readEntities(const char* name, Terrain& terrain) {
    const std::string countFile = withSuffix(name, ".edescr");
    const std::string recordFile = withSuffix(name, ".entities");
    if (!fileExists(recordFile.c_str()) || !fileExists(countFile.c_str())) return 0;
    uint8_t countBytes[4] = {0, 0, 0, 0};
    const int32_t count =
        readCompressed(countFile.c_str(), countBytes, sizeof countBytes) == sizeof countBytes ? getInt(countBytes) : 0;
    const std::vector<uint8_t> bytes = readRecordBytes(recordFile, count);
    terrain.entities.clear();
    int added = 0;
    for (size_t at = 0; at < bytes.size(); at += kRecordBytes) {
        TerrainEntity e;
        e.x = getInt(&bytes[at + 0]);
        e.y = getInt(&bytes[at + 4]);
        e.z = getInt(&bytes[at + 8]);
        e.kind = getInt(&bytes[at + 12]);
        e.face = getInt(&bytes[at + 16]);
        if (usableRecord(e) && terrain.addEntity(e)) ++added;
    }
    return added;
}

// N.spawnpos: 12 bytes, three int32 LE: x, y, z of the eye cell (each coordinate truncated
// toward zero). -1 in any coordinate: no spawn position.
bool writeSpawn(const char* name, int32_t x, int32_t y, int32_t z) {
    uint8_t bytes[12];
    putInt(bytes + 0, x);
    putInt(bytes + 4, y);
    putInt(bytes + 8, z);
    return writeCompressed(withSuffix(name, ".spawnpos").c_str(), bytes, sizeof bytes);
}

bool readSpawn(const char* name, int32_t& x, int32_t& y, int32_t& z) {
    uint8_t bytes[12];
    x = y = z = -1;
    if (readCompressed(withSuffix(name, ".spawnpos").c_str(), bytes, sizeof bytes) != sizeof bytes) return false;
    x = getInt(bytes + 0);
    y = getInt(bytes + 4);
    z = getInt(bytes + 8);
    return true;
}

bool saveWorldFiles(const char* name, const Terrain& terrain, int32_t spawnX, int32_t spawnY, int32_t spawnZ) {
    bool ok = writeWorldImage(name, terrain);
    ok = writeEntities(name, terrain) && ok;
    ok = writeSpawn(name, spawnX, spawnY, spawnZ) && ok;
    return ok;
}

void deleteWorldFiles(const char* name) {
    removeFile(name);
    for (const char* suffix : {".spawnpos", ".entities", ".edescr", ".animals", ".adescr"}) {
        const std::string file = withSuffix(name, suffix);
        if (fileExists(file.c_str())) removeFile(file.c_str());
    }
}

}  // namespace tov
