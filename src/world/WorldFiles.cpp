#include "world/WorldFiles.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "core/ByteOrder.h"
#include "core/FileHelpers.h"
#include "world/CountedRecords.h"
#include "world/EntityRecord.h"
#include "world/Terrain.h"

namespace tov {
namespace {

std::string withSuffix(const char* name, const char* suffix) { return std::string(name) + suffix; }

}  // namespace

std::string worldBaseName(int slot) { return "World" + std::to_string(slot) + ".dump"; }

// World image N: 4,194,304 bytes, no header or trailer. Byte x * 16384 + y * 256 + z is the
// block id of cell (x, y, z) (x-major, then height, then z), exactly Terrain::cells().
bool writeWorldImage(const char* name, const Terrain& terrain) {
    return writeCompressed(name, terrain.cells().data(), terrain.cells().size());
}

size_t readWorldImage(const char* name, Terrain& terrain) {
    Terrain::CellWriter writer = terrain.writeCells();
    std::fill(writer.cells(), writer.cells() + Terrain::kCellCount, 0);
    return readCompressed(name, writer.cells(), Terrain::kCellCount);
}

// N.edescr: 4 bytes, int32 LE, the number of records in N.entities.
// N.entities: count x 20 bytes; record i at byte 20 * i holds five int32 LE:
//   +0 x, +4 y, +8 z, +12 kind, +16 face
// in the order of the terrain's entity list. An empty list gives an empty gzip stream.
bool writeEntities(const char* name, const Terrain& terrain) {
    const std::vector<TerrainEntity>& list = terrain.entities();
    uint8_t countBytes[4];
    putInt32(countBytes, static_cast<int32_t>(list.size()));
    const std::vector<uint8_t> records = packEntities(list);
    bool ok = writeCompressed(withSuffix(name, ".edescr").c_str(), countBytes, sizeof countBytes);
    ok = writeCompressed(withSuffix(name, ".entities").c_str(), records.data(), records.size()) && ok;
    return ok;
}

int readEntities(const char* name, Terrain& terrain) {
    const std::string recordFile = withSuffix(name, ".entities");
    const CountedRecords found = readCountedRecords(withSuffix(name, ".edescr").c_str(), recordFile.c_str(),
                                                    kEntityRecordSize, static_cast<size_t>(kMaxEntities));
    if (found.status == CountedRecords::Status::Missing) return 0;
    // A count file too short to hold a count, or a count below 1, gives an empty list. Never
    // more records than the file really holds, whatever its count says, and never more than a
    // world may hold.
    const bool counted = found.status == CountedRecords::Status::Counted && found.count > 0;
    if (counted && found.count > kMaxEntities && found.more) {
        std::printf("%s holds more than %d entities; the rest is not loaded\n", storedFileName(recordFile.c_str()).c_str(),
                    kMaxEntities);
        std::fflush(stdout);
    }
    terrain.clearEntities();
    int added = 0;
    if (!counted) return added;
    for (size_t at = 0; at < found.records.size(); at += kEntityRecordSize) {
        const TerrainEntity e = getEntity(&found.records[at]);
        if (validEntity(e) && terrain.addEntity(e)) ++added;
    }
    return added;
}

// N.spawnpos: 12 bytes, three int32 LE: x, y, z of the eye cell (each coordinate truncated
// toward zero). -1 in any coordinate: no spawn position.
bool writeSpawn(const char* name, int32_t x, int32_t y, int32_t z) {
    uint8_t bytes[12];
    putInt32(bytes + 0, x);
    putInt32(bytes + 4, y);
    putInt32(bytes + 8, z);
    return writeCompressed(withSuffix(name, ".spawnpos").c_str(), bytes, sizeof bytes);
}

bool readSpawn(const char* name, int32_t& x, int32_t& y, int32_t& z) {
    uint8_t bytes[12];
    x = y = z = -1;
    if (readCompressed(withSuffix(name, ".spawnpos").c_str(), bytes, sizeof bytes) != sizeof bytes) return false;
    x = getInt32(bytes + 0);
    y = getInt32(bytes + 4);
    z = getInt32(bytes + 8);
    return true;
}

void clampSpawn(int32_t& x, int32_t& y, int32_t& z) {
    x = std::clamp<int32_t>(x, 0, 255);
    y = std::clamp<int32_t>(y, 0, kMaxSpawnHeight);
    z = std::clamp<int32_t>(z, 0, 255);
}

WorldSnapshot takeWorldSnapshot(const char* name, const Terrain& terrain, int32_t spawnX, int32_t spawnY,
                                int32_t spawnZ) {
    WorldSnapshot s;
    s.name = name;
    s.blocks = terrain.cells();
    s.entities = terrain.entities();
    s.spawn[0] = spawnX;
    s.spawn[1] = spawnY;
    s.spawn[2] = spawnZ;
    return s;
}

namespace {

std::mutex& saveMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

// The set is written in the order image, ".edescr", ".entities", ".spawnpos", ".adescr",
// ".animals", and replaced only once all of it is on disk.
SaveResult saveWorldSnapshot(const WorldSnapshot& snapshot) {
    std::lock_guard<std::mutex> one(saveMutex());
    const char* name = snapshot.name.c_str();
    uint8_t countBytes[4];
    putInt32(countBytes, static_cast<int32_t>(snapshot.entities.size()));
    const std::vector<uint8_t> records = packEntities(snapshot.entities);
    uint8_t spawnBytes[12];
    for (int i = 0; i < 3; ++i) putInt32(spawnBytes + 4 * i, snapshot.spawn[i]);
    uint8_t animalCount[4];
    putInt32(animalCount, snapshot.animalCount);

    StoredSetWriter set(name);
    bool ok = set.add(name, snapshot.blocks.data(), snapshot.blocks.size()) &&
              set.add(withSuffix(name, ".edescr").c_str(), countBytes, sizeof countBytes) &&
              set.add(withSuffix(name, ".entities").c_str(), records.data(), records.size()) &&
              set.add(withSuffix(name, ".spawnpos").c_str(), spawnBytes, sizeof spawnBytes);
    if (ok && snapshot.withAnimals)
        ok = set.add(withSuffix(name, ".adescr").c_str(), animalCount, sizeof animalCount) &&
             set.add(withSuffix(name, ".animals").c_str(), snapshot.animalRecords.data(), snapshot.animalRecords.size());
    ok = ok && set.commit();
    SaveResult result;
    if (!ok) {
        result.ok = false;
        result.file = set.failedFile();
        result.reason = set.reason();
        std::fprintf(stderr, "Error: Saving %s failed: %s\n", result.file.c_str(), result.reason.c_str());
        std::fflush(stderr);
    }
    return result;
}

bool saveWorldFiles(const char* name, const Terrain& terrain, int32_t spawnX, int32_t spawnY, int32_t spawnZ) {
    return saveWorldSnapshot(takeWorldSnapshot(name, terrain, spawnX, spawnY, spawnZ)).ok;
}

void deleteWorldFiles(const char* name) {
    removeFile(name);
    for (const char* suffix : {".spawnpos", ".entities", ".edescr", ".animals", ".adescr"}) {
        const std::string file = withSuffix(name, suffix);
        if (fileExists(file.c_str())) removeFile(file.c_str());
    }
}

}  // namespace tov
