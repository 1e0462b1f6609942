#pragma once
// The files of a saved world. All share one base name N ("World%d.dump" for slot n) and are
// stored gzip-compressed with ".gz" appended (core/FileHelpers.h):
//   N              the world image (every cell)
//   N.edescr       the entity count
//   N.entities     the entity records
//   N.spawnpos     the spawn cell
//   N.adescr, N.animals   the animals (written by the animal manager)
// The byte layout of each file is documented beside the function that packs it.
// Loading never trusts the files: short, damaged or non-gzip files load what they really hold.
#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

#include "world/TerrainEntity.h"

namespace tov {

class Terrain;

constexpr int kFirstWorldSlot = 1;
constexpr int kLastWorldSlot = 64;

// "World%d.dump" with the slot number.
std::string worldBaseName(int slot);

// The world image: the terrain's cells. Reading sets every cell the file does not hold to 0,
// writes the cells through the terrain's CellWriter (nobody is notified). Returns
// the number of cell bytes read.
bool writeWorldImage(const char* name, const Terrain& terrain);
size_t readWorldImage(const char* name, Terrain& terrain);

// N.edescr (the count) and then N.entities (the records, list order), each replaced on its own
// (saveWorldSnapshot replaces the whole set at once).
bool writeEntities(const char* name, const Terrain& terrain);
// Does nothing unless both files exist. Otherwise empties the entity list and adds the
// records the files really hold, in file order, through addEntity (duplicates load once and
// observers are told). A count of 0 or less adds nothing; a count larger than the records
// present adds the records present. Records whose cell lies outside the world, whose kind is
// not 0..9 or whose face is not 0..5 are dropped. At most kMaxEntities records are read, in
// one pass over the file; a file holding more is cut there with a message on standard output.
// Returns the number of records added.
int readEntities(const char* name, Terrain& terrain);

// N.spawnpos: the player's eye cell. readSpawn returns true only when a whole 12-byte record
// was read (x, y, z are then set; otherwise they are set to -1). A coordinate of -1 means the
// world has no spawn position; that check is the caller's.
bool writeSpawn(const char* name, int32_t x, int32_t y, int32_t z);
bool readSpawn(const char* name, int32_t& x, int32_t& y, int32_t& z);

// The spawn cell a file gives, brought inside the world before anyone uses it: x and z to
// 0..255, the height to 0..kMaxSpawnHeight. The "no spawn position" -1 is for the caller to
// check first.
constexpr int32_t kMaxSpawnHeight = 1024;
void clampSpawn(int32_t& x, int32_t& y, int32_t& z);

// Everything a save writes, copied from the running world at one moment, so that compressing
// and writing can happen later and elsewhere (a worker thread) while play goes on.
struct WorldSnapshot {
    std::string name;              // "World%d.dump"
    std::vector<uint8_t> blocks;   // the world image
    std::vector<TerrainEntity> entities;
    int32_t spawn[3] = {-1, -1, -1};
    // The animal files: written only when `withAnimals` (the animals setting may be off).
    bool withAnimals = false;
    int32_t animalCount = 0;
    std::vector<uint8_t> animalRecords;  // animalCount records, packed as they are stored
};

// Copies the cells, the entity list and the spawn cell; the animals are the animal manager's
// to add.
WorldSnapshot takeWorldSnapshot(const char* name, const Terrain& terrain, int32_t spawnX, int32_t spawnY,
                                int32_t spawnZ);

// Why a save failed: the stored file name and the reason, empty after a success.
struct SaveResult {
    bool ok = true;
    std::string file;
    std::string reason;
};

// Writes the whole file set of a snapshot all-or-nothing (core/FileHelpers.h StoredSetWriter):
// the image, ".edescr", ".entities", ".spawnpos" and, with animals, ".adescr" and ".animals".
// Either every file is replaced or the old set stays as it was. A failure prints
// "Error: Saving <file> failed: <reason>" on standard error. Safe to call from any thread;
// saves run one at a time.
SaveResult saveWorldSnapshot(const WorldSnapshot& snapshot);

// A snapshot of the terrain and spawn (no animal files) saved as above. Returns false if the
// set could not be stored.
bool saveWorldFiles(const char* name, const Terrain& terrain, int32_t spawnX, int32_t spawnY, int32_t spawnZ);

// Deletes the image N, then each companion that exists in the order ".spawnpos", ".entities",
// ".edescr", ".animals", ".adescr".
void deleteWorldFiles(const char* name);

}  // namespace tov
