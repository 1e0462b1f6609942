#include "world/WorldFiles.h"

#include <algorithm>
#include <vector>

#include "core/ByteOrder.h"
#include "core/FileHelpers.h"
#include "world/EntityRecord.h"
#include "world/Terrain.h"

namespace tov {
namespace {

std::string withSuffix(const char* name, const char* suffix) { return std::string(name) + suffix; }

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
    putInt32(countBytes, static_cast<int32_t>(list.size()));
    const std::vector<uint8_t> records = packEntities(list);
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
        readCompressed(countFile.c_str(), countBytes, sizeof countBytes) == sizeof countBytes ? getInt32(countBytes) : 0;
    // Never more records than the file really holds, whatever its count says.
    const std::vector<uint8_t> bytes =
        readCompressedRecords(recordFile.c_str(), kEntityRecordSize, count > 0 ? static_cast<size_t>(count) : 0);
    terrain.entities.clear();
    int added = 0;
    for (size_t at = 0; at < bytes.size(); at += kEntityRecordSize) {
        const TerrainEntity e = getEntity(&bytes[at]);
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
