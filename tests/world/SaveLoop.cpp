// Helper of the kill test (save_kill_test.py): in the folder given, first does what the game's
// start-up does (completes or discards an interrupted save), checks the world set found there,
// then saves that set again and again, each save with a different generation number that every
// file of the set carries and a different number of entity records and animals. The test kills
// it at random moments and checks, at every restart, that the set is whole and from one save.
//   save_loop <folder> <first generation> [saves]
// Prints "recovered <journals>", then "found <generation>" or "found none" (or "BROKEN <why>"
// and exits with 1), then "saved <generation>" after each save.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/ByteOrder.h"
#include "core/FileHelpers.h"
#include "world/BlockCatalogue.h"
#include "world/EntityRecord.h"
#include "world/Terrain.h"
#include "world/WorldFiles.h"

namespace {

using namespace tov;

const char kName[] = "World1.dump";
constexpr size_t kAnimalRecord = 76;

int entityCountOf(int32_t g) { return 1 + static_cast<int>((static_cast<uint32_t>(g) * 7919u) % 3000u); }
int animalCountOf(int32_t g) { return static_cast<int>(static_cast<uint32_t>(g) % 5u); }

std::string file(const char* suffix) { return std::string(kName) + suffix; }

// Checks the set on disk; returns false with `why` set when it is not whole or mixes saves.
bool check(bool& found, int32_t& g, std::string& why) {
    found = fileExists(kName);
    if (!found) {
        for (const char* s : {".edescr", ".entities", ".spawnpos", ".adescr", ".animals"})
            if (fileExists(file(s).c_str())) {
                why = std::string("a companion without an image: ") + s;
                return false;
            }
        return true;
    }
    uint8_t head[4];
    if (readCompressed(kName, head, 4) != 4) return why = "image unreadable", false;
    g = getInt32(head);
    uint8_t four[4];
    if (readCompressed(file(".edescr").c_str(), four, 4) != 4) return why = "count unreadable", false;
    const int32_t count = getInt32(four);
    const std::vector<uint8_t> records = readCompressedRecords(file(".entities").c_str(), kEntityRecordSize, 1u << 20);
    if (static_cast<size_t>(count) * kEntityRecordSize != records.size())
        return why = "count " + std::to_string(count) + " but " + std::to_string(records.size() / 20) + " records", false;
    if (count != entityCountOf(g)) return why = "entity count of another save", false;
    for (size_t at = 0; at < records.size(); at += kEntityRecordSize)
        if (getEntity(&records[at]).face != (g & 3) || getEntity(&records[at]).kind != kKindCube)
            return why = "an entity record of another save", false;
    int32_t x = 0, y = 0, z = 0;
    if (!readSpawn(kName, x, y, z) || x != g || y != g || z != g) return why = "spawn of another save", false;
    if (readCompressed(file(".adescr").c_str(), four, 4) != 4) return why = "animal count unreadable", false;
    const int32_t animals = getInt32(four);
    const std::vector<uint8_t> beasts = readCompressedRecords(file(".animals").c_str(), kAnimalRecord, 1000);
    if (animals != animalCountOf(g) || beasts.size() != static_cast<size_t>(animals) * kAnimalRecord)
        return why = "animals of another save", false;
    for (size_t at = 0; at < beasts.size(); at += kAnimalRecord)
        if (getInt32(&beasts[at]) != g) return why = "an animal of another save", false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: save_loop <folder> <first generation> [saves]\n");
        return 2;
    }
    int32_t g = static_cast<int32_t>(std::atol(argv[2]));
    const long saves = argc > 3 ? std::atol(argv[3]) : 1000000;
    std::printf("recovered %d\n", recoverStoredSets());
    bool found = false;
    int32_t had = 0;
    std::string why;
    if (!check(found, had, why)) {
        std::printf("BROKEN %s\n", why.c_str());
        return 1;
    }
    if (found)
        std::printf("found %d\n", had);
    else
        std::printf("found none\n");
    std::fflush(stdout);

    Terrain terrain(0, 0);
    for (long n = 0; n < saves; ++n, ++g) {
        terrain.clearEntities();
        const int count = entityCountOf(g);
        for (int i = 0; i < count; ++i)
            terrain.addEntity(TerrainEntity{i % 256, (i / 256) % 64, 7, kKindCube, g & 3});
        putInt32(terrain.writeSlabs(0, 1).cells(), g);  // the first four cells
        WorldSnapshot s = takeWorldSnapshot(kName, terrain, g, g, g);
        s.withAnimals = true;
        s.animalCount = animalCountOf(g);
        s.animalRecords.assign(static_cast<size_t>(s.animalCount) * kAnimalRecord, 0);
        for (int a = 0; a < s.animalCount; ++a) putInt32(&s.animalRecords[a * kAnimalRecord], g);
        if (!saveWorldSnapshot(s).ok) return 1;
        std::printf("saved %d\n", g);
        std::fflush(stdout);
    }
    return 0;
}
