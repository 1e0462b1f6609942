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

namespace tov {

class Terrain;

constexpr int kFirstWorldSlot = 1;
constexpr int kLastWorldSlot = 64;

// "World%d.dump" with the slot number.
std::string worldBaseName(int slot);

// The world image: the terrain's cells. Reading sets every cell the file does not hold to 0,
// writes the cells directly (nobody is notified) and calls terrain.cellsReplaced(). Returns
// the number of cell bytes read.
bool writeWorldImage(const char* name, const Terrain& terrain);
size_t readWorldImage(const char* name, Terrain& terrain);

// N.edescr (the count) and then N.entities (the records, list order).
bool writeEntities(const char* name, const Terrain& terrain);
// Does nothing unless both files exist. Otherwise empties the entity list and adds the
// records the files really hold, in file order, through addEntity (duplicates load once and
// observers are told). A count of 0 or less adds nothing; a count larger than the records
// present adds the records present. Records whose cell lies outside the world, whose kind is
// not 0..9 or whose face is not 0..5 are dropped. Returns the number of records added.
int readEntities(const char* name, Terrain& terrain);

// N.spawnpos: the player's eye cell. readSpawn returns true only when a whole 12-byte record
// was read (x, y, z are then set; otherwise they are set to -1). A coordinate of -1 means the
// world has no spawn position; that check is the caller's.
bool writeSpawn(const char* name, int32_t x, int32_t y, int32_t z);
bool readSpawn(const char* name, int32_t& x, int32_t& y, int32_t& z);

// Saving in the fixed order: image, ".edescr", ".entities", ".spawnpos". The animal files
// follow from their own owner. Returns false if any file could not be stored.
bool saveWorldFiles(const char* name, const Terrain& terrain, int32_t spawnX, int32_t spawnY, int32_t spawnZ);

// Deletes the image N, then each companion that exists in the order ".spawnpos", ".entities",
// ".edescr", ".animals", ".adescr".
void deleteWorldFiles(const char* name);

}  // namespace tov
