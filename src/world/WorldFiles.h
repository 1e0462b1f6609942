#pragma once
// The files of a saved world. All share one base name N ("World%d.dump" for slot n) and are
// stored gzip-compressed with ".gz" appended (core/FileHelpers.h); kWorldFiles below names
// every one. The byte layout of each file is documented beside the function that packs it.
// Loading never trusts the files: short, damaged or non-gzip files load what they really hold.
#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

#include "world/PlayerRecords.h"
#include "world/TerrainEntity.h"

namespace tov {

class Terrain;

constexpr int kFirstWorldSlot = 1;
constexpr int kLastWorldSlot = 64;

// "World%d.dump" with the slot number.
std::string worldBaseName(int slot);

// The files of a world's set.
enum class WorldFile {
    Image,        // N: every cell
    EntityCount,  // the number of entity records
    Entities,     // the entity records (ladders, lights, rails, doors ...)
    Spawn,        // the player's eye cell
    AnimalCount,  // the number of animals (only when the animals setting is on)
    Animals,      // the animal records
    Hotbar,       // the player's nine hotbar slots (world/PlayerRecords.h)
    Cart,         // the rail cart: placed or not, where, which way
};

struct WorldFileEntry {
    WorldFile file;
    const char* suffix;  // after the base name; empty for the image
};

// Every file of a set, in the order a save writes them (the image first). The one place the
// companions' names are spelled.
inline constexpr WorldFileEntry kWorldFiles[] = {
    {WorldFile::Image, ""},
    {WorldFile::EntityCount, ".edescr"},
    {WorldFile::Entities, ".entities"},
    {WorldFile::Spawn, ".spawnpos"},
    {WorldFile::AnimalCount, ".adescr"},
    {WorldFile::Animals, ".animals"},
    {WorldFile::Hotbar, ".hotbar"},
    {WorldFile::Cart, ".cart"},
};

// The stored name (without ".gz") of one file of the set whose base name is `base`.
std::string worldFileName(const std::string& base, WorldFile file);

// The world image: the terrain's cells. Reading sets every cell the file does not hold to 0,
// writes the cells through the terrain's CellWriter (nobody is notified). Returns
// the number of cell bytes read.
bool writeWorldImage(const char* name, const Terrain& terrain);
size_t readWorldImage(const char* name, Terrain& terrain);

// The entity count and then the entity records (list order), each replaced on its own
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

// The spawn file: the player's eye cell. readSpawn returns true only when a whole 12-byte record
// was read (x, y, z are then set; otherwise they are set to -1). A coordinate of -1 means the
// world has no spawn position; that check is the caller's.
bool writeSpawn(const char* name, int32_t x, int32_t y, int32_t z);
bool readSpawn(const char* name, int32_t& x, int32_t& y, int32_t& z);

// The spawn cell a file gives, brought inside the world before anyone uses it: x and z to
// 0..255, the height to 0..kMaxSpawnHeight. The "no spawn position" -1 is for the caller to
// check first.
constexpr int32_t kMaxSpawnHeight = 1024;
void clampSpawn(int32_t& x, int32_t& y, int32_t& z);

// The eye height for a spawn cell inside the world (clamped): y itself when the eye cell and
// the feet cell below it are passable, otherwise the lowest height above y whose cell and the
// one below it both are, so that a spawn inside rock stands on it instead of in it.
int32_t freeSpawnHeight(const Terrain& terrain, int32_t x, int32_t y, int32_t z);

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
    // The hotbar and the cart: written when set (the scene always sets them); a loaded set
    // without a whole valid record leaves them unset (the defaults apply).
    bool withHotbar = false;
    HotbarRecord hotbar;
    bool withCart = false;
    CartRecord cart;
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
// every file of kWorldFiles, the animal files only with animals.
// Either every file is replaced or the old set stays as it was. A failure prints
// "Error: Saving <file> failed: <reason>" on standard error. Safe to call from any thread;
// saves run one at a time.
SaveResult saveWorldSnapshot(const WorldSnapshot& snapshot);

// Reads the whole set of base name `name` the way the game loads a world, the mirror of
// saveWorldSnapshot: `blocks` holds the image (every cell the file does not hold is 0),
// `entities` the valid records of the entity files in file order (none when either file is
// missing, the count is short or below 1; at most kMaxEntities, a file holding more is cut
// there with a message on standard output), `spawn` the stored cell as it is (-1s when the
// file is missing or short; clampSpawn is the caller's), and `withAnimals` whether the animal
// files were read, with the stored count and the whole records they hold (at most the count,
// every record up to kMaxStoredAnimals for a negative count), kinds not yet checked.
WorldSnapshot loadWorldSnapshot(const char* name);

// The hotbar and cart files of set `name`: true with the record set when the file holds exactly
// one valid record, false (record untouched) otherwise.
bool readHotbar(const char* name, HotbarRecord& record);
bool readCart(const char* name, CartRecord& record);

// Puts a loaded snapshot into the terrain: every cell through its CellWriter (nobody is
// notified), then the entity list replaced through addEntity (a repeated cell and face loads
// once; observers are told). Returns the number of entities added.
int placeWorldSnapshot(const WorldSnapshot& snapshot, Terrain& terrain);

// A snapshot of the terrain and spawn (no animal files) saved as above. Returns false if the
// set could not be stored.
bool saveWorldFiles(const char* name, const Terrain& terrain, int32_t spawnX, int32_t spawnY, int32_t spawnZ);

// Deletes the image N, then each companion that exists: the spawn, the entity records and
// count, the animal records and count.
void deleteWorldFiles(const char* name);

}  // namespace tov
