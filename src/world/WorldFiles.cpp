#include "world/WorldFiles.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <vector>

#include "core/ByteOrder.h"
#include "core/FileHelpers.h"
#include "world/AnimalRecord.h"
#include "world/CountedRecords.h"
#include "world/EntityRecord.h"
#include "world/Terrain.h"

namespace tov {
namespace {

std::string fileOf(const char* name, WorldFile file) { return worldFileName(name, file); }

}  // namespace

std::string worldBaseName(int slot) { return "World" + std::to_string(slot) + ".dump"; }

std::string worldFileName(const std::string& base, WorldFile file) {
    for (const WorldFileEntry& entry : kWorldFiles)
        if (entry.file == file) return base + entry.suffix;
    return base;
}

// World image N: 4,194,304 bytes, no header or trailer. Byte x * 16384 + y * 256 + z is the
// block id of cell (x, y, z) (x-major, then height, then z), exactly Terrain::cells().
bool writeWorldImage(const char* name, const Terrain& terrain) {
    return writeCompressed(name, terrain.cells().data(), terrain.cells().size());
}

size_t readWorldImage(const char* name, Terrain& terrain) {
    Terrain::CellWriter writer = terrain.writeCells();
    std::memset(writer.cells(), 0, Terrain::kCellCount);
    return readCompressed(name, writer.cells(), Terrain::kCellCount);
}

// The entity count: 4 bytes, int32 LE, the number of entity records.
// The entity records: count x 20 bytes; record i at byte 20 * i holds five int32 LE:
//   +0 x, +4 y, +8 z, +12 kind, +16 face
// in the order of the terrain's entity list. An empty list gives an empty gzip stream.
bool writeEntities(const char* name, const Terrain& terrain) {
    const std::vector<TerrainEntity>& list = terrain.entities();
    uint8_t countBytes[4];
    putInt32(countBytes, static_cast<int32_t>(list.size()));
    const std::vector<uint8_t> records = packEntities(list);
    bool ok = writeCompressed(fileOf(name, WorldFile::EntityCount).c_str(), countBytes, sizeof countBytes);
    ok = writeCompressed(fileOf(name, WorldFile::Entities).c_str(), records.data(), records.size()) && ok;
    return ok;
}

namespace {

// The valid entity records the pair holds, in file order; `found` false when either file is
// missing (the list is then left as it is).
std::vector<TerrainEntity> loadEntityRecords(const char* name, bool& found) {
    const std::string recordFile = fileOf(name, WorldFile::Entities);
    const CountedRecords pair = readCountedRecords(fileOf(name, WorldFile::EntityCount).c_str(), recordFile.c_str(),
                                                   kEntityRecordSize, static_cast<size_t>(kMaxEntities));
    std::vector<TerrainEntity> list;
    found = pair.status != CountedRecords::Status::Missing;
    if (!found) return list;
    // A count file too short to hold a count, or a count below 1, gives an empty list. Never
    // more records than the file really holds, whatever its count says, and never more than a
    // world may hold.
    const bool counted = pair.status == CountedRecords::Status::Counted && pair.count > 0;
    if (counted && pair.count > kMaxEntities && pair.more) {
        std::printf("%s holds more than %d entities; the rest is not loaded\n", storedFileName(recordFile.c_str()).c_str(),
                    kMaxEntities);
        std::fflush(stdout);
    }
    if (!counted) return list;
    for (size_t at = 0; at < pair.records.size(); at += kEntityRecordSize) {
        const TerrainEntity e = getEntity(&pair.records[at]);
        if (validEntity(e)) list.push_back(e);
    }
    return list;
}

int replaceEntities(Terrain& terrain, const std::vector<TerrainEntity>& list) {
    terrain.clearEntities();
    int added = 0;
    for (const TerrainEntity& e : list)
        if (terrain.addEntity(e)) ++added;
    return added;
}

}  // namespace

int readEntities(const char* name, Terrain& terrain) {
    bool found = false;
    const std::vector<TerrainEntity> list = loadEntityRecords(name, found);
    return found ? replaceEntities(terrain, list) : 0;
}

// The spawn file: 12 bytes, three int32 LE: x, y, z of the eye cell (each coordinate truncated
// toward zero). -1 in any coordinate: no spawn position.
bool writeSpawn(const char* name, int32_t x, int32_t y, int32_t z) {
    uint8_t bytes[12];
    putInt32(bytes + 0, x);
    putInt32(bytes + 4, y);
    putInt32(bytes + 8, z);
    return writeCompressed(fileOf(name, WorldFile::Spawn).c_str(), bytes, sizeof bytes);
}

bool readSpawn(const char* name, int32_t& x, int32_t& y, int32_t& z) {
    uint8_t bytes[12];
    x = y = z = -1;
    if (readCompressed(fileOf(name, WorldFile::Spawn).c_str(), bytes, sizeof bytes) != sizeof bytes) return false;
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

int32_t freeSpawnHeight(const Terrain& terrain, int32_t x, int32_t y, int32_t z) {
    const auto free = [&](int32_t eye) { return terrain.isPassable({x, eye, z}) && terrain.isPassable({x, eye - 1, z}); };
    if (free(y)) return y;
    int32_t eye = y + 1;
    while (!free(eye)) ++eye;  // ends: every cell above the world is passable
    return eye;
}

bool readHotbar(const char* name, HotbarRecord& record) {
    uint8_t bytes[kHotbarRecordSize + 1];
    const size_t n = readCompressed(fileOf(name, WorldFile::Hotbar).c_str(), bytes, sizeof bytes);
    return n == kHotbarRecordSize && unpackHotbar(bytes, record);
}

bool readCart(const char* name, CartRecord& record) {
    uint8_t bytes[kCartRecordSize + 1];
    const size_t n = readCompressed(fileOf(name, WorldFile::Cart).c_str(), bytes, sizeof bytes);
    return n == kCartRecordSize && unpackCart(bytes, record);
}

WorldSnapshot loadWorldSnapshot(const char* name) {
    WorldSnapshot s;
    s.name = name;
    s.blocks.assign(Terrain::kCellCount, 0);
    readCompressed(name, s.blocks.data(), s.blocks.size());
    bool found = false;
    s.entities = loadEntityRecords(name, found);
    if (fileExists(fileOf(name, WorldFile::Spawn).c_str())) readSpawn(name, s.spawn[0], s.spawn[1], s.spawn[2]);
    // A negative animal count reads as many records as the file holds, up to the limit.
    const CountedRecords animals =
        readCountedRecords(fileOf(name, WorldFile::AnimalCount).c_str(), fileOf(name, WorldFile::Animals).c_str(),
                           kAnimalRecordSize, kMaxStoredAnimals);
    s.withAnimals = animals.status == CountedRecords::Status::Counted;
    if (s.withAnimals) {
        s.animalCount = animals.count;
        s.animalRecords = animals.records;
    }
    s.withHotbar = readHotbar(name, s.hotbar);
    s.withCart = readCart(name, s.cart);
    return s;
}

int placeWorldSnapshot(const WorldSnapshot& snapshot, Terrain& terrain) {
    {
        Terrain::CellWriter writer = terrain.writeCells();
        const size_t n = std::min(snapshot.blocks.size(), static_cast<size_t>(Terrain::kCellCount));
        std::copy(snapshot.blocks.begin(), snapshot.blocks.begin() + static_cast<long>(n), writer.cells());
        std::fill(writer.cells() + n, writer.cells() + Terrain::kCellCount, 0);
    }
    return replaceEntities(terrain, snapshot.entities);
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

// The set is written in the order of kWorldFiles and replaced only once all of it is on disk.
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
    uint8_t hotbarBytes[kHotbarRecordSize];
    packHotbar(snapshot.hotbar, hotbarBytes);
    uint8_t cartBytes[kCartRecordSize];
    packCart(snapshot.cart, cartBytes);

    StoredSetWriter set(name);
    bool ok = true;
    for (const WorldFileEntry& entry : kWorldFiles) {
        const std::string file = std::string(name) + entry.suffix;
        switch (entry.file) {
            case WorldFile::Image: ok = ok && set.add(file.c_str(), snapshot.blocks.data(), snapshot.blocks.size()); break;
            case WorldFile::EntityCount: ok = ok && set.add(file.c_str(), countBytes, sizeof countBytes); break;
            case WorldFile::Entities: ok = ok && set.add(file.c_str(), records.data(), records.size()); break;
            case WorldFile::Spawn: ok = ok && set.add(file.c_str(), spawnBytes, sizeof spawnBytes); break;
            case WorldFile::AnimalCount:
                if (snapshot.withAnimals) ok = ok && set.add(file.c_str(), animalCount, sizeof animalCount);
                break;
            case WorldFile::Animals:
                if (snapshot.withAnimals)
                    ok = ok && set.add(file.c_str(), snapshot.animalRecords.data(), snapshot.animalRecords.size());
                break;
            case WorldFile::Hotbar:
                if (snapshot.withHotbar) ok = ok && set.add(file.c_str(), hotbarBytes, sizeof hotbarBytes);
                break;
            case WorldFile::Cart:
                if (snapshot.withCart) ok = ok && set.add(file.c_str(), cartBytes, sizeof cartBytes);
                break;
        }
    }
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
    // The companions in the order the menu's delete has always removed them.
    for (WorldFile file : {WorldFile::Spawn, WorldFile::Entities, WorldFile::EntityCount, WorldFile::Animals,
                           WorldFile::AnimalCount}) {
        const std::string stored = fileOf(name, file);
        if (fileExists(stored.c_str())) removeFile(stored.c_str());
    }
}

}  // namespace tov
