#pragma once
// One animal: position, heading, fall state, kind, health and name. Stored in the world's
// animal file as a 76-byte little-endian record (layout beside packAnimal). The world
// keeps the record and its files; the animal manager of gameplay moves, draws and saves them.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tov {

struct Animal {
    float x = 0.0f;  // the centre of the animal's cube is at y - 0.25
    float y = 0.0f;
    float z = 0.0f;
    float heading = 0.0f;        // degrees; walking direction (sin, cos) in (x, z); not wrapped
    float targetHeading = 0.0f;  // degrees; heading turns toward it by 2 a step
    float fallSpeed = 0.0f;      // units per frame, negative downward
    uint32_t lastTurnTime = 0;   // ticks of the last change of targetHeading
    uint8_t animalFalling = 0;
    int32_t kind = 0;  // 0 or 1: model and name list
    int16_t health = 100;
    char name[32] = {};  // NUL-terminated
    uint8_t labelVisible = 0;  // in view and within 10 units at the last draw
    uint8_t dying = 0;
    float fallOverAngle = 0.0f;  // degrees, 0..90 while dying
};

constexpr size_t kAnimalRecordSize = 76;
// Reading stops at this many records whatever the descriptor says. The game itself never has
// more than 64 (spawning stops there); every frame compares each pair of animals, so tens of
// thousands from a file would freeze it.
constexpr size_t kMaxStoredAnimals = 1024;

// Writes the record of `a` as the file stores it (76 bytes).
void packAnimal(const Animal& a, uint8_t out[kAnimalRecordSize]);
// Reads a stored record. The name is cut at 31 characters when it has no terminator.
// Returns false (and leaves `a` undefined) when the kind is neither 0 nor 1.
bool unpackAnimal(const uint8_t in[kAnimalRecordSize], Animal& a);

// The animals of whole stored records in file order, records of an unknown kind left out.
std::vector<Animal> unpackAnimals(const std::vector<uint8_t>& records);

// The animals stored with the world of file name N: the count and the records in the set's
// two animal files. Returns false and leaves `out` alone when either file is missing or the count
// cannot be read. Otherwise `out` gets the records the file really holds, in file order: at
// most the count (a negative count reads every record, up to kMaxStoredAnimals), records of
// an unknown kind left out.
bool readAnimalFiles(const char* worldName, std::vector<Animal>& out);

}  // namespace tov
